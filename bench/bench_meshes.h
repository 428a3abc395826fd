#pragma once
// Generated meshes for the benchmarks: tori of a chosen size.

#include <cmath>
#include <cstdint>

#include "mesh/mesh.h"

namespace karvex {

// A torus of rings * segments vertices and twice as many faces (two per grid cell).
inline Mesh makeTorus(uint32_t rings, uint32_t segments) {
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(rings * segments);
  mesh.faceCount = static_cast<uint16_t>(2 * rings * segments);
  allocateMesh(mesh);
  const double twoPi = 6.283185307179586;
  for (uint32_t i = 0; i < rings; ++i) {
    for (uint32_t j = 0; j < segments; ++j) {
      const double a = twoPi * i / rings, b = twoPi * j / segments;
      const double radius = 2.0 + 0.8 * std::cos(b);
      mesh.positions[i * segments + j] = {static_cast<float>(radius * std::cos(a)),
                                          static_cast<float>(radius * std::sin(a)),
                                          static_cast<float>(0.8 * std::sin(b))};
    }
  }
  auto index = [&](uint32_t i, uint32_t j) {
    return static_cast<uint16_t>((i % rings) * segments + (j % segments));
  };
  uint32_t f = 0;
  for (uint32_t i = 0; i < rings; ++i) {
    for (uint32_t j = 0; j < segments; ++j) {
      mesh.faces[f++] = {index(i, j), index(i + 1, j), index(i + 1, j + 1)};
      mesh.faces[f++] = {index(i, j), index(i + 1, j + 1), index(i, j + 1)};
    }
  }
  refreshMesh(mesh, TexMapping::PlanarXY);
  return mesh;
}

}  // namespace karvex
