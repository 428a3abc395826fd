// Light-modulated texture fill ("Gouraud Shading and Texture Mapping"). Edges carry x, the
// three light channels c0..c2 and texture column u and row v as Fixed8 and the depth as
// Fixed7 (depth * 128), stepped per row by (difference * 256, or * 128 for depth) / height,
// truncated toward zero. A span steps the light channels and the depth as one four-lane
// vector, and u and v, per pixel by (right - left) / (xr - xl) truncated; where the depth
// test passes, texel byte k times light channel k (c_k >> 8 clamped to 0..255), shifted
// right by 8, becomes pixel byte k, with byte 3 zero. Four pixels are tested and written at
// a time, two of them per 16-bit multiply, the last one to three as a masked group.

#include "raster/fill_lit_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "raster/face_order.h"
#include "raster/filler_isa.h"
#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/span_divide.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// One vertex as the walk sees it, in whole units.
struct LitVertex {
  int32_t x, y, c0, c1, c2, z, u, v;
};

// One end of a row: the lanes (x, u, v, 0) as Fixed8, and the light lanes (c0, c1, c2 as
// Fixed8, depth as Fixed7).
struct LitEnd {
  Int32x4 xuv;
  Int32x4 light;
};

// One edge at its current row: the lanes (x, u, v, 0) (Fixed8) and the light lanes, with
// their per-row steps.
struct LitEdge {
  Int32x4 xuv, light;
  Int32x4 dxuv, dlight;
};

// The edge from a to b (a.y <= b.y), rows rows below a: its start plus rows steps, the same
// sum the row-by-row walk reaches. rows never exceeds the height, so every product stays
// inside the edge's own range.
inline LitEdge litEdge(const LitVertex& a, const LitVertex& b, int32_t rows) {
  const int32_t dy = b.y - a.y;
  const int32_t depthScale = 1 << kLitTextureDepthBits;
  // The seven quotients in the lanes (c0, c1, c2, z) and (x, u, v, unused), two lanes per
  // truncated double division: scaled differences of 16-bit values stay below 2^25, where
  // that is the integer division.
  LitEdge e;
  e.dlight = splat4(0);
  e.dxuv = splat4(0);
  if (dy > 0) {
    const Int32x4 light = int4((b.c0 - a.c0) * 256, (b.c1 - a.c1) * 256, (b.c2 - a.c2) * 256,
                               (b.z - a.z) * depthScale);
    const Int32x4 xuv = int4((b.x - a.x) * 256, (b.u - a.u) * 256, (b.v - a.v) * 256, 0);
    e.dlight = _mm_unpacklo_epi64(spanQuotient2(light, dy),
                                  spanQuotient2(_mm_unpackhi_epi64(light, light), dy));
    e.dxuv = _mm_unpacklo_epi64(spanQuotient2(xuv, dy),
                                spanQuotient2(_mm_unpackhi_epi64(xuv, xuv), dy));
  }
  e.xuv = int4(a.x * 256, a.u * 256, a.v * 256, 0);
  e.light = int4(a.c0 * 256, a.c1 * 256, a.c2 * 256, a.z * depthScale);
  if (rows != 0) {
    e.xuv = add4(e.xuv, mulLow4(e.dxuv, rows));
    e.light = add4(e.light, mulLow4(e.dlight, rows));
  }
  return e;
}

inline void stepEdge(LitEdge& e) {
  e.xuv = add4(e.xuv, e.dxuv);
  e.light = add4(e.light, e.dlight);
}

// Light channel k is c_k >> 8 clamped to 0..255; the depth lane's position scales byte 3
// by 0. Both bounds for two pixels side by side in eight 16-bit positions.
inline Int32x4 lowestLight() { return _mm_setzero_si128(); }
inline Int32x4 highestLight() { return _mm_setr_epi16(255, 255, 255, 0, 255, 255, 255, 0); }

// One pixel: texel byte k times light channel k, shifted right by 8; byte 3 zero.
inline uint32_t litPixel(uint32_t texel, Int32x4 light) {
  const Int32x4 scale =
      clampInt16(narrowToInt16x4(shiftRight4<8>(light)), lowestLight(), highestLight());
  return bytes16ToPixel(scaleBytes16(pixelBytes16(texel), scale));
}

