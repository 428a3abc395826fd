// Bump-mapped environment fill ("Bump Mapping"). Edges carry x and depth as Fixed8 with
// truncated steps ((end - start) * 256) / height, and the four map coordinates (texture ut,
// vt; environment ue, ve) as Fixed8 lanes of one vector whose per-row steps are
// round(difference * 255 * (1 / height)) in single precision, with the exact reciprocal:
// a coordinate covers 255/256 of its edge. A span steps the coordinates by
// round((right - left) / (xr - xl)), an exact single-precision division, and the depth by
// the truncated integer quotient; where the depth test passes, the pixel becomes the
// environment texel displaced by the bump map's slope (bumpedEnvironmentTexel, the slopes
// read from the map's slope table), 0 where the displaced coordinates leave the map, and the
// depth is written either way.
// Spans of four or more pixels are tested and written four at a time, the last one to three
// pixels as a group whose lanes past the span's end are left out; shorter spans go one pixel
// at a time.

#include "raster/fill_bump.h"

#include <cstddef>
#include <cstdint>

#include "raster/bump_lookup.h"
#include "raster/coord_walk.h"
#include "raster/face_order.h"
#include "raster/filler_isa.h"
#include "raster/simd.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// Four pixels: their candidate depths and their four coordinates, one vector each.
struct BumpGroup {
  Int32x4 z, ut, vt, ue, ve;
};

// In every lane of lanes (all ones or zero per lane) whose candidate passes the depth test
// in the faces' order the pixel and the depth are written; a group whose four lanes all fail
// writes nothing and reads no map.
template <class Order>
[[gnu::always_inline]] inline void bumpGroupOfFour(uint32_t* view, DepthEntry* depth,
                                                   const BumpGroup& g, Int32x4 lanes,
                                                   const uint32_t* bumpSlopes,
                                                   const uint32_t* environmentMap,
                                                   Order order) {
  const DepthPass pass = order.passes4(g.z, loadIntegerDepth4(depth), lanes, depth);
  if (pass.bits == 0) return;
  const Int32x4 pixels = bumpedEnvironment4(g.ut, g.vt, g.ue, g.ve, bumpSlopes, environmentMap);
  storeWhereDepthPasses(view, depth, pixels, g.z, pass.lanes, pass.bits, order);
}

// The count >= 4 pixels of a span from view and depth on, whose first pixel has the
// coordinates coords and the depth z, stepped per pixel by step and dz; room pixels of the
// row lie from view on. Groups of four, then the last one to three as a group whose lanes
// past the span's end are left out (every lane of a group is in the row, and in this band:
// its pixels are read and written back unchanged), or one at a time where such a group would
// pass the row's end. Lanes past the span's end look up maps at coordinates beyond it, which
// the lookups wrap or leave black.
template <class Order>
[[gnu::always_inline]] inline void bumpGroupsBody(uint32_t* view, DepthEntry* depth,
                                                  Int32x4 coords, Int32x4 step, Fixed8 z,
                                                  Fixed8 dz, int32_t count, int32_t room,
                                                  const uint32_t* bumpSlopes,
                                                  const uint32_t* environmentMap, Order order) {
  // Each coordinate in its own vector of four pixels.
  const PixelRamps ramps = pixelRamps4(coords, step);
  BumpGroup g{ramp4(z, dz), ramps.ramp[0], ramps.ramp[1], ramps.ramp[2], ramps.ramp[3]};
  const Int32x4 fourZ = splat4(4 * dz);
  const Int32x4 four = ramps.four;
  const Int32x4 fourUt = broadcastLane4<0>(four), fourVt = broadcastLane4<1>(four);
  const Int32x4 fourUe = broadcastLane4<2>(four), fourVe = broadcastLane4<3>(four);
  const Int32x4 whole = splat4(-1);
  int32_t x = 0;
  const int32_t groupsEnd = count - 3;
  for (; x < groupsEnd; x += 4) {
    bumpGroupOfFour(view + x, depth + x, g, whole, bumpSlopes, environmentMap, order);
    g = {add4(g.z, fourZ), add4(g.ut, fourUt), add4(g.vt, fourVt), add4(g.ue, fourUe),
         add4(g.ve, fourVe)};
  }
  const int32_t n = count - x;
  if (n == 0) return;
  if (x + 4 <= room) {
    bumpGroupOfFour(view + x, depth + x, g, firstLaneMask4(n), bumpSlopes, environmentMap,
                    order);
    return;
  }
  // The last pixels of the row, one at a time.
  const Int32x4 pixels = bumpedEnvironment4(g.ut, g.vt, g.ue, g.ve, bumpSlopes, environmentMap);
  storeFirstLanesWhereDepthPasses(view + x, depth + x, pixels, g.z, n, order);
}

