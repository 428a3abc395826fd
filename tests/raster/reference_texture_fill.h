#pragma once
// A plain scalar walk of the textured fillers' scan-conversion rules, one row and one pixel
// at a time: every interpolant steps by its own rule and each pixel is handed to the mode's
// pixel rule. The fillers under test are compared with it.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "raster/conventions.h"
#include "raster/raster_surface.h"

namespace karvex::testing {

// How one interpolant starts and steps: it starts at the vertex value * scale; an integer
// interpolant steps by (difference * scale) / height per row and (right - left) / width per
// pixel, truncated toward zero; a rounded one by round(difference * 255 * (1 / height)) per
// row and round((right - left) / width) per pixel, in single precision.
struct InterpolantRule {
  int scale;
  bool rounded;
};

constexpr int kMaxInterpolants = 8;

struct ReferenceVertex {
  int32_t x, y;
  int32_t value[kMaxInterpolants];
};

// The pixel rule of a mode: values of the pixel's interpolants, the view pixel and the
// depth entry to update.
using ReferencePixel = void (*)(const int32_t* values, uint32_t& pixel, DepthEntry& depth,
                                const void* context);

struct ReferenceFill {
  std::vector<InterpolantRule> rules;
  ReferencePixel pixel;
  const void* context;
  // When set, every edge step, x's included, is round(difference / (height / 255)) in single
  // precision, whatever the rules say; the rules still decide the span steps.
  bool quotientEdgeSteps = false;

  int32_t quotientStep(int32_t a, int32_t b, int32_t dy) const {
    return static_cast<int32_t>(std::nearbyint(static_cast<float>(b - a) /
                                               (static_cast<float>(dy) / 255.0f)));
  }
  int32_t edgeStep(int k, int32_t a, int32_t b, int32_t dy) const {
    if (dy <= 0) return 0;
    if (quotientEdgeSteps) return quotientStep(a, b, dy);
    if (rules[k].rounded) {
      return static_cast<int32_t>(
          std::nearbyint(static_cast<float>(b - a) * 255.0f * (1.0f / static_cast<float>(dy))));
    }
    return ((b - a) * rules[k].scale) / dy;
  }
  int32_t spanStep(int k, int32_t l, int32_t r, int32_t n) const {
    if (rules[k].rounded) {
      return static_cast<int32_t>(
          std::nearbyint(static_cast<float>(r - l) / static_cast<float>(n)));
    }
    return (r - l) / n;
  }

  void span(int32_t y, int32_t xa, const int32_t* va, int32_t xb, const int32_t* vb,
            RasterBand band, Surface& s) const {
    const int count = static_cast<int>(rules.size());
    if (y < band.top || y >= band.bottom || xa == xb) return;
    int32_t xl = xa, xr = xb;
    int32_t l[kMaxInterpolants], r[kMaxInterpolants], d[kMaxInterpolants];
    for (int k = 0; k < count; ++k) l[k] = va[k], r[k] = vb[k];
    if (xl > xr) {
      std::swap(xl, xr);
      for (int k = 0; k < count; ++k) std::swap(l[k], r[k]);
    }
    if (xl >= s.width || xr <= 0) return;
    for (int k = 0; k < count; ++k) d[k] = spanStep(k, l[k], r[k], xr - xl);
    if (xl < 0) {
      for (int k = 0; k < count; ++k) l[k] += d[k] * -xl;
      xl = 0;
    }
    if (xr > s.width) xr = s.width;
    for (int32_t x = xl; x < xr; ++x) {
      const size_t i = s.index(x, y);
      pixel(l, s.view[i], s.depth[i], context);
      for (int k = 0; k < count; ++k) l[k] += d[k];
    }
  }

  void triangle(const ReferenceVertex in[3], RasterBand band, Surface& s) const {
    const int count = static_cast<int>(rules.size());
    ReferenceVertex v[3] = {in[0], in[1], in[2]};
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
    auto xStep = [this](int32_t a, int32_t b, int32_t dy) {
      if (dy <= 0) return 0;
      return quotientEdgeSteps ? quotientStep(a, b, dy) : ((b - a) * 256) / dy;
    };
    int32_t lx = v[0].x * 256, sx = lx;
    const int32_t ldx = xStep(v[0].x, v[2].x, y2 - y0);
    int32_t sdx = xStep(v[0].x, v[1].x, y1 - y0);
    int32_t lv[kMaxInterpolants], ldv[kMaxInterpolants], sv[kMaxInterpolants],
        sdv[kMaxInterpolants];
    for (int k = 0; k < count; ++k) {
      lv[k] = sv[k] = v[0].value[k] * rules[k].scale;
      ldv[k] = edgeStep(k, v[0].value[k], v[2].value[k], y2 - y0);
      sdv[k] = edgeStep(k, v[0].value[k], v[1].value[k], y1 - y0);
    }
    auto stepRow = [&] {
      lx += ldx, sx += sdx;
      for (int k = 0; k < count; ++k) lv[k] += ldv[k], sv[k] += sdv[k];
    };
    for (int32_t y = y0; y < y1; ++y) {
      span(y, lx >> 8, lv, sx >> 8, sv, band, s);
      stepRow();
    }
    sx = v[1].x * 256;
    sdx = xStep(v[1].x, v[2].x, y2 - y1);
    for (int k = 0; k < count; ++k) {
      sv[k] = v[1].value[k] * rules[k].scale;
      sdv[k] = edgeStep(k, v[1].value[k], v[2].value[k], y2 - y1);
    }
    for (int32_t y = y1; y < y2; ++y) {
      span(y, lx >> 8, lv, sx >> 8, sv, band, s);
      stepRow();
    }
  }
};

// The wrapped map index of Fixed8 coordinates, written out.
inline uint32_t referenceTexelIndex(int32_t u, int32_t v) {
  const int64_t index = static_cast<int64_t>(v >> 8) * 512 + (u >> 8);
  return static_cast<uint32_t>(((index % 262144) + 262144) % 262144);
}

// The bump-displaced environment texel, written out: the heights around the texel under
// (ut, vt), each at its index wrapped into the map, give the slopes that move the environment
// lookup at (ue, ve); a lookup that leaves 0..511 in either direction gives 0.
inline uint32_t referenceBumpedEnvironment(int32_t ut, int32_t vt, int32_t ue, int32_t ve,
                                           const uint8_t* bumpMap, const uint32_t* environment) {
  const int64_t i = static_cast<int64_t>(vt >> 8) * 512 + (ut >> 8);
  const auto height = [&](int64_t k) {
    return static_cast<int32_t>(bumpMap[((k % 262144) + 262144) % 262144]);
  };
  const int32_t column = (ue >> 8) + height(i - 1) - height(i + 1);
  const int32_t row = (ve >> 8) + height(i - 512) - height(i + 512);
  if (column < 0 || column > 511 || row < 0 || row > 511) return 0;
  return environment[row * 512 + column];
}

}  // namespace karvex::testing
