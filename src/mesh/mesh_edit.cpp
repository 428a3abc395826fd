// Picking a mesh element through the pick map and writing its dragged screen positions back.

#include "mesh/mesh_edit.h"

#include <algorithm>

namespace karvex {
namespace {

// Whether the entry under (x, y) in the option's layout is some marker.
bool onMarker(const PickMap& map, EditOption option, int32_t x, int32_t y) {
  switch (option) {
    case EditOption::Vertex:
      return pickVertexEntry(map, x, y) != kNoVertexEntry;
    case EditOption::Face:
      return !isEmptyFaceEntry(pickFaceEntry(map, x, y));
    case EditOption::Edge:
      return pickWordEntry(map, x, y) != kNoWordEntry;
    case EditOption::Off:
      break;
  }
  return false;
}

}  // namespace

int draggedVertices(const EditDrag& drag, uint16_t out[3]) {
  if (drag.draggedVertex != 0) {
    out[0] = static_cast<uint16_t>(drag.draggedVertex - 1);
    return 1;
  }
  if (drag.draggedEdge[0] != 0) {
    out[0] = static_cast<uint16_t>(drag.draggedEdge[0] - 1);
    out[1] = drag.draggedEdge[1];
    return out[0] == out[1] ? 1 : 2;  // the edge of a degenerate face may name one vertex
  }
  if (drag.draggedFace[0] != 0 || drag.draggedFace[1] != 0 || drag.draggedFace[2] != 0) {
    // A degenerate face names a vertex twice; it moves once.
    int count = 0;
    for (const uint16_t v : drag.draggedFace) {
      if (std::find(out, out + count, v) == out + count) out[count++] = v;
    }
    return count;
  }
  return 0;
}

void pickPress(EditDrag& drag, const PickMap& map, EditOption option, int32_t x, int32_t y) {
  if (!insidePickMap(map, x, y)) return;
  EditDrag started;
  switch (option) {
    case EditOption::Vertex: {
      const uint16_t entry = pickVertexEntry(map, x, y);
      if (entry == kNoVertexEntry) return;
      started.draggedVertex = static_cast<uint16_t>(entry + 1);
      break;
    }
    case EditOption::Face: {
      const FaceIndices entry = pickFaceEntry(map, x, y);
      if (isEmptyFaceEntry(entry)) return;
      started.draggedFace[0] = entry.a;
      started.draggedFace[1] = entry.b;
      started.draggedFace[2] = entry.c;
      break;
    }
    case EditOption::Edge: {
      const MeshEdge entry = pickWordEntry(map, x, y);
      if (entry == kNoWordEntry) return;
      started.draggedEdge[0] = static_cast<uint16_t>(edgeFirst(entry) + 1);
      started.draggedEdge[1] = edgeSecond(entry);
      break;
    }
    case EditOption::Off:
      return;
  }
  started.dragStartX = started.dragNowX = static_cast<int16_t>(x);
  started.dragStartY = started.dragNowY = static_cast<int16_t>(y);
  drag = started;
}

bool pickRelease(Mesh& mesh, const EditDrag& drag, const PickMap& map, EditOption option,
                 int32_t x, int32_t y, const ScreenPlacement& main, const ScreenPlacement& merged) {
  // The release point is not clamped to the view: one outside it drops the drag.
  if (!insidePickMap(map, x, y) || !onMarker(map, option, x, y)) return false;
  uint16_t vertices[3];
  const int count = draggedVertices(drag, vertices);
  const uint32_t firstMerged = mesh.vertexCount - std::min(mesh.mergedCount, mesh.vertexCount);
  for (int k = 0; k < count; ++k) {
    const uint16_t v = vertices[k];
    if (v >= mesh.vertexCount) continue;
    const ScreenPlacement& placement = v >= firstMerged ? merged : main;
    if (!placement.invertible) continue;
    const Vector3f s = mesh.screenVertices[v];
    const Vector3f local{s.x - placement.offsetX, s.y - placement.offsetY, s.z - placement.offsetZ};
    mesh.positions[v] = transformPoint(placement.inverse, local);
  }
  return true;
}

}  // namespace karvex
