// Flat fill with a float depth test ("Flat Shading with Float zBuffer"), over the whole view.
// Edges carry x as Fixed8 (value * 256), stepped per row by ((end - start) * 256) / height
// truncated toward zero, and depth as a float stepped per row by (end - start) / height, the
// single-precision sum rounded every row. A span writes one colour with byte 3 set to 0xFF;
// its float depth steps by (zr - zl) / (xr - xl) per pixel.

#include "raster/fill_flat_float.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// Per-row x step of a 16-bit value going from a to b over dy >= 0 rows; 0 when dy is 0.
inline Fixed8 edgeStepX(int32_t a, int32_t b, int32_t dy) {
  return dy > 0 ? ((b - a) * 256) / dy : 0;
}

// Per-row depth step, in single precision; 0 when dy is 0.
inline float edgeStepZ(float a, float b, int32_t dy) {
  return dy > 0 ? (b - a) / static_cast<float>(dy) : 0.0f;
}

// One edge: x (Fixed8) and float depth at the current row, with their per-row steps.
struct FloatDepthEdge {
  Fixed8 x, dx;
  float z, dz;
};

// The edge from a to b (a.y <= b.y) at row a.y.
inline FloatDepthEdge floatDepthEdge(const ScreenPoint& a, const ScreenPoint& b) {
  const int32_t dy = b.y - a.y;
  return {a.x * 256, edgeStepX(a.x, b.x, dy), a.floatDepth,
          edgeStepZ(a.floatDepth, b.floatDepth, dy)};
}

inline void stepEdge(FloatDepthEdge& e) {
  e.x += e.dx;
  e.z += e.dz;
}

// Lane-wise: all ones where the stored depth is not less than or equal to the candidate,
// that is where it is greater or where either lane is not a number.
inline Int32x4 storedNotLessOrEqual4(Float4 stored, Float4 candidate) {
  return _mm_castps_si128(_mm_cmpnle_ps(stored, candidate));
}

// Lane-wise: all ones where the candidate is less than or equal to the stored depth (never
// where either is not a number).
inline Int32x4 candidateLessOrEqual4(Float4 candidate, Float4 stored) {
  return _mm_castps_si128(_mm_cmple_ps(candidate, stored));
}

// Four pixels: the lanes of pass get the pixel and the candidate depth; a group whose four
// lanes all fail writes nothing, one whose four lanes pass stores without reading back.
// Mode 10 runs on one thread, so the read-and-rewrite of the masked stores meets no other
// writer.
inline void drawPassingLanes(uint32_t* view, DepthEntry* depth, Float4 z4, Int32x4 pixel4,
                             Int32x4 pass) {
  const int bits = laneBits4(pass);
  if (bits == 0xF) {
    storeFloatDepth4(depth, z4);
    store4(view, pixel4);
  } else if (bits != 0) {
    const Int32x4 zBits = _mm_castps_si128(z4);
    storeIntegerDepth4(depth, select4(pass, zBits, loadIntegerDepth4(depth)));
    maskedStore4(view, pixel4, pass);
  }
}

// One row whose y lies in the view; viewRow and depthRow point at column 0 of the row.
// Interpolant: float depth, candidates zl + k * dz for the first four pixels, each group's
// four growing by 4 * dz; the pixels after the last whole group take the next lanes of the
// same vector. Groups draw on "stored greater" (or not a number); those last pixels draw on
// "candidate less or equal", so an equal depth draws there and not in a group. They go as
// one group whose lanes past the span's end are left out (read and written back
// unchanged), or one at a time where such a group would pass the row's end. A left end at
// the width leaves nothing after the clip, so only xl > width needs its own test.
inline void floatSpanInRow(uint32_t* viewRow, DepthEntry* depthRow, int32_t xa, float za,
                           int32_t xb, float zb, uint32_t colour, int width) {
  if (xa == xb) return;
  const bool aLeft = xa < xb;
  int32_t xl = aLeft ? xa : xb;
  int32_t xr = aLeft ? xb : xa;
  float zl = aLeft ? za : zb;
  const float zr = aLeft ? zb : za;
  if (xl > width || xr <= 0) return;
  const float dz = (zr - zl) / static_cast<float>(xr - xl);
  if (xl < 0) {
    zl = zl + dz * static_cast<float>(-xl);
    xl = 0;
  }
  if (xr > width) xr = width;

  const uint32_t pixel = colour | 0xFF000000u;
  const Float4 dz4 = _mm_set1_ps(dz);
  Float4 z4 = _mm_add_ps(_mm_set1_ps(zl), _mm_mul_ps(dz4, _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)));
  const Float4 step4 = _mm_set1_ps(4.0f * dz);
  const Int32x4 pixel4 = splat4(static_cast<int32_t>(pixel));
  // Columns index both rows: the loop keeps one counter and no pointers of its own.
  // A whole group starts at a column x < groupsEnd, that is x + 4 <= xr.
  const int32_t groupsEnd = xr - 3;
  int32_t x = xl;
  for (; x < groupsEnd; x += 4) {
    drawPassingLanes(viewRow + x, depthRow + x, z4, pixel4,
                     storedNotLessOrEqual4(loadFloatDepth4(depthRow + x), z4));
    z4 = _mm_add_ps(z4, step4);
  }
  const int32_t n = xr - x;
  if (n == 0) return;
  uint32_t* view = viewRow + x;
  DepthEntry* depth = depthRow + x;
  if (x + 4 <= width) {
    const Int32x4 inSpan = firstLaneMask4(n);
    const Int32x4 pass =
        _mm_and_si128(inSpan, candidateLessOrEqual4(z4, loadFloatDepth4(depth)));
    drawPassingLanes(view, depth, z4, pixel4, pass);
    return;
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, z4);
  for (int k = 0; k < n; ++k) {
    if (lanes[k] <= depth[k].real()) {
      depth[k] = floatDepthEntry(lanes[k]);
      view[k] = pixel;
    }
  }
}

