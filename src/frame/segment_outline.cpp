// The current-segment outline over the rendered view.

#include "frame/segment_outline.h"

#include <algorithm>

#include "mesh/rounding.h"
#include "panel/plot.h"

namespace karvex {

// Finds the extent of the range in the already projected screenVertices, so it must run after the
// geometry stage has finished them, and draws over the image without consulting depth.
void drawSegmentOutline(const Mesh& mesh, VertexRange range, uint32_t* viewBuffer, int width,
                        int height) {
  const uint32_t end = std::min<uint32_t>(range.first + range.count, mesh.vertexCount);
  // At width 4 the clamp range below is [1, 1]; anything smaller would put its upper bound under
  // 1, which std::clamp does not allow.
  if (range.first >= end || width < 4 || height < 4) return;
  const Vector3f* points = mesh.screenVertices.data();
  float minX = points[range.first].x, maxX = minX;
  float minY = points[range.first].y, maxY = minY;
  for (uint32_t i = range.first + 1; i < end; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  // Rounding saturates (a NaN gives the most negative value), the clamps do the rest.
  const int32_t right = width - 3, bottom = height - 3;
  // With width 320, right is 317: a minX of -40 becomes 1 and a maxX of 500 becomes 317.
  const int32_t x1 = std::clamp(roundToInt32(minX), 1, right);
  const int32_t y1 = std::clamp(roundToInt32(minY), 1, bottom);
  const int32_t x2 = std::clamp(roundToInt32(maxX), 1, right);
  const int32_t y2 = std::clamp(roundToInt32(maxY), 1, bottom);
  const PlotContext plot{viewBuffer, width, 0x0000FF00};
  frameRect(plot, x1, y1, x2, y2);
}

}  // namespace karvex
