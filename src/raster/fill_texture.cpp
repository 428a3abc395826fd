// Affine texture fill with an integer depth test ("Spherical Environment Mapping",
// "Texture Maping"). Edges carry x, map column u, map row v and depth as Fixed8, stepped per
// row by ((end - start) * 256) / height, truncated toward zero; a triangle with a vertex
// coordinate outside 0..511 is left out. A span steps u, v and depth per pixel by
// (right - left) / (xr - xl), truncated, and copies the texel at the wrapped index of (u, v)
// wherever the depth test passes, testing and writing four pixels at a time.

#include "raster/fill_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/span_divide.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// Per-row step of a 16-bit value going from a to b over dy >= 0 rows: ((b - a) * 256) / dy
// truncated, 0 when dy is 0. The scaled difference stays below 2^25, where the table
// quotient is the division.
inline Fixed8 edgeStep(int32_t a, int32_t b, int32_t dy) {
  return dy > 0 ? spanQuotient((b - a) * 256, dy) : 0;
}

// One vertex as the walk sees it: position, map coordinates and depth.
struct TexturedVertex {
  int32_t x, y, u, v, z;
};

// One edge at its current row: x, u, v and depth with their per-row steps, all Fixed8.
struct TexturedEdge {
  Fixed8 x, u, v, z;
  Fixed8 dx, du, dv, dz;
};

// The edge from a to b (a.y <= b.y), rows rows below a (rows never exceeds the edge's
// height, so every product stays inside the edge's own range): the value the row-by-row
// walk reaches there.
inline TexturedEdge texturedEdge(const TexturedVertex& a, const TexturedVertex& b, int32_t rows) {
  const int32_t dy = b.y - a.y;
  TexturedEdge e{a.x * 256,
                 a.u * 256,
                 a.v * 256,
                 a.z * 256,
                 edgeStep(a.x, b.x, dy),
                 edgeStep(a.u, b.u, dy),
                 edgeStep(a.v, b.v, dy),
                 edgeStep(a.z, b.z, dy)};
  e.x += rows * e.dx;
  e.u += rows * e.du;
  e.v += rows * e.dv;
  e.z += rows * e.dz;
  return e;
}

inline void stepEdge(TexturedEdge& e) {
  e.x += e.dx;
  e.u += e.du;
  e.v += e.dv;
  e.z += e.dz;
}

inline TexturedSpanEnd spanEnd(const TexturedEdge& e) {
  return {e.x >> kEdgeFractionBits, e.u, e.v, e.z};
}

