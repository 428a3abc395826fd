#pragma once
// Bump-mapped environment and texture fill with an integer depth test: the filler of "Bump
// and Texture Mapping Pararell" and its face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/filler_isa.h"
#include "raster/raster_scene.h"

namespace karvex {

// One end of a bump-mapped textured span: x in whole pixels; depth, bump column ut and row
// vt, environment column ue and row ve, colour column uc and row vc as Fixed8.
struct BumpTextureSpanEnd {
  int32_t x;
  Fixed8 z;
  Fixed8 ut, vt, ue, ve, uc, vc;
};

// One triangle whose colour is the bump-displaced environment texel (as in "Bump Mapping")
// times the texture texel, byte by byte, for the rows of the band; x, y and depth of each
// vertex come from its ScreenPoint, its coordinates from bumpCoords, envCoords and
// colourCoords, in face order. Every interpolant, x and depth included, steps 255/256 of the
// way along an edge. Coordinates are not range checked: bump and texture indices wrap inside
// their maps; the slopes come from bumpSlopes (makeBumpSlopes of the bump map). A pixel
// whose depth * 256 is less than the stored integer depth (or, with ties, passes their
// test) gets that depth and, in each of its four bytes, (environment byte * texture byte) >>
// 8, or 0 where the displaced environment coordinates leave 0..511. isa: the build of the
// loops that draws it (the same pixels either way).
void fillBumpTextureTriangle(const ScreenPoint vertices[3], const MapCoord bumpCoords[3],
                             const MapCoord envCoords[3], const MapCoord colourCoords[3],
                             RasterBand band, const uint32_t* bumpSlopes,
                             const uint32_t* environmentMap, const uint32_t* texture,
                             const SpanTarget& target, const FaceTies* ties = nullptr,
                             FillerIsa isa = FillerIsa::Sse3);

// One row between the long-edge end a and the short-edge end b, in either order. Rows
// outside the band draw nothing.
void drawBumpTextureSpan(int32_t y, const BumpTextureSpanEnd& a, const BumpTextureSpanEnd& b,
                         const uint32_t* bumpSlopes, const uint32_t* environmentMap,
                         const uint32_t* texture, RasterBand band, const SpanTarget& target);

// "Bump and Texture Mapping Pararell": every face in the scene's draw order, the
// EnvironmentMap at the EnvCoord of each vertex's view normal displaced by the BumpMap at its
// texCoords, times the TextureImage at the same texCoords, into the band, with the scene's
// build of the loops.
void drawBumpTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
