#pragma once
// Flat fill with an integer depth test: the filler of "Flat Shading" and its face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// One triangle in one colour (byte 3 forced to 0xFF) with an integer depth test, for the
// rows of the band; x, y and depth of each vertex come from its ScreenPoint, in face order.
// The band's rows lie inside the view. A pixel is drawn only where its depth * 256 is less
// than the stored integer depth.
void fillFlatTriangle(const ScreenPoint vertices[3], uint32_t colour, RasterBand band,
                      const SpanTarget& target);

// One row: (xa, za) is the long-edge end, (xb, zb) the short-edge end, in either order;
// x in whole pixels, depths with 8 fraction bits. Rows outside the band draw nothing.
void drawFlatSpan(int32_t y, int32_t xa, Fixed8 za, int32_t xb, Fixed8 zb, uint32_t colour,
                  RasterBand band, const SpanTarget& target);

// "Flat Shading": every face in stored order, one LightMap colour per face, into the band.
void drawFlatShadedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
