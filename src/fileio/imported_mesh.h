#pragma once
// A mesh as an interchange-format reader takes it: positions and triangles with 32-bit
// indices, before it is fitted into the program's 16-bit mesh.

#include <cstdint>
#include <utility>
#include <vector>

#include "fileio/load_failure.h"
#include "mesh/vector_math.h"

namespace karvex {

// The most vertices or triangles a reader takes: far more than any simplification starts
// from, and a bound on the memory a small file can ask for (one polygon of many corners, a
// mesh used by many nodes).
constexpr uint64_t kMaxImportedElements = uint64_t{1} << 25;

struct ImportedMesh {
  std::vector<Vector3f> positions;
  std::vector<uint32_t> triangles;  // three indices a triangle, in winding order

  uint64_t vertexCount() const { return positions.size(); }
  uint64_t faceCount() const { return triangles.size() / 3; }
  bool overLimit() const {
    return positions.size() > kMaxImportedElements || faceCount() > kMaxImportedElements;
  }
};

// Appends the fan of a polygon: corners c0 .. c(n-1) give (c0, ck, ck+1) for k = 1 .. n-2.
inline void appendFan(std::vector<uint32_t>& triangles, const uint32_t* corners, size_t count) {
  for (size_t k = 1; k + 1 < count; ++k) {
    triangles.push_back(corners[0]);
    triangles.push_back(corners[k]);
    triangles.push_back(corners[k + 1]);
  }
}

// Appends the triangles of a strip: n indices give n - 2 triangles, every second one turned
// so that all keep the winding of the first: (s[k], s[k+1], s[k+2]) for even k,
// (s[k], s[k+2], s[k+1]) for odd k.
inline void appendStrip(std::vector<uint32_t>& triangles, const uint32_t* strip, size_t count) {
  for (size_t k = 0; k + 2 < count; ++k) {
    triangles.push_back(strip[k]);
    triangles.push_back(strip[k + 1 + (k & 1)]);
    triangles.push_back(strip[k + 2 - (k & 1)]);
  }
}

// True when every index is below the vertex count.
inline bool indicesInRange(const ImportedMesh& mesh) {
  const uint64_t count = mesh.positions.size();
  for (const uint32_t index : mesh.triangles) {
    if (index >= count) return false;
  }
  return true;
}

// Hands a finished read over as the reader's result; a read without a vertex or without a
// triangle is refused as an empty object instead, leaving mesh as it was.
inline bool takeReadMesh(ImportedMesh& read, ImportedMesh& mesh, LoadFailure* failure) {
  if (read.positions.empty() || read.triangles.empty()) {
    noteLoadFailure(failure, LoadProblem::EmptyObject);
    return false;
  }
  mesh = std::move(read);
  return true;
}

}  // namespace karvex
