#pragma once
// Inputs that the draw entries compute from the geometry stage's output before they call a
// filler: the face colour of the flat modes and the light colour of a vertex.

#include <cstdint>

#include "mesh/vector_math.h"

namespace karvex {

// The colour of a flat-shaded face: the LightMap texel at
// (round(255 * ax + 255), round(255 * ay + 255)) of the averaged, not renormalised, x and y
// of the three view normals, with byte 3 set to 0xFF. The coordinates are clamped to
// 0..511 (NaN gives 0): averages of non-unit normals can lie outside the map.
uint32_t faceColour(Vector3f n0, Vector3f n1, Vector3f n2, const uint32_t* lightMap);

// The light colour of a vertex: the LightMap texel at the EnvCoord of its view normal
// (column from x, row from y), all four bytes; callers take bytes 0, 1 and 2. The
// coordinates are clamped to 0..511 (NaN gives 0), as for the face colour: they lie in
// 0..510 for unit normals.
uint32_t vertexLightTexel(Vector3f normal, const uint32_t* lightMap);

}  // namespace karvex
