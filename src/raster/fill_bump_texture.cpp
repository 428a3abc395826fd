// Bump-mapped environment and texture fill ("Bump and Texture Mapping Pararell"). Edges carry
// all eight interpolants as Fixed8 in two vectors, the bump and environment coordinates
// (ut, vt, ue, ve) and x, depth and the colour coordinates (x, z, uc, vc), every per-row
// step round(difference / (height / 255)) in single precision: each value covers 255/256 of
// its edge, x and depth included. A span steps both groups by round((right - left) /
// (xr - xl)), an exact single-precision division, the depth too; where the depth test
// passes, each of the four pixel bytes becomes (environment byte * texture byte) >> 8, with
// the environment texel displaced by the bump map's slope (bumpedEnvironmentTexel, 0 where
// the displaced coordinates leave the map), and the depth is written either way.
// Spans of four or more pixels are tested and written four at a time, the last one to three
// pixels as a group whose lanes past the span's end are left out; shorter spans go one pixel
// at a time.

#include "raster/fill_bump_texture.h"

#include <algorithm>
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

// One vertex as the walk sees it: position, depth and the three coordinate pairs.
struct BumpTextureVertex {
  int32_t x, y, z;
  int32_t ut, vt, ue, ve, uc, vc;
};

// One edge at its current row: the lanes (ut, vt, ue, ve) and (x, z, uc, vc), Fixed8, with
// their rounded per-row steps.
struct BumpTextureEdge {
  Int32x4 coords, dcoords;
  Int32x4 rest, drest;
};

// round(difference / (dy / 255)) in each lane, single precision. Differences of 16-bit values
// are exact in single precision.
inline Int32x4 edgeSteps4(Int32x4 difference, float scaledHeight) {
  return roundClamped4(div4(toFloat4(difference), splatFloat4(scaledHeight)), kStepLow,
                       kStepHigh);
}

// The edge from a to b (a.y <= b.y) at a's row.
inline BumpTextureEdge bumpTextureEdge(const BumpTextureVertex& a, const BumpTextureVertex& b) {
  const int32_t dy = b.y - a.y;
  BumpTextureEdge e;
  if (dy > 0) {
    const float scaledHeight = static_cast<float>(dy) / 255.0f;
    e.dcoords =
        edgeSteps4(int4(b.ut - a.ut, b.vt - a.vt, b.ue - a.ue, b.ve - a.ve), scaledHeight);
    e.drest = edgeSteps4(int4(b.x - a.x, b.z - a.z, b.uc - a.uc, b.vc - a.vc), scaledHeight);
  } else {
    e.dcoords = splat4(0);
    e.drest = splat4(0);
  }
  e.coords = int4(a.ut * 256, a.vt * 256, a.ue * 256, a.ve * 256);
  e.rest = int4(a.x * 256, a.z * 256, a.uc * 256, a.vc * 256);
  return e;
}

// The edge rows rows further down: the value the row-by-row walk reaches there (rows never
// exceeds the height).
inline BumpTextureEdge advancedEdge(BumpTextureEdge e, int32_t rows) {
  if (rows == 0) return e;
  e.coords = addMultiple4(e.coords, e.dcoords, rows);
  e.rest = addMultiple4(e.rest, e.drest, rows);
  return e;
}

inline void stepEdge(BumpTextureEdge& e) {
  e.coords = add4(e.coords, e.dcoords);
  e.rest = add4(e.rest, e.drest);
}

// One end of a row: x in whole pixels and the two lane groups as the edge holds them.
struct BumpTextureEnd {
  int32_t x;
  Int32x4 coords, rest;
};

inline BumpTextureEnd rowEnd(const BumpTextureEdge& e) {
  return {firstLane(e.rest) >> kEdgeFractionBits, e.coords, e.rest};
}

// Four pixels: their candidate depths and their six coordinates, one vector each.
struct BumpTextureGroup {
  Int32x4 z, ut, vt, ue, ve, uc, vc;
};

