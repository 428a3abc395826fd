// The window procedure: routes presses, releases, moves and keys to the view, the panel and
// the drags, then runs the command of the button the message activated.

#include <algorithm>

#include "frame/frame_driver.h"
#include "maps/textures.h"
#include "mesh/tex_coords.h"
#include "panel/panel.h"
#include "panel/virtual_keys.h"
#include "shapes/generated_shapes.h"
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

// The view takes presses at 1 <= x <= viewWidth and 30 <= y <= viewHeight + 29, local point
// (x - 1, y - 30).
bool inViewForPress(const ShellState& shell, int16_t x, int16_t y) {
  return x >= 1 && x <= shell.viewWidth && y >= kCaptionHeight &&
         y <= shell.viewHeight + kCaptionHeight - 1;
}

// A coordinate of a dragged point, kept 6 pixels inside the view.
int16_t clampToView(int value, int size) {
  return static_cast<int16_t>(std::clamp(value, 6, size - 6));
}

// A left press in the view while the long pipe's path is edited, "edit mesh." is not "off"
// or "set t.area" is "on". On the path, it picks a control point. With mesh editing on, the pick map holds the edit markers (drawEditMarkers refills it after the
// area overlay drew its handles), so the press picks a vertex, face or edge and the area
// handles, though drawn, do not respond. With editing off the map holds only the area
// handles: a press on one starts that corner's drag, a press anywhere else starts nothing.
// Returns true when the press started an area drag, which ends the handling of the press.
bool viewPress(Program& program, int16_t x, int16_t y) {
  const EditOption option = currentEditOption(program.controls);
  const MarkerTarget markers = viewMarkerTarget(program.surfaces);
  if (pathEdited(program.controls)) {
    // The map holds the path's control-point markers, in the vertex layout.
    pickPress(program.editDrag, markers.map, EditOption::Vertex, x, y);
    return false;
  }
  if (option != EditOption::Off) {
    pickPress(program.editDrag, markers.map, option, x, y);
    return false;
  }
  if (program.controls.option(kSetTriangulationArea) != option::kOn) return false;
  const uint32_t id = pickWordEntry(markers.map, x, y);
  if (id != kAreaHandleA && id != kAreaHandleB) return false;
  program.shell.areaDragCorner = id == kAreaHandleB ? kAreaDragB : kAreaDragA;
  return true;
}

// The end of a mesh-edit or control-point drag at client (x, y): released at view
// (x, y - 30), unclamped, so a release outside the view drops the drag. The texture coordinates follow the moved
// vertices; the normals keep their values until the next rebuild.
void endEditDrag(Program& program, int16_t x, int16_t y) {
  const MarkerTarget markers = viewMarkerTarget(program.surfaces);
  if (pathEdited(program.controls)) {
    releasePathPoint(program.path, program.editDrag, markers.map, x, y - kCaptionHeight,
                     mainScreenPlacement(program.view));
  } else {
    pickRelease(program.mesh, program.editDrag, markers.map, currentEditOption(program.controls),
                x, y - kCaptionHeight, mainScreenPlacement(program.view),
                mergedScreenPlacement(program.view, program.merge));
  }
  buildTexCoords(program.mesh, currentTexMapping(program.controls));
  program.editDrag = EditDrag{};
}

void redrawPanel(Program& program) { drawPanel(program.controls, program.panelBitmap.data()); }

// Editor-local coordinates of a client point; the editor is 400 x 400 at
// (screenWidth - 400, screenHeight - 500).
struct EditorLocal {
  int32_t x, y;
};
EditorLocal editorLocal(const ShellState& shell, int16_t x, int16_t y) {
  return {x - shell.screenWidth + kEditorSize, y - shell.screenHeight + kEditorRaise};
}
bool inEditor(EditorLocal p) {
  return p.x >= 0 && p.x < kEditorSize && p.y >= 0 && p.y < kEditorSize;
}

bool generatedObjectCurrent(const ControlTable& controls) {
  return isGeneratedObject(controls.option(kCurrentObject));
}

bool nextModelEdited(const ControlTable& controls) {
  return controls.option(kNextMergeEdit) == option::kOn;
}

// A press with "NextM edit" on: a press on a merged-object handle makes it active, a
// press outside the editor leaves none active.
void pressMergeHandle(Program& program, EditorLocal p) {
  if (!nextModelEdited(program.controls)) return;
  if (!inEditor(p)) {
    program.shell.activeMergeHandle = 0;
    return;
  }
  const uint8_t id = editorHandleAt(program.editorBitmap.data(), p.x, p.y);
  if (id >= 1 && id <= 3) program.shell.activeMergeHandle = id;
}

// A press with a generated object current: on a handle of the profile view it starts that
// handle's drag; anywhere outside the editor it starts the segment-turn drag.
void pressProfileEditor(Program& program, EditorLocal p) {
  if (!generatedObjectCurrent(program.controls)) return;
  ProfileEditor& profile = program.profile;
  if (!inEditor(p)) {
    profile.segmentTurn = true;
    return;
  }
  const uint8_t id = editorHandleAt(program.editorBitmap.data(), p.x, p.y);
  if (id == kEditorNoHandle) return;
  profile.draggedHandle = id;
  profile.dragging = true;
}