// Four pixels from the group's values: candidate depths z4 and map coordinates u4, v4 (all
// Fixed8). In every lane whose candidate is less than the stored depth the texel and the
// depth are written; a group whose four lanes all fail writes nothing and reads no texel.
inline void texturedGroupOfFour(uint32_t* view, DepthEntry* depth, Int32x4 z4, Int32x4 u4,
                                Int32x4 v4, const uint32_t* map) {
  const Int32x4 pass = depthLess4(z4, loadIntegerDepth4(depth));
  if (laneBits4(pass) == 0) return;
  const Int32x4 index = wrappedTexelIndex4(u4, v4);
  const Int32x4 texels = int4(static_cast<int32_t>(map[firstLane(index)]),
                              static_cast<int32_t>(map[int32Lane<1>(index)]),
                              static_cast<int32_t>(map[int32Lane<2>(index)]),
                              static_cast<int32_t>(map[int32Lane<3>(index)]));
  maskedStore4(view, texels, pass);
  maskedStoreIntegerDepth4(depth, z4, pass);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: u, v and depth, Fixed8, from the left end in steps of
// (right - left) / (xr - xl) truncated toward zero; columns xl <= x < xr after clipping to
// 0..width. Edge values lie between their vertices' values, so every difference is below
// 2^25 and the table quotient is the truncated division. Spans of one to three pixels go
// one pixel at a time; longer ones in groups of four, the last width mod 4 pixels as a group
// that overlaps the one before it (an overlapped pixel holds its own candidate depth or a
// smaller one, so it fails again: the same image).
// The ends come by reference and are read field by field: copies made by value would be
// read back as wider words than the edge walk stored, a store-forwarding stall per row.
inline void texturedSpanInRow(uint32_t* viewRow, DepthEntry* depthRow, const TexturedSpanEnd& a,
                              const TexturedSpanEnd& b, const uint32_t* map, int width) {
  if (a.x == b.x) return;
  const bool aLeft = a.x < b.x;
  const TexturedSpanEnd& l = aLeft ? a : b;
  const TexturedSpanEnd& r = aLeft ? b : a;
  int32_t xl = l.x;
  const int32_t xrEnd = r.x;
  if (xl >= width || xrEnd <= 0) return;
  const int32_t span = xrEnd - xl;
  const Fixed8 du = spanQuotient(r.u - l.u, span);
  const Fixed8 dv = spanQuotient(r.v - l.v, span);
  const Fixed8 dz = spanQuotient(r.z - l.z, span);
  Fixed8 u = l.u, v = l.v, z = l.z;
  if (xl < 0) {
    // -xl < span steps: the values stay between the ends'.
    u += du * -xl;
    v += dv * -xl;
    z += dz * -xl;
    xl = 0;
  }
  int32_t n = std::min(xrEnd, width) - xl;
  uint32_t* view = viewRow + xl;
  DepthEntry* depth = depthRow + xl;
  if (n < 4) {
    for (; n > 0; --n, ++view, ++depth) {
      if (z < depth->integer()) {
        *view = map[wrappedTexelIndex(u, v)];
        *depth = integerDepthEntry(z);
      }
      u += du;
      v += dv;
      z += dz;
    }
    return;
  }
  const Int32x4 groupZ = splat4(4 * dz), groupU = splat4(4 * du), groupV = splat4(4 * dv);
  Int32x4 z4 = ramp4(z, dz), u4 = ramp4(u, du), v4 = ramp4(v, dv);
  for (;;) {
    texturedGroupOfFour(view, depth, z4, u4, v4, map);
    n -= 4;
    if (n == 0) return;
    if (n < 4) {
      texturedGroupOfFour(view + n, depth + n, add4(z4, splat4(n * dz)), add4(u4, splat4(n * du)),
                          add4(v4, splat4(n * dv)), map);
      return;
    }
    view += 4;
    depth += 4;
    z4 = add4(z4, groupZ);
    u4 = add4(u4, groupU);
    v4 = add4(v4, groupV);
  }
}

// Rows of one part of the triangle, between two edges that are already at rows.from.
inline void texturedRows(RowRange rows, TexturedEdge longEdge, TexturedEdge shortEdge,
                         const uint32_t* map, const SpanTarget& target) {
  const ptrdiff_t stride = target.width;
  uint32_t* viewRow = target.view + rows.from * stride;
  DepthEntry* depthRow = target.depth + rows.from * stride;
  for (int32_t y = rows.from; y < rows.to; ++y) {
    texturedSpanInRow(viewRow, depthRow, spanEnd(longEdge), spanEnd(shortEdge), map, target.width);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += stride;
    depthRow += stride;
  }
}

inline bool insideMap(MapCoord c) { return c.u >= 0 && c.u < 512 && c.v >= 0 && c.v < 512; }

}  // namespace

void drawTexturedSpan(int32_t y, TexturedSpanEnd a, TexturedSpanEnd b, const uint32_t* map,
                      RasterBand band, const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  texturedSpanInRow(target.view + row, target.depth + row, a, b, map, target.width);
}

void fillTexturedTriangle(const ScreenPoint vertices[3], const MapCoord coords[3], RasterBand band,
                          const uint32_t* map, const SpanTarget& target) {
  if (!triangleMeetsBand(vertices[0].y, vertices[1].y, vertices[2].y, band)) return;
  if (!insideMap(coords[0]) || !insideMap(coords[1]) || !insideMap(coords[2])) return;
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  auto vertex = [&](int i) {
    return TexturedVertex{vertices[i].x, vertices[i].y, coords[i].u, coords[i].v,
                          vertices[i].depth};
  };
  const TexturedVertex v0 = vertex(order.first), v1 = vertex(order.middle), v2 = vertex(order.last);

  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    texturedRows(upper, texturedEdge(v0, v2, upper.from - v0.y),
                 texturedEdge(v0, v1, upper.from - v0.y), map, target);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    texturedRows(lower, texturedEdge(v0, v2, lower.from - v0.y),
                 texturedEdge(v1, v2, lower.from - v1.y), map, target);
  }
}

void drawEnvironmentMappedFaces(const RasterScene& scene, const RasterTarget& target,
                                RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = mesh.viewNormals.data();
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    MapCoord coords[3];
    faceEnvCoords(normals, face, coords);
    fillTexturedTriangle(points, coords, band, scene.environmentMap, spans);
  }
}

void drawTextureMappedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const TexCoord* texCoords = mesh.texCoords.data();
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    MapCoord coords[3];
    faceTexCoords(texCoords, face, coords);
    fillTexturedTriangle(points, coords, band, scene.textureImage, spans);
  }
}

}  // namespace karvex