// Two pixels side by side: the same products in 16-bit positions 0..3 (texel bytes times
// 256 from positions 0..3 of texels256, light a) and 4..7 (positions 4..7, light b), each
// (texel * 256 * light) >> 16, which is (texel * light) >> 8.
inline Int32x4 litPixelPair(Int32x4 texels256, Int32x4 lightA, Int32x4 lightB) {
  const Int32x4 scale = clampInt16(_mm_packs_epi32(shiftRight4<8>(lightA), shiftRight4<8>(lightB)),
                                   lowestLight(), highestLight());
  return _mm_mulhi_epu16(texels256, scale);
}

// The light lanes one, two, three and four pixels further on.
struct LightSteps {
  Int32x4 one, two, three, four;
};

// Four pixels from the group's values: z4 the candidate depths (Fixed7), u4 and v4 the
// texture coordinates, light the light lanes of the first pixel. In every lane of lanes (all
// ones or zero per lane) whose candidate passes the depth test in the faces' order the pixel
// and the depth are written; a group whose four lanes all fail writes nothing and reads no
// texel, and one whose four lanes all pass stores without reading the view back.
template <class Order>
[[gnu::always_inline]] inline void litGroupOfFour(uint32_t* view, DepthEntry* depth, Int32x4 z4,
                                                  Int32x4 u4, Int32x4 v4, Int32x4 light,
                                                  const LightSteps& steps, Int32x4 lanes,
                                                  const uint32_t* texture, Order order) {
  const DepthPass pass = order.passes4(z4, loadIntegerDepth4(depth), lanes, depth);
  if (pass.bits == 0) return;
  const Int32x4 texels = texels4(texture, wrappedTexelIndex4(u4, v4));
  const Int32x4 zero = _mm_setzero_si128();
  const Int32x4 first =
      litPixelPair(_mm_unpacklo_epi8(zero, texels), light, add4(light, steps.one));
  const Int32x4 second = litPixelPair(_mm_unpackhi_epi8(zero, texels), add4(light, steps.two),
                                      add4(light, steps.three));
  const Int32x4 pixels = _mm_packus_epi16(first, second);
  storeWhereDepthPasses(view, depth, pixels, z4, pass.lanes, pass.bits, order);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: light channels (Fixed8) and depth (Fixed7) in the lanes of one vector, u
// and v (Fixed8), each from the left end in steps of (right - left) / (xr - xl) truncated
// toward zero; columns xl <= x < xr after clipping to 0..width. Edge values lie between
// their vertices' values, so every difference is below 2^25, where the double quotient
// truncated is the integer division. Pixels go in groups of four; the last one to three as
// a group whose lanes past the span's end are left out (every lane of a group is in the
// row, and in this band: its pixels are read and written back unchanged), or one at a time
// where such a group would pass the row's end. The ends come in registers; x is the
// whole-pixel part of their first lanes. order: the depth test in the faces' order.
template <class Order>
[[gnu::always_inline]] inline void litTextureSpanInRow(uint32_t* viewRow, DepthEntry* depthRow,
                                                       LitEnd a, LitEnd b,
                                                       const uint32_t* texture, int width,
                                                       Order order) {
  const int32_t xa = firstLane(a.xuv) >> kEdgeFractionBits;
  const int32_t xb = firstLane(b.xuv) >> kEdgeFractionBits;
  if (xa == xb) return;
  const bool aLeft = xa < xb;
  const LitEnd l = aLeft ? a : b;
  const LitEnd r = aLeft ? b : a;
  int32_t xl = aLeft ? xa : xb;
  const int32_t xrEnd = aLeft ? xb : xa;
  if (xl >= width || xrEnd <= 0) return;
  const int32_t span = xrEnd - xl;
  // Lanes (c0, c1, c2, z) of step; lanes (u, v, z, 0) of texDepth and texDepthStep.
  const Int32x4 lightDifference = sub4(r.light, l.light);
  const Int32x4 step = _mm_unpacklo_epi64(
      spanQuotient2(lightDifference, span),
      spanQuotient2(_mm_unpackhi_epi64(lightDifference, lightDifference), span));
  const Int32x4 uvStep = spanQuotient2(_mm_srli_si128(sub4(r.xuv, l.xuv), 4), span);
  Int32x4 light = l.light;
  Int32x4 texDepth = _mm_unpacklo_epi64(_mm_srli_si128(l.xuv, 4), _mm_srli_si128(light, 12));
  const Int32x4 texDepthStep = _mm_unpacklo_epi64(uvStep, _mm_srli_si128(step, 12));
  if (xl < 0) {
    // -xl < span steps: the values stay between the ends'.
    light = add4(light, mulLow4(step, -xl));
    texDepth = add4(texDepth, mulLow4(texDepthStep, -xl));
    xl = 0;
  }
  const int32_t xEnd = std::min(xrEnd, width);
  // u, v and depth of the first four pixels as one vector each: the pixels' vectors
  // (u, v, z, 0) transposed.
  const LaneRamps ramps = laneRamps4(texDepth, texDepthStep);
  Int32x4 u4 = ramps.ramp[0], v4 = ramps.ramp[1], z4 = ramps.ramp[2];
  const Int32x4 group = _mm_slli_epi32(texDepthStep, 2);
  const Int32x4 groupU = _mm_shuffle_epi32(group, 0x00), groupV = _mm_shuffle_epi32(group, 0x55);
  const Int32x4 groupZ = _mm_shuffle_epi32(group, 0xAA);
  const Int32x4 stepTwo = add4(step, step);
  const LightSteps steps{step, stepTwo, add4(stepTwo, step), add4(stepTwo, stepTwo)};
  // Columns index both rows: the loop keeps one counter and no pointers of its own.
  int32_t x = xl;
  for (; xEnd - x >= 4; x += 4) {
    litGroupOfFour(viewRow + x, depthRow + x, z4, u4, v4, light, steps, splat4(-1), texture,
                   order);
    z4 = add4(z4, groupZ);
    u4 = add4(u4, groupU);
    v4 = add4(v4, groupV);
    light = add4(light, steps.four);
  }
  const int32_t n = xEnd - x;
  if (n == 0) return;
  uint32_t* view = viewRow + x;
  DepthEntry* depth = depthRow + x;
  if (x + 4 <= width) {
    const Int32x4 inSpan = firstLaneMask4(n);
    litGroupOfFour(view, depth, z4, u4, v4, light, steps, inSpan, texture, order);
    return;
  }
  // The last pixels of the row, one at a time: lane k of each vector is pixel k's, and
  // pixel k's light is light plus k steps.
  const IndexLanes texel = indexLanes4(wrappedTexelIndex4(u4, v4));
  alignas(16) int32_t candidate[4];
  store4(candidate, z4);
  const Int32x4 lights[3] = {light, add4(light, steps.one), add4(light, steps.two)};
  for (int k = 0; k < n; ++k) {
    if (order.passes(candidate[k], depth[k].integer(), depth + k)) {
      depth[k] = integerDepthEntry(candidate[k]);
      view[k] = litPixel(texture[texel.lane[k]], lights[k]);
      order.wrote(depth + k);
    }
  }
}

// The next count rows between the edges, from viewRow and depthRow down; both pointers and
// both edges end stepped to the row after them.
template <class Order>
[[gnu::always_inline]] inline void litRows(uint32_t*& viewRow, DepthEntry*& depthRow,
                                           LitEdge& longEdge, LitEdge& shortEdge, int32_t count,
                                           const uint32_t* texture, int width, Order order) {
  for (; count > 0; --count) {
    litTextureSpanInRow(viewRow, depthRow, {longEdge.xuv, longEdge.light},
                        {shortEdge.xuv, shortEdge.light}, texture, width, order);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += width;
    depthRow += width;
  }
}

// The rows of a triangle whose vertices are sorted by row, in the band.
template <class Order>
[[gnu::always_inline]] inline void litTextureTriangleBody(const LitVertex& v0,
                                                          const LitVertex& v1,
                                                          const LitVertex& v2, RasterBand band,
                                                          const uint32_t* texture,
                                                          const SpanTarget& target,
                                                          Order order) {
  // Rows outside the band are not walked: the edges start at the first row inside the band.
  // The long edge runs from the upper part into the lower one; the short edge is the upper
  // one above v1's row and the lower one from there (a part of no rows is never entered).
  const RowRange rows = rowsInBand(v0.y, v2.y, band);
  if (rows.empty()) return;
  LitEdge longEdge = litEdge(v0, v2, rows.from - v0.y);
  LitEdge shortEdge = rows.from < v1.y ? litEdge(v0, v1, rows.from - v0.y)
                                       : litEdge(v1, v2, rows.from - v1.y);
  const int width = target.width;
  uint32_t* viewRow = target.view + rows.from * static_cast<ptrdiff_t>(width);
  DepthEntry* depthRow = target.depth + rows.from * static_cast<ptrdiff_t>(width);
  // The rows above v1's, then the rest on the lower short edge: one row count per part.
  const int32_t split = std::clamp(v1.y, rows.from, rows.to);
  litRows(viewRow, depthRow, longEdge, shortEdge, split - rows.from, texture, width, order);
  if (split == rows.to) return;
  shortEdge = litEdge(v1, v2, split - v1.y);
  litRows(viewRow, depthRow, longEdge, shortEdge, rows.to - split, texture, width, order);
}

// litTextureTriangleBody in each build of the loops.
template <class Order>
void litTextureTriangle(Sse3Code, const LitVertex& v0, const LitVertex& v1, const LitVertex& v2,
                        RasterBand band, const uint32_t* texture, const SpanTarget& target,
                        Order order) {
  litTextureTriangleBody(v0, v1, v2, band, texture, target, order);
}
template <class Order>
[[KARVEX_SSE41_CODE]] void litTextureTriangle(Sse41Code, const LitVertex& v0,
                                              const LitVertex& v1, const LitVertex& v2,
                                              RasterBand band, const uint32_t* texture,
                                              const SpanTarget& target, Order order) {
  litTextureTriangleBody(v0, v1, v2, band, texture, target, order);
}

}  // namespace

