// Gouraud fill with an integer depth test ("Gouraud Shading" and the faces of "Shadow + spot
// light").
// Edges carry x, depth and the three colours as Fixed8 (value * 256). Every step comes from a
// truncated reciprocal r = 32768 / length: an edge steps by (difference * r) >> 7, the
// difference of the two 16-bit vertex values taken as a signed 16-bit value. A span of n
// pixels steps its Fixed8 depth by ((zr - zl) * r) >> 15 and its colours, which start from
// the whole-unit ends * 256, by ((cr - cl) * r) >> 7, the three colours as the lanes of one
// vector. A pixel whose depth is less than the stored one gets colour >> 8, saturated to
// 0..255, in bytes 0, 1 and 2, and 0 in byte 3.

#include "raster/fill_gouraud.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// r[d] = 32768 / d truncated for 1 <= d <= 32768 (r[0] unused): one load per edge and span.
consteval std::array<uint16_t, 32769> makeGouraudReciprocals() {
  std::array<uint16_t, 32769> r{};
  for (uint32_t d = 1; d <= 32768; ++d) r[d] = static_cast<uint16_t>(32768 / d);
  return r;
}
constexpr std::array<uint16_t, 32769> kGouraudReciprocals = makeGouraudReciprocals();

// 32768 / d truncated, for a length d >= 0 (an edge height or a span width); 0 for d = 0.
// Lengths over 32768 give 0, and so no change along them, without the table: a span's width
// can pass 65535, since its ends step by these rounded reciprocals and may overshoot the
// vertices' columns.
inline int32_t truncatedReciprocal(int32_t d) {
  return d > 0 && d <= 32768 ? kGouraudReciprocals[static_cast<uint32_t>(d)] : 0;
}

// Per-row step of a 16-bit vertex value from a to b: Fixed8. The difference is wrapped to
// 16 bits, so |difference * r| <= 2^15 * 2^15.
inline Fixed8 edgeStep(int32_t a, int32_t b, int32_t r) {
  const int32_t difference = static_cast<int16_t>(b - a);
  return (difference * r) >> 7;
}

// edgeStep lane by lane: the differences wrapped to 16 bits (their low halves as signed
// values), times r, >> 7; the products fit in 32 bits. One 16-bit multiply-add per lane takes
// the low half of each difference times r (the high half times 0); r = 32768, which does not
// fit, is even, and (difference * r) >> 7 is (difference * (r / 2)) >> 6.
inline Int32x4 edgeSteps4(Int32x4 a, Int32x4 b, int32_t r) {
  const int32_t halved = r >> 15;  // 1 for r = 32768, else 0
  const Int32x4 products = _mm_madd_epi16(sub4(b, a), splat4(r >> halved));
  return _mm_sra_epi32(products, _mm_cvtsi32_si128(7 - halved));
}

// A vertex as the edges read it: colours and x in whole units as lanes c0, c1, c2 and x of
// lanes; its row and depth.
struct GouraudPoint {
  Int32x4 lanes;
  int32_t y, z;
};

inline GouraudPoint gouraudPoint(const ScreenPoint& p, const GouraudVertex& v) {
  return {int4(v.c0, v.c1, v.c2, p.x), p.y, v.z};
}

// One edge at its current row: lanes c0, c1, c2 and x of value and depth z, all Fixed8, and
// their per-row steps in the same lanes of step and in dz.
struct GouraudEdge {
  Int32x4 value, step;
  Fixed8 z, dz;
};

// The edge from a to b (a.y <= b.y), rows rows below a: the sums the row-by-row walk reaches
// there. rows is less than the edge's height, and height * step stays within 256 times the
// wrapped difference.
inline GouraudEdge gouraudEdge(const GouraudPoint& a, const GouraudPoint& b, int32_t rows) {
  const int32_t r = truncatedReciprocal(b.y - a.y);
  const Int32x4 step = edgeSteps4(a.lanes, b.lanes, r);
  const Fixed8 dz = edgeStep(a.z, b.z, r);
  Int32x4 value = _mm_slli_epi32(a.lanes, kEdgeFractionBits);
  if (rows != 0) value = add4(value, mulLow4(step, rows));  // edges above the band's top
  return {value, step, a.z * 256 + rows * dz, dz};
}

// Lanes 0, 1 and 2 of a colour vector; lane 3 (the pixel's byte 3) stays 0.
inline Int32x4 colourLanes(Int32x4 v) { return _mm_and_si128(v, _mm_setr_epi32(-1, -1, -1, 0)); }

// The pixels of four colour vectors (lanes c0, c1, c2, 0 as Fixed8), in lanes 0..3: each
// colour lane >> 8 (rounding down), saturated to 0..255, in bytes 0..3 of its pixel.
inline Int32x4 packPixels4(Int32x4 p0, Int32x4 p1, Int32x4 p2, Int32x4 p3) {
  const Int32x4 low = _mm_packs_epi32(_mm_srai_epi32(p0, kEdgeFractionBits),
                                      _mm_srai_epi32(p1, kEdgeFractionBits));
  const Int32x4 high = _mm_packs_epi32(_mm_srai_epi32(p2, kEdgeFractionBits),
                                       _mm_srai_epi32(p3, kEdgeFractionBits));
  return _mm_packus_epi16(low, high);
}

