#pragma once
// Glass rendering: the nearest-depth pre-pass, the span routines of "Glass like rendering"
// and "Glass + texture mapping rendering", and their face loops.

#include <cstdint>

#include "raster/fill_bilinear_phong.h"
#include "raster/fill_phong.h"
#include "raster/raster_scene.h"
#include "raster/triangle_walker.h"

namespace karvex {

// Depth difference within which a fragment counts as the nearest surface of its pixel.
constexpr float kLayerTolerance = 1.1f;

// One row of the nearest-depth pre-pass (set D, the pre-pass frame): each pixel's depth
// becomes z where z is less than it.
void drawNearestDepthSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                          const AttributesD& b, const SpanFrame& frame, const SpanTarget& target);

// The nearest-depth pre-pass over every face in stored order, on the whole view: the depth
// buffer keeps the smallest depth of any face at each pixel (rows 1 to H - 1).
void drawNearestDepths(const RasterScene& scene, const RasterTarget& target);

// The nearest-depth pre-pass for the pixels of one band only: each of them gets the depth
// that drawNearestDepths leaves there, and nothing outside the band is written.
void drawNearestDepthsInBand(const RasterScene& scene, const RasterTarget& target,
                             RasterBand band);

// One row of a set-N walk, in the span frame: each pixel adds, with byte saturation, the
// light of its renormalised normal (z made non-negative) under the three pixel lights
// (diffuse and ambient, plus the eighth-power specular term where the fragment lies within
// kLayerTolerance of the pixel's nearest depth). Depth is read, never written.
void drawGlassSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb, const AttributesN& b,
                   const SpanFrame& frame, const PixelShadingTarget& target);

// One row of a set-NT walk: as the glass span with the renormalised normal as it is, light
// terms clamped at 0 for the diffuse term, the sixteenth-power specular term of the nearest
// surface, all three lights clamped at 255 after their maximum, times the bilinear texel,
// divided by 256.
void drawGlassTextureSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                          const AttributesNT& b, const SpanFrame& frame,
                          const TexturedShadingTarget& target);

// "Glass like rendering" and "Glass + texture mapping rendering": every face in stored order
// through the walker into the band, over the nearest depths of the pre-pass.
void drawGlassFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);
void drawGlassTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

// The draw entries of both glass modes: the band's nearest depths, then its glass faces, so
// that each quadrant worker runs its own pre-pass after its own clear.
void drawGlassOverNearestDepths(const RasterScene& scene, const RasterTarget& target,
                                RasterBand band);
void drawGlassTextureOverNearestDepths(const RasterScene& scene, const RasterTarget& target,
                                       RasterBand band);

}  // namespace karvex
