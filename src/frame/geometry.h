#pragma once
// The geometry stage: rotation from three step counters, orthographic projection into view
// pixels, view-space normals, and the per-frame rule that advances the rotation.

#include <cstdint>

#include "mesh/mesh.h"
#include "panel/control_table.h"

namespace karvex {

constexpr float kRotationStepAngle = 0.0245436914f;  // 2 pi / 256

struct ViewState {
  int32_t rotationStepX = 0, rotationStepY = 0, rotationStepZ = 0;  // 0..255
  float zoom = 0;                                                    // model units to pixels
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

// The element being dragged in mesh-edit mode and the mouse movement since the press.
struct DragFeedback {
  enum class Kind : uint8_t { None, Vertex, Face, Edge };
  Kind kind = Kind::None;
  uint32_t element = 0;  // vertex, face or edge index
  int32_t dx = 0, dy = 0;
};

// The offset of the last custom-rotation drag (current mouse position - press position).
struct CustomRotation {
  int32_t dragX = 0, dragY = 0;
};

// Teaset control points to project beside the mesh (when a teaset object is shown).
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
// Adds the drag offset to x and y of the dragged vertices.
void applyDragFeedback(Mesh& mesh, const DragFeedback& drag);
// Adds the view centre (and the merged object's offset) to screenVertices.
void finishProjection(const ViewState& view, Mesh& mesh, const MergePlacement& merge);

// Once per frame after rendering: spins about the "rotary" axis, or follows the custom drag.
void advanceRotation(ViewState& view, const ControlTable& controls,
                     const CustomRotation& custom);

}  // namespace karvex