// The colour steps of one, two, three and four pixels.
struct ColourSteps {
  Int32x4 times[4];  // times[k - 1] = k * step
};

inline ColourSteps colourSteps(Int32x4 step) {
  const Int32x4 two = add4(step, step);
  return {{step, two, add4(two, step), add4(two, two)}};
}

// Four pixels from the one whose depth is lane 0 of z4 and whose colour is colour: in every
// lane of lanes (all ones or zero per lane) where the depth is less than the stored one, the
// pixel and the depth are written; a group whose four lanes all fail writes nothing.
inline void groupOfFour(uint32_t* view, DepthEntry* depth, Int32x4 z4, Int32x4 colour,
                        const ColourSteps& steps, Int32x4 lanes) {
  const Int32x4 pass = _mm_and_si128(lanes, depthLess4(z4, loadIntegerDepth4(depth)));
  const int bits = laneBits4(pass);
  if (bits == 0) return;
  const Int32x4 pixels = packPixels4(colour, add4(colour, steps.times[0]),
                                     add4(colour, steps.times[1]), add4(colour, steps.times[2]));
  storeWhereDepthPasses(view, depth, pixels, z4, pass, bits);
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: depth (Fixed8) and the colour vector (Fixed8 lanes c0, c1, c2, 0), from the
// left end, each stepped once per pixel; columns xl <= x < xr after clipping to 0..width.
// The ends (at columns xa and xb, in either order) bring their colours in whole units in
// lanes 0..2 of ca and cb, their depths as Fixed8. Pixels go in groups of four; the last
// one to three as a group whose lanes past the span's end are left out (every lane of a
// group is in the row, and in this band: its pixels are read and written back unchanged),
// or one at a time where such a group would pass the row's end.
[[gnu::always_inline]] inline void gouraudSpanInRow(uint32_t* viewRow, DepthEntry* depthRow,
                                                    int32_t xa, Int32x4 ca, Fixed8 za,
                                                    int32_t xb, Int32x4 cb, Fixed8 zb,
                                                    int width) {
  if (xa == xb) return;
  const bool ordered = xa < xb;
  int32_t xl = ordered ? xa : xb;
  int32_t xr = ordered ? xb : xa;
  if (xl >= width || xr <= 0) return;
  const Int32x4 cl = ordered ? ca : cb, cr = ordered ? cb : ca;
  const Fixed8 zl = ordered ? za : zb, zr = ordered ? zb : za;
  const int32_t rec = truncatedReciprocal(xr - xl);
  // Span depths differ by less than 2^26; the product needs 64 bits before its shift.
  const Fixed8 dz = static_cast<Fixed8>((int64_t{zr - zl} * rec) >> 15);
  // The colour differences lie within +-2^15 (whole units of colours near 0..255), so each
  // is its own low 16 bits; a span of two or more pixels has rec <= 16384, which fits them
  // too: one 16-bit multiply-add per lane (the high halves times 0) gives the products. A
  // one-pixel span never uses its step (lane 3, the x difference, is dropped).
  const Int32x4 colourStep =
      colourLanes(_mm_srai_epi32(_mm_madd_epi16(sub4(cr, cl), splat4(rec)), 7));
  Fixed8 zStart = zl;
  Int32x4 whole = cl;
  if (xl < 0) {
    // -xl < xr - xl: the products stay within the span's own differences (|step| is at
    // most difference / width + 1).
    const int32_t skipped = -xl;
    zStart += dz * skipped;
    whole = add4(whole, _mm_srai_epi32(mulLow4(colourStep, skipped), kEdgeFractionBits));
    xl = 0;
  }
  if (xr > width) xr = width;

  Int32x4 colour = colourLanes(_mm_slli_epi32(whole, kEdgeFractionBits));
  const ColourSteps steps = colourSteps(colourStep);
  const Int32x4 depthStep4 = splat4(4 * dz);
  Int32x4 z4 = ramp4(zStart, dz);
  // Columns index both rows: the loop keeps one counter and no pointers of its own.
  // A whole group starts at a column x < groupsEnd, that is x + 4 <= xr.
  const int32_t groupsEnd = xr - 3;
  int32_t x = xl;
  for (; x < groupsEnd; x += 4) {
    groupOfFour(viewRow + x, depthRow + x, z4, colour, steps, splat4(-1));
    z4 = add4(z4, depthStep4);
    colour = add4(colour, steps.times[3]);
  }
  int32_t n = xr - x;
  if (n == 0) return;
  uint32_t* view = viewRow + x;
  DepthEntry* depth = depthRow + x;
  if (x + 4 <= width) {
    const Int32x4 inSpan = firstLaneMask4(n);
    groupOfFour(view, depth, z4, colour, steps, inSpan);
    return;
  }
  // The last pixels of the row, the same strict test one at a time.
  const Int32x4 pixels = packPixels4(colour, add4(colour, steps.times[0]),
                                     add4(colour, steps.times[1]), add4(colour, steps.times[2]));
  storeFirstLanesWhereDepthPasses(view, depth, pixels, z4, n);
}

// The edge's x in whole pixels, from its value in whole units.
inline int32_t edgeColumn(Int32x4 whole) { return int32Lane<3>(whole); }

// The next count rows between the edges, from viewRow and depthRow down; both pointers and
// both edges end stepped to the row after them.
[[gnu::always_inline]] inline void gouraudRows(uint32_t*& viewRow, DepthEntry*& depthRow,
                                               GouraudEdge& longEdge, GouraudEdge& shortEdge,
                                               int32_t count, int width) {
  for (; count > 0; --count) {
    const Int32x4 longWhole = _mm_srai_epi32(longEdge.value, kEdgeFractionBits);
    const Int32x4 shortWhole = _mm_srai_epi32(shortEdge.value, kEdgeFractionBits);
    gouraudSpanInRow(viewRow, depthRow, edgeColumn(longWhole), longWhole, longEdge.z,
                     edgeColumn(shortWhole), shortWhole, shortEdge.z, width);
    longEdge.value = add4(longEdge.value, longEdge.step);
    longEdge.z += longEdge.dz;
    shortEdge.value = add4(shortEdge.value, shortEdge.step);
    shortEdge.z += shortEdge.dz;
    viewRow += width;
    depthRow += width;
  }
}

}  // namespace

