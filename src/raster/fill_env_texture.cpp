// Environment-modulated texture fill ("Double Texture Mapping"). Edges carry x and depth as
// Fixed8 lanes of one vector with truncated steps ((end - start) * 256) / height, and the four
// map coordinates (texture ut, vt; environment ue, ve) as Fixed8 lanes of another whose
// per-row steps are round(difference * 255 * (1 / height)) in single precision, with the
// exact reciprocal: a coordinate covers 255/256 of its edge. A span steps the coordinates by
// round((right - left) / (xr - xl)), an exact single-precision division, and the depth by
// the truncated integer quotient; where the depth test passes, texture byte k times
// environment byte k, shifted right by 8, becomes pixel byte k, and byte 3 becomes 0xFF.
// Pixels are tested and written four at a time, the last one to three as a masked group.

#include "raster/fill_env_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/coord_walk.h"
#include "raster/face_order.h"
#include "raster/filler_isa.h"
#include "raster/simd.h"
#include "raster/span_divide.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// One edge at its current row: lanes (x, depth, 0, 0) as Fixed8 with their truncated steps,
// and the coordinate lanes (ut, vt, ue, ve) as Fixed8 with their rounded steps.
struct EnvEdge {
  Int32x4 xz, dxz;
  Int32x4 coords, dcoords;
};

// The edge from a to b (a.y <= b.y), rows rows below a (rows never exceeds the height): the
// value the row-by-row walk reaches there. The steps are those of coordEdge.
inline EnvEdge envEdge(const CoordVertex& a, const CoordVertex& b, int32_t rows) {
  const int32_t dy = b.y - a.y;
  EnvEdge e;
  e.dxz = splat4(0);
  e.dcoords = splat4(0);
  if (dy > 0) {
    // Scaled differences of 16-bit values stay below 2^25: the truncated double quotient is
    // the integer division.
    e.dxz = spanQuotient2(int4((b.x - a.x) * 256, (b.z - a.z) * 256, 0, 0), dy);
    // Differences of 16-bit values times 255 stay below 2^24: exact in single precision.
    const Int32x4 difference = int4(b.ut - a.ut, b.vt - a.vt, b.ue - a.ue, b.ve - a.ve);
    const float reciprocal = 1.0f / static_cast<float>(dy);
    e.dcoords = roundClamped4(
        mul4(mul4(toFloat4(difference), splatFloat4(255.0f)), splatFloat4(reciprocal)), kStepLow,
        kStepHigh);
  }
  e.xz = int4(a.x * 256, a.z * 256, 0, 0);
  e.coords = int4(a.ut * 256, a.vt * 256, a.ue * 256, a.ve * 256);
  if (rows != 0) {
    e.xz = addMultiple4(e.xz, e.dxz, rows);
    e.coords = addMultiple4(e.coords, e.dcoords, rows);
  }
  return e;
}

// Four pixels: candidate depths z4 and the coordinates ut4, vt4, ue4, ve4 (all Fixed8). In
// every lane of lanes (all ones or zero per lane) whose candidate passes the depth test in
// the faces' order the pixel and the depth are written; a group whose four lanes all fail
// writes nothing and reads no texel, and one whose four lanes all pass stores without reading
// the view back.
template <class Order>
[[gnu::always_inline]] inline void envGroupOfFour(uint32_t* view, DepthEntry* depth, Int32x4 z4,
                                                  Int32x4 ut4, Int32x4 vt4, Int32x4 ue4,
                                                  Int32x4 ve4, Int32x4 lanes,
                                                  const uint32_t* environmentMap,
                                                  const uint32_t* texture, Order order) {
  const DepthPass pass = order.passes4(z4, loadIntegerDepth4(depth), lanes, depth);
  if (pass.bits == 0) return;
  const Int32x4 t = texels4(texture, wrappedTexelIndex4(ut4, vt4));
  const Int32x4 e = texels4(environmentMap, wrappedTexelIndex4(ue4, ve4));
  // (t * e) >> 8 per byte as the high half of (t * 256) * e: texture bytes in the high
  // halves of 16-bit positions, environment bytes in the low ones.
  const Int32x4 zero = _mm_setzero_si128();
  const Int32x4 first =
      _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, t), _mm_unpacklo_epi8(e, zero));
  const Int32x4 second =
      _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, t), _mm_unpackhi_epi8(e, zero));
  const Int32x4 pixels =
      _mm_or_si128(_mm_packus_epi16(first, second), splat4(static_cast<int32_t>(0xFF000000u)));
  storeWhereDepthPasses(view, depth, pixels, z4, pass.lanes, pass.bits, order);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: depth (Fixed8) in steps of (zr - zl) / (xr - xl) truncated, and the four
