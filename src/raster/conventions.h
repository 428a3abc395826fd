#pragma once
// Formats and rules shared by every filler: screen points, environment coordinates, bands
// and the buffers a span writes.

#include <algorithm>
#include <cstdint>

#include "mesh/rounding.h"
#include "mesh/vector_math.h"
#include "raster/depth.h"
#include "raster/simd.h"

namespace karvex {

// Triangle fillers walk edges in signed 32-bit fixed point with 8 fraction bits. Screen
// positions and integer depths are 16-bit, so a value * 256 fits in 24 bits and the
// difference of two such values in 25: no edge or span sum can overflow.
constexpr int kEdgeFractionBits = 8;
using Fixed8 = int32_t;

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

// The screen points of count vertices, once per frame for every face and band that uses
// them.
void roundScreenPoints(const Vector3f* screenVertices, uint32_t count, ScreenPoint* points);

// Map coordinates of a view-space normal: round(n * 255 + 255), 0..510 for unit normals.
struct EnvCoord {
  int16_t u, v;
};

// Both sums rounded as roundToInt16 rounds them (nearest, ties to even, saturated, NaN to
// -32768), in one conversion.
inline EnvCoord toEnvCoord(Vector3f normal) {
  const Int32x4 r = narrowToInt16x4(roundClamped4(
      float4(normal.x * 255.0f + 255.0f, normal.y * 255.0f + 255.0f, 0.0f), -32768.0f, 32767.0f));
  return {int16Lane<0>(r), int16Lane<1>(r)};
}

// A texel position on one of the 512 by 512 maps: u the column, v the row, as the fillers
// receive them per vertex (an EnvCoord or a mesh TexCoord).
struct MapCoord {
  int16_t u, v;
};

// The map entry of interpolated Fixed8 coordinates: (v >> 8) * 512 + (u >> 8), both shifts
// arithmetic, masked with 0x3FFFF. The mask wraps every coordinate inside the map, so the
// lookup needs no range check.
inline uint32_t wrappedTexelIndex(Fixed8 u, Fixed8 v) {
  return (static_cast<uint32_t>(v >> 8) * 512u + static_cast<uint32_t>(u >> 8)) & 0x3FFFFu;
}

// The same index for four pixels at once, lane by lane.
inline Int32x4 wrappedTexelIndex4(Int32x4 u4, Int32x4 v4) {
  const Int32x4 rows = _mm_slli_epi32(_mm_srai_epi32(v4, 8), 9);
  return _mm_and_si128(add4(rows, _mm_srai_epi32(u4, 8)), splat4(0x3FFFF));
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

// Columns by which the row ends of a triangle filler may lie outside the columns of the
// triangle's points, on a triangle of rows rows: an edge walk may pass its end's column by
// less than 1/256 pixel a row (steps of a truncated reciprocal taken as a floor, or rounded
// steps that cover 255/256 of a steep edge), rows counted from the edge's first vertex.
constexpr int32_t edgeOvershootColumns(int32_t rows) { return (rows >> 8) + 2; }

// How a render mode splits the view into bands: the whole view (drawn on the main thread),
// two halves of the rows, or four quadrants. Each band of a split view has its own worker.
enum class BandLayout : uint8_t { WholeView, Halves, Quadrants };

// Number of bands of a layout: 1, 2 or 4.
constexpr int bandCount(BandLayout layout) {
  return layout == BandLayout::WholeView ? 1 : layout == BandLayout::Halves ? 2 : 4;
}

// Band index (0 .. bandCount - 1) of a layout over a width by height view (both even):
// halves are 0 upper, 1 lower; quadrants 0 upper left, 1 upper right, 2 lower left,
// 3 lower right, split at width / 2 and height / 2.
RasterBand bandOf(BandLayout layout, int index, int viewWidth, int viewHeight);

// The buffers a span writes: width pixels and depth entries per row, row 0 at the top.
struct SpanTarget {
  uint32_t* view;
  DepthEntry* depth;
  int width;
};

}  // namespace karvex
