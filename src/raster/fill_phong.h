#pragma once
// Real Phong shading: the span routine of "Real Phongs Shading" and its face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/pixel_shading.h"
#include "raster/raster_scene.h"
#include "raster/triangle_walker.h"

namespace karvex {

// The buffers and lights of a per-pixel shading span.
struct PixelShadingTarget {
  SpanTarget buffers;
  const PixelLightTable* lights;
};

// One row of a set-N walk (end a and end b in either order), in the span frame: each pixel
// whose depth is less than the stored float depth gets that depth and the colour of the
// renormalised normal under the three pixel lights (diffuse plus an eighth-power specular
// term, the light term not clamped at 0, each light clamped at 255, the brightest light per
// channel).
void drawPhongSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb, const AttributesN& b,
                   const SpanFrame& frame, const PixelShadingTarget& target);

// "Real Phongs Shading": every face in stored order through the walker with the depth and
// the view normals, into the band.
void drawPhongFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
