#pragma once
// The one triangle mesh of the program and its derived arrays.

#include <cstdint>
#include <vector>

#include "mesh/vector_math.h"

namespace karvex {

// Three vertex indices in winding order.
struct FaceIndices {
  uint16_t a, b, c;
  bool operator==(const FaceIndices&) const = default;
};
static_assert(sizeof(FaceIndices) == 6, "FaceIndices must stay packed");

// Undirected edge: first vertex in the low 16 bits, second in the high 16 bits.
using MeshEdge = uint32_t;
inline MeshEdge makeEdge(uint16_t first, uint16_t second) {
  return static_cast<MeshEdge>(first) | (static_cast<MeshEdge>(second) << 16);
}
inline uint16_t edgeFirst(MeshEdge e) { return static_cast<uint16_t>(e & 0xFFFF); }
inline uint16_t edgeSecond(MeshEdge e) { return static_cast<uint16_t>(e >> 16); }

// Texel coordinates on the 512 by 512 texture.
struct TexCoord {
  int16_t u, v;
};

constexpr uint32_t kMaxMeshElements = 65534;  // vertex and face limit (16-bit indices)
// Spare elements behind the arrays that readers and vector code touch past the end.
constexpr uint32_t kVertexSlack = 2;  // positions, screenVertices: >= 20 spare bytes
constexpr uint32_t kFaceSlack = 2;    // faces: room for the end marker word

// The four texture-coordinate projections, in the order of the "tex. mapp." options.
enum class TexMapping : uint8_t { PlanarXY = 0, PlanarXZ = 1, PlanarYZ = 2, Spherical = 3 };

// Array sizes are capacities; the counts say how many elements are in use.
struct Mesh {
  uint16_t vertexCount = 0;
  uint16_t faceCount = 0;
  uint32_t edgeCount = 0;
  uint16_t mergedCount = 0;  // vertices at the end that belong to a merged second object

  std::vector<Vector3f> positions;       // vertexCount + kVertexSlack
  std::vector<FaceIndices> faces;        // faceCount + kFaceSlack
  std::vector<MeshEdge> edges;           // 3 * faceCount
  std::vector<Vector3f> faceNormals;     // faceCount
  std::vector<Vector3f> vertexNormals;   // vertexCount
  std::vector<Vector3f> viewNormals;     // vertexCount, rewritten every frame
  std::vector<Vector3f> screenVertices;  // vertexCount + kVertexSlack, rewritten every frame
  std::vector<TexCoord> texCoords;       // vertexCount + 1 (one entry past the last vertex)
};

// Sizes all eight arrays for the current counts (zero-filled); the old arrays are released.
void allocateMesh(Mesh& mesh);
// Keeps positions and faces, re-sizes the six derived arrays for the current counts.
void allocateDerived(Mesh& mesh);
void releaseMesh(Mesh& mesh);
void releaseDerived(Mesh& mesh);

// Centres the points on their bounding box and scales the largest half-extent to 1. Points
// that all coincide are only centred (there is no extent to scale).
void normalizeToUnitBox(Vector3f* points, uint32_t count);

// Every distinct undirected edge once, in order of first appearance, in the direction it
// first appeared; faces are taken as (a, b), (b, c), (c, a). Linear time (hash set).
void buildEdgeList(Mesh& mesh);

// The standard rebuild after the mesh changed: unit box, face normals, vertex normals,
// texture coordinates, edge list. Safe on an empty mesh (no vertices or no faces).
void refreshMesh(Mesh& mesh, TexMapping mapping);
// refreshMesh without the unit-box normalisation: face and vertex normals, texture
// coordinates and the edge list (used after a weld, which must not renormalise).
void refreshMeshWithoutNormalizing(Mesh& mesh, TexMapping mapping);

}  // namespace karvex
