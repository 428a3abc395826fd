// The teaset control-net overlay.

#include "shapes/control_net.h"

#include "mesh/rounding.h"
#include "panel/plot.h"

namespace karvex {

// Goes over the patches twice, lines first and markers second, so no later patch's line crosses a
// marker already drawn. Both passes round positions through the same lambdas, so markers sit
// exactly on segment ends.
void drawControlNet(MarkerTarget& target, const TeasetSelection& selection,
                    const Vector3f* projected) {
  const int32_t width = target.map.width, height = target.map.height;
  const PlotContext net{target.viewBuffer, width, kControlNetColour};
  const auto x = [&](uint16_t point) { return roundSaturated<int32_t>(projected[point].x); };
  const auto y = [&](uint16_t point) { return roundSaturated<int32_t>(projected[point].y); };
  const auto inside = [&](uint16_t point) {
    return x(point) >= 1 && x(point) <= width - 1 && y(point) >= 1 && y(point) <= height - 1;
  };
  const auto segment = [&](uint16_t a, uint16_t b) {
    if (inside(a) && inside(b)) drawLine(net, x(a), y(a), x(b), y(b));
  };
  for (uint16_t p = 0; p < selection.patchCount; ++p) {
    const uint16_t* entry = selection.patches[p].points;
    for (int r = 0; r < 4; ++r) {
      // Entries are stored row by row, so r = 2, m = 1 joins entries 9 and 10.
      for (int m = 0; m < 3; ++m) segment(entry[4 * r + m], entry[4 * r + m + 1]);
    }
    // Adding 4 moves down one row: k = 11 joins entries 11 and 15, the last pair.
    for (int k = 0; k < 12; ++k) segment(entry[k], entry[k + 4]);
  }
  for (uint16_t p = 0; p < selection.patchCount; ++p) {
    for (const uint16_t point : selection.patches[p].points) {
      drawHandleMarker(target, static_cast<float>(x(point)), static_cast<float>(y(point)), point);
    }
  }
}

}  // namespace karvex
