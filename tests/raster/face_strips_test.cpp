#include "raster/face_strips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace karvex {
namespace {

TEST(FaceStrips, StripsCutTheBandFromItsTopTheLastOneShorter) {
  const RasterBand band{10, 110, 0, 64};
  ASSERT_EQ(stripCount(band), 4);
  const int16_t tops[4] = {10, 42, 74, 106}, bottoms[4] = {42, 74, 106, 110};
  for (int32_t k = 0; k < 4; ++k) {
    const RasterBand strip = stripOf(band, k);
    EXPECT_EQ(strip.top, tops[k]);
    EXPECT_EQ(strip.bottom, bottoms[k]);
    EXPECT_EQ(strip.left, 0);
    EXPECT_EQ(strip.right, 64);
  }
  EXPECT_EQ(stripCount({10, 42, 0, 64}), 1);
  EXPECT_EQ(stripCount({10, 10, 0, 64}), 0);
}

TEST(FaceStrips, EachFaceGoesToEveryStripItsRowsMeetInTheGivenOrder) {
  // Face f has the corners 3f, 3f + 1, 3f + 2 with these rows; a face draws rows
  // lowest <= y < highest. The band's strips: rows 10..41, 42..73, 74..105, 106..109.
  const int16_t rows[][3] = {
      {12, 15, 20},    // 0: inside strip 0
      {40, 44, 41},    // 1: rows 40..43, across the first border
      {42, 50, 42},    // 2: inside strip 1 from its first row
      {0, 5, 3},       // 3: above the band
      {5, 200, 100},   // 4: over the whole band
      {50, 50, 50},    // 5: no rows
      {30, 42, 35},    // 6: rows 30..41, ends at the border: strip 0 only
      {109, 120, 115}, // 7: the band's last row
      {110, 112, 111}, // 8: below the band
  };
  std::vector<ScreenPoint> points;
  std::vector<FaceIndices> faces;
  for (const auto& face : rows) {
    const auto first = static_cast<uint16_t>(points.size());
    for (int16_t y : face) points.push_back({0, y, 0, 0.0f});
    faces.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
  }
  const std::vector<uint16_t> order = {8, 7, 6, 5, 4, 3, 2, 1, 0};
  const std::vector<std::vector<uint16_t>> expected = {{6, 4, 1, 0}, {4, 2, 1}, {4}, {7, 4}};

  FaceStrips strips;
  strips.starts = {99, 99};  // what an earlier band left
  strips.faces = {1, 2, 3};
  const RasterBand band{10, 110, 0, 64};
  sortFacesIntoStrips(faces.data(), points.data(), order.data(),
                      static_cast<uint32_t>(order.size()), band, strips);
  ASSERT_EQ(strips.starts.size(), expected.size() + 1);
  EXPECT_EQ(strips.starts.front(), 0u);
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint16_t> strip(strips.faces.begin() + strips.starts[k],
                                      strips.faces.begin() + strips.starts[k + 1]);
    EXPECT_EQ(strip, expected[k]);
  }
  EXPECT_EQ(strips.starts.back(), strips.faces.size());

  // Only the faces of the order given are sorted (3, 2, 1, 0): the last two strips are empty.
  sortFacesIntoStrips(faces.data(), points.data(), order.data() + 5, 4, band, strips);
  EXPECT_EQ(strips.faces, (std::vector<uint16_t>{1, 0, 2, 1}));
  EXPECT_EQ(strips.starts, (std::vector<uint32_t>{0, 2, 4, 4, 4}));
}

}  // namespace
}  // namespace karvex
