// Allocation of the view-sized surfaces, zeroed, once for the whole run.

#include "frame/surfaces.h"

#include <cstddef>

#include "mesh/mesh.h"

namespace karvex {

void allocateViewSurfaces(ViewSurfaces& surfaces, int width, int height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  surfaces.width = width;
  surfaces.height = height;
  surfaces.viewBuffer = ZeroedArray<uint32_t>(pixels);
  surfaces.depthBuffer = ZeroedArray<DepthEntry>(4 * pixels);  // four per pixel in mode 19
  surfaces.pickMap = ZeroedArray<uint32_t>(6 * pixels + 16384);  // 24 bytes a pixel + 65,536
  surfaces.shadowMask = ZeroedArray<uint8_t>(4 * pixels);  // only the first width * height used
  surfaces.coverageCounts = ZeroedArray<uint8_t>(pixels);
  surfaces.fragmentListStart = ZeroedArray<uint32_t>(pixels);
  surfaces.fragmentStore = ZeroedArray<float>(kFragmentLayers * pixels);
  surfaces.screenPoints = ZeroedArray<ScreenPoint>(kMaxMeshElements + kVertexSlack);
  surfaces.shadowPoints = ZeroedArray<ShadowPoint>(kMaxMeshElements + kVertexSlack);
  surfaces.spotColours = ZeroedArray<uint32_t>(kMaxMeshElements + kVertexSlack);
}

}  // namespace karvex