void drawGouraudSpan(int32_t y, const GouraudSpanEnd& a, const GouraudSpanEnd& b, RasterBand band,
                     const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  gouraudSpanInRow(target.view + row, target.depth + row, a.x, int4(a.c0, a.c1, a.c2, a.x), a.z,
                   b.x, int4(b.c0, b.c1, b.c2, b.x), b.z, target.width);
}

void fillGouraudTriangle(const ScreenPoint vertices[3], const GouraudVertex records[3],
                         RasterBand band, const SpanTarget& target) {
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  const GouraudPoint v0 = gouraudPoint(vertices[order.first], records[order.first]);
  const GouraudPoint v1 = gouraudPoint(vertices[order.middle], records[order.middle]);
  const GouraudPoint v2 = gouraudPoint(vertices[order.last], records[order.last]);
  if (v0.y >= band.bottom || v2.y <= band.top || v0.y == v2.y) return;

  // Rows outside the band are not walked: the edges start at the first row inside the band.
  // The long edge runs from the upper part into the lower one; the short edge is the upper
  // one above v1's row and the lower one from there (a part of no rows is never entered).
  const RowRange rows = rowsInBand(v0.y, v2.y, band);
  if (rows.empty()) return;
  GouraudEdge longEdge = gouraudEdge(v0, v2, rows.from - v0.y);
  GouraudEdge shortEdge = rows.from < v1.y ? gouraudEdge(v0, v1, rows.from - v0.y)
                                           : gouraudEdge(v1, v2, rows.from - v1.y);
  // The width, the rows' stride, as a local: the view's stores could reach target.width.
  const int width = target.width;
  uint32_t* viewRow = target.view + rows.from * static_cast<ptrdiff_t>(width);
  DepthEntry* depthRow = target.depth + rows.from * static_cast<ptrdiff_t>(width);
  // The rows above v1's, then the rest on the lower short edge: one row count per part.
  const int32_t split = std::clamp(v1.y, rows.from, rows.to);
  gouraudRows(viewRow, depthRow, longEdge, shortEdge, split - rows.from, width);
  if (split == rows.to) return;
  shortEdge = gouraudEdge(v1, v2, split - v1.y);
  gouraudRows(viewRow, depthRow, longEdge, shortEdge, rows.to - split, width);
}

void drawGouraudShadedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = mesh.viewNormals.data();
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    // Faces outside the band cost no lighting lookups either.
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    const GouraudVertex records[3] = {
        gouraudVertex(vertexLightTexel(normals[face.a], scene.lightMap), points[0].depth),
        gouraudVertex(vertexLightTexel(normals[face.b], scene.lightMap), points[1].depth),
        gouraudVertex(vertexLightTexel(normals[face.c], scene.lightMap), points[2].depth)};
    fillGouraudTriangle(points, records, band, spans);
  }
}

void drawSpotLitFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const uint32_t* colours = scene.spotColours;
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    const GouraudVertex records[3] = {gouraudVertex(colours[face.a], points[0].depth),
                                      gouraudVertex(colours[face.b], points[1].depth),
                                      gouraudVertex(colours[face.c], points[2].depth)};
    fillGouraudTriangle(points, records, band, spans);
  }
}

}  // namespace karvex