// coordinates (Fixed8, one vector) in steps of round((right - left) / (xr - xl)) in single
// precision; columns xl <= x < xr after clipping to 0..width, from the ends a and b in either
// order. The lanes of ends are (x, depth) of a and (x, depth) of b, x in whole pixels after
// its fraction bits. Pixels go in groups of
// four; the last one to three as a group whose lanes past the span's end are left out (every
// lane of a group is in the row, and in this band: its pixels are read and written back
// unchanged), or one at a time where such a group would pass the row's end.
template <class Order>
[[gnu::always_inline]] inline void envTextureSpanInRow(uint32_t* viewRow, DepthEntry* depthRow,
                                                       Int32x4 ends, Int32x4 coordsA,
                                                       Int32x4 coordsB,
                                                       const uint32_t* environmentMap,
                                                       const uint32_t* texture, int width,
                                                       Order order) {
  const int32_t xa = firstLane(ends) >> kEdgeFractionBits;
  const int32_t xb = int32Lane<2>(ends) >> kEdgeFractionBits;
  if (xa == xb) return;
  const bool aLeft = xa < xb;
  int32_t xl = aLeft ? xa : xb;
  const int32_t xrEnd = aLeft ? xb : xa;
  if (xl >= width || xrEnd <= 0) return;
  const int32_t span = xrEnd - xl;
  // Lanes 0 and 1 b - a, lanes 2 and 3 a - b: right minus left in the first two or the last
  // two. Edge x and depths lie between their vertices' values: the differences are below
  // 2^25, where the double quotient truncated is the integer division. Lane 1 is the depth's.
  const Int32x4 difference2 = sub4(_mm_shuffle_epi32(ends, 0x4E), ends);
  const Int32x4 dxz =
      spanQuotient2(aLeft ? difference2 : _mm_unpackhi_epi64(difference2, difference2), span);
  // The left end's depth in every lane, and the depth step in every lane.
  Int32x4 z = aLeft ? _mm_shuffle_epi32(ends, 0x55) : _mm_shuffle_epi32(ends, 0xFF);
  const Int32x4 dz4 = _mm_shuffle_epi32(dxz, 0x55);
  Int32x4 coords = aLeft ? coordsA : coordsB;
  const Int32x4 difference = sub4(aLeft ? coordsB : coordsA, coords);
  const Int32x4 step = roundClamped4(
      div4(toFloat4(difference), splatFloat4(static_cast<float>(span))), kStepLow, kStepHigh);
  if (xl < 0) {
    // -xl < span steps: the depth stays between the ends'.
    z = add4(z, mulLow4(dz4, -xl));
    coords = addMultiple4(coords, step, -xl);
    xl = 0;
  }
  const int32_t xEnd = std::min(xrEnd, width);
  // The coordinates of the first four pixels as one vector per coordinate: the pixels'
  // vectors (ut, vt, ue, ve) transposed.
  const LaneRamps ramps = laneRamps4(coords, step);
  Int32x4 ut4 = ramps.ramp[0], vt4 = ramps.ramp[1], ue4 = ramps.ramp[2], ve4 = ramps.ramp[3];
  // Depths z, z + dz, z + 2 dz and z + 3 dz (wrapping, as the scalar steps do).
  const Int32x4 dz4Twice = add4(dz4, dz4);
  Int32x4 z4 = add4(z, add4(_mm_and_si128(dz4, _mm_setr_epi32(0, -1, 0, -1)),
                            _mm_and_si128(dz4Twice, _mm_setr_epi32(0, 0, -1, -1))));
  const Int32x4 group = _mm_slli_epi32(step, 2);
  const Int32x4 groupUt = _mm_shuffle_epi32(group, 0x00), groupVt = _mm_shuffle_epi32(group, 0x55);
  const Int32x4 groupUe = _mm_shuffle_epi32(group, 0xAA), groupVe = _mm_shuffle_epi32(group, 0xFF);
  const Int32x4 groupZ = add4(dz4Twice, dz4Twice);
  // Columns index both rows: the loop keeps one counter and no pointers of its own.
  int32_t x = xl;
  for (; xEnd - x >= 4; x += 4) {
    envGroupOfFour(viewRow + x, depthRow + x, z4, ut4, vt4, ue4, ve4, splat4(-1),
                   environmentMap, texture, order);
    z4 = add4(z4, groupZ);
    ut4 = add4(ut4, groupUt);
    vt4 = add4(vt4, groupVt);
    ue4 = add4(ue4, groupUe);
    ve4 = add4(ve4, groupVe);
  }
  const int32_t n = xEnd - x;
  if (n == 0) return;
  uint32_t* view = viewRow + x;
  DepthEntry* depth = depthRow + x;
  if (x + 4 <= width) {
    const Int32x4 inSpan = firstLaneMask4(n);
    envGroupOfFour(view, depth, z4, ut4, vt4, ue4, ve4, inSpan, environmentMap, texture, order);
    return;
  }
  // The last pixels of the row, one at a time: lane k of each vector is pixel k's.
  const IndexLanes t = indexLanes4(wrappedTexelIndex4(ut4, vt4));
  const IndexLanes e = indexLanes4(wrappedTexelIndex4(ue4, ve4));
  alignas(16) int32_t candidate[4];
  store4(candidate, z4);
  for (int k = 0; k < n; ++k) {
    if (order.passes(candidate[k], depth[k].integer(), depth + k)) {
      const Int32x4 pixel = scaleBytes16(pixelBytes16(texture[t.lane[k]]),
                                         pixelBytes16(environmentMap[e.lane[k]]));
      view[k] = bytes16ToPixel(pixel) | 0xFF000000u;
      depth[k] = integerDepthEntry(candidate[k]);
      order.wrote(depth + k);
    }
  }
}