// bumpGroupsBody in each build of the loops. Kept out of line, with the span's values passed
// in registers, so that the row walk keeps its edges in registers around it.
template <class Order>
[[gnu::noinline]] void bumpGroups(Sse3Code, uint32_t* view, DepthEntry* depth, Int32x4 coords,
                                  Int32x4 step, Fixed8 z, Fixed8 dz, int32_t count, int32_t room,
                                  const uint32_t* bumpSlopes, const uint32_t* environmentMap,
                                  Order order) {
  bumpGroupsBody(view, depth, coords, step, z, dz, count, room, bumpSlopes, environmentMap,
                 order);
}
template <class Order>
[[gnu::noinline, KARVEX_SSE41_CODE]] void bumpGroups(Sse41Code, uint32_t* view,
                                                     DepthEntry* depth, Int32x4 coords,
                                                     Int32x4 step, Fixed8 z, Fixed8 dz,
                                                     int32_t count, int32_t room,
                                                     const uint32_t* bumpSlopes,
                                                     const uint32_t* environmentMap,
                                                     Order order) {
  bumpGroupsBody(view, depth, coords, step, z, dz, count, room, bumpSlopes, environmentMap,
                 order);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: depth (Fixed8, scalar) in steps of (zr - zl) / (xr - xl) truncated, and the
// four coordinates (Fixed8, one vector) in steps of round((right - left) / (xr - xl)) in
// single precision; columns xl <= x < xr after clipping to 0..width. Isa: the build of the
// loops.
template <class Isa, class Order>
[[gnu::always_inline]] inline void bumpSpanInRow(uint32_t* viewRow, DepthEntry* depthRow,
                                                 const CoordEnd& a, const CoordEnd& b,
                                                 const uint32_t* bumpSlopes,
                                                 const uint32_t* environmentMap, int width,
                                                 Order order) {
  CoordSpan span;
  if (!clippedCoordSpan(a, b, width, span)) return;
  if (span.count < 4) {
    Int32x4 coords = span.coords;
    Fixed8 z = span.z;
    uint32_t* view = viewRow + span.left;
    DepthEntry* depth = depthRow + span.left;
    for (int32_t count = span.count; count > 0; --count, ++view, ++depth) {
      if (order.passes(z, depth->integer(), depth)) {
        *view = bumpedEnvironmentTexel(firstLane(coords), int32Lane<1>(coords),
                                       int32Lane<2>(coords), int32Lane<3>(coords), bumpSlopes,
                                       environmentMap);
        *depth = integerDepthEntry(z);
        order.wrote(depth);
      }
      coords = add4(coords, span.step);
      z += span.dz;
    }
    return;
  }
  bumpGroups(Isa{}, viewRow + span.left, depthRow + span.left, span.coords, span.step, span.z,
             span.dz, span.count, width - span.left, bumpSlopes, environmentMap, order);
}

// Rows of one part of the triangle, between two edges that are already at rows.from. Isa:
// as for bumpSpanInRow.
template <class Isa, class Order>
[[gnu::always_inline]] inline void bumpRows(RowRange rows, CoordEdge longEdge, CoordEdge shortEdge,
                     const uint32_t* bumpSlopes, const uint32_t* environmentMap,
                     const SpanTarget& target, Order order) {
  const ptrdiff_t stride = target.width;
  uint32_t* viewRow = target.view + rows.from * stride;
  DepthEntry* depthRow = target.depth + rows.from * stride;
  for (int32_t y = rows.from; y < rows.to; ++y) {
    bumpSpanInRow<Isa>(viewRow, depthRow, rowEnd(longEdge), rowEnd(shortEdge), bumpSlopes,
                       environmentMap, target.width, order);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += stride;
    depthRow += stride;
  }
}

// The two parts of a triangle whose vertices are sorted by row. Isa: as for bumpSpanInRow.
template <class Isa, class Order>
[[gnu::always_inline]] inline void bumpPartsBody(const CoordVertex& v0, const CoordVertex& v1,
                                                 const CoordVertex& v2, RasterBand band,
                                                 const uint32_t* bumpSlopes,
                                                 const uint32_t* environmentMap,
                                                 const SpanTarget& target, Order order) {
  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  // The long edge's steps serve both parts.
  const CoordEdge longEdge = coordEdge(v0, v2);
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    bumpRows<Isa>(upper, advancedEdge(longEdge, upper.from - v0.y),
                  advancedEdge(coordEdge(v0, v1), upper.from - v0.y), bumpSlopes,
                  environmentMap, target, order);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    bumpRows<Isa>(lower, advancedEdge(longEdge, lower.from - v0.y),
                  advancedEdge(coordEdge(v1, v2), lower.from - v1.y), bumpSlopes,
                  environmentMap, target, order);
  }
}

