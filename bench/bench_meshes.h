#pragma once
// Generated meshes for the benchmarks: tori of a chosen size and nested spherical shells.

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

// shells concentric spheres (radii 1, 0.98, 0.96, ...), each of rings + 1 circles of
// segments vertices and 2 * rings * segments faces (those at the poles degenerate). Seen
// from any side, a pixel inside the innermost shell lies behind 2 * shells surfaces.
inline Mesh makeNestedShells(uint32_t shells, uint32_t rings, uint32_t segments) {
  const uint32_t perShell = (rings + 1) * segments;
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(shells * perShell);
  mesh.faceCount = static_cast<uint16_t>(shells * 2 * rings * segments);
  allocateMesh(mesh);
  const double pi = 3.141592653589793;
  uint32_t f = 0;
  for (uint32_t s = 0; s < shells; ++s) {
    const double radius = 1.0 - 0.02 * s;
    const uint32_t first = s * perShell;
    for (uint32_t i = 0; i <= rings; ++i) {
      const double polar = pi * i / rings;
      for (uint32_t j = 0; j < segments; ++j) {
        const double azimuth = 2.0 * pi * j / segments;
        mesh.positions[first + i * segments + j] = {
            static_cast<float>(radius * std::sin(polar) * std::cos(azimuth)),
            static_cast<float>(radius * std::cos(polar)),
            static_cast<float>(radius * std::sin(polar) * std::sin(azimuth))};
      }
    }
    auto index = [&](uint32_t i, uint32_t j) {
      return static_cast<uint16_t>(first + i * segments + (j % segments));
    };
    for (uint32_t i = 0; i < rings; ++i) {
      for (uint32_t j = 0; j < segments; ++j) {
        mesh.faces[f++] = {index(i, j), index(i + 1, j), index(i + 1, j + 1)};
        mesh.faces[f++] = {index(i, j), index(i + 1, j + 1), index(i, j + 1)};
      }
    }
  }
  refreshMesh(mesh, TexMapping::Spherical);
  return mesh;
}

}  // namespace karvex