// The next count rows between the edges, from viewRow and depthRow down; ends and endSteps
// hold both edges' x and depth (long edge in lanes 0 and 1). The pointers, ends and both
// edges' coordinates end stepped to the row after them.
template <class Order>
[[gnu::always_inline]] inline void envRows(uint32_t*& viewRow, DepthEntry*& depthRow,
                                           Int32x4& ends, Int32x4 endSteps, EnvEdge& longEdge,
                                           EnvEdge& shortEdge, int32_t count,
                                           const uint32_t* environmentMap,
                                           const uint32_t* texture, int width,
                                           Order order) {
  for (; count > 0; --count) {
    envTextureSpanInRow(viewRow, depthRow, ends, longEdge.coords, shortEdge.coords,
                        environmentMap, texture, width, order);
    ends = add4(ends, endSteps);
    longEdge.coords = add4(longEdge.coords, longEdge.dcoords);
    shortEdge.coords = add4(shortEdge.coords, shortEdge.dcoords);
    viewRow += width;
    depthRow += width;
  }
}

// The rows of a triangle whose vertices are sorted by row, in the band.
template <class Order>
[[gnu::always_inline]] inline void envTextureTriangleBody(
    const CoordVertex& v0, const CoordVertex& v1, const CoordVertex& v2, RasterBand band,
    const uint32_t* environmentMap, const uint32_t* texture, const SpanTarget& target,
    Order order) {
  // Rows outside the band are not walked: the edges start at the first row inside the band.
  // The long edge runs from the upper part into the lower one; the short edge is the upper
  // one above v1's row and the lower one from there (a part of no rows is never entered).
  const RowRange rows = rowsInBand(v0.y, v2.y, band);
  if (rows.empty()) return;
  EnvEdge longEdge = envEdge(v0, v2, rows.from - v0.y);
  EnvEdge shortEdge = rows.from < v1.y ? envEdge(v0, v1, rows.from - v0.y)
                                       : envEdge(v1, v2, rows.from - v1.y);
  // x and depth of both edges in one vector: lanes (long x, long z, short x, short z).
  Int32x4 ends = _mm_unpacklo_epi64(longEdge.xz, shortEdge.xz);
  Int32x4 endSteps = _mm_unpacklo_epi64(longEdge.dxz, shortEdge.dxz);
  const ptrdiff_t stride = target.width;
  uint32_t* viewRow = target.view + rows.from * stride;
  DepthEntry* depthRow = target.depth + rows.from * stride;
  // The rows above v1's, then the rest on the lower short edge: one row count per part.
  const int32_t split = std::clamp(v1.y, rows.from, rows.to);
  envRows(viewRow, depthRow, ends, endSteps, longEdge, shortEdge, split - rows.from,
          environmentMap, texture, target.width, order);
  if (split == rows.to) return;
  shortEdge = envEdge(v1, v2, split - v1.y);
  ends = _mm_unpacklo_epi64(ends, shortEdge.xz);
  endSteps = _mm_unpacklo_epi64(endSteps, shortEdge.dxz);
  envRows(viewRow, depthRow, ends, endSteps, longEdge, shortEdge, rows.to - split,
          environmentMap, texture, target.width, order);
}

