// Raster bands: which rows (and columns) of the view one raster thread owns.

#include "raster/conventions.h"

namespace karvex {

RasterBand bandForThread(int renderMode, int threadIndex, int viewWidth, int viewHeight) {
  const int16_t w = static_cast<int16_t>(viewWidth);
  const int16_t h = static_cast<int16_t>(viewHeight);
  const int16_t hw = static_cast<int16_t>(viewWidth >> 1);
  const int16_t hh = static_cast<int16_t>(viewHeight >> 1);
  if (renderMode >= 0 && renderMode <= 8) {
    // Two threads, each with half of the rows.
    const int16_t top = static_cast<int16_t>(threadIndex * hh);
    return {top, static_cast<int16_t>(top + hh), 0, w};
  }
  if (renderMode >= 15 && renderMode <= 19) {
    // Four threads: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
    const bool lower = threadIndex >= 2;
    const bool right = (threadIndex & 1) != 0;
    return {lower ? hh : int16_t{0}, lower ? h : hh, right ? hw : int16_t{0}, right ? w : hw};
  }
  return {0, h, 0, w};
}

}  // namespace karvex
