// The teaset control-net overlay on small views.

#include "shapes/control_net.h"

#include <gtest/gtest.h>

#include <vector>

namespace karvex {
namespace {

constexpr uint32_t kYellow = 0x00FFFF00;

// A W x H view and pick map, and one patch over 16 control points laid out by the caller.
struct NetView {
  int32_t width, height;
  std::vector<uint32_t> view;
  std::vector<unsigned char> pick;
  MarkerTarget target;
  TeasetPatch patch{};
  TeasetSelection selection;
  std::vector<Vector3f> projected = std::vector<Vector3f>(16);

  NetView(int32_t w, int32_t h)
      : width(w), height(h), view(w * h, 0), pick(w * h * kPickMapBytesPerPixel, 0xFF) {
    target.viewBuffer = view.data();
    target.map = {pick.data(), w, h};
    for (uint16_t k = 0; k < 16; ++k) patch.points[k] = k;
    selection.controlPoints.resize(16);
    selection.patches = &patch;
    selection.patchCount = 1;
  }
  // Control point 4k + m at (x0 + step m, y0 + step k).
  void grid(float x0, float y0, float step) {
    for (int k = 0; k < 4; ++k) {
      for (int m = 0; m < 4; ++m) projected[4 * k + m] = {x0 + step * m, y0 + step * k, 0};
    }
  }
  uint32_t at(int x, int y) const { return view[y * width + x]; }
  size_t count(uint32_t colour) const {
    size_t n = 0;
    for (const uint32_t p : view) n += p == colour;
    return n;
  }
};

TEST(ControlNet, APatchInsideTheViewDrawsItsGridAndSixteenMarkers) {
  NetView net(100, 100);
  net.grid(20, 20, 20);  // 20 .. 80
  drawControlNet(net.target, net.selection, net.projected.data());
  // Every marker square is yellow and names its control point in the 32-bit layout.
  for (uint16_t k = 0; k < 16; ++k) {
    const int x = static_cast<int>(net.projected[k].x), y = static_cast<int>(net.projected[k].y);
    EXPECT_EQ(net.at(x - 3, y - 3), kYellow);
    EXPECT_EQ(net.at(x + 2, y + 2), kYellow);
    EXPECT_EQ(pickWordEntry(net.target.map, x, y), k);
  }
  EXPECT_EQ(net.count(kYellow), 16u * 36u);
  // Rows and columns between the markers are green: 12 + 12 segments.
  EXPECT_EQ(net.at(30, 20), kControlNetColour);
  EXPECT_EQ(net.at(20, 50), kControlNetColour);
  EXPECT_EQ(net.at(70, 80), kControlNetColour);
  EXPECT_EQ(net.at(50, 50), 0u);  // inside a cell
  EXPECT_EQ(pickWordEntry(net.target.map, 50, 50), 0xFFFFFFFFu);
}

// A segment with an end in column 0, row 0 or outside the view is skipped whole; a point
// within 4 pixels of the border gets no marker and no pick entry.
TEST(ControlNet, BorderRulesOfSegmentsAndMarkers) {
  NetView net(100, 100);
  net.grid(20, 20, 20);
  net.projected[0] = {0, 20, 0};     // column 0: its row and column segments go
  net.projected[15] = {97, 97, 0};   // inside the view, but within 4 pixels of the border
  net.projected[3] = {120, 20, 0};   // outside
  drawControlNet(net.target, net.selection, net.projected.data());
  EXPECT_EQ(net.at(10, 20), 0u);     // segment 0-1 not drawn, not even its part inside
  EXPECT_EQ(net.at(30, 20), 0u);
  EXPECT_EQ(net.at(1, 30), 0u);      // segment 0-4 not drawn
  EXPECT_EQ(net.at(70, 20), 0u);     // segment 2-3 not drawn
  EXPECT_EQ(net.at(50, 20), kControlNetColour);  // 1-2 is
  // 14-15 is drawn (both ends inside 1 .. W - 1): it crosses row 88 near column 77.
  bool crossed = false;
  for (int x = 74; x <= 80; ++x) crossed |= net.at(x, 88) == kControlNetColour;
  EXPECT_TRUE(crossed);
  EXPECT_EQ(pickWordEntry(net.target.map, 97, 97), 0xFFFFFFFFu);
  EXPECT_NE(net.at(95, 95), kYellow);
  EXPECT_EQ(pickWordEntry(net.target.map, 0, 20), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace karvex
