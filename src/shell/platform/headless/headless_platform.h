#pragma once
// The headless backend: the whole program without a display. The screen size comes from
// the command line, the window is a client framebuffer in memory, messages and dialog
// answers come from a script (headless_script.h), message boxes go to the diagnostics
// stream, and the framebuffer is written as PNG on request.
//
// Timing of the script: takeMessage is called once per main-loop pass, after the pass has
// presented its frame. Each call first runs the shot and view actions it reaches (so they
// show the frame just presented), then hands out at most one message, or spends one pass
// of a wait. An open-file dialog takes its answer from the next action when that is an
// open action, and is cancelled otherwise. When the script has run out, the program gets
// Escape (0x1B), as if the user pressed it.

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/platform/headless/headless_script.h"
#include "shell/platform/platform.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {

constexpr int kScriptErrorStatus = 2;
// The view is the bitmap shown at this client position (below the caption strip).
constexpr int kHeadlessViewX = 0, kHeadlessViewY = 30;

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform(int screenWidth, int screenHeight, HeadlessScript script,
                   std::ostream& diagnostics);

  void screenSize(int& width, int& height) override;
  bool createWindow(const char* className, const char* title, int clientWidth,
                    int clientHeight) override;
  void destroyWindow() override;
  void showBitmap(const uint32_t* pixels, int width, int height, int x, int y, int destWidth,
                  int destHeight) override;
  void showBitmapPart(const uint32_t* pixels, int stride, int width, int height, int x,
                      int y) override;
  void present() override;
  bool takeMessage(WindowMessage& message) override;
  void postQuit(int exitCode) override;
  void requestRepaint() override;
  bool openFileDialog(const FileFilter* filters, int filterCount,
                      std::string& nameBuffer) override;
  void messageBox(const char* text) override;
  // Nobody answers: the question is declined without a word (the caller reports the
  // refusal; --fit answers yes before anything is asked).
  bool questionBox(const char* text, const char* yesLabel, const char* noLabel) override;
  void sleepMilliseconds(int milliseconds) override;
  // A fixed sequence instead of the processor's counter, a different value on every call:
  // a script gives the same random profile, lights and shadows on every run.
  uint64_t timeStamp() override;
  WorkerThreads& workerThreads() override { return workers_; }

  // The client framebuffer; it outlives destroyWindow so it can be written at exit.
  const std::vector<uint32_t>& clientPixels() const { return client_; }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  // The view rectangle learned from the last bitmap shown at (0, 30); 0 x 0 before that.
  int viewWidth() const { return viewWidth_; }
  int viewHeight() const { return viewHeight_; }

  // Write the client area or the view area as PNG; failures are reported on the
  // diagnostics stream and remembered in outputFailed().
  bool writeClientPng(const std::string& path);
  bool writeViewPng(const std::string& path);

  // 0, or kScriptErrorStatus once the script went wrong while running (an open answer
  // that no dialog asked for). The program is then told to quit with that status.
  int scriptStatus() const { return scriptStatus_; }
  bool outputFailed() const { return outputFailed_; }
  int presentCount() const { return presentCount_; }

 private:
  // Runs the shot and view actions at the cursor.
  void runOutputActions();
  void advance();  // to the next action

  int screenWidth_, screenHeight_;
  HeadlessScript script_;
  std::ostream& diagnostics_;
  PosixWorkerThreads workers_;

  std::vector<uint32_t> client_;
  int clientWidth_ = 0, clientHeight_ = 0;
  bool windowOpen_ = false;
  int viewWidth_ = 0, viewHeight_ = 0;
  int presentCount_ = 0;

  size_t cursor_ = 0;  // next action of the script
  int used_ = 0;       // messages or passes of the current action already handed out
  bool escapeSent_ = false;
  bool quitting_ = false;  // a quit went out: every later call gets the quit again
  int quitCode_ = 0;
  std::deque<WindowMessage> posted_;
  int scriptStatus_ = 0;
  bool outputFailed_ = false;
  uint64_t clock_ = 0x5EED;  // the last time stamp handed out
};

}  // namespace karvex
