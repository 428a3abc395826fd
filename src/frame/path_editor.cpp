// The long pipe's path editor frame.

#include "frame/path_editor.h"

#include "mesh/rounding.h"
#include "panel/plot.h"

namespace karvex {
namespace {

// Builds one editor frame in a fixed order: the control points are projected, the dragged one is
// shifted in screen space, the curve is sampled from the shifted points, and then curve, polygon
// and markers are painted, so all three follow the drag.
struct Pixel {
  int32_t x, y;
};

// Rounding comes before the bounds test, so the pixel tested is the very one written.
inline Pixel rounded(Vector3f p) { return {roundSaturated<int32_t>(p.x), roundSaturated<int32_t>(p.y)}; }

inline bool insideView(const MarkerTarget& target, Pixel p) {
  return insidePickMap(target.map, p.x, p.y);
}

}  // namespace

void drawPathEditor(LongPipePath& path, ViewState& view, const EditDrag& drag,
                    MarkerTarget& target) {
  const int count = controlPointCount(path);
  Vector3f* screen = path.screenPoints.data();
  projectPoints(view, path.points.data(), screen, static_cast<uint32_t>(count));
  // draggedVertex counts from 1: 0 gives -1 and moves nothing, 1 moves screen[0].
  const int dragged = drag.draggedVertex - 1;
  if (dragged >= 0 && dragged < count) {
    screen[dragged].x += static_cast<float>(drag.dragNowX - drag.dragStartX);
    screen[dragged].y += static_cast<float>(drag.dragNowY - drag.dragStartY);
  }
  const int curvePoints = sampleCurve(path, screen);

  const int32_t width = target.map.width;
  fillWords(target.viewBuffer, static_cast<uint32_t>(width * target.map.height), 0u);
  for (int i = 0; i < curvePoints; ++i) {
    const Pixel p = rounded(path.curve[i]);
    if (insideView(target, p)) target.viewBuffer[p.y * width + p.x] = kPathCurveColour;
  }
  const PlotContext polygon{target.viewBuffer, width, kPathPolygonColour};
  for (int i = 0; i + 1 < count; ++i) {
    const Pixel a = rounded(screen[i]), b = rounded(screen[i + 1]);
    if (insideView(target, a) && insideView(target, b)) drawLine(polygon, a.x, a.y, b.x, b.y);
  }
  // Emptied before the markers are drawn, so no id from an earlier frame stays pickable.
  clearPickMap(target.map);
  drawVertexMarkers(target, screen, static_cast<uint32_t>(count));
}

}  // namespace karvex