// (e byte * t byte) >> 8 in all four bytes of four pixel pairs.
inline Int32x4 modulateBytes4(Int32x4 e, Int32x4 t) {
  const Int32x4 zero = _mm_setzero_si128();
  const Int32x4 low = scaleBytes16(_mm_unpacklo_epi8(e, zero), _mm_unpacklo_epi8(t, zero));
  const Int32x4 high = scaleBytes16(_mm_unpackhi_epi8(e, zero), _mm_unpackhi_epi8(t, zero));
  return _mm_packus_epi16(low, high);
}

// The pixels of a group: in each of the four bytes, (environment byte * texture byte) >> 8.
// shared: the colour coordinates are the bump coordinates (uc = ut, vc = vt in every lane),
// so the texture texel is the one at the bump map index.
template <bool shared>
[[gnu::always_inline]] inline Int32x4 bumpTexturePixels4(const BumpTextureGroup& g,
                                                         const uint32_t* bumpSlopes,
                                                         const uint32_t* environmentMap,
                                                         const uint32_t* texture) {
  Int32x4 e, t;
  if constexpr (shared) {
    const Int32x4 texel = bumpTexel4(g.ut, g.vt);
    e = bumpedEnvironmentAt4(texel, g.ue, g.ve, bumpSlopes, environmentMap);
    t = texels4(texture, texel);
  } else {
    e = bumpedEnvironment4(g.ut, g.vt, g.ue, g.ve, bumpSlopes, environmentMap);
    t = texels4(texture, wrappedTexelIndex4(g.uc, g.vc));
  }
  return modulateBytes4(e, t);
}

// In every lane of lanes (all ones or zero per lane) whose candidate passes the depth test
// in the faces' order the pixel and the depth are written; a group whose four lanes all fail
// writes nothing and reads no map. shared: as for bumpTexturePixels4.
template <bool shared, class Order>
[[gnu::always_inline]] inline void bumpTextureGroupOfFour(uint32_t* view, DepthEntry* depth,
                                                          const BumpTextureGroup& g,
                                                          Int32x4 lanes,
                                                          const uint32_t* bumpSlopes,
                                                          const uint32_t* environmentMap,
                                                          const uint32_t* texture,
                                                          Order order) {
  const DepthPass pass = order.passes4(g.z, loadIntegerDepth4(depth), lanes, depth);
  if (pass.bits == 0) return;
  storeWhereDepthPasses(view, depth,
                        bumpTexturePixels4<shared>(g, bumpSlopes, environmentMap, texture), g.z,
                        pass.lanes, pass.bits, order);
}

// The values of g advanced by m pixels: c and r the advances of the two lane groups.
inline BumpTextureGroup advancedGroup(const BumpTextureGroup& g, Int32x4 c, Int32x4 r) {
  return {add4(g.z, broadcastLane4<1>(r)),  add4(g.ut, broadcastLane4<0>(c)),
          add4(g.vt, broadcastLane4<1>(c)), add4(g.ue, broadcastLane4<2>(c)),
          add4(g.ve, broadcastLane4<3>(c)), add4(g.uc, broadcastLane4<2>(r)),
          add4(g.vc, broadcastLane4<3>(r))};
}

