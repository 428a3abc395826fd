// Allocation of the view-sized surfaces, zero-filled, once for the whole run.

#include "frame/surfaces.h"

#include <cstddef>

#include "mesh/mesh.h"

namespace karvex {

void allocateViewSurfaces(ViewSurfaces& surfaces, int width, int height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  surfaces.width = width;
  surfaces.height = height;
  // Each surface is replaced whole (zero-filled), as a fresh page allocation would be.
  surfaces.viewBuffer.assign(pixels, 0);
  surfaces.depthBuffer.assign(4 * pixels, DepthEntry{0});  // four per pixel in mode 19
  surfaces.pickMap.assign(6 * pixels + 16384, 0);  // 24 bytes per pixel + 65,536 bytes
  surfaces.shadowMask.assign(4 * pixels, 0);       // only the first width * height used
  surfaces.coverageCounts.assign(pixels, 0);
  surfaces.fragmentListStart.assign(pixels, 0);
  surfaces.screenPoints.assign(kMaxMeshElements + kVertexSlack, ScreenPoint{});
}

}  // namespace karvex
