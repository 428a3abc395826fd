// "Nodes of object": vertices rounded to the nearest pixel (ties to even, 32-bit) and drawn.

#include "raster/vertex_nodes.h"

#include <cstddef>

#include "mesh/rounding.h"

namespace karvex {

void drawVertexNodes(const RasterScene& scene, const RasterTarget& target, RasterBand) {
  constexpr uint32_t kNodeWhite = 0x00FFFFFF;
  const Mesh& mesh = *scene.mesh;
  const Vector3f* screen = mesh.screenVertices.data();
  const uint32_t vertexCount = mesh.vertexCount;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const int32_t x = roundToInt32(screen[i].x);
    const int32_t y = roundToInt32(screen[i].y);
    if (x < 0 || x >= target.width || y < 0 || y >= target.height) continue;
    target.viewBuffer[static_cast<ptrdiff_t>(y) * target.width + x] = kNodeWhite;
  }
}

}  // namespace karvex
