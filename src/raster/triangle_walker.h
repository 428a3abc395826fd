#pragma once
// TriangleWalker: the scan conversion of the per-pixel modes (Phong, textured Phong, glass,
// transparency and their depth passes), its attribute sets and the span frame every span
// routine of these modes shares.
//
// Edge columns are Fixed10 (column * 1024), stepped per row by the truncated quotient
// (xQ - xP) * 1024 / dy and handed to the span as column >> 10 (rounded down). Every other
// attribute is a float with its own float step (Q - P) / dy per row, added once per row; a
// span steps its attributes per pixel by (right - left) / (right columns - left columns).

#include <algorithm>
#include <cstdint>
#include <utility>

#include "raster/conventions.h"
#include "raster/simd.h"

namespace karvex {

// Walker columns: signed 32-bit fixed point with 10 fraction bits. Columns are 16-bit, so a
// column * 1024 needs 26 bits and a column step at most 27: no edge sum overflows.
constexpr int kWalkerColumnBits = 10;
using Fixed10 = int32_t;

// ---- attribute sets ---------------------------------------------------------------------
// Each walk interpolates one set. Vectors are added lane by lane in one four-wide addition;
// a lane holds exactly the value the scalar arithmetic of that lane gives.

// Set N: the depth and the unnormalised normal (nx, ny, nz, 0).
struct AttributesN {
  float z;
  Float4 normal;
};
// Set NT: the normal (nx, ny, nz, 0) and the texture-depth vector (u, v, z, spare); the
// spare lane carries no value.
struct AttributesNT {
  Float4 normal;
  Float4 texDepth;
};
// Set D: the depth alone.
struct AttributesD {
  float z;
};
// Set C: nothing but the columns.
struct AttributesC {};

// (q - p) / divisor, lane by lane.
inline AttributesN attributeStep(const AttributesN& p, const AttributesN& q, float divisor) {
  return {(q.z - p.z) / divisor, _mm_div_ps(_mm_sub_ps(q.normal, p.normal), _mm_set1_ps(divisor))};
}
inline AttributesNT attributeStep(const AttributesNT& p, const AttributesNT& q, float divisor) {
  const Float4 d = _mm_set1_ps(divisor);
  return {_mm_div_ps(_mm_sub_ps(q.normal, p.normal), d),
          _mm_div_ps(_mm_sub_ps(q.texDepth, p.texDepth), d)};
}
inline AttributesD attributeStep(const AttributesD& p, const AttributesD& q, float divisor) {
  return {(q.z - p.z) / divisor};
}
inline AttributesC attributeStep(const AttributesC&, const AttributesC&, float) { return {}; }

// a += step.
inline void addStep(AttributesN& a, const AttributesN& step) {
  a.z += step.z;
  a.normal = _mm_add_ps(a.normal, step.normal);
}
inline void addStep(AttributesNT& a, const AttributesNT& step) {
  a.normal = _mm_add_ps(a.normal, step.normal);
  a.texDepth = _mm_add_ps(a.texDepth, step.texDepth);
}
inline void addStep(AttributesD& a, const AttributesD& step) { a.z += step.z; }
inline void addStep(AttributesC&, const AttributesC&) {}

// a + step * count: one multiplication and one addition per lane.
inline AttributesN advancedBy(const AttributesN& a, const AttributesN& step, float count) {
  return {a.z + step.z * count, _mm_add_ps(a.normal, _mm_mul_ps(step.normal, _mm_set1_ps(count)))};
}
inline AttributesNT advancedBy(const AttributesNT& a, const AttributesNT& step, float count) {
  const Float4 k = _mm_set1_ps(count);
  return {_mm_add_ps(a.normal, _mm_mul_ps(step.normal, k)),
          _mm_add_ps(a.texDepth, _mm_mul_ps(step.texDepth, k))};
}
inline AttributesD advancedBy(const AttributesD& a, const AttributesD& step, float count) {
  return {a.z + step.z * count};
}
inline AttributesC advancedBy(const AttributesC&, const AttributesC&, float) { return {}; }

// One vertex of a walked triangle: its rounded screen position and its attributes.
template <class Attributes>
struct WalkerVertex {
  int16_t x, y;
  Attributes attributes;
};

// ---- the span frame ---------------------------------------------------------------------

// The span routines of the walker, by the rows and columns they accept.
enum class SpanKind : uint8_t {
  Shading,          // Phong, textured Phong, glass: the band's rows and columns
  ShadingBelowTop,  // weighted transparency, depth peeling: the band without view row 0
  DepthPrePass,     // nearest and four nearest depths: rows 1..H-1, columns 0..W
  CoveragePass,     // depth-peeling coverage counts: rows 1..H-1, columns 0..W
  ListPass,         // depth-peeling fragment lists: the band without view row 0
};

// Which triangles a walk skips, which rows it hands to its span routine and how that
// routine orders and clips a row.
struct SpanFrame {
  RasterBand band;               // the band of the band rejection
  int32_t firstRow, endRow;      // rows firstRow <= y < endRow reach the span routine
  int32_t leftLimit, rightLimit;
  int32_t rightLimitAfterLeftEdge;  // the right limit of a row whose left end is <= leftLimit
  bool rejectsOutsideBand;       // skip triangles that cannot reach the band
  bool rejectsNegative;          // skip triangles with every x < 0 or every y < 0
};

// The frame of a span routine in the band of a width by height view (for the kinds without
// a band, the band is the whole view).
SpanFrame spanFrame(SpanKind kind, RasterBand band, int viewWidth, int viewHeight);

// The frame of a whole-view pass (a depth pre-pass, the coverage count) run for one band
// only: the rows and faces that cannot reach the band are left out, every span keeps the
// whole-view pass's limits and arithmetic.
SpanFrame wholeViewPassInBand(SpanKind kind, RasterBand band, int viewWidth, int viewHeight);

// The whole view as one band.
inline RasterBand wholeViewBand(int viewWidth, int viewHeight) {
  return {0, static_cast<int16_t>(viewHeight), 0, static_cast<int16_t>(viewWidth)};
}

// The frame's triangle rejections, on the vertex columns and rows.
inline bool walkerSkipsTriangle(const SpanFrame& frame, const int16_t x[3], const int16_t y[3]) {
  if (frame.rejectsOutsideBand) {
    const int yMin = std::min({y[0], y[1], y[2]}), yMax = std::max({y[0], y[1], y[2]});
    const int xMin = std::min({x[0], x[1], x[2]}), xMax = std::max({x[0], x[1], x[2]});
    if (yMax <= frame.band.top || yMin >= frame.band.bottom) return true;
    if (xMax <= frame.band.left || xMin >= frame.band.right) return true;
  }
  if (frame.rejectsNegative) {
    if (x[0] < 0 && x[1] < 0 && x[2] < 0) return true;
    if (y[0] < 0 && y[1] < 0 && y[2] < 0) return true;
  }
  return false;
}

// One row after ordering and clipping: the pixels left <= x < right, with the attributes at
// the first of them and their per-pixel step.
template <class Attributes>
struct SpanRun {
  int32_t left, right;
  Attributes start, step;
};

// Orders the row's ends, rejects it, computes the steps from the unclipped ends and clips
// it to the frame's limits. False when the row has no pixel to visit.
template <class Attributes>
inline bool frameSpan(const SpanFrame& frame, int32_t xa, const Attributes& a, int32_t xb,
                      const Attributes& b, SpanRun<Attributes>& run) {
  if (xa == xb) return false;
  const bool aLeft = xa < xb;
  int32_t left = aLeft ? xa : xb;
  int32_t right = aLeft ? xb : xa;
  const Attributes& leftValues = aLeft ? a : b;
  const Attributes& rightValues = aLeft ? b : a;
  if (left >= frame.rightLimit || right <= frame.leftLimit) return false;
  run.step = attributeStep(leftValues, rightValues, static_cast<float>(right - left));
  int32_t rightLimit = frame.rightLimit;
  if (left <= frame.leftLimit) {
    rightLimit = frame.rightLimitAfterLeftEdge;
    if (left < frame.leftLimit) {
      run.start = advancedBy(leftValues, run.step, static_cast<float>(frame.leftLimit - left));
      left = frame.leftLimit;
    } else {
      run.start = leftValues;
    }
  } else {
    run.start = leftValues;
  }
  run.left = left;
  run.right = std::min(right, rightLimit);
  return run.left < run.right;
}

// ---- the walker ---------------------------------------------------------------------------

// One edge from its upper vertex P to its lower vertex Q at the current row.
template <class Attributes>
struct WalkerEdge {
  Fixed10 column, columnStep;
  Attributes values, step;
};

template <class Attributes>
inline WalkerEdge<Attributes> walkerEdge(const WalkerVertex<Attributes>& p,
                                         const WalkerVertex<Attributes>& q) {
  const int32_t dy = q.y - p.y;
  WalkerEdge<Attributes> e{p.x * (1 << kWalkerColumnBits), 0, p.attributes, Attributes{}};
  if (dy != 0) {  // an edge of no height keeps every step 0
    e.columnStep = (q.x - p.x) * (1 << kWalkerColumnBits) / dy;  // truncates toward zero
    e.step = attributeStep(p.attributes, q.attributes, static_cast<float>(dy));
  }
  return e;
}

template <class Attributes>
inline void stepEdge(WalkerEdge<Attributes>& e) {
  e.column += e.columnStep;
  addStep(e.values, e.step);
}

// TriangleWalker: orders the vertices by row (stably), applies the frame's rejections and
// walks the upper part (rows yA..yB-1, long edge AC and short edge AB) and the lower part
// (rows yB..yC-1, the long edge running on, the short edge restarting at B). Every row is
// stepped once; rows firstRow <= y < endRow call span(y, xa, a, xb, b) with the long edge as
// end a and the short edge as end b. Rows past endRow are not walked.
template <class Attributes, class Span>
inline void walkTriangle(const WalkerVertex<Attributes>& vertex0,
                         const WalkerVertex<Attributes>& vertex1,
                         const WalkerVertex<Attributes>& vertex2, const SpanFrame& frame,
                         Span&& span) {
  const WalkerVertex<Attributes>* a = &vertex0;
  const WalkerVertex<Attributes>* b = &vertex1;
  const WalkerVertex<Attributes>* c = &vertex2;
  for (;;) {  // only a strictly greater row swaps
    if (a->y > b->y) std::swap(a, b);
    if (b->y <= c->y) break;
    std::swap(b, c);
  }
  const int16_t xs[3] = {a->x, b->x, c->x};
  const int16_t ys[3] = {a->y, b->y, c->y};
  if (walkerSkipsTriangle(frame, xs, ys)) return;

  const int32_t yA = a->y, yB = b->y, yC = c->y;
  const int32_t lastRow = std::min(yC, frame.endRow);  // rows y < lastRow are walked
  WalkerEdge<Attributes> longEdge = walkerEdge(*a, *c);
  int32_t y = yA;
  if (y < std::min(yB, lastRow)) {
    WalkerEdge<Attributes> shortEdge = walkerEdge(*a, *b);
    for (const int32_t end = std::min(yB, lastRow); y < end; ++y) {
      if (y >= frame.firstRow) {
        span(y, longEdge.column >> kWalkerColumnBits, longEdge.values,
             shortEdge.column >> kWalkerColumnBits, shortEdge.values);
      }
      stepEdge(longEdge);
      stepEdge(shortEdge);
    }
  }
  y = yB;
  if (y < lastRow) {
    WalkerEdge<Attributes> shortEdge = walkerEdge(*b, *c);
    for (; y < lastRow; ++y) {
      if (y >= frame.firstRow) {
        span(y, longEdge.column >> kWalkerColumnBits, longEdge.values,
             shortEdge.column >> kWalkerColumnBits, shortEdge.values);
      }
      stepEdge(longEdge);
      stepEdge(shortEdge);
    }
  }
}

}  // namespace karvex
