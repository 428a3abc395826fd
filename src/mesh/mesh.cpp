#include "mesh/mesh.h"

#include <algorithm>
#include <cmath>

#include "mesh/normals.h"
#include "mesh/tex_coords.h"

namespace karvex {

namespace {

// Replaces the array with a fresh zero-filled one of n elements, releasing the old storage.
template <typename T>
void resizeFresh(std::vector<T>& array, size_t n) {
  std::vector<T>(n).swap(array);
}

template <typename T>
void release(std::vector<T>& array) {
  std::vector<T>().swap(array);
}

float& coordinate(Vector3f& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Smallest power of two >= n.
size_t powerOfTwoAtLeast(size_t n) {
  size_t size = 1;
  while (size < n) size <<= 1;
  return size;
}

}  // namespace

void allocateMesh(Mesh& mesh) {
  resizeFresh(mesh.positions, size_t{mesh.vertexCount} + kVertexSlack);
  resizeFresh(mesh.faces, size_t{mesh.faceCount} + kFaceSlack);
  allocateDerived(mesh);
}

void allocateDerived(Mesh& mesh) {
  const size_t vertices = mesh.vertexCount;
  const size_t faces = mesh.faceCount;
  resizeFresh(mesh.edges, 3 * faces);
  resizeFresh(mesh.faceNormals, faces);
  resizeFresh(mesh.vertexNormals, vertices);
  resizeFresh(mesh.viewNormals, vertices);
  resizeFresh(mesh.screenVertices, vertices + kVertexSlack);
  resizeFresh(mesh.texCoords, vertices + 1);
  mesh.edgeCount = 0;
}

void releaseMesh(Mesh& mesh) {
  release(mesh.positions);
  release(mesh.faces);
  releaseDerived(mesh);
}

void releaseDerived(Mesh& mesh) {
  release(mesh.edges);
  release(mesh.faceNormals);
  release(mesh.vertexNormals);
  release(mesh.viewNormals);
  release(mesh.screenVertices);
  release(mesh.texCoords);
  mesh.edgeCount = 0;
}

void normalizeToUnitBox(Vector3f* points, uint32_t count) {
  if (count == 0) return;
  // s: the largest magnitude of any centred coordinate, i.e. the largest half-extent. The
  // magnitude (not the signed value) is kept so that rounding of the centre can never leave
  // a coordinate outside [-1, 1].
  float s = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    float lo = coordinate(points[0], axis);
    float hi = lo;
    for (uint32_t i = 1; i < count; ++i) {
      const float value = coordinate(points[i], axis);
      lo = std::min(lo, value);
      hi = std::max(hi, value);
    }
    const float centre = (hi + lo) / 2.0f;
    for (uint32_t i = 0; i < count; ++i) {
      float& value = coordinate(points[i], axis);
      value -= centre;
      s = std::max(s, std::fabs(value));
    }
  }
  // Coincident points have no extent: they stay centred at the origin, unscaled. So do
  // points whose extent has no finite reciprocal.
  if (!(s > 0.0f) || !std::isfinite(s)) return;
  const float k = 1.0f / s;
  if (!std::isfinite(k)) return;
  for (uint32_t i = 0; i < count; ++i) {
    points[i].x *= k;
    points[i].y *= k;
    points[i].z *= k;
  }
}

void buildEdgeList(Mesh& mesh) {
  // Same result as searching the list for (a, b) or (b, a) before appending each edge, found
  // with an open-addressing set of undirected keys (low index << 16 | high index) instead.
  // Slot value 0 is empty; a stored key is kept as key + 1.
  const size_t faceCount = mesh.faceCount;
  if (mesh.edges.size() < 3 * faceCount) mesh.edges.resize(3 * faceCount);
  mesh.edgeCount = 0;
  if (faceCount == 0) return;

  const size_t tableSize = powerOfTwoAtLeast(6 * faceCount);
  const size_t mask = tableSize - 1;
  std::vector<uint64_t> seen(tableSize, 0);
  uint32_t count = 0;
  auto addEdge = [&](uint16_t a, uint16_t b) {
    const uint32_t key = a < b ? (uint32_t{a} << 16 | b) : (uint32_t{b} << 16 | a);
    const uint64_t stored = uint64_t{key} + 1;
    size_t slot = (key * 2654435761u) & mask;  // Knuth's multiplicative hash
    while (seen[slot] != 0) {
      if (seen[slot] == stored) return;
      slot = (slot + 1) & mask;
    }
    seen[slot] = stored;
    mesh.edges[count++] = makeEdge(a, b);
  };
  for (size_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    addEdge(face.a, face.b);
    addEdge(face.b, face.c);
    addEdge(face.c, face.a);
  }
  mesh.edgeCount = count;
}

void refreshMesh(Mesh& mesh, TexMapping mapping) {
  const size_t count = std::min<size_t>(mesh.vertexCount, mesh.positions.size());
  normalizeToUnitBox(mesh.positions.data(), static_cast<uint32_t>(count));
  refreshMeshWithoutNormalizing(mesh, mapping);
}

void refreshMeshWithoutNormalizing(Mesh& mesh, TexMapping mapping) {
  buildFaceNormals(mesh);
  buildVertexNormals(mesh);
  buildTexCoords(mesh, mapping);
  buildEdgeList(mesh);
}

}  // namespace karvex
