// The render-mode dispatcher: a lookup of the mode's draw entry in the render-mode table.

#include "raster/rasterizer.h"

#include "raster/render_modes.h"

namespace karvex {

void rasterizeMesh(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const DrawEntry draw = renderModeInfo(scene.renderMode).draw;
  if (draw != nullptr) draw(scene, target, band);
}

}  // namespace karvex
