#pragma once
// The render-mode dispatcher: draws the mesh into one band of the view with the draw entry
// of the scene's render mode.

#include "raster/conventions.h"
#include "raster/raster_scene.h"

namespace karvex {

// Draws the mesh in the scene's render mode into the band (one band of the mode's layout;
// it writes nothing outside it). Modes without a draw entry draw nothing.
void rasterizeMesh(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
