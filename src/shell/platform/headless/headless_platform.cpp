// The headless backend: script-driven messages, in-memory client framebuffer, PNG output.

#include "shell/platform/headless/headless_platform.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "panel/virtual_keys.h"
#include "shell/platform/client_framebuffer.h"
#include "shell/platform/headless/png_writer.h"

namespace karvex {
namespace {

// Largest client area the backend keeps in memory (sides of the 16-bit coordinates).
constexpr int kMaxClientSide = 32767;

WindowMessage mouseMessage(MessageKind kind, const ScriptAction& action) {
  WindowMessage message{kind};
  message.x = action.x;
  message.y = action.y;
  return message;
}

WindowMessage keyMessage(uint16_t key) {
  WindowMessage message{MessageKind::KeyDown};
  message.key = key;
  return message;
}

WindowMessage quitMessage(int exitCode) {
  WindowMessage message{MessageKind::Quit};
  message.exitCode = exitCode;
  return message;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(int screenWidth, int screenHeight, HeadlessScript script,
                                   std::ostream& diagnostics)
    : screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      script_(std::move(script)),
      diagnostics_(diagnostics) {}

// Both sizes are the constructor's values, so they do not change during a run.
void HeadlessPlatform::screenSize(int& width, int& height) {
  width = screenWidth_;
  height = screenHeight_;
}

bool HeadlessPlatform::createWindow(const char*, const char*, int clientWidth,
                                    int clientHeight) {
  // A second window is refused while one is open; after destroyWindow a new one may be created.
  // The side limit keeps the pixel count at or below 32767 * 32767, which still fits in an int.
  if (windowOpen_ || clientWidth <= 0 || clientHeight <= 0 || clientWidth > kMaxClientSide ||
      clientHeight > kMaxClientSide) {
    return false;
  }
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  // Every pixel starts at 0, also when an earlier window left a picture behind.
  client_.assign(static_cast<size_t>(clientWidth) * static_cast<size_t>(clientHeight), 0);
  windowOpen_ = true;
  return true;
}

// Only the flag falls: later bitmaps are ignored, so the framebuffer keeps its last picture and
// can still be written.
void HeadlessPlatform::destroyWindow() { windowOpen_ = false; }

void HeadlessPlatform::showBitmap(const uint32_t* pixels, int width, int height, int x, int y,
                                  int destWidth, int destHeight) {
  if (!windowOpen_ || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0) return;
  // The position alone marks the view. The destination size is stored unclipped; writeViewPng cuts
  // it to the client.
  if (x == kHeadlessViewX && y == kHeadlessViewY) {
    viewWidth_ = destWidth;
    viewHeight_ = destHeight;
  }
  copyBitmapToClient(workers_, {client_.data(), clientWidth_, clientHeight_}, pixels, width,
                     height, x, y, destWidth, destHeight);
}

// Copies unstretched and, unlike showBitmap, leaves the remembered view size alone, even for a
// part shown at the view's position.
void HeadlessPlatform::showBitmapPart(const uint32_t* pixels, int stride, int width, int height,
                                      int x, int y) {
  if (!windowOpen_ || width <= 0 || height <= 0) return;
  copyBitmapPartToClient(workers_, {client_.data(), clientWidth_, clientHeight_}, pixels, stride,
                         width, height, x, y);
}

// The pixels are already in client_ when the show calls return, so a present is merely counted.
void HeadlessPlatform::present() { ++presentCount_; }

// Stops at the first action that is neither shot nor view. A failed write does not stop the
// script: it is noted in outputFailed_ and the cursor moves on.
void HeadlessPlatform::runOutputActions() {
  while (cursor_ < script_.actions.size()) {
    const ScriptAction& action = script_.actions[cursor_];
    if (action.kind == ScriptActionKind::Shot) {
      writeClientPng(action.path);
    } else if (action.kind == ScriptActionKind::View) {
      writeViewPng(action.path);
    } else {
      return;
    }
    advance();
  }
}

// The count of used_ belongs to the action at the cursor, so both change together; a leftover
// count would shorten the next action and make openFileDialog cancel.
void HeadlessPlatform::advance() {
  ++cursor_;
  used_ = 0;
}

// Posted messages come first, then the repeated quit, and only then the script. False means that
// this pass has no message.
bool HeadlessPlatform::takeMessage(WindowMessage& message) {
  if (!posted_.empty()) {
    message = posted_.front();
    posted_.pop_front();
    return true;
  }
  if (quitting_) {
    message = quitMessage(quitCode_);
    return true;
  }
  runOutputActions();

  while (cursor_ < script_.actions.size()) {
    const ScriptAction& action = script_.actions[cursor_];
    switch (action.kind) {
      case ScriptActionKind::Wait:
        // Only a wait of zero passes gets here with its count used up; it is skipped without
        // costing a pass.
        if (used_ >= action.count) {
          advance();
          continue;
        }
        // A wait of 3 returns false on three calls; the third also moves the cursor, so the fourth
        // call starts with the next action.
        if (++used_ == action.count) advance();
        return false;
      case ScriptActionKind::Key:
        message = keyMessage(action.key);
        // The cursor moves as the last repeat is handed out, before the program handles it. A
        // dialog opened by that key therefore finds its answer at the cursor with used_ at 0.
        if (++used_ == action.count) advance();
        return true;
      case ScriptActionKind::Click:
        // A click takes two calls: the press while used_ is 0, the release while it is 1.
        message = mouseMessage(used_ == 0 ? MessageKind::LeftDown : MessageKind::LeftUp, action);
        if (++used_ == 2) advance();
        return true;
      case ScriptActionKind::LeftDown:
        message = mouseMessage(MessageKind::LeftDown, action);
        advance();
        return true;
      case ScriptActionKind::LeftUp:
        message = mouseMessage(MessageKind::LeftUp, action);
        advance();
        return true;
      case ScriptActionKind::RightDown:
        message = mouseMessage(MessageKind::RightDown, action);
        advance();
        return true;
      case ScriptActionKind::RightUp:
        message = mouseMessage(MessageKind::RightUp, action);
        advance();
        return true;
      case ScriptActionKind::Move:
        message = mouseMessage(MessageKind::MouseMove, action);
        advance();
        return true;
      case ScriptActionKind::Quit:
        advance();
        quitting_ = true;
        quitCode_ = 0;
        message = quitMessage(0);
        return true;
      case ScriptActionKind::Open:
      case ScriptActionKind::OpenCancel:
        // Only a dialog takes an answer; reaching one here means none was opened.
        diagnostics_ << "karvex: " << script_.name << ":" << action.line
                     << ": no open-file dialog is waiting for this answer\n";
        // The status is kept for scriptStatus() and also goes out as the exit code, on this call
        // and on later ones through quitting_.
        scriptStatus_ = kScriptErrorStatus;
        quitting_ = true;
        quitCode_ = kScriptErrorStatus;
        message = quitMessage(kScriptErrorStatus);
        return true;
      case ScriptActionKind::Shot:
      case ScriptActionKind::View:
        // Reached when a zero-length wait was skipped just before, since the call ahead of the
        // loop has already run the outputs at the cursor.
        runOutputActions();
        continue;
    }
  }

  // The script has run out: quit as with Escape, and if that does not end the program,
  // with the quit message itself.
  if (!escapeSent_) {
    // Escape goes out once; the program has that pass to react before the next call sends the
    // quit.
    escapeSent_ = true;
    message = keyMessage(kKeyEscape);
    return true;
  }
  quitting_ = true;
  message = quitMessage(0);
  return true;
}

// Queued, not delivered at once: the next takeMessage hands it out ahead of the script's actions.
void HeadlessPlatform::postQuit(int exitCode) { posted_.push_back(quitMessage(exitCode)); }

void HeadlessPlatform::requestRepaint() {}

bool HeadlessPlatform::openFileDialog(const FileFilter*, int, std::string& nameBuffer) {
  // The answer must be the very next action; a dialog opened in the middle of a repeated
  // key or a click, or followed by anything else, is cancelled.
  if (used_ != 0 || cursor_ >= script_.actions.size()) return false;
  const ScriptAction& action = script_.actions[cursor_];
  if (action.kind == ScriptActionKind::Open) {
    nameBuffer = action.path;
    advance();
    return true;
  }
  // A cancel answer is used up here, otherwise takeMessage would reach it and end the run as a
  // script error. Any other action stays for takeMessage. The name buffer is unchanged in both
  // cases.
  if (action.kind == ScriptActionKind::OpenCancel) advance();
  return false;
}

void HeadlessPlatform::messageBox(const char* text) { diagnostics_ << text << "\n"; }

bool HeadlessPlatform::questionBox(const char*, const char*, const char*) { return false; }

void HeadlessPlatform::sleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t HeadlessPlatform::timeStamp() {
  // An odd step runs the low 16 bits, the seed of the random numbers, through all values.
  clock_ += 0x3C6F;
  // The first call gives 0x5EED + 0x3C6F = 0x9B5C.
  return clock_;
}

bool HeadlessPlatform::writeClientPng(const std::string& path) {
  std::string error;
  if (clientWidth_ == 0) {
    error = "cannot write '" + path + "': there is no window yet";
  } else if (writePngRgb(path, client_.data(), clientWidth_, clientHeight_, clientWidth_,
                         error)) {
    return true;
  }
  diagnostics_ << "karvex: " << error << "\n";
  outputFailed_ = true;
  return false;
}

bool HeadlessPlatform::writeViewPng(const std::string& path) {
  std::string error;
  // The view is cut to what lies inside the client: a 600-row view in a 620-row client gives
  // min(600, 620 - 30) = 590 rows. Before a view or window exists the result is not positive and
  // the error branch is taken.
  const int width = std::min(viewWidth_, clientWidth_ - kHeadlessViewX);
  const int height = std::min(viewHeight_, clientHeight_ - kHeadlessViewY);
  if (width <= 0 || height <= 0) {
    error = "cannot write '" + path + "': no view has been shown yet";
  } else if (writePngRgb(path, client_.data() + kHeadlessViewY * clientWidth_ + kHeadlessViewX,
                         width, height, clientWidth_, error)) {
    return true;
  }
  diagnostics_ << "karvex: " << error << "\n";
  outputFailed_ = true;
  return false;
}

}  // namespace karvex
