#pragma once
// Flat fill with a float depth test: the filler of "Flat Shading with Float zBuffer" and its
// face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// One triangle in one colour (byte 3 forced to 0xFF) against the float depths of the
// DepthBuffer, clipped to the whole target view; x and y of each vertex come from its
// ScreenPoint, the depth is its floatDepth, in face order.
void fillFlatTriangleFloatDepth(const ScreenPoint vertices[3], uint32_t colour,
                                const RasterTarget& target);

// One row: (xa, za) is the long-edge end, (xb, zb) the short-edge end, in either order; x in
// whole pixels. Rows outside 0 <= y < height draw nothing. Groups of four pixels draw where
// the stored depth is greater than the candidate (or either is not a number); the last
// width mod 4 pixels draw where the candidate is less than or equal to the stored depth.
void drawFlatSpanFloatDepth(int32_t y, int32_t xa, float za, int32_t xb, float zb,
                            uint32_t colour, const RasterTarget& target);

// "Flat Shading with Float zBuffer": every face in stored order, one LightMap colour per face,
// over the whole view (the band is the whole view: this mode runs on one thread).
void drawFlatFloatDepthFaces(const RasterScene& scene, const RasterTarget& target,
                             RasterBand band);

}  // namespace karvex
