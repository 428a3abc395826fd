#pragma once
// Faces that the integer depth test rejects at every pixel, told from the depths already
// stored before anything of the face is set up: drawn nearest first, most faces hidden
// behind others come after them and are left out at the cost of reading the depths they
// would have read.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/simd.h"

namespace karvex {

// A value below every depth * depthScale that the fillers of the modes drawn nearest first
// (the bump-mapped fills and the environment-modulated texture fill at scale 256, the
// light-modulated texture fill at 128) give a pixel of the face. Their truncated integer
// depth steps keep each depth between the points' depths * depthScale; the rounded
// single-precision steps of the bump-mapped texture fill do not. There, with 16-bit depths,
// an edge's per-row step lies within 2.5 of its exact value (0.5 of rounding, and a
// quotient below 2^24 with a relative error below 2^-23), and the n pixels of a span stray
// by at most 0.5 n + 2.2 from their exact values: a depth lies below the least point depth
// * 256 by less than 3 * (rows + columns) + 4, with rows the rows the points span and
// columns those the row ends can reach (edgeOvershootColumns).
inline int32_t leastFaceDepth(const ScreenPoint p[3], int32_t depthScale) {
  const int32_t rows = std::max({p[0].y, p[1].y, p[2].y}) - std::min({p[0].y, p[1].y, p[2].y});
  const int32_t columns = std::max({p[0].x, p[1].x, p[2].x}) -
                          std::min({p[0].x, p[1].x, p[2].x}) + 1 +
                          2 * edgeOvershootColumns(rows);
  const int32_t least = std::min({p[0].depth, p[1].depth, p[2].depth});
  return least * depthScale - 3 * (rows + columns) - 4;
}

// True when all columns >= 4 entries from row on lie below bound. The whole row is read
// without a branch on the way, the last group overlapping the one before it: a face behind
// others reads all its rows anyway, and one in front of them mostly stops at its centre.
[[gnu::always_inline]] inline bool depthRowBelow(const DepthEntry* row, int32_t columns,
                                                 Int32x4 bound) {
  Int32x4 below = _mm_cmpgt_epi32(bound, loadIntegerDepth4(row + columns - 4));
  for (int32_t k = 0; k + 4 <= columns; k += 4) {
    below = _mm_and_si128(below, _mm_cmpgt_epi32(bound, loadIntegerDepth4(row + k)));
  }
  return laneBits4(below) == 0xF;
}

// True when every stored integer depth (width entries a row, row 0 at the top) that the face
// can reach in the band lies below leastFaceDepth at the filler's depthScale: then no pixel
// of the face passes the depth test, in stored order or with ties, as each candidate lies
// behind the depth stored at its pixel. The face reaches the rows its least point row <= y <
// its greatest, and the columns of its points widened by edgeOvershootColumns on each side;
// only those inside the band are read (its columns lie inside 0..width). A face with no such
// row or column in the band draws nothing there and counts as hidden.
// Always inline: the face loops call it for every face, and called out of line it gained
// the bump-mapped fills about half as much.
[[gnu::always_inline]] inline bool faceHiddenInBand(const ScreenPoint p[3], RasterBand band,
                                                    const DepthEntry* depth, int width,
                                                    int32_t depthScale) {
  const int32_t firstRow = std::min({p[0].y, p[1].y, p[2].y});
  const int32_t endRow = std::max({p[0].y, p[1].y, p[2].y});
  const int32_t top = std::max<int32_t>(firstRow, band.top);
  const int32_t bottom = std::min<int32_t>(endRow, band.bottom);
  const int32_t overshoot = edgeOvershootColumns(endRow - firstRow);
  const int32_t left = std::max<int32_t>(std::min({p[0].x, p[1].x, p[2].x}) - overshoot, band.left);
  const int32_t right =
      std::min<int32_t>(std::max({p[0].x, p[1].x, p[2].x}) + 1 + overshoot, band.right);
  if (top >= bottom || left >= right) return true;
  const int32_t bound = leastFaceDepth(p, depthScale);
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
    if (!depthRowBelow(row, columns, bound4)) return false;
  }
  return true;
}

}  // namespace karvex
