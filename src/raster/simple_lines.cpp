// "Simple line without z coord. interp.": mesh edges drawn with the panel's line primitive.

#include "raster/simple_lines.h"

#include "panel/plot.h"

namespace karvex {
namespace {

// Turns the mesh's edge list into lines between rounded screen points, with no depth test, so
// hidden edges show too.
constexpr uint32_t kLineGreen = 0x0000FF00;

// Upper bounds are exclusive: at width 640, x = 639 passes and 640 fails.
inline bool insideView(const ScreenPoint& p, const RasterTarget& target) {
  return p.x >= 0 && p.x < target.width && p.y >= 0 && p.y < target.height;
}

}  // namespace

void drawSimpleLines(const RasterScene& scene, const RasterTarget& target, RasterBand) {
  const Mesh& mesh = *scene.mesh;
  const ScreenPoint* screen = scene.screenPoints;
  const MeshEdge* edges = mesh.edges.data();
  const PlotContext plot{target.viewBuffer, target.width, kLineGreen};
  const uint32_t edgeCount = mesh.edgeCount;
  for (uint32_t e = 0; e < edgeCount; ++e) {
    const ScreenPoint& a = screen[edgeFirst(edges[e])];
    const ScreenPoint& b = screen[edgeSecond(edges[e])];
    // The plot context is given no height, so rows must be checked here; a rectangle holds the
    // whole segment between two inside ends.
    if (!insideView(a, target) || !insideView(b, target)) continue;
    drawLine(plot, a.x, a.y, b.x, b.y);
  }
}

}  // namespace karvex
