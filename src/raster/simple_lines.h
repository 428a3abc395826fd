#pragma once
// "Simple line without z coord. interp.": the mesh edges as green lines, without depth.

#include "raster/raster_scene.h"

namespace karvex {

// Each mesh edge as a green line, drawn only when both ends are in the view; an edge with
// an end outside is skipped whole. Whole-view mode: the band is the view.
void drawSimpleLines(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
