#pragma once
// The walk of the fills that carry four map coordinates per vertex (the environment-modulated
// texture and bump mapping): x and depth as Fixed8 with truncated steps, the coordinate lanes
// (ut, vt, ue, ve) as Fixed8 with rounded single-precision steps, the row ends, and the
// clipped span between two ends.

#include <algorithm>
#include <cstdint>

#include "raster/conventions.h"
#include "raster/simd.h"
#include "raster/span_divide.h"
#include "raster/triangle_rows.h"

namespace karvex {

// Steps computed in single precision are rounded to nearest (ties to even) and saturated to
// the 32-bit range; with 16-bit coordinates they stay far inside it.
constexpr float kStepLow = -2147483648.0f;
constexpr float kStepHigh = 2147483520.0f;  // the largest float below 2^31

// Lane-wise a + b * k (wrapping), for the whole-row and whole-pixel advances.
inline Int32x4 addMultiple4(Int32x4 a, Int32x4 b, int32_t k) { return add4(a, mulLow4(b, k)); }

// Per-row step of a 16-bit value going from a to b over dy >= 0 rows: ((b - a) * 256) / dy
// truncated, 0 when dy is 0. The scaled difference stays below 2^25, where the table
// quotient is the division.
inline Fixed8 edgeStep(int32_t a, int32_t b, int32_t dy) {
  return dy > 0 ? spanQuotient((b - a) * 256, dy) : 0;
}

// One vertex as the walk sees it: position, depth and the coordinates (ut, vt, ue, ve).
struct CoordVertex {
  int32_t x, y, z;
  int32_t ut, vt, ue, ve;
};

// The three vertices of a face with their texture and environment coordinates, sorted by
// row (first, middle, last).
struct CoordTriangle {
  CoordVertex v0, v1, v2;
};
inline CoordTriangle sortedCoordTriangle(const ScreenPoint vertices[3],
                                         const MapCoord texCoords[3],
                                         const MapCoord envCoords[3]) {
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  auto vertex = [&](int i) {
    return CoordVertex{vertices[i].x,  vertices[i].y,  vertices[i].depth, texCoords[i].u,
                       texCoords[i].v, envCoords[i].u, envCoords[i].v};
  };
  return {vertex(order.first), vertex(order.middle), vertex(order.last)};
}

// One edge at its current row: x and depth (Fixed8) with their truncated steps, and the
// coordinate lanes (Fixed8) with their rounded steps.
struct CoordEdge {
  Fixed8 x, z, dx, dz;
  Int32x4 coords, dcoords;
};

// The edge from a to b (a.y <= b.y) at a's row. The coordinate steps are
// round(difference * 255 * (1 / height)) with the exact reciprocal: a coordinate covers
// 255/256 of its edge.
inline CoordEdge coordEdge(const CoordVertex& a, const CoordVertex& b) {
  const int32_t dy = b.y - a.y;
  CoordEdge e;
  e.dx = edgeStep(a.x, b.x, dy);
  e.dz = edgeStep(a.z, b.z, dy);
  e.x = a.x * 256;
  e.z = a.z * 256;
  e.coords = int4(a.ut * 256, a.vt * 256, a.ue * 256, a.ve * 256);
  if (dy > 0) {
    // Differences of 16-bit values times 255 stay below 2^24: exact in single precision.
    const Int32x4 difference = int4(b.ut - a.ut, b.vt - a.vt, b.ue - a.ue, b.ve - a.ve);
    const float reciprocal = 1.0f / static_cast<float>(dy);
    e.dcoords = roundClamped4(
        mul4(mul4(toFloat4(difference), splatFloat4(255.0f)), splatFloat4(reciprocal)), kStepLow,
        kStepHigh);
  } else {
    e.dcoords = splat4(0);
  }
  return e;
}

// The edge rows rows further down: the value the row-by-row walk reaches there. rows never
// exceeds the height, so x and depth stay inside the edge's range and the coordinates within
// half a unit per row of it.
inline CoordEdge advancedEdge(CoordEdge e, int32_t rows) {
  if (rows == 0) return e;
  e.x += rows * e.dx;
  e.z += rows * e.dz;
  e.coords = addMultiple4(e.coords, e.dcoords, rows);
  return e;
}

inline void stepEdge(CoordEdge& e) {
  e.x += e.dx;
  e.z += e.dz;
  e.coords = add4(e.coords, e.dcoords);
}

// One end of a row: x in whole pixels, depth as Fixed8 and the coordinate lanes.
struct CoordEnd {
  int32_t x;
  Fixed8 z;
  Int32x4 coords;
};

inline CoordEnd rowEnd(const CoordEdge& e) { return {e.x >> kEdgeFractionBits, e.z, e.coords}; }

// The columns left <= x < left + count of a span after clipping to 0..width, with the depth
// and the coordinates at left and their per-pixel steps: the depth by the truncated quotient
// (zr - zl) / (xr - xl), the coordinates by round((right - left) / (xr - xl)), an exact
// single-precision division.
struct CoordSpan {
  int32_t left, count;
  Fixed8 z, dz;
  Int32x4 coords, step;
};

// The span between two ends in either order; false when it leaves no column inside the view.
// The ends come by reference and are read field by field, so no copy is read back as wider
// words than were stored.
inline bool clippedCoordSpan(const CoordEnd& a, const CoordEnd& b, int width, CoordSpan& span) {
  if (a.x == b.x) return false;
  const bool aLeft = a.x < b.x;
  const CoordEnd& l = aLeft ? a : b;
  const CoordEnd& r = aLeft ? b : a;
  int32_t xl = l.x;
  const int32_t xrEnd = r.x;
  if (xl >= width || xrEnd <= 0) return false;
  const int32_t n = xrEnd - xl;
  // Edge depths lie between their vertices' values: the difference is below 2^25 and the
  // table quotient is the truncated division.
  span.dz = spanQuotient(r.z - l.z, n);
  span.coords = l.coords;
  const Int32x4 difference = sub4(r.coords, span.coords);
  span.step = roundClamped4(div4(toFloat4(difference), splatFloat4(static_cast<float>(n))),
                            kStepLow, kStepHigh);
  span.z = l.z;
  if (xl < 0) {
    span.z += span.dz * -xl;
    span.coords = addMultiple4(span.coords, span.step, -xl);
    xl = 0;
  }
  span.left = xl;
  span.count = std::min(xrEnd, width) - xl;
  return true;
}

}  // namespace karvex
