#pragma once
// "Gouraud Shaded Line": mesh edges as one-pixel lines with interpolated light colour and a
// float depth test.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// One end of a shaded line: its whole-pixel position (as in ScreenPoint), its float depth and
// its light colour as floats (0..255 for texel bytes 0, 1, 2).
struct GouraudLineEnd {
  int16_t x, y;
  float z, blue, green, red;
};

// One line from a towards b, drawn only when both ends lie in 1 <= x <= width - 1 and
// 1 <= y <= height - 1 (no clipping). The pixel of the start end is drawn, the other end's
// is not. target.depthBuffer holds float depths; a pixel is written only where its depth is
// less than the stored one, with byte 3 zero.
void drawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target);

// "Gouraud Shaded Line": every mesh edge in stored order over the whole view, each end lit
// by the LightMap texel of its view normal. Reads scene.screenPoints.
void drawGouraudShadedLines(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
