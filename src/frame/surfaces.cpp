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
  surfaces.faceOrder = ZeroedArray<uint16_t>(kMaxMeshElements);
  surfaces.faceSteps = ZeroedArray<uint8_t>(kMaxMeshElements);
  surfaces.faceWriters = ZeroedArray<uint16_t>(pixels);
  // The first frame clears everything: the depth is not yet any mode's far value.
  surfaces.viewArea = wholeViewArea(width, height);
  surfaces.depthArea = wholeViewArea(width, height);
  surfaces.depthFar = DepthEntry{};
  surfaces.depthEntries = 0;
}

}  // namespace karvex
