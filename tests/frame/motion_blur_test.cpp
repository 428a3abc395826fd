// The motion-blur fade: a literal byte-by-byte pass on random images, the lone bright pixel,
// uniform images, and the cleared and untouched rows.

#include "frame/motion_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace karvex {
namespace {

// The pass literally: row 0 cleared, then every byte of rows 1 .. height - 4 in memory
// order from its four neighbours as they are at that moment, then row height - 3 cleared.
std::vector<uint8_t> referenceFade(std::vector<uint8_t> bytes, int width, int height) {
  const size_t row = 4 * static_cast<size_t>(width);
  const auto avg = [](int x, int y) { return (x + y + 1) / 2; };
  std::fill_n(bytes.begin(), row, 0);
  for (size_t i = row; i + 3 * row <= static_cast<size_t>(height) * row; ++i) {
    const int a = avg(bytes[i + row], bytes[i - row]);
    const int b = avg(bytes[i - 16], bytes[i + 16]);  // the same lane four pixels away
    bytes[i] = static_cast<uint8_t>(std::max(avg(a, b) - 1, 0));
  }
  if (height >= 3) std::fill_n(bytes.begin() + (height - 3) * row, row, 0);
  return bytes;
}

std::vector<uint8_t> asBytes(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes;
  for (uint32_t p : pixels) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(p >> (8 * b)));
  }
  return bytes;
}

TEST(FadeView, MatchesTheLiteralPassOnRandomImages) {
  struct Size {
    int width, height;
  };
  // The smallest views have no walked rows (height 4) or clear row 0 twice (height 3).
  const Size sizes[] = {{4, 3}, {4, 4}, {8, 5}, {16, 9}, {64, 48}, {100, 37}};
  for (const Size size : sizes) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " seed " << seed);
      std::mt19937 random(seed);
      std::vector<uint32_t> view(static_cast<size_t>(size.width) * size.height);
      for (uint32_t& p : view) p = static_cast<uint32_t>(random());
      // Some dark and some saturated pixels, so the subtraction clamps somewhere.
      for (size_t i = 0; i < view.size(); i += 7) view[i] = (i & 8) != 0 ? 0u : 0xFFFFFFFFu;
      const std::vector<uint8_t> expected = referenceFade(asBytes(view), size.width, size.height);
      fadeView(view.data(), size.width, size.height);
      EXPECT_EQ(asBytes(view), expected);
    }
  }
}

TEST(FadeView, ThePixelAboveALoneBrightPixelBecomes63) {
  // avg(avg(255, 0), avg(0, 0)) - 1 = 63 in every byte, the fourth one included.
  constexpr int kWidth = 16, kHeight = 12;
  for (uint32_t bright : {0xFFFFFFFFu, 0xFF000000u, 0x000000FFu}) {
    std::vector<uint32_t> view(kWidth * kHeight, 0);
    view[6 * kWidth + 5] = bright;
    fadeView(view.data(), kWidth, kHeight);
    EXPECT_EQ(view[5 * kWidth + 5], (bright / 0xFF) * 63) << std::hex << bright;
  }
}

TEST(FadeView, ClearsRowZeroAndRowHeightMinusThreeAndLeavesTheLastTwoRows) {
  constexpr int kWidth = 20, kHeight = 10;
  std::mt19937 random(9);
  std::vector<uint32_t> view(kWidth * kHeight);
  for (uint32_t& p : view) p = static_cast<uint32_t>(random()) | 0x01010101u;
  const std::vector<uint32_t> before = view;
  fadeView(view.data(), kWidth, kHeight);
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_EQ(view[x], 0u) << x;
    EXPECT_EQ(view[(kHeight - 3) * kWidth + x], 0u) << x;
    EXPECT_EQ(view[(kHeight - 2) * kWidth + x], before[(kHeight - 2) * kWidth + x]) << x;
    EXPECT_EQ(view[(kHeight - 1) * kWidth + x], before[(kHeight - 1) * kWidth + x]) << x;
  }
}

TEST(FadeView, UniformImages) {
  // A group whose faded neighbours (above, left) hold v - 1 and whose unfaded ones hold v
  // becomes avg(v, v - 1) - 1 = v - 1. The cleared row 0 darkens row 1, though, and the
  // in-place order carries that down: the rows settle at v - 2 (also a fixed point:
  // avg(v, v - 2) - 1 = v - 2) by row 6 and keep it down to row height - 4.
  constexpr int kWidth = 32, kHeight = 40;
  struct Case {
    uint32_t v;
    uint32_t settled;  // in every byte
  };
  const Case cases[] = {{1, 0}, {2, 0}, {3, 1}, {100, 98}, {255, 253}};
  for (const Case& c : cases) {
    std::vector<uint32_t> view(kWidth * kHeight, c.v * 0x01010101u);
    fadeView(view.data(), kWidth, kHeight);
    for (int y = 6; y <= kHeight - 4; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(view[y * kWidth + x], c.settled * 0x01010101u) << c.v << " at " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace karvex
