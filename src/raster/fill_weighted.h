#pragma once
// Weighted transparency: the four-nearest-depths pre-pass, the span routine of "Weighted
// transparency" and its face loops.

#include <cstdint>

#include "raster/fill_bilinear_phong.h"
#include "raster/raster_scene.h"
#include "raster/triangle_walker.h"

namespace karvex {

// Depth entries per pixel in this mode: the four nearest depths D0 <= D1 <= D2 <= D3 of
// pixel (x, y) at entries 4 * (y * W + x) to 4 * (y * W + x) + 3.
constexpr int kWeightedLayers = 4;

// The weight of a fragment by the recorded depths it lies within kLayerTolerance of: D0
// alone, D1 alone, D2 alone, D3 alone, or none or more than one.
constexpr float kLayerWeights[kWeightedLayers] = {0.8f, 0.5f, 0.3f, 0.2f};
constexpr float kUnmatchedLayerWeight = 0.1f;

// One pixel's four depths after a fragment at depth z: z goes in before the first depth it
// is less than (behind the depths it equals) and the last depth drops out; z not less than
// D3, or depths out of order, leave them as they are.
void insertNearDepth(DepthEntry layers[kWeightedLayers], float z);

// One row of the four-nearest-depths pre-pass (set D, the pre-pass frame), into the pixels'
// four depths (target.depth with kWeightedLayers entries per pixel).
void drawFourNearestDepthSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                              const AttributesD& b, const SpanFrame& frame,
                              const SpanTarget& target);

// The pre-pass over every face in stored order, on the whole view (rows 1 to H - 1).
void drawFourNearestDepths(const RasterScene& scene, const RasterTarget& target);

// The pre-pass for the pixels of one band only: each of them gets the four depths that
// drawFourNearestDepths leaves there, and nothing outside the band is written.
void drawFourNearestDepthsInBand(const RasterScene& scene, const RasterTarget& target,
                                 RasterBand band);

// One row of a set-NT walk (band rows below view row 0): each pixel adds, with byte
// saturation, the light of its renormalised normal (diffuse clamped at 0, the
// sixteenth-power specular term only where the fragment matches D0 and no other depth, all
// three lights clamped at 255 after their maximum) times the bilinear texel, times the
// weight of the depths it matches, divided by 256. target.shading.buffers.depth holds
// kWeightedLayers entries per pixel and is read, never written.
void drawWeightedSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                      const AttributesNT& b, const SpanFrame& frame,
                      const TexturedShadingTarget& target);

// "Weighted transparency": every face in stored order through the walker into the band,
// over the four depths of the pre-pass.
void drawWeightedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

// The draw entry: the band's four depths, then its weighted faces, so that each quadrant
// worker runs its own pre-pass after its own clear.
void drawWeightedOverFourNearestDepths(const RasterScene& scene, const RasterTarget& target,
                                       RasterBand band);

}  // namespace karvex
