#pragma once
// Faces that the integer depth test rejects at every pixel, told from the depths already
// stored before anything of the face is set up: drawn nearest first, most faces hidden
// behind others come after them and are left out at the cost of reading the depths they
// would have read.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/depth.h"

namespace karvex {

// A value below every depth * 256 that the fillers of the modes drawn nearest first (the
// bump-mapped fills and the environment-modulated texture fill) give a pixel of the face.
// Their truncated integer depth steps keep each depth between the points' depths * 256;
// the rounded single-precision steps of the bump-mapped texture fill do not. There, with
// 16-bit depths, an edge's per-row step lies within 2.5 of its exact value (0.5 of rounding,
// and a quotient below 2^24 with a relative error below 2^-23), and the n pixels of a span
// stray by at most 0.5 n + 2.2 from their exact values: a depth lies below the least point
// depth * 256 by less than 3 * (rows + columns) + 4, with rows the rows the points span and
// columns those the row ends can reach (edgeOvershootColumns).
int32_t leastFaceDepth(const ScreenPoint points[3]);

// True when every stored integer depth (width entries a row, row 0 at the top) that the face
// can reach in the band lies below leastFaceDepth: then no pixel of the face passes the
// depth test, in stored order or with ties, as each candidate lies behind the depth stored
// at its pixel. The face reaches the rows its least point row <= y < its greatest, and the
// columns of its points widened by edgeOvershootColumns on each side, inside 0..width. A face
// with no such row or column in the band draws nothing and counts as hidden.
bool faceHiddenInBand(const ScreenPoint points[3], RasterBand band, const DepthEntry* depth,
                      int width);

}  // namespace karvex
