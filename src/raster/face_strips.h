#pragma once
// A band's faces sorted into strips of rows, so that a band can be cleared and drawn strip
// by strip while the strip's rows of the view and depth buffers stay in its core's cache.

#include <cstdint>
#include <vector>

#include "mesh/mesh.h"
#include "raster/conventions.h"
#include "raster/raster_scene.h"
#include "raster/rasterizer.h"

namespace karvex {

// Rows of a strip: 32 rows of a 1520-pixel view, with their depth entries and face writers,
// are about 490 KiB, near what the second-level cache of one core holds (512 KiB on the
// processor measured; strips of 16 or 64 rows gained no more there).
constexpr int32_t kStripRows = 32;

// The faces of each strip, in the order they were given: strip k holds
// faces[starts[k]] .. faces[starts[k + 1] - 1]. Reused from frame to frame.
struct FaceStrips {
  std::vector<uint32_t> starts;
  std::vector<uint16_t> faces;
};

// The strips of a band: kStripRows rows each from the band's top, the last one shorter.
inline int32_t stripCount(RasterBand band) {
  return band.bottom > band.top ? (band.bottom - band.top + kStripRows - 1) / kStripRows : 0;
}
RasterBand stripOf(RasterBand band, int32_t k);

// Every face of order (count face indices into faces, whose corners index points) whose rows
// meet the band (triangleMeetsBand), into every strip its rows meet, in the order of order.
void sortFacesIntoStrips(const FaceIndices* faces, const ScreenPoint* points,
                         const uint16_t* order, uint32_t count, RasterBand band,
                         FaceStrips& strips);

// Draws the band of a scene whose faces are drawn in scene.faceOrder strip by strip, top
// first: sorts the faces into strips, then for each strip calls beforeStrip(strip) and
// draws the strip's faces clipped to its rows. The image is the band's drawn at once, as a
// filler's pixels do not depend on the band's bounds.
template <class BeforeStrip>
void rasterizeBandInStrips(const RasterScene& scene, const RasterTarget& target,
                           RasterBand band, FaceStrips& strips, BeforeStrip&& beforeStrip) {
  sortFacesIntoStrips(scene.mesh->faces.data(), scene.screenPoints, scene.faceOrder,
                      scene.faceOrderCount, band, strips);
  RasterScene stripScene = scene;
  for (int32_t k = 0; k < stripCount(band); ++k) {
    const RasterBand strip = stripOf(band, k);
    beforeStrip(strip);
    stripScene.faceOrderCount = strips.starts[k + 1] - strips.starts[k];
    if (stripScene.faceOrderCount == 0) continue;  // (a null order would mean every face)
    stripScene.faceOrder = strips.faces.data() + strips.starts[k];
    rasterizeMesh(stripScene, target, strip);
  }
}

}  // namespace karvex
