#pragma once
// Environment-modulated texture fill with an integer depth test: the filler of "Double
// Texture Mapping" and its face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/filler_isa.h"
#include "raster/raster_scene.h"

namespace karvex {

// One end of an environment-textured span: x in whole pixels; depth, texture column ut and
// row vt, environment column ue and row ve as Fixed8.
struct EnvTextureSpanEnd {
  int32_t x;
  Fixed8 z;
  Fixed8 ut, vt, ue, ve;
};

// One triangle whose colour is the texture texel times the environment texel, channel by
// channel, each map's coordinates interpolated linearly on the screen, for the rows of the
// band; x, y and depth of each vertex come from its ScreenPoint, its coordinates from
// texCoords and envCoords, in face order. Coordinates are not range checked: indices wrap
// inside each map. A pixel is drawn only where its depth * 256 is less than the stored
// integer depth (or, with ties, passes their test); its byte k becomes (texture byte k *
// environment byte k) >> 8 and byte 3 becomes 0xFF. isa: the build of the loops that draws
// it (the same pixels either way).
void fillEnvTextureTriangle(const ScreenPoint vertices[3], const MapCoord texCoords[3],
                            const MapCoord envCoords[3], RasterBand band,
                            const uint32_t* environmentMap, const uint32_t* texture,
                            const SpanTarget& target, const FaceTies* ties = nullptr,
                            FillerIsa isa = FillerIsa::Sse3);

// One row between the long-edge end a and the short-edge end b, in either order. Rows
// outside the band draw nothing.
void drawEnvTextureSpan(int32_t y, const EnvTextureSpanEnd& a, const EnvTextureSpanEnd& b,
                        const uint32_t* environmentMap, const uint32_t* texture, RasterBand band,
                        const SpanTarget& target);

// "Double Texture Mapping": every face in the scene's draw order, the TextureImage at each
// vertex's texCoords times the EnvironmentMap at the EnvCoord of its view normal, into the
// band.
void drawEnvTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
