#pragma once
// Flat fill with an integer depth test: the filler of mode 1.

#include <cstdint>

#include "raster/conventions.h"

namespace karvex {

// One triangle in one colour (byte 3 forced to 0xFF) with an integer depth test, for the
// rows of the band; x, y and depth of each vertex come from its ScreenPoint, in face order.
// The band's rows lie inside the view; both buffers are width pixels per row, the depth
// entries depth * 256 as signed values. A pixel is drawn only where its depth is less than
// the stored one.
void fillFlatTriangle(const ScreenPoint vertices[3], uint32_t colour, RasterBand band,
                      uint32_t* viewBuffer, int32_t* depthBuffer, int width);

// One row: (xa, za) is the long-edge end, (xb, zb) the short-edge end, in either order;
// x in whole pixels, depths with 8 fraction bits. Rows outside the band draw nothing.
void drawFlatSpan(int32_t y, int32_t xa, Fixed8 za, int32_t xb, Fixed8 zb, uint32_t colour,
                  RasterBand band, uint32_t* viewBuffer, int32_t* depthBuffer, int width);

}  // namespace karvex
