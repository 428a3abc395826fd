// Raster bands (which rows and columns of the view each band of a layout covers) and the
// per-frame rounding of screen points.

#include "raster/conventions.h"

namespace karvex {

RasterBand bandOf(BandLayout layout, int index, int viewWidth, int viewHeight) {
  const int16_t w = static_cast<int16_t>(viewWidth);
  const int16_t h = static_cast<int16_t>(viewHeight);
  const int16_t hw = static_cast<int16_t>(viewWidth >> 1);
  const int16_t hh = static_cast<int16_t>(viewHeight >> 1);
  switch (layout) {
    case BandLayout::WholeView:
      return {0, h, 0, w};
    case BandLayout::Halves: {
      const int16_t top = static_cast<int16_t>(index * hh);
      return {top, static_cast<int16_t>(top + hh), 0, w};
    }
    case BandLayout::Quadrants: {
      const bool lower = index >= 2;
      const bool right = (index & 1) != 0;
      return {lower ? hh : int16_t{0}, lower ? h : hh, right ? hw : int16_t{0}, right ? w : hw};
    }
  }
  return {0, h, 0, w};
}

void roundScreenPoints(const Vector3f* screenVertices, uint32_t count, ScreenPoint* points) {
  for (uint32_t i = 0; i < count; ++i) points[i] = toScreenPoint(screenVertices[i]);
}

}  // namespace karvex
