// Flat fill with an integer depth test ("Flat Shading").
// Edges carry x and depth as Fixed8 (value * 256), stepped per row by
// ((end - start) * 256) / height, truncated toward zero. A span writes one colour with byte 3
// set to 0xFF; its depth is Fixed8, stepped per pixel by (zr - zl) / (xr - xl), truncated
// (from a reciprocal table), and tested and written four pixels at a time. Spans of one to
// three pixels go one pixel at a time; the last width mod 4 pixels of a longer span are a
// group that overlaps the one before it, which gives the same image.

#include "raster/fill_flat.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/span_divide.h"
#include "raster/triangle_rows.h"

namespace karvex {
namespace {

// Span depths differ by at most 65535 * 256; the group step is four such steps.
static_assert(4LL * 65535 * 256 <= INT32_MAX, "span depth steps fit in 32 bits");

// Per-row step of a 16-bit value going from a to b over dy >= 0 rows; 0 when dy is 0.
inline Fixed8 edgeStep(int32_t a, int32_t b, int32_t dy) {
  return dy > 0 ? ((b - a) * 256) / dy : 0;
}

// One edge of a flat triangle: x and depth at the current row and their per-row steps, all
// Fixed8.
struct FlatEdge {
  Fixed8 x, z, dx, dz;
};

// The edge from a to b (a.y <= b.y) at row a.y.
inline FlatEdge flatEdge(const ScreenPoint& a, const ScreenPoint& b) {
  const int32_t dy = b.y - a.y;
  return {a.x * 256, a.depth * 256, edgeStep(a.x, b.x, dy), edgeStep(a.depth, b.depth, dy)};
}

// The edge rows further down: its start plus rows steps, the same sum the row-by-row walk
// reaches. rows never exceeds the edge's height, so the product stays within the edge's
// own range.
inline FlatEdge advanced(FlatEdge e, int32_t rows) {
  return {e.x + rows * e.dx, e.z + rows * e.dz, e.dx, e.dz};
}

inline void stepEdge(FlatEdge& e) {
  e.x += e.dx;
  e.z += e.dz;
}

// Four pixels: in every lane whose candidate depth is less than the stored one, the pixel
// and the depth are written; a group whose four lanes all fail writes nothing.
inline void groupOfFour(uint32_t* view, DepthEntry* depth, Int32x4 z4, Int32x4 pixel4) {
  const Int32x4 pass = depthLess4(z4, loadIntegerDepth4(depth));
  const int bits = laneBits4(pass);
  if (bits == 0xF) {
    storeIntegerDepth4(depth, z4);
    store4(view, pixel4);
  } else if (bits != 0) {
    maskedStoreIntegerDepth4(depth, z4, pass);
    maskedStore4(view, pixel4, pass);
  }
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolant: depth, Fixed8, from the left end's zl in steps of dz = (zr - zl) / (xr - xl)
// truncated; columns xl <= x < xr after clipping to 0..width. A left end at or beyond the
// width leaves nothing after the clip, so only xl > width needs its own test.
inline void flatSpanInRow(uint32_t* viewRow, DepthEntry* depthRow, int32_t xa, Fixed8 za,
                          int32_t xb, Fixed8 zb, uint32_t colour, int width) {
  if (xa == xb) return;
  int32_t xl = xa, xr = xb;
  Fixed8 zl = za, zr = zb;
  if (xl > xr) {
    std::swap(xl, xr);
    std::swap(zl, zr);
  }
  if (xl > width || xr <= 0) return;
  // |zr - zl| < 2^24 and 1 <= xr - xl <= 65535: the table quotient is the truncated
  // division. -xl < xr - xl below, so zl stays within the ends' range.
  const Fixed8 dz = spanQuotient(zr - zl, xr - xl);
  if (xl < 0) {
    zl += dz * -xl;
    xl = 0;
  }
  if (xr > width) xr = width;

  const uint32_t pixel = colour | 0xFF000000u;
  uint32_t* view = viewRow + xl;
  DepthEntry* depth = depthRow + xl;
  int32_t n = xr - xl;

  if (n < 4) {
    // One to three pixels, one at a time, with the same strict test.
    for (Fixed8 z = zl; n > 0; --n, ++view, ++depth, z += dz) {
      if (z < depth->integer()) {
        *depth = integerDepthEntry(z);
        *view = pixel;
      }
    }
    return;
  }
  const Int32x4 pixel4 = splat4(static_cast<int32_t>(pixel));
  const Int32x4 step4 = splat4(4 * dz);
  Int32x4 z4 = ramp4(zl, dz);
  for (;;) {
    groupOfFour(view, depth, z4, pixel4);
    n -= 4;
    if (n == 0) return;
    if (n < 4) {
      // The last n pixels as a group that ends at the span's end and overlaps the one just
      // drawn. Each overlapped pixel gets the candidate it had a moment ago, which is not
      // less than what it now holds, so the overlap changes nothing: the same image as the
      // pixel-by-pixel tail.
      groupOfFour(view + n, depth + n, add4(z4, splat4(n * dz)), pixel4);
      return;
    }
    view += 4;
    depth += 4;
    z4 = add4(z4, step4);
  }
}

// Rows yFrom <= y < yTo between two edges that are already at row yFrom.
inline void flatRows(int32_t yFrom, int32_t yTo, FlatEdge longEdge, FlatEdge shortEdge,
                     uint32_t colour, const SpanTarget& target) {
  // The width, the rows' stride, as a local: the view's stores could reach target.width.
  const int width = target.width;
  uint32_t* viewRow = target.view + yFrom * static_cast<ptrdiff_t>(width);
  DepthEntry* depthRow = target.depth + yFrom * static_cast<ptrdiff_t>(width);
  for (int32_t y = yFrom; y < yTo; ++y) {
    flatSpanInRow(viewRow, depthRow, longEdge.x >> kEdgeFractionBits, longEdge.z,
                  shortEdge.x >> kEdgeFractionBits, shortEdge.z, colour, width);
    stepEdge(longEdge);
    stepEdge(shortEdge);
    viewRow += width;
    depthRow += width;
  }
}

}  // namespace

void drawFlatSpan(int32_t y, int32_t xa, Fixed8 za, int32_t xb, Fixed8 zb, uint32_t colour,
                  RasterBand band, const SpanTarget& target) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width;
  flatSpanInRow(target.view + row, target.depth + row, xa, za, xb, zb, colour, target.width);
}

void fillFlatTriangle(const ScreenPoint vertices[3], uint32_t colour, RasterBand band,
                      const SpanTarget& target) {
  const RowOrder order = sortByRow(vertices[0].y, vertices[1].y, vertices[2].y);
  const ScreenPoint& v0 = vertices[order.first];
  const ScreenPoint& v1 = vertices[order.middle];
  const ScreenPoint& v2 = vertices[order.last];
  if (v0.y >= band.bottom || v2.y <= band.top || v0.y == v2.y) return;

  // Rows outside the band are not walked: each part starts its edges at its first row
  // inside the band. The long edge runs on from the upper part into the lower one.
  const FlatEdge longEdge = flatEdge(v0, v2);
  const RowRange upper = rowsInBand(v0.y, v1.y, band);
  if (!upper.empty()) {
    flatRows(upper.from, upper.to, advanced(longEdge, upper.from - v0.y),
             advanced(flatEdge(v0, v1), upper.from - v0.y), colour, target);
  }
  const RowRange lower = rowsInBand(v1.y, v2.y, band);
  if (!lower.empty()) {
    flatRows(lower.from, lower.to, advanced(longEdge, lower.from - v0.y),
             advanced(flatEdge(v1, v2), lower.from - v1.y), colour, target);
  }
}

void drawFlatShadedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = mesh.viewNormals.data();
  const SpanTarget spans = target.spans();
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    // Faces outside the band cost no lighting lookup either.
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    const uint32_t colour =
        faceColour(normals[face.a], normals[face.b], normals[face.c], scene.lightMap);
    fillFlatTriangle(points, colour, band, spans);
  }
}

}  // namespace karvex
