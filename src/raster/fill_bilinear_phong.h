#pragma once
// Bilinear-filtered texture with Phong shading: the span routine of "Tex. with bilinear
// filtering + Phong" and its face loop.

#include <cstdint>

#include "raster/fill_phong.h"
#include "raster/raster_scene.h"
#include "raster/triangle_walker.h"

namespace karvex {

// The buffers, lights and texture of a textured per-pixel shading span.
struct TexturedShadingTarget {
  PixelShadingTarget shading;
  const uint32_t* texture;  // 512 by 512 texels
};

// One row of a set-NT walk (end a and end b in either order), in the span frame: each pixel
// whose depth is less than the stored float depth gets that depth and the product of the
// lighting of its renormalised normal (light terms clamped at 0, diffuse plus a
// sixteenth-power specular term, the brightest light per channel, clamped at 255) and the
// bilinear sample of the texture at (u, v) (each clamped at 510), divided by 256.
void drawBilinearPhongSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                           const AttributesNT& b, const SpanFrame& frame,
                           const TexturedShadingTarget& target);

// "Tex. with bilinear filtering + Phong": every face in stored order through the walker with
// the view normals, texture coordinates and depth, into the band.
void drawBilinearPhongFaces(const RasterScene& scene, const RasterTarget& target,
                            RasterBand band);

}  // namespace karvex
