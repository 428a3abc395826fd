#pragma once
// The platform seam: every service the program takes from the operating system, in the
// program's own terms. The core never includes a window-system or POSIX header; two
// backends implement this interface: sdl/ (SDL2 window, GTK open dialog) and headless/
// (scripted messages, in-memory client framebuffer, PNG output).

#include <cstdint>
#include <string>

#include "frame/worker_threads.h"

namespace karvex {

enum class MessageKind : uint8_t {
  LeftDown, LeftUp, RightDown, RightUp, MouseMove, KeyDown, Destroy, Quit,
};

// One window message. Positions are client coordinates; keys are the virtual-key codes of
// panel/virtual_keys.h.
struct WindowMessage {
  MessageKind kind;
  int16_t x = 0, y = 0;
  uint16_t key = 0;
  int exitCode = 0;  // Quit only
};

struct FileFilter {
  const char* name;     // "3ds objects (*.3ds)"
  const char* pattern;  // "*.3ds", or several globs separated by ";" ("*.obj;*.ply")
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Size of the primary screen in pixels.
  virtual void screenSize(int& width, int& height) = 0;

  // Creates the one window with the given client size; false when that fails.
  virtual bool createWindow(const char* className, const char* title, int clientWidth,
                            int clientHeight) = 0;
  virtual void destroyWindow() = 0;

  // Copies a top-down 32-bit bitmap (bytes blue, green, red, unused) into the client
  // framebuffer at (x, y), stretched to destWidth x destHeight when that differs from the
  // source size. Pixels outside the client area are dropped.
  virtual void showBitmap(const uint32_t* pixels, int width, int height, int x, int y,
                          int destWidth, int destHeight) = 0;
  // Copies the width x height part of such a bitmap whose rows lie stride pixels apart, from
  // its first pixel at pixels, into the client framebuffer at (x, y), unstretched: the part
  // of the view that changed since it was last shown.
  virtual void showBitmapPart(const uint32_t* pixels, int stride, int width, int height, int x,
                              int y) = 0;
  // Puts the client framebuffer on screen (once per main-loop pass).
  virtual void present() = 0;

  // Takes the next waiting message without blocking; false when there is none.
  virtual bool takeMessage(WindowMessage& message) = 0;
  virtual void postQuit(int exitCode) = 0;
  virtual void requestRepaint() = 0;

  // The open-file dialog. nameBuffer holds the dialog's remembered file name (in and out).
  // Returns true with the chosen path in nameBuffer, false when cancelled.
  virtual bool openFileDialog(const FileFilter* filters, int filterCount,
                              std::string& nameBuffer) = 0;
  // A modal message box with an OK button; returns when it is dismissed.
  virtual void messageBox(const char* text) = 0;
  // A modal question with two buttons; true when the first (yesLabel) was chosen, false for
  // the second or when the box is closed or cannot be shown.
  virtual bool questionBox(const char* text, const char* yesLabel, const char* noLabel) = 0;

  virtual void sleepMilliseconds(int milliseconds) = 0;
  // A fast-changing counter; its low 16 bits seed the random generator.
  virtual uint64_t timeStamp() = 0;
  // Per-frame worker threads for the frame driver.
  virtual WorkerThreads& workerThreads() = 0;
};

}  // namespace karvex