void drawLitTextureSpan(int32_t y, const LitTextureSpanEnd& a, const LitTextureSpanEnd& b,
                        const uint32_t* texture, RasterBand band, const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  const LitEnd l{int4(a.x * 256, a.u, a.v, 0), int4(a.c0, a.c1, a.c2, a.z)};
  const LitEnd r{int4(b.x * 256, b.u, b.v, 0), int4(b.c0, b.c1, b.c2, b.z)};
  litTextureSpanInRow(target.view + row, target.depth + row, l, r, texture, target.width,
                      StoredOrder{});
}

void fillLitTextureTriangle(const ScreenPoint vertices[3], const LightColour light[3],
                            const MapCoord coords[3], RasterBand band, const uint32_t* texture,
                            const SpanTarget& target, const FaceTies* ties, FillerIsa isa) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  auto vertex = [&](int i) {
    return LitVertex{vertices[i].x, vertices[i].y,     light[i].c0, light[i].c1,
                     light[i].c2,   vertices[i].depth, coords[i].u, coords[i].v};
  };
  const LitVertex v0 = vertex(order.first), v1 = vertex(order.middle), v2 = vertex(order.last);
  withFillerIsa(isa, [&](auto code) {
    withDepthOrder(ties, [&](auto depthOrder) {
      litTextureTriangle(code, v0, v1, v2, band, texture, target, depthOrder);
    });
  });
}

void drawLitTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Vector3f* normals = scene.mesh->viewNormals.data();
  const TexCoord* texCoords = scene.mesh->texCoords.data();
  const SpanTarget spans = target.spans();
  // Faces outside the band, or left out as hidden, cost no lighting lookup either.
  forEachFaceInBand(scene, target, band, 1 << kLitTextureDepthBits,
                    [&](const FaceIndices& face, const ScreenPoint* points, const FaceTies* ties) {
                      const LightColour light[3] = {
                          lightColourOf(vertexLightTexel(normals[face.a], scene.lightMap)),
                          lightColourOf(vertexLightTexel(normals[face.b], scene.lightMap)),
                          lightColourOf(vertexLightTexel(normals[face.c], scene.lightMap))};
                      MapCoord coords[3];
                      faceTexCoords(texCoords, face, coords);
                      fillLitTextureTriangle(points, light, coords, band, scene.textureImage,
                                             spans, ties, scene.fillerIsa);
                    });
}

}  // namespace karvex