// The count >= 4 pixels of a span from view and depth on, whose first pixel has the lanes
// coords and rest, stepped per pixel by step and restStep; room pixels of the row lie from
// view on. Groups of four, then the last one to three as a group whose lanes past the span's
// end are left out (every lane of a group is in the row, and in this band: its pixels are
// read and written back unchanged), or one at a time where such a group would pass the row's
// end. Lanes past the span's end look up maps at coordinates beyond it, which the lookups
// wrap or leave black. shared: as for bumpTexturePixels4.
template <bool shared, class Order>
[[gnu::always_inline]] inline void bumpTextureGroupsBody(
    uint32_t* view, DepthEntry* depth, Int32x4 coords, Int32x4 step, Int32x4 rest,
    Int32x4 restStep, int32_t count, int32_t room, const uint32_t* bumpSlopes,
    const uint32_t* environmentMap, const uint32_t* texture, Order order) {
  // Each value in its own vector of four pixels (the x lane's ramp is not used).
  const PixelRamps coordRamps = pixelRamps4(coords, step);
  const PixelRamps restRamps = pixelRamps4(rest, restStep);
  BumpTextureGroup g{restRamps.ramp[1],  coordRamps.ramp[0], coordRamps.ramp[1],
                     coordRamps.ramp[2], coordRamps.ramp[3], restRamps.ramp[2],
                     restRamps.ramp[3]};
  const Int32x4 coordFour = coordRamps.four, restFour = restRamps.four;
  const Int32x4 whole = splat4(-1);
  int32_t x = 0;
  const int32_t groupsEnd = count - 3;
  for (; x < groupsEnd; x += 4) {
    bumpTextureGroupOfFour<shared>(view + x, depth + x, g, whole, bumpSlopes, environmentMap,
                                   texture, order);
    g = advancedGroup(g, coordFour, restFour);
  }
  const int32_t n = count - x;
  if (n == 0) return;
  if (x + 4 <= room) {
    bumpTextureGroupOfFour<shared>(view + x, depth + x, g, firstLaneMask4(n), bumpSlopes,
                                   environmentMap, texture, order);
    return;
  }
  // The last pixels of the row, one at a time.
  const Int32x4 pixels = bumpTexturePixels4<shared>(g, bumpSlopes, environmentMap, texture);
  storeFirstLanesWhereDepthPasses(view + x, depth + x, pixels, g.z, n, order);
}

