// The main loop: one complete frame per pass, then at most one window message.

#include <algorithm>

#include "frame/frame_driver.h"
#include "frame/path_editor.h"
#include "panel/plot.h"
#include "raster/render_modes.h"
#include "shapes/generated_shapes.h"
#include "shell/shell.h"

namespace karvex {

void showModeCaption(const Program& program, Platform& platform) {
  constexpr int kWidth = kRenderModeNameLength * 8;
  constexpr int kHeight = 16;
  uint32_t caption[kWidth * kHeight];
  fillWords(caption, kWidth * kHeight, 0);
  char name[kRenderModeNameLength + 1] = {};
  const char* source = renderModeInfo(renderModeOf(program.controls)).name;
  for (int i = 0; i < kRenderModeNameLength; ++i) name[i] = source[i];
  drawText(0, 0, name, caption, kWidth);
  platform.showBitmap(caption, kWidth, kHeight, 10, 10, kWidth, kHeight);
}

namespace {

// Shows the view: only the part where this frame or the one shown before may have left
// pixels other than 0 (outside both, the client framebuffer already holds the 0 of this
// view), the whole view the first time.
void showView(Program& program, Platform& platform) {
  ShellState& shell = program.shell;
  const ViewSurfaces& surfaces = program.surfaces;
  const ViewArea whole = wholeViewArea(surfaces.width, surfaces.height);
  ViewArea changed =
      shell.viewShown ? areaCovering(surfaces.viewArea, shell.shownViewArea) : whole;
  // Whole 64-byte lines of the client rows (16 pixels; the view starts at client column 0):
  // the copy streams its stores, and a part of a line streamed costs the memory a read.
  changed.left &= ~15;
  changed.right = std::min((changed.right + 15) & ~15, surfaces.width);
  shell.viewShown = true;
  shell.shownViewArea = surfaces.viewArea;
  if (changed == whole) {
    platform.showBitmap(surfaces.viewBuffer.data(), surfaces.width, surfaces.height, 0,
                        kCaptionHeight, surfaces.width, surfaces.height);
  } else if (!isEmpty(changed)) {
    const uint32_t* first = surfaces.viewBuffer.data() + changed.top * surfaces.width;
    platform.showBitmapPart(first + changed.left, surfaces.width, changed.right - changed.left,
                            changed.bottom - changed.top, changed.left,
                            kCaptionHeight + changed.top);
  }
}

// The mesh in the current render mode, then the edit markers over it with their entries in
// the pick map.
void renderMeshFrame(Program& program, Platform& platform) {
  FrameContext frame =
      makeFrameContext(program.mesh, program.view, program.controls, program.lights,
                       program.maps, program.surfaces, platform.workerThreads());
  frame.merge = &program.merge;
  const DragFeedback drag = dragFeedbackOf(program.editDrag);
  frame.drag = &drag;
  frame.area = &program.triangulationArea;
  frame.currentSegment = program.profile.currentSegment;
  // The teaset's control points are projected beside the mesh while its net is shown.
  const ControlTable& controls = program.controls;
  if (controls.option(kBezierSurface) != option::kBezierOff &&
      controls.option(kBezierDerives) == option::kOn) {
    const std::vector<Vector3f>& points = program.teaset.controlPoints;
    program.controlNetScreen.resize(points.size());
    frame.controlNet = {points.data(), program.controlNetScreen.data(),
                        static_cast<uint32_t>(points.size())};
    frame.teaset = &program.teaset;
  }
  renderFrame(frame);
  if (program.controls.option(kEditMesh) != option::kEditOff) {
    MarkerTarget markers = viewMarkerTarget(program.surfaces);
    drawEditMarkers(markers, program.mesh, currentEditOption(program.controls));
  }
}

}  // namespace

bool runLoopPass(Program& program, Platform& platform, int& exitCode) {
  ShellState& shell = program.shell;
  const ControlTable& controls = program.controls;

  // The frame: the long pipe's path while it is edited, otherwise the mesh.
  if (controls.option(kLongPipe) == option::kLongPipeEdit) {
    // The path's markers own the pick map meanwhile: no mesh markers are drawn over it.
    program.path.bspline = controls.option(kPipeCurveType) == option::kPipeBspline;
    MarkerTarget markers = viewMarkerTarget(program.surfaces);
    drawPathEditor(program.path, program.view, program.editDrag, markers);
  } else {
    renderMeshFrame(program, platform);
  }

  // Turn the view for the next frame.
  advanceRotation(program.view, controls, program.customRotation);

  // Show the view, the panel, the curve editor of a generated object and the mode name.
  showView(program, platform);
  platform.showBitmap(program.panelBitmap.data(), kPanelWidth, kPanelHeight,
                      shell.screenWidth - kPanelWidth, 0, kPanelWidth, kPanelHeight);
  if (isGeneratedObject(controls.option(kCurrentObject))) {
    drawProfileEditor(program.profile, program.editorBitmap.data());
    showEditor(program, platform);
  }
  showModeCaption(program, platform);
  platform.present();

  // The optional pause.
  if (controls.option(kEditMesh) == option::kEditOff &&
      controls.option(kSpeed) == option::kSpeedIdle) {
    platform.sleepMilliseconds(3);
  }

  // At most one message.
  WindowMessage message{};
  if (platform.takeMessage(message)) {
    if (message.kind == MessageKind::Quit) {
      exitCode = message.exitCode;
      return false;
    }
    windowProcedure(program, platform, message);
  }
  return true;
}

}  // namespace karvex
