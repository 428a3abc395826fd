#pragma once
// The geometry stage: rotation from three step counters, orthographic projection into view
// pixels, view-space normals, and the per-frame rule that advances the rotation.

#include <cstdint>

#include "mesh/mesh.h"
#include "mesh/mesh_edit.h"
#include "panel/control_table.h"

namespace karvex {

constexpr float kRotationStepAngle = 0.0245436914f;  // 2 pi / 256

struct ViewState {
  int32_t rotationStepX = 0, rotationStepY = 0, rotationStepZ = 0;  // 0..255
  float zoom = 0;                                                   // model units to pixels
  int32_t viewCentreX = 0, viewCentreY = 0;
  Matrix3 rotationMatrix{};
  Matrix3 projectionMatrix{};
};

// zoom = height / 2, centre = (width / 2, height / 2), steps 0.
void initViewState(ViewState& view, int viewWidth, int viewHeight);

// Placement of the merged second object by the three handles of the curve editor (editor
// pixels, 0..399).
struct MergePlacement {
  int32_t handle1X = 200, handle1Y = 200;  // moves across and down by 2 * (h - 200)
  int32_t handle2Y = 200;                  // moves in depth by 2 * (y - 200)
  int32_t handle3Y = 200;                  // scales by y / 200
};

// The element being dragged in mesh-edit mode and the mouse movement since the press
// (view pixels). The element is given by its vertex indices, as the pick map holds them:
// the vertex itself, the three of a face or the two of an edge.
struct DragFeedback {
  enum class Kind : uint8_t { None, Vertex, Face, Edge };
  Kind kind = Kind::None;
  uint16_t vertices[3] = {0, 0, 0};  // the first 1 (vertex), 3 (face) or 2 (edge) are used
  int32_t dx = 0, dy = 0;
};

// The feedback of a mesh-edit drag: its vertices, each once, moved by dragNow - dragStart.
DragFeedback dragFeedbackOf(const EditDrag& drag);

// How many of DragFeedback::vertices a drag of this kind moves.
inline int draggedVertexCount(DragFeedback::Kind kind) {
  switch (kind) {
    case DragFeedback::Kind::Vertex:
      return 1;
    case DragFeedback::Kind::Face:
      return 3;
    case DragFeedback::Kind::Edge:
      return 2;
    case DragFeedback::Kind::None:
      break;
  }
  return 0;
}

// The offset of the last custom-rotation drag (current mouse position - press position, in
// window pixels). It stays in force after the release; a new drag starts from 0.
struct CustomRotation {
  int32_t dragX = 0, dragY = 0;
};

// Teaset control points to project beside the mesh (when a teaset object is shown). The
// caller passes count 0 while no control net is shown; projected needs count entries.
struct ControlNetProjection {
  const Vector3f* points = nullptr;
  Vector3f* projected = nullptr;
  uint32_t count = 0;
};

void buildRotationMatrix(ViewState& view);
// positions -> screenVertices without the view-centre translation; the merged object is
// scaled by its handle. Control points (if any) are projected and centred.
void projectMesh(ViewState& view, Mesh& mesh, const MergePlacement& merge,
                 const ControlNetProjection& controlNet);
void rotateNormals(const ViewState& view, Mesh& mesh);
// Points through projectionMatrix plus the view centre, as the main object's vertices go.
void projectCentred(const ViewState& view, const Vector3f* points, Vector3f* projected,
                    uint32_t n);
// The rotation and projection matrices from the step counters and zoom, as a frame builds
// them, then projectCentred: points on their own, without a mesh (the long pipe's path).
void projectPoints(ViewState& view, const Vector3f* points, Vector3f* projected, uint32_t n);
// Adds the drag offset to x and y of the dragged vertices; an index at or beyond
// vertexCount is ignored.
void applyDragFeedback(Mesh& mesh, const DragFeedback& drag);
// Adds the view centre (and the merged object's offset) to screenVertices.
void finishProjection(const ViewState& view, Mesh& mesh, const MergePlacement& merge);

// The last frame's placements on screen, inverted for pickRelease: the main object through
// projectionMatrix and the view centre; the merged object through projectionMatrix scaled
// by handle 3 and its offset by handles 1 and 2 (not invertible while handle 3 is at 0).
ScreenPlacement mainScreenPlacement(const ViewState& view);
ScreenPlacement mergedScreenPlacement(const ViewState& view, const MergePlacement& merge);

// Once per frame after rendering: spins one step about the "rotary" axis (while "run / stop"
// is "run" and "edit mesh." is "off"), or, with "rotary" on "cust" or the long-pipe path
// being edited, sets the x and y steps from the custom drag: floor(d / 4) mod 256.
void advanceRotation(ViewState& view, const ControlTable& controls, const CustomRotation& custom);

}  // namespace karvex
