#pragma once
// Bump-mapped environment fill with an integer depth test: the filler of "Bump Mapping" and
// its face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/filler_isa.h"
#include "raster/raster_scene.h"

namespace karvex {

// One end of a bump-mapped span: x in whole pixels; depth, texture column ut and row vt,
// environment column ue and row ve as Fixed8.
struct BumpSpanEnd {
  int32_t x;
  Fixed8 z;
  Fixed8 ut, vt, ue, ve;
};

// One triangle that reflects the environment map at its interpolated environment
// coordinates, displaced per pixel by the slope of the bump map at its interpolated texture
// coordinates, for the rows of the band; x, y and depth of each vertex come from its
// ScreenPoint, its coordinates from texCoords and envCoords, in face order. Coordinates are
// not range checked: bump indices wrap inside the map. The slopes come from bumpSlopes
// (makeBumpSlopes of the bump map). A pixel whose depth * 256 is less than the stored integer
// depth (or, with ties, passes their test) gets that depth and the environment texel (all
// four bytes), or 0 where the displaced coordinates leave 0..511. isa: the build of the loops
// that draws it (the same pixels either way).
void fillBumpTriangle(const ScreenPoint vertices[3], const MapCoord texCoords[3],
                      const MapCoord envCoords[3], RasterBand band, const uint32_t* bumpSlopes,
                      const uint32_t* environmentMap, const SpanTarget& target,
                      const FaceTies* ties = nullptr, FillerIsa isa = FillerIsa::Sse3);

// One row between the long-edge end a and the short-edge end b, in either order. Rows
// outside the band draw nothing.
void drawBumpSpan(int32_t y, const BumpSpanEnd& a, const BumpSpanEnd& b,
                  const uint32_t* bumpSlopes, const uint32_t* environmentMap, RasterBand band,
                  const SpanTarget& target);

// "Bump Mapping": every face in the scene's draw order, the EnvironmentMap at the EnvCoord of each
// vertex's view normal displaced by the BumpMap at its texCoords, into the band.
void drawBumpMappedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