// bumpTextureGroupsBody in each build of the loops. Kept out of line, with the span's values
// passed in registers, so that the row walk keeps its edges in registers around it.
template <bool shared, class Order>
[[gnu::noinline]] void bumpTextureGroups(Sse3Code, uint32_t* view, DepthEntry* depth,
                                         Int32x4 coords, Int32x4 step, Int32x4 rest,
                                         Int32x4 restStep, int32_t count, int32_t room,
                                         const uint32_t* bumpSlopes,
                                         const uint32_t* environmentMap, const uint32_t* texture,
                                         Order order) {
  bumpTextureGroupsBody<shared>(view, depth, coords, step, rest, restStep, count, room,
                                bumpSlopes, environmentMap, texture, order);
}
template <bool shared, class Order>
[[gnu::noinline, KARVEX_SSE41_CODE]] void bumpTextureGroups(
    Sse41Code, uint32_t* view, DepthEntry* depth, Int32x4 coords, Int32x4 step, Int32x4 rest,
    Int32x4 restStep, int32_t count, int32_t room, const uint32_t* bumpSlopes,
    const uint32_t* environmentMap, const uint32_t* texture, Order order) {
  bumpTextureGroupsBody<shared>(view, depth, coords, step, rest, restStep, count, room,
                                bumpSlopes, environmentMap, texture, order);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: the lanes (ut, vt, ue, ve) and (x, z, uc, vc), Fixed8, in steps of
// round((right - left) / (xr - xl)) in single precision (the x lane's step is not used);
// columns xl <= x < xr after clipping to 0..width. shared: as for bumpTextureGroupOfFour;
// Isa: the build of the loops.
template <bool shared, class Isa, class Order>
[[gnu::always_inline]] inline void bumpTextureSpanInRow(
    uint32_t* viewRow, DepthEntry* depthRow, const BumpTextureEnd& a, const BumpTextureEnd& b,
    const uint32_t* bumpSlopes, const uint32_t* environmentMap, const uint32_t* texture,
    int width, Order order) {
  if (a.x == b.x) return;
  const bool aLeft = a.x < b.x;
  const BumpTextureEnd& l = aLeft ? a : b;
  const BumpTextureEnd& r = aLeft ? b : a;
  int32_t xl = l.x;
  const int32_t xrEnd = r.x;
  if (xl >= width || xrEnd <= 0) return;
  const Float4 n = splatFloat4(static_cast<float>(xrEnd - xl));
  const Int32x4 step =
      roundClamped4(div4(toFloat4(sub4(r.coords, l.coords)), n), kStepLow, kStepHigh);
  const Int32x4 restStep =
      roundClamped4(div4(toFloat4(sub4(r.rest, l.rest)), n), kStepLow, kStepHigh);
  Int32x4 coords = l.coords;
  Int32x4 rest = l.rest;
  if (xl < 0) {
    coords = addMultiple4(coords, step, -xl);
    rest = addMultiple4(rest, restStep, -xl);
    xl = 0;
  }
  int32_t count = std::min(xrEnd, width) - xl;
  uint32_t* view = viewRow + xl;
  DepthEntry* depth = depthRow + xl;
  if (count < 4) {
    for (; count > 0; --count, ++view, ++depth) {
      const Fixed8 z = int32Lane<1>(rest);
      if (order.passes(z, depth->integer(), depth)) {
        const uint32_t e =
            bumpedEnvironmentTexel(firstLane(coords), int32Lane<1>(coords), int32Lane<2>(coords),
                                   int32Lane<3>(coords), bumpSlopes, environmentMap);
        const uint32_t t = texture[wrappedTexelIndex(int32Lane<2>(rest), int32Lane<3>(rest))];
        *view = bytes16ToPixel(scaleBytes16(pixelBytes16(e), pixelBytes16(t)));
        *depth = integerDepthEntry(z);
        order.wrote(depth);
      }
      coords = add4(coords, step);
      rest = add4(rest, restStep);
    }
    return;
  }
  bumpTextureGroups<shared>(Isa{}, view, depth, coords, step, rest, restStep, count,
                            width - xl, bumpSlopes, environmentMap, texture, order);
}

// Rows of one part of the triangle, between two edges that are already at rows.from.
// shared, Isa: as for bumpTextureSpanInRow.
template <bool shared, class Isa, class Order>
[[gnu::always_inline]] inline void bumpTextureRows(RowRange rows, BumpTextureEdge longEdge,
                                                   BumpTextureEdge shortEdge,
                                                   const uint32_t* bumpSlopes,
                                                   const uint32_t* environmentMap,
                                                   const uint32_t* texture,
                                                   const SpanTarget& target, Order order) {
  // The width in a local: the target sits in memory the stores of a row may alias.
  const int width = target.width;
  const ptrdiff_t stride = width;
  uint32_t* viewRow = target.view + rows.from * stride;
  DepthEntry* depthRow = target.depth + rows.from * stride;
  for (int32_t y = rows.from; y < rows.to; ++y) {
    bumpTextureSpanInRow<shared, Isa>(viewRow, depthRow, rowEnd(longEdge), rowEnd(shortEdge),
                                      bumpSlopes, environmentMap, texture, width, order);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += stride;
    depthRow += stride;
  }
}

// The two parts of a triangle whose vertices are sorted by row. shared, Isa: as for
// bumpTextureSpanInRow.
template <bool shared, class Isa, class Order>
[[gnu::always_inline]] inline void bumpTexturePartsBody(
    const BumpTextureVertex& v0, const BumpTextureVertex& v1, const BumpTextureVertex& v2,
    RasterBand band, const uint32_t* bumpSlopes, const uint32_t* environmentMap,
    const uint32_t* texture, const SpanTarget& target, Order order) {
  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  // The long edge's steps serve both parts.
  const BumpTextureEdge longEdge = bumpTextureEdge(v0, v2);
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    bumpTextureRows<shared, Isa>(upper, advancedEdge(longEdge, upper.from - v0.y),
                                 advancedEdge(bumpTextureEdge(v0, v1), upper.from - v0.y),
                                 bumpSlopes, environmentMap, texture, target, order);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    bumpTextureRows<shared, Isa>(lower, advancedEdge(longEdge, lower.from - v0.y),
                                 advancedEdge(bumpTextureEdge(v1, v2), lower.from - v1.y),
                                 bumpSlopes, environmentMap, texture, target, order);
  }
}

