// The test for faces hidden behind the stored depths.

#include "raster/hidden_faces.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/simd.h"

namespace karvex {
namespace {

// The columns of the points widened by edgeOvershootColumns, before clipping: left <= x < right.
struct ColumnRange {
  int32_t left, right;
};

ColumnRange reachedColumns(const ScreenPoint p[3]) {
  const int32_t rows = std::max({p[0].y, p[1].y, p[2].y}) - std::min({p[0].y, p[1].y, p[2].y});
  const int32_t overshoot = edgeOvershootColumns(rows);
  return {std::min({p[0].x, p[1].x, p[2].x}) - overshoot,
          std::max({p[0].x, p[1].x, p[2].x}) + 1 + overshoot};
}

// True when all columns >= 4 entries from row on lie below bound. The whole row is read
// without a branch on the way, the last group overlapping the one before it: a face behind
// others reads all its rows anyway, and a face in front of them mostly stops at its centre.
inline bool rowBelow(const DepthEntry* row, int32_t columns, Int32x4 bound) {
  Int32x4 below = _mm_cmpgt_epi32(bound, loadIntegerDepth4(row + columns - 4));
  for (int32_t k = 0; k + 4 <= columns; k += 4) {
    below = _mm_and_si128(below, _mm_cmpgt_epi32(bound, loadIntegerDepth4(row + k)));
  }
  return laneBits4(below) == 0xF;
}

}  // namespace

int32_t leastFaceDepth(const ScreenPoint p[3]) {
  const int32_t rows = std::max({p[0].y, p[1].y, p[2].y}) - std::min({p[0].y, p[1].y, p[2].y});
  const ColumnRange columns = reachedColumns(p);
  const int32_t least = std::min({p[0].depth, p[1].depth, p[2].depth});
  return least * 256 - 3 * (rows + (columns.right - columns.left)) - 4;
}

bool faceHiddenInBand(const ScreenPoint p[3], RasterBand band, const DepthEntry* depth,
                      int width) {
  const int32_t top = std::max<int32_t>(std::min({p[0].y, p[1].y, p[2].y}), band.top);
  const int32_t bottom = std::min<int32_t>(std::max({p[0].y, p[1].y, p[2].y}), band.bottom);
  const ColumnRange reached = reachedColumns(p);
  const int32_t left = std::max(reached.left, 0);
  const int32_t right = std::min(reached.right, width);
  if (top >= bottom || left >= right) return true;
  const int32_t bound = leastFaceDepth(p);
  const ptrdiff_t stride = width;

  // The pixel at the points' centre first: a face in front of what is stored there is
  // found with one load.
  const int32_t cx = std::clamp((p[0].x + p[1].x + p[2].x) / 3, left, right - 1);
  const int32_t cy = std::clamp((p[0].y + p[1].y + p[2].y) / 3, top, bottom - 1);
  if (depth[cy * stride + cx].integer() >= bound) return false;

  const int32_t columns = right - left;
  const DepthEntry* row = depth + top * stride + left;
  if (columns < 4) {
    for (int32_t y = top; y < bottom; ++y, row += stride) {
      for (int32_t k = 0; k < columns; ++k) {
        if (row[k].integer() >= bound) return false;
      }
    }
    return true;
  }
  const Int32x4 bound4 = splat4(bound);
  for (int32_t y = top; y < bottom; ++y, row += stride) {
    if (!rowBelow(row, columns, bound4)) return false;
  }
  return true;
}

}  // namespace karvex
