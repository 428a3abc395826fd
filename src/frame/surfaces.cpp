// Allocation of the view-sized surfaces, zeroed, once for the whole run.

#include "frame/surfaces.h"

#include <algorithm>
#include <cstddef>

#include "mesh/mesh.h"

namespace karvex {

ViewArea areaCovering(const ViewArea& a, const ViewArea& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return {std::min(a.top, b.top), std::max(a.bottom, b.bottom), std::min(a.left, b.left),
          std::max(a.right, b.right)};
}

void allocateViewSurfaces(ViewSurfaces& surfaces, int width, int height,
                          const ZeroedBlockSource& source) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  surfaces.width = width;
  surfaces.height = height;
  surfaces.viewBuffer = ZeroedArray<uint32_t>(pixels, source);
  surfaces.depthBuffer = ZeroedArray<DepthEntry>(4 * pixels, source);  // four per pixel in mode 19
  // 24 bytes a pixel + 65,536
  surfaces.pickMap = ZeroedArray<uint32_t>(6 * pixels + 16384, source);
  // only the first width * height used
  surfaces.shadowMask = ZeroedArray<uint8_t>(4 * pixels, source);
  surfaces.coverageCounts = ZeroedArray<uint8_t>(pixels, source);
  surfaces.fragmentListStart = ZeroedArray<uint32_t>(pixels, source);
  surfaces.fragmentStore = ZeroedArray<float>(kFragmentLayers * pixels, source);
  surfaces.screenPoints = ZeroedArray<ScreenPoint>(kMaxMeshElements + kVertexSlack, source);
  surfaces.shadowPoints = ZeroedArray<ShadowPoint>(kMaxMeshElements + kVertexSlack, source);
  surfaces.spotColours = ZeroedArray<uint32_t>(kMaxMeshElements + kVertexSlack, source);
  surfaces.faceOrder = ZeroedArray<uint16_t>(kMaxMeshElements, source);
  surfaces.faceSteps = ZeroedArray<uint8_t>(kMaxMeshElements, source);
  surfaces.faceWriters = ZeroedArray<uint16_t>(pixels, source);
  // The first frame clears everything: the depth is not yet any mode's far value.
  surfaces.viewArea = wholeViewArea(width, height);
  surfaces.depthArea = wholeViewArea(width, height);
  surfaces.depthFar = DepthEntry{};
  surfaces.depthEntries = 0;
}

}  // namespace karvex
