#pragma once
// The program's records, owned by the main thread. There are no other globals: every
// routine of the shell takes this aggregate (or the parts of it it needs).

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/object_file.h"
#include "frame/geometry.h"
#include "frame/surfaces.h"
#include "maps/lights.h"
#include "maps/map_set.h"
#include "maps/random.h"
#include "mesh/displace.h"
#include "mesh/mesh.h"
#include "mesh/mesh_edit.h"
#include "mesh/triangulation_area.h"
#include "mesh/vertex_cleanup.h"
#include "panel/control_table.h"
#include "panel/panel.h"
#include "shapes/long_pipe.h"
#include "shapes/profile_editor.h"
#include "shapes/teaset.h"
#include "shell/platform/large_pages.h"

namespace karvex {

constexpr int kEditorSize = kEditorSide;
constexpr int kEditorRaise = 500;  // the curve editor's top row is screenHeight - 500
constexpr int kCaptionHeight = 30;  // the mode caption strip above the view

// The corner of the triangulation area that a left-button drag moves.
constexpr uint8_t kAreaDragB = 1;  // the handle with id kAreaHandleB
constexpr uint8_t kAreaDragA = 2;  // the handle with id kAreaHandleA

struct ShellState {
  uint16_t screenWidth = 0, screenHeight = 0;  // even
  uint16_t viewWidth = 0, viewHeight = 0;      // width a multiple of 4
  uint16_t activatedId = 0;  // button activated during the current message, 0 for none
  ObjectFileImage objectFile;  // the kept startup (or last loaded) object file
  bool fitLargeMeshes = false;  // --fit: too large meshes are simplified without asking

  // Drags of the window procedure.
  int16_t dragAnchorX = 0, dragAnchorY = 0;  // x == 0: no custom-rotation drag
  bool rightDragActive = false;
  int16_t rightDragLastX = 0, rightDragLastY = 0;
  uint8_t areaDragCorner = 0;  // kAreaDragB, kAreaDragA or 0 for no triangulation-area drag
  uint8_t activeMergeHandle = 0;  // 1, 2 or 3 while a merged-object handle is dragged

  // The zoom of the last "pipe" build started by a button, before and after its factor of
  // 0.2, so that the "r.sp" build after it gives back exactly the zoom before it.
  bool pipeZoomKept = false;
  float zoomBeforePipe = 0, zoomAfterPipe = 0;

  // The view area (ViewSurfaces::viewArea) of the frame shown last: outside it and the area
  // of the next frame, the client framebuffer already shows the next view. Nothing is known
  // until the first view is shown.
  bool viewShown = false;
  ViewArea shownViewArea;

  // Each open dialog remembers its own last file.
  std::string objectDialogName;
  std::string textureDialogName;
  std::vector<uint8_t> rawTextureBuffer;  // kept from one raw-texture load to the next
};

// Values of the displacement settings that the "set t. col" and "dsp factor" commands set.
struct DisplaceSettings {
  uint32_t skipColour = 0x00FFFFFF;
  float divisor = kInitialDisplaceDivisor;
};

struct Program {
  ShellState shell;
  ViewState view;
  Mesh mesh;
  ControlTable controls = defaultControlTable();
  LightRig lights = defaultLightRig();
  MapSet maps{kLargePageBlocks};
  RandomState random;
  ViewSurfaces surfaces;
  MergePlacement merge;
  EditDrag editDrag;
  CustomRotation customRotation;
  DisplaceSettings displace;
  TriangulationArea triangulationArea;  // set from the view size at startup
  LongPipePath path;                     // laid out at startup
  ProfileEditor profile;                 // the curve editor's profile and segment angles
  TeasetSelection teaset;                // the teaset object last built by "bezier sr."
  std::vector<Vector3f> controlNetScreen;  // its control points in view pixels, per frame
  std::vector<uint32_t> panelBitmap = std::vector<uint32_t>(kPanelWidth * kPanelHeight, 0);
  std::vector<uint32_t> editorBitmap = std::vector<uint32_t>(kEditorSize * kEditorSize, 0);
};

// Sizes derived from the primary screen: even screen sizes, the view 400 pixels narrower
// (a multiple of 4) and 100 pixels lower.
void computeScreenLayout(ShellState& shell, int screenWidth, int screenHeight);

inline EditOption currentEditOption(const ControlTable& controls) {
  return static_cast<EditOption>(controls.option(kEditMesh));
}

inline TexMapping currentTexMapping(const ControlTable& controls) {
  return static_cast<TexMapping>(controls.option(kTexMapping));
}

// The weld tolerance of the "set ap tol" option.
inline float currentWeldTolerance(const ControlTable& controls) {
  return kWeldTolerances[controls.option(kSetWeldTolerance)];
}

}  // namespace karvex
