#pragma once
// Midpoint subdivision of the faces that reach into the triangulation area, on the view
// positions of the last frame.

#include <cmath>
#include <cstdint>

#include "mesh/mesh.h"
#include "mesh/triangulation_area.h"

namespace karvex {

// "do triang." runs only up to this many vertices and faces, which keeps the result within
// 64,000 of each, inside the 16-bit index range.
constexpr uint32_t kSubdivisionLimit = 16000;

inline bool canSubdivide(const Mesh& mesh) {
  return mesh.vertexCount <= kSubdivisionLimit && mesh.faceCount <= kSubdivisionLimit;
}

// Which vertices take part: all of them, or (frontFacingOnly) only those whose view normal
// has its sign bit set in z, i.e. that faced the viewer in the last frame.
inline bool takesPart(const Mesh& mesh, uint32_t vertex, bool frontFacingOnly) {
  return !frontFacingOnly || std::signbit(mesh.viewNormals[vertex].z);
}

// Splits every face with at least one vertex that takes part and lies inside the area into
// four, (m20, a, m01), (m12, m01, b), (m20, m01, m12), (m12, c, m20), with one new vertex
// per distinct undirected edge at first + (second - first) / 2 of the view positions, in
// order of first need; other faces are copied, so a T-junction is left where a split face
// meets a whole one. Then every vertex, old and new, becomes its view position times the
// inverse of rotationMatrix (the caller's refreshMesh removes the zoom and view centre).
// The merged second object's placement is baked in with it, so mergedCount becomes 0.
// positions and faces are replaced for the new counts; the derived arrays are stale until
// the caller's allocateDerived, buildEdgeList and refreshMesh. A mesh without faces, or
// over kSubdivisionLimit, is left unchanged and false returned.
bool subdivideMesh(Mesh& mesh, const TriangulationArea& area, const Matrix3& rotationMatrix,
                   bool frontFacingOnly);

}  // namespace karvex
