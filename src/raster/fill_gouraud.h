#pragma once
// Gouraud fill with an integer depth test: the filler of "Gouraud Shading" and of the faces
// of "Shadow + spot light", and the face loops of both modes.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// The per-vertex input of the Gouraud filler: three colour lanes (0..255) written to pixel
// bytes 0, 1 and 2, and the integer depth.
struct GouraudVertex {
  uint16_t c0, c1, c2;
  int16_t z;
};

// The record of a vertex whose colour lanes are bytes 0, 1 and 2 of a 32-bit colour.
inline GouraudVertex gouraudVertex(uint32_t colour, int16_t depth) {
  return {static_cast<uint16_t>(colour & 0xFF), static_cast<uint16_t>((colour >> 8) & 0xFF),
          static_cast<uint16_t>((colour >> 16) & 0xFF), depth};
}

// One span end as the edge walk hands it over: x and the colours in whole units (the edge
// values shifted right by 8; the two ends' colours differ by less than 2^15), the depth as
// Fixed8.
struct GouraudSpanEnd {
  int32_t x, c0, c1, c2;
  Fixed8 z;
};

// One triangle with colours interpolated between its vertices and an integer depth test,
// for the rows of the band; x and y of each vertex come from its ScreenPoint, colours and
// depth from its record, in face order. The band's rows lie inside the view.
void fillGouraudTriangle(const ScreenPoint vertices[3], const GouraudVertex records[3],
                         RasterBand band, const SpanTarget& target);

// One row between the long-edge end a and the short-edge end b, in either order. Rows
// outside the band draw nothing.
void drawGouraudSpan(int32_t y, const GouraudSpanEnd& a, const GouraudSpanEnd& b, RasterBand band,
                     const SpanTarget& target);

// "Gouraud Shading": every face in stored order, each vertex coloured by the LightMap texel
// of its view normal, into the band.
void drawGouraudShadedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

// The faces of "Shadow + spot light": every face in stored order, each vertex coloured by the
// spot light with the first light's colours (channels rotated), read from scene.spotColours,
// into the band. The backdrop
// and the shadow behind them are the frame's pre-pass.
void drawSpotLitFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