// Rows yFrom <= y < yTo between two edges at row yFrom. Rows above the view only step the
// edges (the depth sums must run through them); the walk ends at the view's last row.
inline void floatDepthRows(int32_t yFrom, int32_t yTo, FloatDepthEdge& longEdge,
                           FloatDepthEdge shortEdge, uint32_t colour, const RasterTarget& target) {
  // The width, the rows' stride, as a local: the view's stores could reach target.width.
  const int width = target.width;
  const int32_t end = std::min(yTo, static_cast<int32_t>(target.height));
  int32_t y = yFrom;
  for (; y < end && y < 0; ++y) {
    stepEdge(longEdge);
    stepEdge(shortEdge);
  }
  if (y >= end) return;
  uint32_t* viewRow = target.viewBuffer + y * static_cast<ptrdiff_t>(width);
  DepthEntry* depthRow = target.depthBuffer + y * static_cast<ptrdiff_t>(width);
  for (int32_t count = end - y; count > 0; --count) {
    floatSpanInRow(viewRow, depthRow, longEdge.x >> kEdgeFractionBits, longEdge.z,
                   shortEdge.x >> kEdgeFractionBits, shortEdge.z, colour, width);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += width;
    depthRow += width;
  }
}

}  // namespace

void drawFlatSpanFloatDepth(int32_t y, int32_t xa, float za, int32_t xb, float zb,
                            uint32_t colour, const RasterTarget& target) {
  if (y < 0 || y >= target.height) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  floatSpanInRow(target.viewBuffer + row, target.depthBuffer + row, xa, za, xb, zb, colour,
                 target.width);
}

void fillFlatTriangleFloatDepth(const ScreenPoint vertices[3], uint32_t colour,
                                const RasterTarget& target) {
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  const ScreenPoint* v0 = &vertices[order.first];
  const ScreenPoint* v1 = &vertices[order.middle];
  const ScreenPoint* v2 = &vertices[order.last];
  // Quick rejection: wholly above or wholly left of the view. Triangles below or right of
  // it draw nothing row by row.
  if (v2->y < 0 || (v0->x < 0 && v1->x < 0 && v2->x < 0)) return;
  const int32_t y0 = v0->y, y1 = v1->y, y2 = v2->y;
  if (y0 >= target.height) return;

  FloatDepthEdge longEdge = floatDepthEdge(*v0, *v2);
  floatDepthRows(y0, y1, longEdge, floatDepthEdge(*v0, *v1), colour, target);
  // The long edge runs on from the upper part: floatDepthRows left it at row y1, unless it
  // stopped at the view's last row, where nothing below is drawn anyway.
  if (y1 < target.height) floatDepthRows(y1, y2, longEdge, floatDepthEdge(*v1, *v2), colour, target);
}

void drawFlatFloatDepthFaces(const RasterScene& scene, const RasterTarget& target,
                             RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = mesh.viewNormals.data();
  const uint32_t faceCount = mesh.faceCount;
  // The faces go in batches: first the LightMap colours of every face of the batch that
  // meets the view, lookups that do not wait for each other, then the triangles, in stored
  // order. A face with no row in the view draws nothing and costs no lookup.
  constexpr uint32_t kBatch = 64;
  uint32_t accepted[kBatch];
  uint32_t colours[kBatch];
  for (uint32_t from = 0; from < faceCount; from += kBatch) {
    const uint32_t to = std::min(faceCount, from + kBatch);
    uint32_t count = 0;
    for (uint32_t f = from; f < to; ++f) {
      const FaceIndices face = faces[f];
      if (!triangleMeetsBand(screen[face.a].y, screen[face.b].y, screen[face.c].y, band)) {
        continue;
      }
      colours[count] = faceColour(normals[face.a], normals[face.b], normals[face.c], scene.lightMap);
      accepted[count++] = f;
    }
    for (uint32_t k = 0; k < count; ++k) {
      const FaceIndices face = faces[accepted[k]];
      const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
      fillFlatTriangleFloatDepth(points, colours[k], target);
    }
  }
}

}  // namespace karvex