// envTextureTriangleBody in each build of the loops.
template <class Order>
void envTextureTriangle(Sse3Code, const CoordVertex& v0, const CoordVertex& v1,
                        const CoordVertex& v2, RasterBand band, const uint32_t* environmentMap,
                        const uint32_t* texture, const SpanTarget& target, Order order) {
  envTextureTriangleBody(v0, v1, v2, band, environmentMap, texture, target, order);
}
template <class Order>
[[KARVEX_SSE41_CODE]] void envTextureTriangle(Sse41Code, const CoordVertex& v0,
                                              const CoordVertex& v1, const CoordVertex& v2,
                                              RasterBand band, const uint32_t* environmentMap,
                                              const uint32_t* texture, const SpanTarget& target,
                                              Order order) {
  envTextureTriangleBody(v0, v1, v2, band, environmentMap, texture, target, order);
}

}  // namespace

void drawEnvTextureSpan(int32_t y, const EnvTextureSpanEnd& a, const EnvTextureSpanEnd& b,
                        const uint32_t* environmentMap, const uint32_t* texture, RasterBand band,
                        const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  envTextureSpanInRow(target.view + row, target.depth + row, int4(a.x * 256, a.z, b.x * 256, b.z),
                      int4(a.ut, a.vt, a.ue, a.ve), int4(b.ut, b.vt, b.ue, b.ve), environmentMap,
                      texture, target.width, StoredOrder{});
}

void fillEnvTextureTriangle(const ScreenPoint vertices[3], const MapCoord texCoords[3],
                            const MapCoord envCoords[3], RasterBand band,
                            const uint32_t* environmentMap, const uint32_t* texture,
                            const SpanTarget& target, const FaceTies* ties, FillerIsa isa) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  const CoordTriangle sorted = sortedCoordTriangle(vertices, texCoords, envCoords);
  withFillerIsa(isa, [&](auto code) {
    withDepthOrder(ties, [&](auto order) {
      envTextureTriangle(code, sorted.v0, sorted.v1, sorted.v2, band, environmentMap, texture,
                         target, order);
    });
  });
}

void drawEnvTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const SpanTarget spans = target.spans();
  forEachMappedFaceInBand(scene, target, band, [&](const ScreenPoint* points, const MapCoord* tex,
                                                   const MapCoord* env, const FaceTies* ties) {
    fillEnvTextureTriangle(points, tex, env, band, scene.environmentMap, scene.textureImage, spans,
                           ties, scene.fillerIsa);
  });
}

}  // namespace karvex