// bumpPartsBody in each build of the loops.
template <class Order>
void bumpParts(Sse3Code, const CoordVertex& v0, const CoordVertex& v1, const CoordVertex& v2,
               RasterBand band, const uint32_t* bumpSlopes, const uint32_t* environmentMap,
               const SpanTarget& target, Order order) {
  bumpPartsBody<Sse3Code>(v0, v1, v2, band, bumpSlopes, environmentMap, target, order);
}
template <class Order>
[[KARVEX_SSE41_CODE]] void bumpParts(Sse41Code, const CoordVertex& v0, const CoordVertex& v1,
                                     const CoordVertex& v2, RasterBand band,
                                     const uint32_t* bumpSlopes, const uint32_t* environmentMap,
                                     const SpanTarget& target, Order order) {
  bumpPartsBody<Sse41Code>(v0, v1, v2, band, bumpSlopes, environmentMap, target, order);
}

}  // namespace

void drawBumpSpan(int32_t y, const BumpSpanEnd& a, const BumpSpanEnd& b,
                  const uint32_t* bumpSlopes, const uint32_t* environmentMap, RasterBand band,
                  const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  const CoordEnd l{a.x, a.z, int4(a.ut, a.vt, a.ue, a.ve)};
  const CoordEnd r{b.x, b.z, int4(b.ut, b.vt, b.ue, b.ve)};
  bumpSpanInRow<Sse3Code>(target.view + row, target.depth + row, l, r, bumpSlopes,
                          environmentMap, target.width, StoredOrder{});
}

void fillBumpTriangle(const ScreenPoint vertices[3], const MapCoord texCoords[3],
                      const MapCoord envCoords[3], RasterBand band, const uint32_t* bumpSlopes,
                      const uint32_t* environmentMap, const SpanTarget& target,
                      const FaceTies* ties, FillerIsa isa) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  const CoordTriangle sorted = sortedCoordTriangle(vertices, texCoords, envCoords);
  withFillerIsa(isa, [&](auto code) {
    withDepthOrder(ties, [&](auto order) {
      bumpParts(code, sorted.v0, sorted.v1, sorted.v2, band, bumpSlopes, environmentMap, target,
                order);
    });
  });
}

void drawBumpMappedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const SpanTarget spans = target.spans();
  forEachMappedFaceInBand(scene, target, band, [&](const ScreenPoint* points, const MapCoord* tex,
                                                   const MapCoord* env, const FaceTies* ties) {
    fillBumpTriangle(points, tex, env, band, scene.bumpSlopes, scene.environmentMap, spans,
                     ties, scene.fillerIsa);
  });
}

}  // namespace karvex
