#pragma once
// The walk of a triangle filler over rows: its vertices ordered by row, and the rows of its
// upper and lower part that lie inside a band.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "raster/conventions.h"

namespace karvex {

// Face-order indices (0..2) of the vertices from the top row down.
struct RowOrder {
  int first, middle, last;
};

// Swaps the first two when the first lies lower, then the last two when the middle lies
// lower, and starts again until the rows ascend: vertices on one row keep their face order.
inline RowOrder sortByRow(int32_t y0, int32_t y1, int32_t y2) {
  const int32_t y[3] = {y0, y1, y2};
  int i[3] = {0, 1, 2};
  for (;;) {
    if (y[i[0]] > y[i[1]]) std::swap(i[0], i[1]);
    if (y[i[1]] <= y[i[2]]) break;
    std::swap(i[1], i[2]);
  }
  return {i[0], i[1], i[2]};
}

// Rows from <= y < to: the rows a <= y < b of one part of a triangle that the band holds.
struct RowRange {
  int32_t from, to;
  bool empty() const { return from >= to; }
};

inline RowRange rowsInBand(int32_t a, int32_t b, RasterBand band) {
  return {std::max(a, static_cast<int32_t>(band.top)),
          std::min(b, static_cast<int32_t>(band.bottom))};
}

}  // namespace karvex
