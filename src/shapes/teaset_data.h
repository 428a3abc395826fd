#pragma once
// The built-in Newell teaset: bicubic Bezier patches over control points, one table of
// each per object (generated into teaset_data.cpp by tools/make_teaset.py).

#include <cstdint>

#include "mesh/vector_math.h"

namespace karvex {

// The 16 control points of one patch as 0-based indices into its object's points: a 4 by 4
// grid row by row, P[4k + m] at row k, column m.
struct TeasetPatch {
  uint16_t points[16];
};

struct TeasetObjectData {
  const Vector3f* controlPoints;
  uint16_t controlPointCount;
  const TeasetPatch* patches;
  uint16_t patchCount;
};

// The values of the published data, unscaled, each object in its own axes: the teapot has
// z up, the teacup y up, the teaspoon lies along y.
extern const TeasetObjectData kTeapotData;     // 32 patches, 306 points
extern const TeasetObjectData kTeacupData;     // 26 patches, 251 points
extern const TeasetObjectData kTeaspoonData;   // 16 patches, 256 points

}  // namespace karvex
