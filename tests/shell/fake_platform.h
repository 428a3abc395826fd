/*
 * Lets shell code run without a window system. A test queues messages and answers, the shell takes
 * them from the front, and whatever it draws lands in the client pixel array, where pixel() reads
 * it back. createWindow has to run before any drawing or pixel lookup, because it gives that array
 * its size. Boxes and questions are recorded instead of shown, and the time stamp is constant, so
 * runs are repeatable.
 */
#pragma once
// A platform for shell tests: messages, dialog answers and the client framebuffer are plain
// fields the test sets and inspects.

#include <deque>
#include <string>
#include <vector>

#include "shell/platform/client_framebuffer.h"
#include "shell/platform/platform.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex::testing {

class FakePlatform final : public Platform {
 public:
  int screenWidth = 800, screenHeight = 600;
  std::deque<WindowMessage> messages;
  std::deque<std::string> dialogAnswers;  // "" cancels
  std::vector<std::string> messageBoxes;
  std::deque<bool> questionAnswers;  // none left: the question is declined
  std::vector<std::string> questions;
  std::vector<uint32_t> client;
  int clientWidth = 0, clientHeight = 0;
  int dialogsShown = 0;
  int sleeps = 0;
  bool windowAlive = false;
  PosixWorkerThreads workers;

  void screenSize(int& width, int& height) override {
    width = screenWidth;
    height = screenHeight;
  }
  bool createWindow(const char*, const char*, int width, int height) override {
    clientWidth = width;
    clientHeight = height;
    // Filled with a recognisable value instead of black, so a test can tell a pixel that was not
    // drawn from one drawn as 0.
    client.assign(static_cast<size_t>(width) * height, 0xDEADBEEF);
    windowAlive = true;
    return true;
  }
  void destroyWindow() override { windowAlive = false; }
  void showBitmap(const uint32_t* pixels, int width, int height, int x, int y, int destWidth,
                  int destHeight) override {
    copyBitmapToClient({client.data(), clientWidth, clientHeight}, pixels, width, height, x, y,
                       destWidth, destHeight);
  }
  void showBitmapPart(const uint32_t* pixels, int stride, int width, int height, int x,
                      int y) override {
    // Copies one row at a time because the source rows are stride pixels apart, while
    // copyBitmapToClient is given only a width.
    for (int row = 0; row < height; ++row) {
      copyBitmapToClient({client.data(), clientWidth, clientHeight}, pixels + row * stride, width,
                         1, x, y + row, width, 1);
    }
  }
  void present() override {}
  bool takeMessage(WindowMessage& message) override {
    if (messages.empty()) return false;
    message = messages.front();
    messages.pop_front();
    return true;
  }
  void postQuit(int exitCode) override {
    WindowMessage quit{MessageKind::Quit};
    quit.exitCode = exitCode;
    // Goes to the front, so the quit overtakes messages the test has already queued.
    messages.push_front(quit);
  }
  void requestRepaint() override {}
  bool openFileDialog(const FileFilter*, int, std::string& nameBuffer) override {
    // Counted before the answer is looked up, so cancelled dialogs count too.
    ++dialogsShown;
    if (dialogAnswers.empty()) return false;
    const std::string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer.empty()) return false;
    // Written only on success; a cancelled dialog leaves the caller's name as it was.
    nameBuffer = answer;
    return true;
  }
  void messageBox(const char* text) override { messageBoxes.emplace_back(text); }
  bool questionBox(const char* text, const char* yesLabel, const char* noLabel) override {
    // Text and labels are joined into one string, for example "Sure? [Yes / No]", so a test can
    // compare all three at once.
    questions.push_back(std::string(text) + " [" + yesLabel + " / " + noLabel + "]");
    if (questionAnswers.empty()) return false;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
  }
  void sleepMilliseconds(int) override { ++sleeps; }
  // A fixed seed source: a test can seed its own generator with it and predict the shell's random
  // numbers.
  uint64_t timeStamp() override { return 0x1234; }
  WorkerThreads& workerThreads() override { return workers; }

  // No bounds check: x and y must lie inside the client made by createWindow.
  uint32_t pixel(int x, int y) const { return client[static_cast<size_t>(y) * clientWidth + x]; }
};

// Coordinates are narrowed to 16 bits as in the message itself, so values outside -32768 to 32767
// do not survive.
inline WindowMessage mouse(MessageKind kind, int x, int y) {
  WindowMessage m{kind};
  m.x = static_cast<int16_t>(x);
  m.y = static_cast<int16_t>(y);
  return m;
}

inline WindowMessage key(uint16_t code) {
  WindowMessage m{MessageKind::KeyDown};
  m.key = code;
  return m;
}

}  // namespace karvex::testing
