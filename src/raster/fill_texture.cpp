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

// One vertex as the walk sees it: position, map coordinates and depth.
struct TexturedVertex {
  int32_t x, y, u, v, z;
};

// One edge at its current row: lanes x, u, v and depth of value, all Fixed8, and their
// per-row steps in the same lanes of step.
struct TexturedEdge {
  Int32x4 value, step;
};

// Each lane of n divided by d and truncated toward zero, for |n| < 2^25 and 1 <= d <= 65535:
// two lanes per truncated double division.
inline Int32x4 laneQuotients4(Int32x4 n, int32_t d) {
  return _mm_unpacklo_epi64(spanQuotient2(n, d), spanQuotient2(_mm_unpackhi_epi64(n, n), d));
}

// The edge from a to b (a.y <= b.y), rows rows below a (rows never exceeds the edge's
// height, so every product stays inside the edge's own range): the value the row-by-row
// walk reaches there. The steps are ((b - a) * 256) / dy truncated, 0 when dy is 0; scaled
// differences of 16-bit values stay below 2^25, where the double quotient truncated is the
// integer division.
inline TexturedEdge texturedEdge(const TexturedVertex& a, const TexturedVertex& b, int32_t rows) {
  const int32_t dy = b.y - a.y;
  const Int32x4 start = int4(a.x * 256, a.u * 256, a.v * 256, a.z * 256);
  if (dy <= 0) return {start, splat4(0)};
  const Int32x4 end = int4(b.x * 256, b.u * 256, b.v * 256, b.z * 256);
  const Int32x4 step = laneQuotients4(sub4(end, start), dy);
  return {rows == 0 ? start : add4(start, mulLow4(step, rows)), step};
}

// The edge's x in whole pixels.
inline int32_t edgeColumn(const TexturedEdge& e) { return firstLane(e.value) >> kEdgeFractionBits; }

