#pragma once
// A small view and depth buffer for filler tests, and a plain scalar flat filler that
// follows the scan-conversion rules one row and one pixel at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/conventions.h"

namespace karvex::testing {

constexpr uint32_t kViewBackground = 0x5A5A5A5A;

struct Surface {
  int width, height;
  std::vector<uint32_t> view;
  std::vector<DepthEntry> depth;

  Surface(int w, int h)
      : width(w),
        height(h),
        view(static_cast<size_t>(w) * h, kViewBackground),
        depth(static_cast<size_t>(w) * h, integerDepthEntry(kIntegerDepthClear)) {}

  size_t index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
  uint32_t pixel(int x, int y) const { return view[index(x, y)]; }
  int32_t depthAt(int x, int y) const { return depth[index(x, y)].integer(); }
  void setDepth(size_t i, int32_t d) { depth[i] = integerDepthEntry(d); }
  SpanTarget spans() { return {view.data(), depth.data(), width}; }
  bool written(int x, int y) const { return pixel(x, y) != kViewBackground; }
  RasterBand wholeView() const {
    return {0, static_cast<int16_t>(height), 0, static_cast<int16_t>(width)};
  }
};

inline std::string seedTrace(uint32_t seed) { return "seed " + std::to_string(seed); }

// The span rule literally: pixel k of the clipped span gets candidate zl + k * dz.
inline void referenceFlatSpan(int32_t y, int32_t xa, int32_t za, int32_t xb, int32_t zb,
                              uint32_t colour, RasterBand band, Surface& s) {
  if (y < band.top || y >= band.bottom || xa == xb) return;
  int32_t xl = xa, zl = za, xr = xb, zr = zb;
  if (xl > xr) {
    std::swap(xl, xr);
    std::swap(zl, zr);
  }
  if (xl > s.width || xr <= 0) return;
  const int32_t dz = (zr - zl) / (xr - xl);
  if (xl < 0) {
    zl += dz * -xl;
    xl = 0;
  }
  if (xr > s.width) xr = s.width;
  int32_t z = zl;
  for (int32_t x = xl; x < xr; ++x, z += dz) {
    const size_t i = s.index(x, y);
    if (z < s.depth[i].integer()) {
      s.depth[i] = integerDepthEntry(z);
      s.view[i] = colour | 0xFF000000u;
    }
  }
}

// The triangle rule literally: sort, band test, then every row from y0 to y2 - 1 with the
// edges stepped once per row.
inline void referenceFlatTriangle(const ScreenPoint in[3], uint32_t colour, RasterBand band,
                                  Surface& s) {
  ScreenPoint v[3] = {in[0], in[1], in[2]};
  for (;;) {
    if (v[0].y > v[1].y) std::swap(v[0], v[1]);
    if (v[1].y > v[2].y) {
      std::swap(v[1], v[2]);
      continue;
    }
    break;
  }
  const int32_t y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  bool meets = false;
  for (int32_t y = y0; y < y2 && !meets; ++y) meets = y >= band.top && y < band.bottom;
  if (!meets) return;
  auto step = [](int32_t a, int32_t b, int32_t dy) { return dy > 0 ? ((b - a) * 256) / dy : 0; };
  int32_t lx = v[0].x * 256, lz = v[0].depth * 256;
  const int32_t ldx = step(v[0].x, v[2].x, y2 - y0), ldz = step(v[0].depth, v[2].depth, y2 - y0);
  int32_t sx = lx, sz = lz;
  int32_t sdx = step(v[0].x, v[1].x, y1 - y0), sdz = step(v[0].depth, v[1].depth, y1 - y0);
  for (int32_t y = y0; y < y1; ++y) {
    referenceFlatSpan(y, lx >> 8, lz, sx >> 8, sz, colour, band, s);
    lx += ldx, lz += ldz, sx += sdx, sz += sdz;
  }
  sx = v[1].x * 256, sz = v[1].depth * 256;
  sdx = step(v[1].x, v[2].x, y2 - y1), sdz = step(v[1].depth, v[2].depth, y2 - y1);
  for (int32_t y = y1; y < y2; ++y) {
    referenceFlatSpan(y, lx >> 8, lz, sx >> 8, sz, colour, band, s);
    lx += ldx, lz += ldz, sx += sdx, sz += sdz;
  }
}

// Random triangles: most near a view of the given size, some anywhere in the 16-bit range.
struct TriangleSource {
  std::mt19937 random;
  int width, height;

  TriangleSource(uint32_t seed, int w, int h) : random(seed), width(w), height(h) {}

  int16_t uniform(int lo, int hi) {
    return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random));
  }
  ScreenPoint point(bool wide) {
    if (wide) return {uniform(-32768, 32767), uniform(-32768, 32767), uniform(-32768, 32767), 0};
    return {uniform(-12, width + 12), uniform(-12, height + 12), uniform(-400, 400), 0};
  }
  void triangle(ScreenPoint out[3]) {
    const bool wide = uniform(0, 9) == 0;
    for (int i = 0; i < 3; ++i) out[i] = point(wide);
  }
  uint32_t colour() { return static_cast<uint32_t>(random()) & 0x00FFFFFFu; }
};

}  // namespace karvex::testing
