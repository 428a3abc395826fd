// Bump-mapped environment fill ("Bump Mapping"). Edges carry x and depth as Fixed8 with
// truncated steps ((end - start) * 256) / height, and the four map coordinates (texture ut,
// vt; environment ue, ve) as Fixed8 lanes of one vector whose per-row steps are
// round(difference * 255 * (1 / height)) in single precision, with the exact reciprocal:
// a coordinate covers 255/256 of its edge. A span steps the coordinates by
// round((right - left) / (xr - xl)), an exact single-precision division, and the depth by
// the truncated integer quotient; where the depth test passes, the pixel becomes the
// environment texel displaced by the bump map's slope (bumpedEnvironmentTexel), 0 where the
// displaced coordinates leave the map, and the depth is written either way.
// Pixels are tested and written four at a time, the last one to three of a span as a group
// whose lanes past the span's end are left out.

#include "raster/fill_bump.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/bump_lookup.h"
#include "raster/coord_walk.h"
#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {


// Four pixels: their candidate depths and their four coordinates, one vector each.
struct BumpGroup {
  Int32x4 z, ut, vt, ue, ve;
};

// In every lane of lanes (all ones or zero per lane) whose candidate is less than the stored
// depth the pixel and the depth are written; a group whose four lanes all fail writes
// nothing and reads no map. inner: as for bumpedEnvironment4.
template <bool inner>
[[gnu::always_inline]] inline void bumpGroupOfFour(uint32_t* view, DepthEntry* depth,
                                                   const BumpGroup& g, Int32x4 lanes,
                                                   const uint8_t* bumpMap,
                                                   const uint32_t* environmentMap) {
  const Int32x4 pass = _mm_and_si128(lanes, depthLess4(g.z, loadIntegerDepth4(depth)));
  const int passing = laneBits4(pass);
  if (passing == 0) return;
  const Int32x4 pixels =
      bumpedEnvironment4<inner>(g.ut, g.vt, g.ue, g.ve, bumpMap, environmentMap);
  storeWhereDepthPasses(view, depth, pixels, g.z, pass, passing);
}

inline BumpGroup advancedGroup(const BumpGroup& g, const BumpGroup& by) {
  return {add4(g.z, by.z), add4(g.ut, by.ut), add4(g.vt, by.vt), add4(g.ue, by.ue),
          add4(g.ve, by.ve)};
}

// The pixels of a span one at a time: count pixels from view and depth on, the first with
// the coordinates coords and the depth z, stepped per pixel by step and dz.
inline void bumpPixels(uint32_t* view, DepthEntry* depth, Int32x4 coords, Int32x4 step, Fixed8 z,
                       Fixed8 dz, int32_t count, const uint8_t* bumpMap,
                       const uint32_t* environmentMap) {
  for (; count > 0; --count, ++view, ++depth) {
    if (z < depth->integer()) {
      *view = bumpedEnvironmentTexel(firstLane(coords), int32Lane<1>(coords),
                                     int32Lane<2>(coords), int32Lane<3>(coords), bumpMap,
                                     environmentMap);
      *depth = integerDepthEntry(z);
    }
    coords = add4(coords, step);
    z += dz;
  }
}

