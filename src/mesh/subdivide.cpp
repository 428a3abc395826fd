// Midpoint subdivision inside the triangulation area, with a hashed table of split edges.

#include "mesh/subdivide.h"

#include <vector>

namespace karvex {
namespace {

// Open-addressing table from an undirected edge to the midpoint vertex made for it. Slot
// key 0 is empty; a stored key is (low index << 16 | high index) + 1.
class MidpointTable {
 public:
  explicit MidpointTable(uint32_t faces) {
    size_t size = 16;
    while (size < 6 * size_t{faces}) size <<= 1;  // at most 3 edges a face: load <= 1/2
    keys_.assign(size, 0);
    midpoints_.resize(size);
    mask_ = size - 1;
  }

  // The midpoint of edge (a, b): the one made earlier for (a, b) or (b, a), else a new
  // vertex at a + (b - a) / 2 appended to points.
  uint16_t midpoint(uint16_t a, uint16_t b, std::vector<Vector3f>& points) {
    const uint32_t key = (a < b ? (uint32_t{a} << 16 | b) : (uint32_t{b} << 16 | a)) + 1;
    size_t slot = (key * 2654435761u) & mask_;  // Knuth's multiplicative hash
    while (keys_[slot] != 0) {
      if (keys_[slot] == key) return midpoints_[slot];
      slot = (slot + 1) & mask_;
    }
    const Vector3f p = points[a], q = points[b];
    const uint16_t made = static_cast<uint16_t>(points.size());
    points.push_back({p.x + (q.x - p.x) / 2.0f, p.y + (q.y - p.y) / 2.0f, p.z + (q.z - p.z) / 2.0f});
    keys_[slot] = key;
    midpoints_[slot] = made;
    return made;
  }

 private:
  std::vector<uint32_t> keys_;
  std::vector<uint16_t> midpoints_;
  size_t mask_ = 0;
};

}  // namespace

bool subdivideMesh(Mesh& mesh, const TriangulationArea& area, const Matrix3& rotationMatrix,
                   bool frontFacingOnly) {
  if (mesh.faceCount == 0 || !canSubdivide(mesh)) return false;
  const uint32_t vertexCount = mesh.vertexCount;
  const uint32_t faceCount = mesh.faceCount;

  // The view positions of the last frame, with room for a midpoint on every edge.
  std::vector<Vector3f> points;
  points.reserve(vertexCount + 3 * size_t{faceCount});
  points.assign(mesh.screenVertices.begin(), mesh.screenVertices.begin() + vertexCount);
  std::vector<uint8_t> qualifies(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    qualifies[i] = takesPart(mesh, i, frontFacingOnly) && insideArea(area, points[i].x, points[i].y);
  }

  std::vector<FaceIndices> faces;
  faces.reserve(4 * size_t{faceCount} + kFaceSlack);
  MidpointTable table(faceCount);
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    if (!qualifies[face.a] && !qualifies[face.b] && !qualifies[face.c]) {
      faces.push_back(face);
      continue;
    }
    const uint16_t m01 = table.midpoint(face.a, face.b, points);
    const uint16_t m12 = table.midpoint(face.b, face.c, points);
    const uint16_t m20 = table.midpoint(face.c, face.a, points);
    faces.push_back({m20, face.a, m01});
    faces.push_back({m12, m01, face.b});
    faces.push_back({m20, m01, m12});
    faces.push_back({m12, face.c, m20});
  }

  // Back to model space through the inverse rotation; the view offsets and the zoom that
  // remain are removed by the caller's unit-box normalisation.
  const uint32_t newVertexCount = static_cast<uint32_t>(points.size());
  const uint32_t newFaceCount = static_cast<uint32_t>(faces.size());
  const Matrix3 inverse = invertMatrix(rotationMatrix);
  mesh.positions.assign(newVertexCount + kVertexSlack, Vector3f{0, 0, 0});
  transformArray(inverse, points.data(), mesh.positions.data(), newVertexCount);
  faces.resize(newFaceCount + kFaceSlack, FaceIndices{0, 0, 0});
  mesh.faces.swap(faces);
  mesh.vertexCount = static_cast<uint16_t>(newVertexCount);
  mesh.faceCount = static_cast<uint16_t>(newFaceCount);
  mesh.mergedCount = 0;
  return true;
}

}  // namespace karvex
