// Flat fill with an integer depth test (mode 1).
// Edges carry x and depth as Fixed8 (value * 256), stepped per row by
// ((end - start) * 256) / height, truncated toward zero. A span writes one colour with byte 3
// set to 0xFF; its depth is Fixed8, stepped per pixel by (zr - zl) / (xr - xl), truncated,
// and tested and written four pixels at a time, the last width mod 4 pixels one by one.

#include "raster/fill_flat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "raster/simd.h"

namespace karvex {
namespace {

// Span depths differ by at most 65535 * 256; the group step is four such steps.
static_assert(4LL * 65535 * 256 <= INT32_MAX, "span depth steps fit in 32 bits");

// Per-row step of a 16-bit value going from a to b over dy >= 0 rows; 0 when dy is 0.
inline Fixed8 edgeStep(int32_t a, int32_t b, int32_t dy) {
  return dy > 0 ? ((b - a) * 256) / dy : 0;
}

// One row whose y lies in the band; viewRow and depthRow point at column 0 of the row.
// Interpolant: depth, Fixed8, from the left end's zl in steps of dz = (zr - zl) / (xr - xl)
// truncated; columns xl <= x < xr after clipping to 0..width. A left end at or beyond the
// width leaves nothing after the clip, so only xl > width needs its own test.
inline void flatSpanInRow(uint32_t* viewRow, int32_t* depthRow, int32_t xa, Fixed8 za, int32_t xb,
                          Fixed8 zb, uint32_t colour, int width) {
  if (xa == xb) return;
  int32_t xl = xa, xr = xb;
  Fixed8 zl = za, zr = zb;
  if (xl > xr) {
    std::swap(xl, xr);
    std::swap(zl, zr);
  }
  if (xl > width || xr <= 0) return;
  // |zr - zl| < 2^24, and -xl < xr - xl below, so zl stays within the ends' range.
  const Fixed8 dz = (zr - zl) / (xr - xl);
  if (xl < 0) {
    zl += dz * -xl;
    xl = 0;
  }
  if (xr > width) xr = width;

  const uint32_t pixel = colour | 0xFF000000u;
  uint32_t* view = viewRow + xl;
  int32_t* depth = depthRow + xl;
  int32_t n = xr - xl;

  const Int32x4 pixel4 = splat4(static_cast<int32_t>(pixel));
  const Int32x4 step4 = splat4(4 * dz);
  Int32x4 z4 = ramp4(zl, dz);
  for (; n >= 4; n -= 4, view += 4, depth += 4) {
    const Int32x4 pass = depthLess4(z4, load4(depth));
    const int bits = laneBits4(pass);
    if (bits == 0xF) {
      store4(depth, z4);
      store4(view, pixel4);
    } else if (bits != 0) {
      maskedStore4(depth, z4, pass);
      maskedStore4(view, pixel4, pass);
    }
    z4 = add4(z4, step4);
  }
  // The tail continues with the next candidate depth and the same strict test.
  Fixed8 z = firstLane(z4);
  for (; n > 0; --n, ++view, ++depth, z += dz) {
    if (z < *depth) {
      *depth = z;
      *view = pixel;
    }
  }
}

// Rows yFrom <= y < yTo between two edges that are already at row yFrom.
inline void flatRows(int32_t yFrom, int32_t yTo, Fixed8 longX, Fixed8 longZ, Fixed8 longDx,
                     Fixed8 longDz, Fixed8 shortX, Fixed8 shortZ, Fixed8 shortDx, Fixed8 shortDz,
                     uint32_t colour, uint32_t* viewBuffer, int32_t* depthBuffer, int width) {
  const ptrdiff_t stride = width;
  uint32_t* viewRow = viewBuffer + yFrom * stride;
  int32_t* depthRow = depthBuffer + yFrom * stride;
  for (int32_t y = yFrom; y < yTo; ++y) {
    flatSpanInRow(viewRow, depthRow, longX >> kEdgeFractionBits, longZ, shortX >> kEdgeFractionBits,
                  shortZ, colour, width);
    longX += longDx;
    longZ += longDz;
    shortX += shortDx;
    shortZ += shortDz;
    viewRow += stride;
    depthRow += stride;
  }
}

}  // namespace

void drawFlatSpan(int32_t y, int32_t xa, Fixed8 za, int32_t xb, Fixed8 zb, uint32_t colour,
                  RasterBand band, uint32_t* viewBuffer, int32_t* depthBuffer, int width) {
  if (y < band.top || y >= band.bottom) return;
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
  flatSpanInRow(viewBuffer + row, depthBuffer + row, xa, za, xb, zb, colour, width);
}

void fillFlatTriangle(const ScreenPoint vertices[3], uint32_t colour, RasterBand band,
                      uint32_t* viewBuffer, int32_t* depthBuffer, int width) {
  const ScreenPoint* v0 = &vertices[0];
  const ScreenPoint* v1 = &vertices[1];
  const ScreenPoint* v2 = &vertices[2];
  for (;;) {  // stable sort by row
    if (v0->y > v1->y) std::swap(v0, v1);
    if (v1->y <= v2->y) break;
    std::swap(v1, v2);
  }
  const int32_t y0 = v0->y, y1 = v1->y, y2 = v2->y;
  if (y0 >= band.bottom || y2 <= band.top || y0 == y2) return;

  const Fixed8 x0 = v0->x * 256, z0 = v0->depth * 256;
  const Fixed8 longDx = edgeStep(v0->x, v2->x, y2 - y0);
  const Fixed8 longDz = edgeStep(v0->depth, v2->depth, y2 - y0);

  // Rows outside the band are not walked: an edge at row y is its start plus (y - start
  // row) steps, the same sum the row-by-row walk reaches. (y - start row) never exceeds
  // the edge's height, so the product stays within the edge's own range.
  const int32_t upperFrom = std::max(y0, static_cast<int32_t>(band.top));
  const int32_t upperTo = std::min(y1, static_cast<int32_t>(band.bottom));
  if (upperFrom < upperTo) {
    const Fixed8 shortDx = edgeStep(v0->x, v1->x, y1 - y0);
    const Fixed8 shortDz = edgeStep(v0->depth, v1->depth, y1 - y0);
    const int32_t k = upperFrom - y0;
    flatRows(upperFrom, upperTo, x0 + k * longDx, z0 + k * longDz, longDx, longDz, x0 + k * shortDx,
             z0 + k * shortDz, shortDx, shortDz, colour, viewBuffer, depthBuffer, width);
  }

  const int32_t lowerFrom = std::max(y1, static_cast<int32_t>(band.top));
  const int32_t lowerTo = std::min(y2, static_cast<int32_t>(band.bottom));
  if (lowerFrom < lowerTo) {
    const Fixed8 shortDx = edgeStep(v1->x, v2->x, y2 - y1);
    const Fixed8 shortDz = edgeStep(v1->depth, v2->depth, y2 - y1);
    const int32_t k = lowerFrom - y0;
    const int32_t j = lowerFrom - y1;
    flatRows(lowerFrom, lowerTo, x0 + k * longDx, z0 + k * longDz, longDx, longDz,
             v1->x * 256 + j * shortDx, v1->depth * 256 + j * shortDz, shortDx, shortDz, colour,
             viewBuffer, depthBuffer, width);
  }
}

}  // namespace karvex
