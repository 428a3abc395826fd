#pragma once
// "Textured Line - Env. Mapping" and "Textured Line": mesh edges as one-pixel lines coloured
// from a 512 by 512 map, with an integer depth test.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// One end of a textured line: whole-pixel position and integer depth (as in ScreenPoint) and
// its map coordinates (u the column, v the row).
struct TexturedLineEnd {
  int16_t x, y, z, u, v;
};

// One line from a towards b, drawn only when both ends lie in the view (0 <= x <= width - 1,
// 0 <= y <= height - 1; no clipping). The start end's pixel is drawn, the far end's is not.
// A pixel takes the whole map texel (all four bytes) where its depth * 256 is less than the
// stored integer depth. Map indices wrap modulo the map's 262144 texels.
void drawTexturedLine(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                      const RasterTarget& target);

// "Textured Line - Env. Mapping": every mesh edge in stored order over the whole view, each
// end at the EnvironmentMap texel of its view normal. Reads scene.screenPoints.
void drawEnvironmentMappedLines(const RasterScene& scene, const RasterTarget& target,
                                RasterBand band);

// "Textured Line": the same with each end's texture coordinates on the TextureImage.
void drawTextureMappedLines(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
