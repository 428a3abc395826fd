#include "mesh/normals.h"

#include <algorithm>

namespace karvex {

namespace {

template <typename T>
void ensureSize(std::vector<T>& array, size_t n) {
  if (array.size() < n) array.resize(n);
}

Vector3f add(Vector3f a, Vector3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

void buildFaceNormals(Mesh& mesh) {
  const size_t faceCount = mesh.faceCount;
  const size_t vertexCount = std::min<size_t>(mesh.vertexCount, mesh.positions.size());
  ensureSize(mesh.faceNormals, faceCount);
  for (size_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    // A face that names a vertex outside the mesh has no defined normal; it gets the zero
    // normal of a degenerate face rather than reading outside the positions.
    if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount) {
      mesh.faceNormals[f] = {0.0f, 0.0f, 0.0f};
      continue;
    }
    const Vector3f a = mesh.positions[face.a];
    const Vector3f b = mesh.positions[face.b];
    const Vector3f c = mesh.positions[face.c];
    mesh.faceNormals[f] = normalized(cross(difference(a, b), difference(b, c)));
  }
}

void buildVertexNormals(Mesh& mesh) {
  // One pass over the faces in order adds each face normal to the running sum of each
  // distinct vertex it names, so every vertex sees exactly the single-precision additions,
  // in the same order, of a scan of all faces for that vertex; the sum starts at +0.
  const size_t vertexCount = mesh.vertexCount;
  const size_t faceCount = mesh.faceCount;
  ensureSize(mesh.vertexNormals, vertexCount);
  ensureSize(mesh.faceNormals, faceCount);
  std::fill_n(mesh.vertexNormals.begin(), vertexCount, Vector3f{0.0f, 0.0f, 0.0f});
  std::vector<uint32_t> uses(vertexCount, 0);
  auto contribute = [&](uint16_t v, Vector3f n) {
    if (v >= vertexCount) return;
    mesh.vertexNormals[v] = add(mesh.vertexNormals[v], n);
    ++uses[v];
  };
  for (size_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    const Vector3f n = mesh.faceNormals[f];
    contribute(face.a, n);
    if (face.b != face.a) contribute(face.b, n);
    if (face.c != face.a && face.c != face.b) contribute(face.c, n);
  }
  for (size_t v = 0; v < vertexCount; ++v) {
    if (uses[v] == 0) continue;  // unused vertex: keeps the zero normal
    const float count = static_cast<float>(uses[v]);
    const Vector3f sum = mesh.vertexNormals[v];
    mesh.vertexNormals[v] = normalized({sum.x / count, sum.y / count, sum.z / count});
  }
}

}  // namespace karvex