// The groups of four pixels of a span of count pixels from view and depth on, g the first
// group's values, four their advance by four pixels and step, dz the per-pixel steps of the
// coordinates and the depth. With masked set the last one to
// three pixels go as a group whose lanes past the span's end are left out (the caller keeps
// all four in the row, so in this band: they are read and written back unchanged);
// otherwise the groups stop at the last whole one and the count mod 4 pixels after it are
// drawn one at a time. inner: every lookup of the groups, masked lanes included, stays clear
// of the bump map's edges.
template <bool inner, bool masked>
[[gnu::always_inline]] inline void bumpGroups(uint32_t* view, DepthEntry* depth, BumpGroup g,
                                              const BumpGroup& four, Int32x4 step, Fixed8 dz,
                                              int32_t count, const uint8_t* bumpMap,
                                              const uint32_t* environmentMap) {
  for (; count >= 4; count -= 4) {
    bumpGroupOfFour<inner>(view, depth, g, splat4(-1), bumpMap, environmentMap);
    view += 4;
    depth += 4;
    g = advancedGroup(g, four);
  }
  if (count == 0) return;
  if constexpr (masked) {
    const Int32x4 inSpan = _mm_cmpgt_epi32(splat4(count), _mm_setr_epi32(0, 1, 2, 3));
    bumpGroupOfFour<inner>(view, depth, g, inSpan, bumpMap, environmentMap);
  } else {
    // Lane 0 of each coordinate.
    const Int32x4 coords = _mm_unpacklo_epi64(_mm_unpacklo_epi32(g.ut, g.vt),
                                              _mm_unpacklo_epi32(g.ue, g.ve));
    bumpPixels(view, depth, coords, step, firstLane(g.z), dz, count, bumpMap, environmentMap);
  }
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: depth (Fixed8, scalar) in steps of (zr - zl) / (xr - xl) truncated, and the
// four coordinates (Fixed8, one vector) in steps of round((right - left) / (xr - xl)) in
// single precision; columns xl <= x < xr after clipping to 0..width. Pixels go in groups of
// four, the last one to three as a masked group, or one at a time where such a group would
// pass the row's end. clear: the triangle keeps every lookup clear of the bump map's edges
// (triangleClearOfMapEdges), so that no span needs the check.
template <bool clear>
[[gnu::always_inline]] inline void bumpSpanInRow(uint32_t* viewRow, DepthEntry* depthRow,
                                                 const CoordEnd& a, const CoordEnd& b,
                                                 const uint8_t* bumpMap,
                                                 const uint32_t* environmentMap, int width) {
  CoordSpan span;
  if (!clippedCoordSpan(a, b, width, span)) return;
  uint32_t* view = viewRow + span.left;
  DepthEntry* depth = depthRow + span.left;
  // Each coordinate in its own vector of four pixels.
  const PixelRamps ramps = pixelRamps4(span.coords, span.step);
  const BumpGroup g{ramp4(span.z, span.dz), ramps.ramp[0], ramps.ramp[1], ramps.ramp[2],
                    ramps.ramp[3]};
  const BumpGroup four{splat4(4 * span.dz), broadcastLane4<0>(ramps.multiple[3]),
                       broadcastLane4<1>(ramps.multiple[3]), broadcastLane4<2>(ramps.multiple[3]),
                       broadcastLane4<3>(ramps.multiple[3])};
  const int32_t count = span.count;
  const int32_t grouped = (count + 3) & ~3;
  if (span.left + grouped <= width) {
    // The lanes past the span's end take the coordinates the steps give them there.
    if (clear ||
        texelsClearOfMapEdges(span.coords, addMultiple4(span.coords, span.step, grouped - 1))) {
      bumpGroups<true, true>(view, depth, g, four, span.step, span.dz, count, bumpMap,
                             environmentMap);
    } else {
      bumpGroups<false, true>(view, depth, g, four, span.step, span.dz, count, bumpMap,
                              environmentMap);
    }
  } else {
    bumpGroups<clear, false>(view, depth, g, four, span.step, span.dz, count, bumpMap,
                               environmentMap);
  }
}

// Rows of one part of the triangle, between two edges that are already at rows.from. clear:
// as for bumpSpanInRow.
template <bool clear>
inline void bumpRows(RowRange rows, CoordEdge longEdge, CoordEdge shortEdge, const uint8_t* bumpMap,
                     const uint32_t* environmentMap, const SpanTarget& target) {
  const ptrdiff_t stride = target.width;
  uint32_t* viewRow = target.view + rows.from * stride;
  DepthEntry* depthRow = target.depth + rows.from * stride;
  for (int32_t y = rows.from; y < rows.to; ++y) {
    bumpSpanInRow<clear>(viewRow, depthRow, rowEnd(longEdge), rowEnd(shortEdge), bumpMap, environmentMap,
                  target.width);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += stride;
    depthRow += stride;
  }
}

// The two parts of a triangle whose vertices are sorted by row. clear: as for bumpSpanInRow.
template <bool clear>
void bumpParts(const CoordVertex& v0, const CoordVertex& v1, const CoordVertex& v2,
               RasterBand band, const uint8_t* bumpMap, const uint32_t* environmentMap,
               const SpanTarget& target) {
  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  // The long edge's steps serve both parts.
  const CoordEdge longEdge = coordEdge(v0, v2);
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    bumpRows<clear>(upper, advancedEdge(longEdge, upper.from - v0.y),
                    advancedEdge(coordEdge(v0, v1), upper.from - v0.y), bumpMap, environmentMap,
                    target);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    bumpRows<clear>(lower, advancedEdge(longEdge, lower.from - v0.y),
                    advancedEdge(coordEdge(v1, v2), lower.from - v1.y), bumpMap, environmentMap,
                    target);
  }
}

}  // namespace

void drawBumpSpan(int32_t y, const BumpSpanEnd& a, const BumpSpanEnd& b, const uint8_t* bumpMap,
                  const uint32_t* environmentMap, RasterBand band, const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  const CoordEnd l{a.x, a.z, int4(a.ut, a.vt, a.ue, a.ve)};
  const CoordEnd r{b.x, b.z, int4(b.ut, b.vt, b.ue, b.ve)};
  bumpSpanInRow<false>(target.view + row, target.depth + row, l, r, bumpMap, environmentMap,
                target.width);
}

void fillBumpTriangle(const ScreenPoint vertices[3], const MapCoord texCoords[3],
                      const MapCoord envCoords[3], RasterBand band, const uint8_t* bumpMap,
                      const uint32_t* environmentMap, const SpanTarget& target) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  auto vertex = [&](int i) {
    return CoordVertex{vertices[i].x,  vertices[i].y,  vertices[i].depth, texCoords[i].u,
                      texCoords[i].v, envCoords[i].u, envCoords[i].v};
  };
  const CoordVertex v0 = vertex(order.first), v1 = vertex(order.middle), v2 = vertex(order.last);

  const int32_t ut[3] = {v0.ut, v1.ut, v2.ut}, vt[3] = {v0.vt, v1.vt, v2.vt};
  const int32_t columns = std::max({v0.x, v1.x, v2.x}) - std::min({v0.x, v1.x, v2.x});
  if (triangleClearOfMapEdges(ut, vt, v2.y - v0.y, columns)) {
    bumpParts<true>(v0, v1, v2, band, bumpMap, environmentMap, target);
  } else {
    bumpParts<false>(v0, v1, v2, band, bumpMap, environmentMap, target);
  }
}

void drawBumpMappedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = mesh.viewNormals.data();
  const TexCoord* texCoords = mesh.texCoords.data();
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    MapCoord tex[3], env[3];
    faceTexCoords(texCoords, face, tex);
    faceEnvCoords(normals, face, env);
    fillBumpTriangle(points, tex, env, band, scene.bumpMap, scene.environmentMap, spans);
  }
}

}  // namespace karvex
