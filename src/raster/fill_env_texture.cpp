// Environment-modulated texture fill ("Double Texture Mapping"). Edges carry x and depth as
// Fixed8 with truncated steps ((end - start) * 256) / height, and the four map coordinates
// (texture ut, vt; environment ue, ve) as Fixed8 lanes of one vector whose per-row steps are
// round(difference * 255 * (1 / height)) in single precision, with the exact reciprocal:
// a coordinate covers 255/256 of its edge. A span steps the coordinates by
// round((right - left) / (xr - xl)), an exact single-precision division, and the depth by
// the truncated integer quotient; where the depth test passes, texture byte k times
// environment byte k, shifted right by 8, becomes pixel byte k, and byte 3 becomes 0xFF.
// Spans of four or more pixels are tested and written four at a time, the last width mod 4
// pixels as a group that overlaps the one before it (the same image: an overlapped pixel
// holds its own candidate depth or a smaller one and fails again).

#include "raster/fill_env_texture.h"

#include <cstddef>
#include <cstdint>

#include "raster/coord_walk.h"
#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// The wrapped map indices of both coordinate pairs at once: lanes (ut, vt, ue, ve) give
// ((vt >> 8) * 512 + (ut >> 8)) & 0x3FFFF in lane 0 and the same of ue, ve in lane 2.
inline Int32x4 wrappedTexelIndexPair(Int32x4 coords) {
  const Int32x4 whole = shiftRight4<8>(coords);
  // Rows times 512, moved down onto their columns' lanes (lanes 1 and 3 become 0).
  const Int32x4 rows = _mm_srli_epi64(_mm_slli_epi32(whole, 9), 32);
  return _mm_and_si128(add4(whole, rows), splat4(0x3FFFF));
}

// Four pixels: their candidate depths and their four coordinates, one vector each.
struct EnvGroup {
  Int32x4 z, ut, vt, ue, ve;
};

// Texture times environment for two pixels side by side: 16-bit positions 0..3 for the
// first pair of texels, 4..7 for the second.
inline Int32x4 envPixelPair(uint32_t textureA, uint32_t textureB, uint32_t environmentA,
                            uint32_t environmentB) {
  const Int32x4 zero = _mm_setzero_si128();
  const Int32x4 t =
      _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(textureA)),
                                           _mm_cvtsi32_si128(static_cast<int>(textureB))),
                        zero);
  const Int32x4 e =
      _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(environmentA)),
                                           _mm_cvtsi32_si128(static_cast<int>(environmentB))),
                        zero);
  return scaleBytes16(t, e);
}

