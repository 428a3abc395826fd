#pragma once
// Light-modulated texture fill with an integer depth test: the filler of "Gouraud Shading and
// Texture Mapping" and its face loop.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/filler_isa.h"
#include "raster/raster_scene.h"

namespace karvex {

// The light colour of a vertex: three channels (0..255 from a LightMap texel) that scale
// pixel bytes 0, 1 and 2.
struct LightColour {
  uint16_t c0, c1, c2;
};

// Bytes 0, 1 and 2 of a LightMap texel; byte 3 is dropped.
inline LightColour lightColourOf(uint32_t texel) {
  return {static_cast<uint16_t>(texel & 0xFF), static_cast<uint16_t>((texel >> 8) & 0xFF),
          static_cast<uint16_t>((texel >> 16) & 0xFF)};
}

// Depth in this filler is depth * 128 (7 fraction bits), in the integer depth buffer; no
// other filler writes the buffer in the same frame.
using Fixed7 = int32_t;
constexpr int kLitTextureDepthBits = 7;

// One end of a lit texture span: x in whole pixels; light channels and texture column u
// and row v as Fixed8; depth as Fixed7.
struct LitTextureSpanEnd {
  int32_t x;
  Fixed8 c0, c1, c2;
  Fixed7 z;
  Fixed8 u, v;
};

// One triangle whose texels are scaled channel by channel by a light colour interpolated
// between its vertices, for the rows of the band; x, y and depth of each vertex come from
// its ScreenPoint, its light colour and texture coordinates from light and coords, in face
// order. Coordinates are not range checked: texel indices wrap inside the texture. A pixel
// is drawn only where its depth * 128 is less than the stored integer depth (or, with ties,
// passes their test); its byte k becomes (texel byte k * light channel k) >> 8 and byte 3
// becomes 0. isa: the build of the loops that draws it (the same pixels either way).
void fillLitTextureTriangle(const ScreenPoint vertices[3], const LightColour light[3],
                            const MapCoord coords[3], RasterBand band, const uint32_t* texture,
                            const SpanTarget& target, const FaceTies* ties = nullptr,
                            FillerIsa isa = FillerIsa::Sse3);

// One row between the long-edge end a and the short-edge end b, in either order. Rows
// outside the band draw nothing.
void drawLitTextureSpan(int32_t y, const LitTextureSpanEnd& a, const LitTextureSpanEnd& b,
                        const uint32_t* texture, RasterBand band, const SpanTarget& target);

// "Gouraud Shading and Texture Mapping": every face in the scene's draw order, the
// TextureImage at each vertex's texCoords scaled by the LightMap colour of its view normal,
// into the band, with the scene's build of the loops.
void drawLitTextureFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