// A move while a merged-object handle is active: handle 1 takes the point, handles 2 and
// 3 its row, and the handle view is shown at once.
void moveMergeHandle(Program& program, Platform& platform, EditorLocal p) {
  MergePlacement& merge = program.merge;
  switch (program.shell.activeMergeHandle) {
    case 1: merge.handle1X = p.x; merge.handle1Y = p.y; break;
    case 2: merge.handle2Y = p.y; break;
    default: merge.handle3Y = p.y; break;
  }
  drawNextModelEditor(nextModelView(merge), program.editorBitmap.data());
  showEditor(program, platform);
}

// The curve editor's drags on a move: the segment turn, then the dragged handle (only at
// points right of and below the editor's top-left corner); each rebuilds the object.
void moveProfileEditor(Program& program, const WindowMessage& message) {
  if (!generatedObjectCurrent(program.controls)) return;
  ProfileEditor& profile = program.profile;
  if (profile.segmentTurn) {
    turnCurrentSegment(profile, message.x, message.y);
    rebuildGeneratedObject(program);
  }
  const EditorLocal p = editorLocal(program.shell, message.x, message.y);
  if (profile.dragging && p.x >= 0 && p.y >= 0 &&
      moveProfileHandle(profile, profile.draggedHandle, p.x, p.y)) {
    rebuildGeneratedObject(program);
  }
}

void leftButtonDown(Program& program, const WindowMessage& message) {
  ShellState& shell = program.shell;
  const EditorLocal editorPoint = editorLocal(shell, message.x, message.y);
  pressMergeHandle(program, editorPoint);
  // A press anywhere starts the custom-rotation drag (outside the path editor, whose drag
  // is on the right button).
  if (!pathEdited(program.controls) && program.controls.option(kRotary) == option::kRotaryCustom) {
    shell.dragAnchorX = message.x;
    shell.dragAnchorY = message.y;
  }
  const bool viewPressed = pathEdited(program.controls) ||
                           program.controls.option(kEditMesh) != option::kEditOff ||
                           program.controls.option(kSetTriangulationArea) == option::kOn;
  if (viewPressed && inViewForPress(shell, message.x, message.y) &&
      viewPress(program, static_cast<int16_t>(message.x - 1),
                static_cast<int16_t>(message.y - kCaptionHeight))) {
    return;
  }
  if (ControlButton* button = panelButtonAt(program, message.x, message.y)) {
    drawPressedLook(*button, program.panelBitmap.data());
    button->state = 1;
  }
  pressProfileEditor(program, editorPoint);
}

void leftButtonUp(Program& program, const WindowMessage& message) {
  ShellState& shell = program.shell;
  shell.activeMergeHandle = 0;
  if (!pathEdited(program.controls)) shell.dragAnchorX = 0;
  shell.areaDragCorner = 0;
  if (editDragActive(program.editDrag)) endEditDrag(program, message.x, message.y);
  program.profile.segmentTurn = false;
  program.profile.dragging = false;
  if (ControlButton* button = panelButtonAt(program, message.x, message.y)) {
    if (button->state == 1) {
      button->state = 0;
      cycleOption(*button);
      shell.activatedId = button->id;
    }
  }
  redrawPanel(program);
}

void mouseMove(Program& program, Platform& platform, const WindowMessage& message) {
  ShellState& shell = program.shell;
  // A dragged merged-object handle takes the move alone.
  if (nextModelEdited(program.controls) && shell.activeMergeHandle != 0) {
    moveMergeHandle(program, platform, editorLocal(shell, message.x, message.y));
    return;
  }
  if (customDragEnabled(program.controls) && shell.dragAnchorX != 0) {
    // The offset since the press; advanceRotation turns a quarter of it into steps.
    program.customRotation.dragX = static_cast<int16_t>(message.x - shell.dragAnchorX);
    program.customRotation.dragY = static_cast<int16_t>(message.y - shell.dragAnchorY);
  }
  if (shell.areaDragCorner != 0) {
    // The corner follows the mouse at the view point of a press, (x - 1, y - 30).
    const float cornerX = clampToView(message.x - 1, shell.viewWidth);
    const float cornerY = clampToView(message.y - kCaptionHeight, shell.viewHeight);
    TriangulationArea& area = program.triangulationArea;
    if (shell.areaDragCorner == kAreaDragA) {
      area.ax = cornerX;
      area.ay = cornerY;
    } else {
      area.bx = cornerX;
      area.by = cornerY;
    }
  }
  if (shell.rightDragActive) {
    const int16_t dx = static_cast<int16_t>(shell.rightDragLastX - message.x);
    const int16_t dy = static_cast<int16_t>(shell.rightDragLastY - message.y);
    shell.rightDragLastX = message.x;
    shell.rightDragLastY = message.y;
    scrollTexture(program.maps.textureImage.data(), dx, dy);
  }
  if (editDragActive(program.editDrag)) {
    // Mesh-edit moves take the view point (x, y - 30), one column right of a press's.
    program.editDrag.dragNowX = clampToView(message.x, shell.viewWidth);
    program.editDrag.dragNowY = clampToView(message.y - kCaptionHeight, shell.viewHeight);
  }
  moveProfileEditor(program, message);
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
    case MessageKind::MouseMove: mouseMove(program, platform, message); break;
    case MessageKind::RightDown: rightButtonDown(program, message); break;
    case MessageKind::RightUp: rightButtonUp(program); break;
    case MessageKind::KeyDown: keyDown(program, platform, message.key); break;
    case MessageKind::Destroy: platform.postQuit(0); break;
    case MessageKind::Quit: break;
  }
  dispatchCommand(program, platform);
}

}  // namespace karvex
