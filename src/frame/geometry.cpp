// The geometry stage: rotation matrix from the three step counters, orthographic
// projection of the mesh (and of a merged second object placed by its handles), view-space
// normals, the mesh-edit drag feedback, and the per-frame rotation rule.

#include "frame/geometry.h"

#include <algorithm>
#include <cmath>

namespace karvex {

namespace {

// The main object is the first vertexCount - mergedCount vertices, the merged second object
// the rest. A merged count beyond the vertex count is taken as the whole mesh.
uint32_t mergedVertices(const Mesh& mesh) {
  return std::min<uint32_t>(mesh.mergedCount, mesh.vertexCount);
}

// Adds (dx, dy, dz) to n screen vertices.
void translate(Vector3f* points, uint32_t n, float dx, float dy, float dz) {
  for (uint32_t i = 0; i < n; ++i) {
    points[i].x += dx;
    points[i].y += dy;
    points[i].z += dz;
  }
}

}  // namespace

void initViewState(ViewState& view, int viewWidth, int viewHeight) {
  view = ViewState{};
  view.zoom = static_cast<float>(viewHeight / 2);
  view.viewCentreX = viewWidth / 2;
  view.viewCentreY = viewHeight / 2;
}

void buildRotationMatrix(ViewState& view) {
  // The angles, sines and cosines are computed in double from the float step angle and
  // rounded to float once.
  const double step = static_cast<double>(kRotationStepAngle);
  const double a = step * view.rotationStepX;
  const double b = step * view.rotationStepY;
  const double c = step * view.rotationStepZ;
  const float sa = static_cast<float>(std::sin(a)), ca = static_cast<float>(std::cos(a));
  const float sb = static_cast<float>(std::sin(b)), cb = static_cast<float>(std::cos(b));
  const float sc = static_cast<float>(std::sin(c)), cc = static_cast<float>(std::cos(c));
  view.rotationMatrix = eulerRotation(sa, ca, sb, cb, sc, cc);
}

void projectCentred(const ViewState& view, const Vector3f* points, Vector3f* projected,
                    uint32_t n) {
  transformArray(view.projectionMatrix, points, projected, n);
  translate(projected, n, static_cast<float>(view.viewCentreX),
            static_cast<float>(view.viewCentreY), 0.0f);
}

void projectPoints(ViewState& view, const Vector3f* points, Vector3f* projected, uint32_t n) {
  buildRotationMatrix(view);
  view.projectionMatrix = view.rotationMatrix;
  scaleMatrix(view.projectionMatrix, view.zoom);
  projectCentred(view, points, projected, n);
}

void projectMesh(ViewState& view, Mesh& mesh, const MergePlacement& merge,
                 const ControlNetProjection& controlNet) {
  view.projectionMatrix = view.rotationMatrix;
  scaleMatrix(view.projectionMatrix, view.zoom);

  if (controlNet.count > 0 && controlNet.points != nullptr && controlNet.projected != nullptr) {
    projectCentred(view, controlNet.points, controlNet.projected, controlNet.count);
  }

  const uint32_t merged = mergedVertices(mesh);
  const uint32_t main = mesh.vertexCount - merged;
  transformArray(view.projectionMatrix, mesh.positions.data(), mesh.screenVertices.data(), main);
  if (merged != 0) {
    // Handle 3 scales the merged object by y / 200; y = 0 collapses it to a point.
    Matrix3 scaled = view.projectionMatrix;
    scaleMatrix(scaled, static_cast<float>(merge.handle3Y) / 200.0f);
    transformArray(scaled, mesh.positions.data() + main, mesh.screenVertices.data() + main, merged);
  }
}

void rotateNormals(const ViewState& view, Mesh& mesh) {
  transformArray(view.rotationMatrix, mesh.vertexNormals.data(), mesh.viewNormals.data(),
                 mesh.vertexCount);
}

void applyDragFeedback(Mesh& mesh, const DragFeedback& drag) {
  const float dx = static_cast<float>(drag.dx);
  const float dy = static_cast<float>(drag.dy);
  const int count = draggedVertexCount(drag.kind);
  for (int k = 0; k < count; ++k) {
    const uint16_t v = drag.vertices[k];
    if (v >= mesh.vertexCount) continue;
    mesh.screenVertices[v].x += dx;
    mesh.screenVertices[v].y += dy;
  }
}

DragFeedback dragFeedbackOf(const EditDrag& drag) {
  DragFeedback feedback;
  const int count = draggedVertices(drag, feedback.vertices);
  constexpr DragFeedback::Kind kKinds[4] = {DragFeedback::Kind::None, DragFeedback::Kind::Vertex,
                                            DragFeedback::Kind::Edge, DragFeedback::Kind::Face};
  feedback.kind = kKinds[count];
  feedback.dx = drag.dragNowX - drag.dragStartX;
  feedback.dy = drag.dragNowY - drag.dragStartY;
  return feedback;
}

ScreenPlacement mainScreenPlacement(const ViewState& view) {
  ScreenPlacement placement;
  placement.inverse = invertMatrix(view.projectionMatrix);
  placement.offsetX = static_cast<float>(view.viewCentreX);
  placement.offsetY = static_cast<float>(view.viewCentreY);
  placement.invertible = view.zoom != 0.0f;
  return placement;
}

ScreenPlacement mergedScreenPlacement(const ViewState& view, const MergePlacement& merge) {
  Matrix3 scaled = view.projectionMatrix;
  scaleMatrix(scaled, static_cast<float>(merge.handle3Y) / 200.0f);
  ScreenPlacement placement;
  placement.inverse = invertMatrix(scaled);
  placement.offsetX = static_cast<float>(view.viewCentreX + 2 * (merge.handle1X - 200));
  placement.offsetY = static_cast<float>(view.viewCentreY + 2 * (merge.handle1Y - 200));
  placement.offsetZ = static_cast<float>(2 * (merge.handle2Y - 200));
  placement.invertible = view.zoom != 0.0f && merge.handle3Y != 0;
  return placement;
}

void finishProjection(const ViewState& view, Mesh& mesh, const MergePlacement& merge) {
  const uint32_t merged = mergedVertices(mesh);
  const uint32_t main = mesh.vertexCount - merged;
  Vector3f* screen = mesh.screenVertices.data();
  translate(screen, main, static_cast<float>(view.viewCentreX),
            static_cast<float>(view.viewCentreY), 0.0f);
  if (merged != 0) {
    // Handle 1 moves the merged object across and down, handle 2 in depth, by twice the
    // handle's distance from the editor centre.
    const int32_t offsetX = view.viewCentreX + 2 * (merge.handle1X - 200);
    const int32_t offsetY = view.viewCentreY + 2 * (merge.handle1Y - 200);
    const int32_t offsetZ = 2 * (merge.handle2Y - 200);
    translate(screen + main, merged, static_cast<float>(offsetX), static_cast<float>(offsetY),
              static_cast<float>(offsetZ));
  }
}

void advanceRotation(ViewState& view, const ControlTable& controls, const CustomRotation& custom) {
  int32_t increment = controls.option(kRunStop) == option::kRun ? 1 : 0;
  if (controls.option(kEditMesh) != option::kEditOff) increment = 0;

  const uint8_t rotary = controls.option(kRotary);
  if (controls.option(kLongPipe) == option::kLongPipeEdit || rotary == option::kRotaryCustom) {
    // floor(d / 4) modulo 256: an arithmetic shift rounds toward minus infinity.
    view.rotationStepX = (custom.dragX >> 2) & 255;
    view.rotationStepY = (custom.dragY >> 2) & 255;
    return;
  }
  int32_t& step = rotary == option::kRotaryX   ? view.rotationStepX
                  : rotary == option::kRotaryZ ? view.rotationStepZ
                                               : view.rotationStepY;
  step = (step + increment) & 255;
}

}  // namespace karvex
