// The window procedure: routes presses, releases, moves and keys to the view, the panel and
// the drags, then runs the command of the button the message activated.

#include "maps/textures.h"
#include "panel/panel.h"
#include "panel/virtual_keys.h"
#include "shell/shell.h"

namespace karvex {
namespace {

constexpr uint16_t kKeyMerge = 'M';
constexpr uint16_t kKeyReplace = 'N';
constexpr uint16_t kKeyRawTexture = 'X';

bool customDragEnabled(const ControlTable& controls) {
  return controls.option(kLongPipe) == option::kLongPipeEdit ||
         controls.option(kRotary) == option::kRotaryCustom;
}

bool pathEdited(const ControlTable& controls) {
  return controls.option(kLongPipe) == option::kLongPipeEdit;
}

// The panel covers x >= screenWidth - 400 and y <= 250 of the client area.
bool inPanel(const ShellState& shell, int16_t x, int16_t y) {
  return x - shell.screenWidth >= -kPanelWidth && y <= kPanelHeight;
}

ControlButton* panelButtonAt(Program& program, int16_t x, int16_t y) {
  if (!inPanel(program.shell, x, y)) return nullptr;
  return buttonAt(program.controls, x - program.shell.screenWidth + kPanelWidth, y);
}

void redrawPanel(Program& program) { drawPanel(program.controls, program.panelBitmap.data()); }

void leftButtonDown(Program& program, const WindowMessage& message) {
  ShellState& shell = program.shell;
  // A press anywhere starts the custom-rotation drag (outside the path editor, whose drag
  // is on the right button).
  if (!pathEdited(program.controls) && program.controls.option(kRotary) == option::kRotaryCustom) {
    shell.dragAnchorX = message.x;
    shell.dragAnchorY = message.y;
  }
  if (ControlButton* button = panelButtonAt(program, message.x, message.y)) {
    drawPressedLook(*button, program.panelBitmap.data());
    button->state = 1;
  }
}

void leftButtonUp(Program& program, const WindowMessage& message) {
  ShellState& shell = program.shell;
  if (!pathEdited(program.controls)) shell.dragAnchorX = 0;
  if (ControlButton* button = panelButtonAt(program, message.x, message.y)) {
    if (button->state == 1) {
      button->state = 0;
      cycleOption(*button);
      shell.activatedId = button->id;
    }
  }
  redrawPanel(program);
}

void mouseMove(Program& program, const WindowMessage& message) {
  ShellState& shell = program.shell;
  if (customDragEnabled(program.controls) && shell.dragAnchorX != 0) {
    // The offset since the press; advanceRotation turns a quarter of it into steps.
    program.customRotation.dragX = static_cast<int16_t>(message.x - shell.dragAnchorX);
    program.customRotation.dragY = static_cast<int16_t>(message.y - shell.dragAnchorY);
  }
  if (shell.rightDragActive) {
    const int16_t dx = static_cast<int16_t>(shell.rightDragLastX - message.x);
    const int16_t dy = static_cast<int16_t>(shell.rightDragLastY - message.y);
    shell.rightDragLastX = message.x;
    shell.rightDragLastY = message.y;
    scrollTexture(program.maps.textureImage.data(), dx, dy);
  }
}

void rightButtonDown(Program& program, const WindowMessage& message) {
  ShellState& shell = program.shell;
  if (pathEdited(program.controls)) {
    shell.dragAnchorX = message.x;
    shell.dragAnchorY = message.y;
  }
  shell.rightDragActive = true;
  shell.rightDragLastX = message.x;
  shell.rightDragLastY = message.y;
}

void rightButtonUp(Program& program) {
  program.shell.rightDragActive = false;
  if (pathEdited(program.controls)) program.shell.dragAnchorX = 0;
}

void keyDown(Program& program, Platform& platform, uint16_t key) {
  const uint16_t id = pressHotkey(program.controls, key);
  if (id != 0) {
    program.shell.activatedId = id;
    redrawPanel(program);
  }
  switch (key) {
    case kKeyMerge:
      loadObjectFile(program, platform, LoadMode::Merge);
      break;
    case kKeyReplace:
      loadObjectFile(program, platform, LoadMode::Replace);
      break;
    case kKeyRawTexture:
      loadRawTexture(program, platform);
      break;
    case kKeyEscape:
      platform.postQuit(0);
      break;
    default:
      break;
  }
}

}  // namespace

void windowProcedure(Program& program, Platform& platform, const WindowMessage& message) {
  switch (message.kind) {
    case MessageKind::LeftDown: leftButtonDown(program, message); break;
    case MessageKind::LeftUp: leftButtonUp(program, message); break;
    case MessageKind::MouseMove: mouseMove(program, message); break;
    case MessageKind::RightDown: rightButtonDown(program, message); break;
    case MessageKind::RightUp: rightButtonUp(program); break;
    case MessageKind::KeyDown: keyDown(program, platform, message.key); break;
    case MessageKind::Destroy: platform.postQuit(0); break;
    case MessageKind::Quit: break;
  }
  dispatchCommand(program, platform);
}

}  // namespace karvex