// Four pixels from the group's values: candidate depths z4 and map coordinates u4, v4 (all
// Fixed8). In every lane of lanes (all ones or zero per lane) whose candidate is less than
// the stored depth the texel and the depth are written; a group whose four lanes all fail
// writes nothing and reads no texel, and one whose four lanes all pass stores without
// reading the view back.
[[gnu::always_inline]] inline void texturedGroupOfFour(uint32_t* view, DepthEntry* depth,
                                                     Int32x4 z4, Int32x4 u4, Int32x4 v4,
                                                     Int32x4 lanes, const uint32_t* map) {
  const Int32x4 pass = _mm_and_si128(lanes, depthLess4(z4, loadIntegerDepth4(depth)));
  const int bits = laneBits4(pass);
  if (bits == 0) return;
  const Int32x4 texels = texels4(map, wrappedTexelIndex4(u4, v4));
  storeWhereDepthPasses(view, depth, texels, z4, pass, bits);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: u, v and depth, Fixed8, lanes 1, 2 and 3 of the ends a and b (at columns xa
// and xb, in either order), from the left end in steps of (right - left) / (xr - xl)
// truncated toward zero; columns xl <= x < xr after clipping to 0..width. Lane 0 is free (it
// gets a quotient of its own that nothing reads). Edge values lie between their vertices'
// values, so every difference is below 2^25, where the double quotient truncated is the
// integer division. Pixels go in groups of four; the last one to three as a group whose
// lanes past the span's end are left out (every lane of a group is in the row, and in this
// band: its pixels are read and written back unchanged), or one at a time where such a
// group would pass the row's end.
[[gnu::always_inline]] inline void texturedSpanInRow(uint32_t* viewRow, DepthEntry* depthRow,
                                                     int32_t xa, Int32x4 a, int32_t xb,
                                                     Int32x4 b, const uint32_t* map, int width) {
  if (xa == xb) return;
  const bool aLeft = xa < xb;
  int32_t xl = aLeft ? xa : xb;
  const int32_t xrEnd = aLeft ? xb : xa;
  if (xl >= width || xrEnd <= 0) return;
  const Int32x4 l = aLeft ? a : b;
  const Int32x4 r = aLeft ? b : a;
  const Int32x4 step = laneQuotients4(sub4(r, l), xrEnd - xl);  // lanes 1..3: du, dv, dz
  Int32x4 start = l;
  if (xl < 0) {
    // -xl < span steps: the values stay between the ends'.
    start = add4(start, mulLow4(step, -xl));
    xl = 0;
  }
  const int32_t xEnd = std::min(xrEnd, width);
  // u, v and depth of the first four pixels as one vector each: the pixels' vectors
  // (x, u, v, z) transposed.
  const LaneRamps ramps = laneRamps4(start, step);
  Int32x4 u4 = ramps.ramp[1], v4 = ramps.ramp[2], z4 = ramps.ramp[3];
  const Int32x4 group = _mm_slli_epi32(step, 2);
  const Int32x4 groupU = _mm_shuffle_epi32(group, 0x55), groupV = _mm_shuffle_epi32(group, 0xAA);
  const Int32x4 groupZ = _mm_shuffle_epi32(group, 0xFF);
  // Columns index both rows: the loop keeps one counter and no pointers of its own.
  int32_t x = xl;
  for (; xEnd - x >= 4; x += 4) {
    texturedGroupOfFour(viewRow + x, depthRow + x, z4, u4, v4, splat4(-1), map);
    u4 = add4(u4, groupU);
    v4 = add4(v4, groupV);
    z4 = add4(z4, groupZ);
  }
  const int32_t n = xEnd - x;
  if (n == 0) return;
  uint32_t* view = viewRow + x;
  DepthEntry* depth = depthRow + x;
  if (x + 4 <= width) {
    const Int32x4 inSpan = firstLaneMask4(n);
    texturedGroupOfFour(view, depth, z4, u4, v4, inSpan, map);
    return;
  }
  // The last pixels of the row, one at a time: lane k of each vector is pixel k's.
  const IndexLanes texel = indexLanes4(wrappedTexelIndex4(u4, v4));
  alignas(16) int32_t z[4];
  store4(z, z4);
  for (int k = 0; k < n; ++k) {
    if (z[k] < depth[k].integer()) {
      view[k] = map[texel.lane[k]];
      depth[k] = integerDepthEntry(z[k]);
    }
  }
}

// The next count rows between the edges, from viewRow and depthRow down; both pointers and
// both edges end stepped to the row after them.
[[gnu::always_inline]] inline void texturedRows(uint32_t*& viewRow, DepthEntry*& depthRow,
                                                TexturedEdge& longEdge, TexturedEdge& shortEdge,
                                                int32_t count, const uint32_t* map, int width) {
  for (; count > 0; --count) {
    texturedSpanInRow(viewRow, depthRow, edgeColumn(longEdge), longEdge.value,
                      edgeColumn(shortEdge), shortEdge.value, map, width);
    longEdge.value = add4(longEdge.value, longEdge.step);
    shortEdge.value = add4(shortEdge.value, shortEdge.step);
    viewRow += width;
    depthRow += width;
  }
}

inline bool insideMap(MapCoord c) { return c.u >= 0 && c.u < 512 && c.v >= 0 && c.v < 512; }

}  // namespace

void drawTexturedSpan(int32_t y, TexturedSpanEnd a, TexturedSpanEnd b, const uint32_t* map,
                      RasterBand band, const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  texturedSpanInRow(target.view + row, target.depth + row, a.x, int4(0, a.u, a.v, a.z), b.x,
                    int4(0, b.u, b.v, b.z), map, target.width);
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

  // Rows outside the band are not walked: the edges start at the first row inside the band.
  // The long edge runs from the upper part into the lower one; the short edge is the upper
  // one above v1's row and the lower one from there (a part of no rows is never entered).
  const RowRange rows = rowsInBand(v0.y, v2.y, band);
  if (rows.empty()) return;
  TexturedEdge longEdge = texturedEdge(v0, v2, rows.from - v0.y);
  TexturedEdge shortEdge = rows.from < v1.y ? texturedEdge(v0, v1, rows.from - v0.y)
                                            : texturedEdge(v1, v2, rows.from - v1.y);
  // The width, the rows' stride, as a local: the view's stores could reach target.width.
  const int width = target.width;
  uint32_t* viewRow = target.view + rows.from * static_cast<ptrdiff_t>(width);
  DepthEntry* depthRow = target.depth + rows.from * static_cast<ptrdiff_t>(width);
  // The rows above v1's, then the rest on the lower short edge: one row count per part.
  const int32_t split = std::clamp(v1.y, rows.from, rows.to);
  texturedRows(viewRow, depthRow, longEdge, shortEdge, split - rows.from, map, width);
  if (split == rows.to) return;
  shortEdge = texturedEdge(v1, v2, split - v1.y);
  texturedRows(viewRow, depthRow, longEdge, shortEdge, rows.to - split, map, width);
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