// bumpTexturePartsBody in each build of the loops.
template <bool shared, class Order>
void bumpTextureParts(Sse3Code, const BumpTextureVertex& v0, const BumpTextureVertex& v1,
                      const BumpTextureVertex& v2, RasterBand band, const uint32_t* bumpSlopes,
                      const uint32_t* environmentMap, const uint32_t* texture,
                      const SpanTarget& target, Order order) {
  bumpTexturePartsBody<shared, Sse3Code>(v0, v1, v2, band, bumpSlopes, environmentMap, texture,
                                         target, order);
}
template <bool shared, class Order>
[[KARVEX_SSE41_CODE]] void bumpTextureParts(Sse41Code, const BumpTextureVertex& v0,
                                            const BumpTextureVertex& v1,
                                            const BumpTextureVertex& v2, RasterBand band,
                                            const uint32_t* bumpSlopes,
                                            const uint32_t* environmentMap,
                                            const uint32_t* texture, const SpanTarget& target,
                                            Order order) {
  bumpTexturePartsBody<shared, Sse41Code>(v0, v1, v2, band, bumpSlopes, environmentMap, texture,
                                          target, order);
}

}  // namespace

void drawBumpTextureSpan(int32_t y, const BumpTextureSpanEnd& a, const BumpTextureSpanEnd& b,
                         const uint32_t* bumpSlopes, const uint32_t* environmentMap,
                         const uint32_t* texture, RasterBand band, const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  const BumpTextureEnd l{a.x, int4(a.ut, a.vt, a.ue, a.ve), int4(a.x * 256, a.z, a.uc, a.vc)};
  const BumpTextureEnd r{b.x, int4(b.ut, b.vt, b.ue, b.ve), int4(b.x * 256, b.z, b.uc, b.vc)};
  bumpTextureSpanInRow<false, Sse3Code>(target.view + row, target.depth + row, l, r, bumpSlopes,
                                        environmentMap, texture, target.width, StoredOrder{});
}

void fillBumpTextureTriangle(const ScreenPoint vertices[3], const MapCoord bumpCoords[3],
                             const MapCoord envCoords[3], const MapCoord colourCoords[3],
                             RasterBand band, const uint32_t* bumpSlopes,
                             const uint32_t* environmentMap, const uint32_t* texture,
                             const SpanTarget& target, const FaceTies* ties, FillerIsa isa) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  auto vertex = [&](int i) {
    return BumpTextureVertex{vertices[i].x,    vertices[i].y,    vertices[i].depth,
                             bumpCoords[i].u,  bumpCoords[i].v,  envCoords[i].u,
                             envCoords[i].v,   colourCoords[i].u, colourCoords[i].v};
  };
  const BumpTextureVertex v0 = vertex(order.first), v1 = vertex(order.middle),
                          v2 = vertex(order.last);

  // The same coordinates for the bump map and the colour give the same interpolants.
  bool shared = true;
  for (int i = 0; i < 3; ++i) {
    shared = shared && bumpCoords[i].u == colourCoords[i].u &&
             bumpCoords[i].v == colourCoords[i].v;
  }
  withFillerIsa(isa, [&](auto code) {
    withDepthOrder(ties, [&](auto order) {
      if (shared) {
        bumpTextureParts<true>(code, v0, v1, v2, band, bumpSlopes, environmentMap, texture,
                               target, order);
      } else {
        bumpTextureParts<false>(code, v0, v1, v2, band, bumpSlopes, environmentMap, texture,
                                target, order);
      }
    });
  });
}

void drawBumpTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const SpanTarget spans = target.spans();
  // The texture coordinates serve twice: for the bump lookups and for the colour.
  forEachMappedFaceInBand(scene, target, band, [&](const ScreenPoint* points, const MapCoord* tex,
                                                   const MapCoord* env, const FaceTies* ties) {
    fillBumpTextureTriangle(points, tex, env, tex, band, scene.bumpSlopes, scene.environmentMap,
                            scene.textureImage, spans, ties, scene.fillerIsa);
  });
}

}  // namespace karvex
