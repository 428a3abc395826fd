#pragma once
// Formats and rules shared by every filler: screen points, environment coordinates, bands,
// depth formats and clear values.

#include <algorithm>
#include <cstdint>

#include "mesh/rounding.h"
#include "mesh/vector_math.h"
#include "raster/simd.h"

namespace karvex {

// Triangle fillers walk edges in signed 32-bit fixed point with 8 fraction bits. Screen
// positions and integer depths are 16-bit, so a value * 256 fits in 24 bits and the
// difference of two such values in 25: no edge or span sum can overflow.
constexpr int kEdgeFractionBits = 8;
using Fixed8 = int32_t;

// Integer depth: depth * 256 in a signed 32-bit entry, cleared to 5000 * 65536.
constexpr int32_t kIntegerDepthClear = 327680000;
// Float depth: an IEEE float, cleared to the far depth.
constexpr float kFarDepth = 6000.1f;

// Integer screen position of a vertex with its two depths.
struct ScreenPoint {
  int16_t x, y;      // screenVertices x, y rounded (ties to even), saturated to 16 bits
  int16_t depth;     // z rounded, saturated to 16 bits (integer-depth modes)
  float floatDepth;  // z itself (float-depth modes)
};

// x, y and z each as roundToInt16 gives them (nearest, ties to even, saturated, NaN to
// -32768), three lanes in one conversion.
inline ScreenPoint toScreenPoint(Vector3f v) {
  const Int32x4 r = narrowToInt16x4(roundClamped4(float4(v.x, v.y, v.z), -32768.0f, 32767.0f));
  return {int16Lane<0>(r), int16Lane<1>(r), int16Lane<2>(r), v.z};
}

// Map coordinates of a view-space normal: round(n * 255 + 255), 0..510 for unit normals.
struct EnvCoord {
  int16_t u, v;
};

inline EnvCoord toEnvCoord(Vector3f normal) {
  return {roundToInt16(static_cast<double>(normal.x * 255.0f + 255.0f)),
          roundToInt16(static_cast<double>(normal.y * 255.0f + 255.0f))};
}

// Rows top <= y < bottom and, for the quadrant modes, columns left <= x < right.
struct RasterBand {
  int16_t top, bottom, left, right;
};

// True when some row y0 <= y < y2 of the triangle lies in top <= y < bottom, with y0 and y2
// the smallest and largest vertex rows.
inline bool triangleMeetsBand(int y0, int y1, int y2, RasterBand band) {
  const int lowest = std::min({y0, y1, y2});
  const int highest = std::max({y0, y1, y2});
  return lowest < highest && lowest < band.bottom && highest > band.top;
}

// The band of a raster thread: halves of the rows in modes 0 to 8, quadrants in modes 15
// to 19, the whole view otherwise.
RasterBand bandForThread(int renderMode, int threadIndex, int viewWidth, int viewHeight);

}  // namespace karvex
