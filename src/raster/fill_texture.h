#pragma once
// Affine texture fill with an integer depth test, and the face loops of the two modes that
// copy map texels: "Spherical Environment Mapping" and "Texture Maping".

#include <cstdint>

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// One end of a textured span: x in whole pixels; map column u, row v and depth as Fixed8.
struct TexturedSpanEnd {
  int32_t x;
  Fixed8 u, v, z;
};

// One triangle that copies texels of a 512 by 512 map, its coordinates interpolated linearly
// on the screen, for the rows of the band; x, y and depth of each vertex come from its
// ScreenPoint, its map coordinates from coords, both in face order. A triangle with any
// coordinate outside 0..511 is not drawn. A pixel is drawn only where its depth * 256 is
// less than the stored integer depth; it gets all four bytes of the texel.
void fillTexturedTriangle(const ScreenPoint vertices[3], const MapCoord coords[3], RasterBand band,
                          const uint32_t* map, const SpanTarget& target);

// One row between the long-edge end a and the short-edge end b, in either order. Rows
// outside the band draw nothing; texel indices wrap inside the map.
void drawTexturedSpan(int32_t y, TexturedSpanEnd a, TexturedSpanEnd b, const uint32_t* map,
                      RasterBand band, const SpanTarget& target);

// "Spherical Environment Mapping": every face in stored order, the EnvironmentMap at the
// EnvCoord of each vertex's view normal, into the band.
void drawEnvironmentMappedFaces(const RasterScene& scene, const RasterTarget& target,
                                RasterBand band);

// "Texture Maping": every face in stored order, the TextureImage at each vertex's texCoords,
// into the band.
void drawTextureMappedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
