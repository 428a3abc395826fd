#pragma once
// "Nodes of object": every vertex as one white pixel, without depth.

#include "raster/raster_scene.h"

namespace karvex {

// Each vertex whose rounded screen position lies in the view becomes a white pixel (byte 3
// zero). Whole-view mode: the band is the view.
void drawVertexNodes(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
