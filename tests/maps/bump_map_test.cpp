#include "maps/bump_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "maps/map_set.h"

namespace karvex {
namespace {

using Heights = std::vector<uint8_t>;

// The non-zero heights after one smoothing pass of a field that is 255 at one index.
std::map<int, int> smoothedImpulse(int index) {
  Heights h(kMapTexels, 0);
  h[index] = 255;
  smoothBumpMap(h.data());
  std::map<int, int> nonZero;
  for (int i = 0; i < kMapTexels; ++i) {
    if (h[i] != 0) nonZero[i] = h[i];
  }
  return nonZero;
}

TEST(SmoothBumpMap, SpreadsAnImpulseInPlace) {
  const int i = 100 * kMapSize + 100;
  const std::map<int, int> got = smoothedImpulse(i);
  // Visited while index i still held 255, then i itself from two new values, then the
  // right and lower neighbours from i's new value.
  EXPECT_EQ(got.at(i - 512), 63);
  EXPECT_EQ(got.at(i - 1), 63);
  EXPECT_EQ(got.at(i), 31);
  EXPECT_EQ(got.at(i + 1), 11);
  EXPECT_EQ(got.at(i + 512), 11);
}

TEST(SmoothBumpMap, IndicesWrapAroundTheWholeArray) {
  // In row 0 the upper neighbour is in row 511 and is visited last, after index 5 and its
  // left neighbour already hold their new values.
  const std::map<int, int> got = smoothedImpulse(5);
  const std::map<int, int> expected = {{4, 63},   {5, 15},      {6, 3},      {516, 15},
                                       {517, 7},  {518, 2},     {1028, 3},   {1029, 2},
                                       {1030, 1}, {261636, 15}, {261637, 7}, {261638, 2}};
  EXPECT_EQ(got, expected);
}

TEST(MakeBumpMap, TextureBrightnessIgnoresTheFourthByte) {
  const struct {
    uint32_t texel;
    uint8_t height;
  } cases[] = {{0x00FF0000u, 85}, {0xFFFFFFFFu, 255}, {0xFF000000u, 0}, {0x00010203u, 2}};
  for (const auto& c : cases) {
    // A constant field stays constant under smoothing.
    const std::vector<uint32_t> texture(kMapTexels, c.texel);
    Heights h(kMapTexels, 7);
    RandomState random{1234};
    makeBumpMap(h.data(), BumpSource::Texture, texture.data(), random);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [&](uint8_t v) { return v == c.height; }))
        << std::hex << c.texel;
    EXPECT_EQ(random.value, 1234);
  }
}

TEST(MakeBumpMap, RandomSourceContinuesTheSequence) {
  RandomState random{0x5A5A}, replay{0x5A5A};
  Heights h(kMapTexels);
  makeBumpMap(h.data(), BumpSource::Random, nullptr, random);

  Heights expected(kMapTexels);
  for (uint8_t& v : expected) {
    const int16_t r = nextRandom(replay, 0, 255);
    ASSERT_TRUE(r >= 0 && r <= 254);
    v = static_cast<uint8_t>(r);
  }
  for (int pass = 0; pass < 4; ++pass) smoothBumpMap(expected.data());
  EXPECT_TRUE(h == expected);
  EXPECT_EQ(random.value, replay.value);
}

TEST(MakeBumpSlopes, PacksBothSlopesWithWrappedNeighbours) {
  // Heights 7 except a few; the entry is gx in the low half and gy in the high half.
  const auto at = [](int column, int row) { return row * kMapSize + column; };
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint8_t>> heights;
    int texel;
    int16_t gx, gy;
  };
  const Case cases[] = {
      {"flat", {}, at(10, 10), 0, 0},
      {"left above right, lower above than below", {{at(9, 10), 200}, {at(10, 11), 255}},
       at(10, 10), 193, -248},
      {"slopes down to -255", {{at(11, 10), 255}, {at(10, 9), 0}, {at(10, 11), 255}},
       at(10, 10), -248, -255},
      {"the first texel's left and upper neighbours end the map",
       {{at(511, 511), 100}, {at(0, 511), 50}}, at(0, 0), 93, 43},
      {"the last texel's right and lower neighbours begin the map",
       {{at(0, 0), 0}, {at(511, 0), 255}}, at(511, 511), 7, -248},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Heights h(kMapTexels, 7);
    for (const auto& [index, height] : c.heights) h[index] = height;
    std::vector<uint32_t> slopes(kMapTexels);
    makeBumpSlopes(h.data(), slopes.data());
    EXPECT_EQ(static_cast<int16_t>(slopes[c.texel] & 0xFFFF), c.gx);
    EXPECT_EQ(static_cast<int16_t>(slopes[c.texel] >> 16), c.gy);
  }
}

}  // namespace
}  // namespace karvex
