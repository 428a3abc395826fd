#pragma once
#include <cstdint>

#include "raster/conventions.h"

namespace karvex {

// One triangle in one colour with an integer depth test, for the rows of the band.
// x, y and depth of each vertex come from its ScreenPoint.
void fillFlatTriangle(const ScreenPoint vertices[3], uint32_t colour, RasterBand band,
                      uint32_t* viewBuffer, int32_t* depthBuffer, int width);

// One row: (xa, za) is the long-edge end, (xb, zb) the short-edge end; depths carry 8
// fraction bits.
void drawFlatSpan(int32_t y, int32_t xa, Fixed8 za, int32_t xb, Fixed8 zb, uint32_t colour,
                  RasterBand band, uint32_t* viewBuffer, int32_t* depthBuffer, int width);

}  // namespace karvex