// In every lane whose candidate is less than the stored depth the pixel and the depth are
// written; a group whose four lanes all fail writes nothing and reads no texel.
inline void envGroupOfFour(uint32_t* view, DepthEntry* depth, const EnvGroup& g,
                           const uint32_t* environmentMap, const uint32_t* texture) {
  const Int32x4 pass = depthLess4(g.z, loadIntegerDepth4(depth));
  if (laneBits4(pass) == 0) return;
  const Int32x4 t = wrappedTexelIndex4(g.ut, g.vt);
  const Int32x4 e = wrappedTexelIndex4(g.ue, g.ve);
  const Int32x4 first = envPixelPair(texture[firstLane(t)], texture[int32Lane<1>(t)],
                                     environmentMap[firstLane(e)], environmentMap[int32Lane<1>(e)]);
  const Int32x4 second =
      envPixelPair(texture[int32Lane<2>(t)], texture[int32Lane<3>(t)],
                   environmentMap[int32Lane<2>(e)], environmentMap[int32Lane<3>(e)]);
  const Int32x4 pixels =
      _mm_or_si128(_mm_packus_epi16(first, second), splat4(static_cast<int32_t>(0xFF000000u)));
  maskedStore4(view, pixels, pass);
  maskedStoreIntegerDepth4(depth, g.z, pass);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: depth (Fixed8, scalar) in steps of (zr - zl) / (xr - xl) truncated, and the
// four coordinates (Fixed8, one vector) in steps of round((right - left) / (xr - xl)) in
// single precision; columns xl <= x < xr after clipping to 0..width.
inline void envTextureSpanInRow(uint32_t* viewRow, DepthEntry* depthRow, const CoordEnd& a,
                                const CoordEnd& b, const uint32_t* environmentMap,
                                const uint32_t* texture, int width) {
  CoordSpan span;
  if (!clippedCoordSpan(a, b, width, span)) return;
  const Fixed8 dz = span.dz;
  const Int32x4 step = span.step;
  Int32x4 coords = span.coords;
  Fixed8 z = span.z;
  int32_t count = span.count;
  uint32_t* view = viewRow + span.left;
  DepthEntry* depth = depthRow + span.left;
  if (count < 4) {
    for (; count > 0; --count, ++view, ++depth) {
      if (z < depth->integer()) {
        const Int32x4 index = wrappedTexelIndexPair(coords);
        const Int32x4 t = pixelBytes16(texture[firstLane(index)]);
        const Int32x4 e = pixelBytes16(environmentMap[int32Lane<2>(index)]);
        *view = bytes16ToPixel(scaleBytes16(t, e)) | 0xFF000000u;
        *depth = integerDepthEntry(z);
      }
      coords = add4(coords, step);
      z += dz;
    }
    return;
  }
  // Four pixels at a time, each coordinate in its own vector of four pixels.
  const int32_t dut = int32Lane<0>(step), dvt = int32Lane<1>(step);
  const int32_t due = int32Lane<2>(step), dve = int32Lane<3>(step);
  EnvGroup g{ramp4(z, dz), ramp4(int32Lane<0>(coords), dut), ramp4(int32Lane<1>(coords), dvt),
             ramp4(int32Lane<2>(coords), due), ramp4(int32Lane<3>(coords), dve)};
  const EnvGroup groupStep{splat4(4 * dz), splat4(4 * dut), splat4(4 * dvt), splat4(4 * due),
                           splat4(4 * dve)};
  for (;;) {
    envGroupOfFour(view, depth, g, environmentMap, texture);
    count -= 4;
    if (count == 0) return;
    if (count < 4) {
      const int32_t k = count;
      const EnvGroup last{add4(g.z, splat4(k * dz)), add4(g.ut, splat4(k * dut)),
                          add4(g.vt, splat4(k * dvt)), add4(g.ue, splat4(k * due)),
                          add4(g.ve, splat4(k * dve))};
      envGroupOfFour(view + k, depth + k, last, environmentMap, texture);
      return;
    }
    view += 4;
    depth += 4;
    g = {add4(g.z, groupStep.z), add4(g.ut, groupStep.ut), add4(g.vt, groupStep.vt),
         add4(g.ue, groupStep.ue), add4(g.ve, groupStep.ve)};
  }
}

// Rows of one part of the triangle, between two edges that are already at rows.from.
inline void envTextureRows(RowRange rows, CoordEdge longEdge, CoordEdge shortEdge,
                           const uint32_t* environmentMap, const uint32_t* texture,
                           const SpanTarget& target) {
  const ptrdiff_t stride = target.width;
  uint32_t* viewRow = target.view + rows.from * stride;
  DepthEntry* depthRow = target.depth + rows.from * stride;
  for (int32_t y = rows.from; y < rows.to; ++y) {
    envTextureSpanInRow(viewRow, depthRow, rowEnd(longEdge), rowEnd(shortEdge), environmentMap,
                        texture, target.width);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += stride;
    depthRow += stride;
  }
}

}  // namespace

void drawEnvTextureSpan(int32_t y, const EnvTextureSpanEnd& a, const EnvTextureSpanEnd& b,
                        const uint32_t* environmentMap, const uint32_t* texture, RasterBand band,
                        const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  const CoordEnd l{a.x, a.z, int4(a.ut, a.vt, a.ue, a.ve)};
  const CoordEnd r{b.x, b.z, int4(b.ut, b.vt, b.ue, b.ve)};
  envTextureSpanInRow(target.view + row, target.depth + row, l, r, environmentMap, texture,
                      target.width);
}

void fillEnvTextureTriangle(const ScreenPoint vertices[3], const MapCoord texCoords[3],
                            const MapCoord envCoords[3], RasterBand band,
                            const uint32_t* environmentMap, const uint32_t* texture,
                            const SpanTarget& target) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  auto vertex = [&](int i) {
    return CoordVertex{vertices[i].x,  vertices[i].y,  vertices[i].depth, texCoords[i].u,
                       texCoords[i].v, envCoords[i].u, envCoords[i].v};
  };
  const CoordVertex v0 = vertex(order.first), v1 = vertex(order.middle), v2 = vertex(order.last);

  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  const CoordEdge longEdge = coordEdge(v0, v2);
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    envTextureRows(upper, advancedEdge(longEdge, upper.from - v0.y),
                   advancedEdge(coordEdge(v0, v1), upper.from - v0.y), environmentMap, texture,
                   target);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    envTextureRows(lower, advancedEdge(longEdge, lower.from - v0.y),
                   advancedEdge(coordEdge(v1, v2), lower.from - v1.y), environmentMap, texture,
                   target);
  }
}

void drawEnvTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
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
    fillEnvTextureTriangle(points, tex, env, band, scene.environmentMap, scene.textureImage, spans);
  }
}

}  // namespace karvex
