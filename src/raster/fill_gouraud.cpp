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

#include <cstddef>
#include <cstdint>

#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// 32768 / d truncated, for a length d >= 1 (an edge height or a span width); 0 for d = 0.
// Lengths over 32768 give 0 and so no change along them.
inline int32_t truncatedReciprocal(int32_t d) { return d > 0 ? 32768 / d : 0; }

// Per-row step of a 16-bit vertex value from a to b: Fixed8. The difference is wrapped to
// 16 bits, so |difference * r| <= 2^15 * 2^15.
inline Fixed8 edgeStep(int32_t a, int32_t b, int32_t r) {
  const int32_t difference = static_cast<int16_t>(b - a);
  return (difference * r) >> 7;
}

// A vertex as the edges read it: x, colours and depth in whole units.
struct GouraudPoint {
  int32_t x, y, c0, c1, c2, z;
};

inline GouraudPoint gouraudPoint(const ScreenPoint& p, const GouraudVertex& v) {
  return {p.x, p.y, v.c0, v.c1, v.c2, v.z};
}

// One edge: x, depth and colours at the current row and their per-row steps, all Fixed8.
struct GouraudEdge {
  Fixed8 x, z, c0, c1, c2;
  Fixed8 dx, dz, dc0, dc1, dc2;
};

// The edge from a to b (a.y <= b.y) at row a.y.
inline GouraudEdge gouraudEdge(const GouraudPoint& a, const GouraudPoint& b) {
  const int32_t r = truncatedReciprocal(b.y - a.y);
  return {a.x * 256,           a.z * 256,           a.c0 * 256,
          a.c1 * 256,          a.c2 * 256,          edgeStep(a.x, b.x, r),
          edgeStep(a.z, b.z, r), edgeStep(a.c0, b.c0, r), edgeStep(a.c1, b.c1, r),
          edgeStep(a.c2, b.c2, r)};
}

// The edge rows further down: the same sums the row-by-row walk reaches. rows is less than
// the edge's height, and height * step stays within 256 times the wrapped difference.
inline GouraudEdge advanced(GouraudEdge e, int32_t rows) {
  e.x += rows * e.dx;
  e.z += rows * e.dz;
  e.c0 += rows * e.dc0;
  e.c1 += rows * e.dc1;
  e.c2 += rows * e.dc2;
  return e;
}

inline void stepEdge(GouraudEdge& e) {
  e.x += e.dx;
  e.z += e.dz;
  e.c0 += e.dc0;
  e.c1 += e.dc1;
  e.c2 += e.dc2;
}

inline GouraudSpanEnd spanEnd(const GouraudEdge& e) {
  return {e.x >> kEdgeFractionBits, e.c0 >> kEdgeFractionBits, e.c1 >> kEdgeFractionBits,
          e.c2 >> kEdgeFractionBits, e.z};
}

// The pixel of one colour vector (lanes c0, c1, c2, 0 as Fixed8): each lane >> 8 (rounding
// down), saturated to 0..255, in bytes 0..3.
inline uint32_t packPixel(Int32x4 colour) {
  const Int32x4 whole = _mm_srai_epi32(colour, kEdgeFractionBits);
  const Int32x4 words = _mm_packs_epi32(whole, whole);  // saturates to -32768..32767
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));  // 0..255
}

// The four pixels of four colour vectors, as packPixel gives each, in lanes 0..3.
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

// Four pixels from the one whose depth is lane 0 of z4 and whose colour is colour: where the
// depth is less than the stored one, the pixel and the depth are written; a group whose four
// lanes all fail writes nothing.
inline void groupOfFour(uint32_t* view, DepthEntry* depth, Int32x4 z4, Int32x4 colour,
                        const ColourSteps& steps) {
  const Int32x4 pass = depthLess4(z4, loadIntegerDepth4(depth));
  const int bits = laneBits4(pass);
  if (bits == 0) return;
  const Int32x4 pixels = packPixels4(colour, add4(colour, steps.times[0]),
                                     add4(colour, steps.times[1]), add4(colour, steps.times[2]));
  if (bits == 0xF) {
    storeIntegerDepth4(depth, z4);
    store4(view, pixels);
  } else {
    maskedStoreIntegerDepth4(depth, z4, pass);
    maskedStore4(view, pixels, pass);
  }
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolants: depth (Fixed8) and the colour vector (Fixed8 lanes c0, c1, c2, 0), from the
// left end, each stepped once per pixel; columns xl <= x < xr after clipping to 0..width.
// The ends are read field by field through references: copying them whole would load
// each as a wider word than the caller stored, which the processor cannot forward.
inline void gouraudSpanInRow(uint32_t* viewRow, DepthEntry* depthRow, const GouraudSpanEnd& a,
                             const GouraudSpanEnd& b, int width) {
  if (a.x == b.x) return;
  const bool ordered = a.x < b.x;
  const GouraudSpanEnd& l = ordered ? a : b;
  const GouraudSpanEnd& r = ordered ? b : a;
  if (l.x >= width || r.x <= 0) return;
  const int32_t rec = truncatedReciprocal(r.x - l.x);
  // Span depths differ by less than 2^26; the product needs 64 bits before its shift.
  const Fixed8 dz = static_cast<Fixed8>((int64_t{r.z - l.z} * rec) >> 15);
  const int32_t dc0 = ((r.c0 - l.c0) * rec) >> 7;
  const int32_t dc1 = ((r.c1 - l.c1) * rec) >> 7;
  const int32_t dc2 = ((r.c2 - l.c2) * rec) >> 7;
  int32_t xl = l.x, xr = r.x;
  Fixed8 z = l.z;
  int32_t c0 = l.c0, c1 = l.c1, c2 = l.c2;
  if (xl < 0) {
    // -xl < r.x - l.x: the products stay within the span's own differences (|step| is at
    // most difference / width + 1).
    const int32_t skipped = -xl;
    z += dz * skipped;
    c0 += (dc0 * skipped) >> kEdgeFractionBits;
    c1 += (dc1 * skipped) >> kEdgeFractionBits;
    c2 += (dc2 * skipped) >> kEdgeFractionBits;
    xl = 0;
  }
  if (xr > width) xr = width;

  uint32_t* view = viewRow + xl;
  DepthEntry* depth = depthRow + xl;
  int32_t n = xr - xl;
  Int32x4 colour = _mm_setr_epi32(c0 * 256, c1 * 256, c2 * 256, 0);
  const Int32x4 colourStep = _mm_setr_epi32(dc0, dc1, dc2, 0);

  if (n < 4) {
    // One to three pixels, one at a time, with the same strict test.
    for (; n > 0; --n, ++view, ++depth, z += dz, colour = add4(colour, colourStep)) {
      if (z < depth->integer()) {
        *depth = integerDepthEntry(z);
        *view = packPixel(colour);
      }
    }
    return;
  }
  const ColourSteps steps = colourSteps(colourStep);
  const Int32x4 depthStep4 = splat4(4 * dz);
  Int32x4 z4 = ramp4(z, dz);
  for (;;) {
    groupOfFour(view, depth, z4, colour, steps);
    n -= 4;
    if (n == 0) return;
    if (n < 4) {
      // The last n pixels as a group that ends at the span's end and overlaps the one just
      // drawn. Each overlapped pixel gets the depth it had a moment ago, which is not less
      // than what it now holds, so it is left as it is: the image of the pixel-by-pixel walk.
      groupOfFour(view + n, depth + n, add4(z4, splat4(n * dz)), add4(colour, steps.times[n - 1]),
                  steps);
      return;
    }
    view += 4;
    depth += 4;
    z4 = add4(z4, depthStep4);
    colour = add4(colour, steps.times[3]);
  }
}

// Rows yFrom <= y < yTo between two edges that are already at row yFrom.
inline void gouraudRows(int32_t yFrom, int32_t yTo, GouraudEdge longEdge, GouraudEdge shortEdge,
                        const SpanTarget& target) {
  const ptrdiff_t stride = target.width;
  uint32_t* viewRow = target.view + yFrom * stride;
  DepthEntry* depthRow = target.depth + yFrom * stride;
  for (int32_t y = yFrom; y < yTo; ++y) {
    const GouraudSpanEnd longEnd = spanEnd(longEdge), shortEnd = spanEnd(shortEdge);
    gouraudSpanInRow(viewRow, depthRow, longEnd, shortEnd, target.width);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += stride;
    depthRow += stride;
  }
}

}  // namespace

void drawGouraudSpan(int32_t y, const GouraudSpanEnd& a, const GouraudSpanEnd& b, RasterBand band,
                     const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  gouraudSpanInRow(target.view + row, target.depth + row, a, b, target.width);
}

void fillGouraudTriangle(const ScreenPoint vertices[3], const GouraudVertex records[3],
                         RasterBand band, const SpanTarget& target) {
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  const GouraudPoint v0 = gouraudPoint(vertices[order.first], records[order.first]);
  const GouraudPoint v1 = gouraudPoint(vertices[order.middle], records[order.middle]);
  const GouraudPoint v2 = gouraudPoint(vertices[order.last], records[order.last]);
  if (v0.y >= band.bottom || v2.y <= band.top || v0.y == v2.y) return;

  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  const GouraudEdge longEdge = gouraudEdge(v0, v2);
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    gouraudRows(upper.from, upper.to, advanced(longEdge, upper.from - v0.y),
                advanced(gouraudEdge(v0, v1), upper.from - v0.y), target);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    gouraudRows(lower.from, lower.to, advanced(longEdge, lower.from - v0.y),
                advanced(gouraudEdge(v1, v2), lower.from - v1.y), target);
  }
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
  const Vector3f* positions = mesh.screenVertices.data();
  const Vector3f* normals = mesh.viewNormals.data();
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    // Faces outside the band cost no lighting either.
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    const Vector3f p[3] = {positions[face.a], positions[face.b], positions[face.c]};
    const Vector3f n[3] = {normals[face.a], normals[face.b], normals[face.c]};
    uint32_t colours[3];
    spotLightColours(p, n, *scene.lights, colours);
    const GouraudVertex records[3] = {gouraudVertex(colours[0], points[0].depth),
                                      gouraudVertex(colours[1], points[1].depth),
                                      gouraudVertex(colours[2], points[2].depth)};
    fillGouraudTriangle(points, records, band, spans);
  }
}

}  // namespace karvex
