#include "panel/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "panel/panel_font.h"

namespace karvex {
namespace {

constexpr uint32_t kBackground = 0x12345678;
constexpr uint32_t kColour = 0x0000FF00;
constexpr uint32_t kWhite = 0x00FFFFFF;

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

// A small surface filled with a background value.
struct Surface {
  int width, height;
  std::vector<uint32_t> pixels;

  Surface(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kBackground) {}

  PlotContext plot() { return PlotContext{pixels.data(), width, kColour}; }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  // Every pixel that no longer holds the background.
  PixelSet written() const {
    PixelSet result;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != kBackground) result.insert({x, y});
    return result;
  }
};

TEST(FillWordsTest, WritesExactlyCountWords) {
  // Counts around the 16-word block size; sentinels on both sides must survive.
  for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    std::vector<uint32_t> words(count + 2, kBackground);
    fillWords(words.data() + 1, count, 0xCAFEF00D);
    EXPECT_EQ(words.front(), kBackground) << count;
    EXPECT_EQ(words.back(), kBackground) << count;
    for (uint32_t i = 1; i <= count; ++i) ASSERT_EQ(words[i], 0xCAFEF00Du) << count << " " << i;
  }
}

TEST(DrawSpanTest, CoversLowUpToHighExclusiveOrOnePixel) {
  struct Case {
    int xa, xb;
    PixelSet expected;
  };
  const Case cases[] = {
      {5, 5, {{5, 3}}},
      {5, 9, {{5, 3}, {6, 3}, {7, 3}, {8, 3}}},
      {9, 5, {{5, 3}, {6, 3}, {7, 3}, {8, 3}}},
      {0, 1, {{0, 3}}},
  };
  for (const Case& c : cases) {
    Surface s(12, 6);
    drawSpan(s.plot(), c.xa, 3, c.xb);
    EXPECT_EQ(s.written(), c.expected) << c.xa << ".." << c.xb;
    EXPECT_EQ(s.at(c.expected.begin()->first, 3), kColour);
  }
}

TEST(DrawLineTest, PixelsPerRow) {
  struct Case {
    int x0, y0, x1, y1;
    PixelSet expected;
  };
  const Case cases[] = {
      // Vertical: one pixel per row, both ends included.
      {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      // n = 3, step = 87381: integer parts 0, 1, 3, 4; (4, 2) is not drawn.
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      // The same line given from its other end.
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      // Leaning left: step is negative and truncated toward zero.
      {4, 0, 0, 2, {{3, 0}, {1, 1}, {2, 1}, {0, 2}}},
      // Horizontal: a plain span.
      {6, 1, 2, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
  };
  for (const Case& c : cases) {
    Surface s(8, 5);
    drawLine(s.plot(), c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(s.written(), c.expected)
        << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
  }
}

TEST(FrameRectTest, FirstButtonOutline) {
  Surface s(90, 24);
  frameRect(s.plot(), 2, 2, 85, 20);
  PixelSet expected;
  for (int x = 2; x <= 84; ++x) {
    expected.insert({x, 2});
    expected.insert({x, 20});
  }
  for (int y = 2; y <= 20; ++y) {
    expected.insert({2, y});
    expected.insert({85, y});
  }
  EXPECT_EQ(s.written(), expected);
  for (auto [x, y] : {std::pair{85, 2}, {85, 20}, {2, 20}, {2, 2}}) EXPECT_EQ(s.at(x, y), kColour);
}

TEST(FrameRectTest, DegenerateRectangleIsOnePixel) {
  Surface s(5, 5);
  frameRect(s.plot(), 2, 3, 2, 3);
  EXPECT_EQ(s.written(), (PixelSet{{2, 3}}));
}

// The ink pixels of one glyph cell at (x, y), read from the font.
PixelSet glyphInk(uint8_t character, int x, int y) {
  PixelSet ink;
  for (int row = 0; row < 16; ++row)
    for (int i = 0; i < 8; ++i)
      if ((panelFontRow(character, row) & (1u << i)) == 0) ink.insert({x + i, y + row});
  return ink;
}

TEST(DrawTextTest, WhiteInkOnZeroBitsAndEightPixelAdvance) {
  Surface s(40, 20);
  drawText(3, 2, "Ab1", s.pixels.data(), s.width);

  PixelSet expected = glyphInk('A', 3, 2);
  expected.merge(glyphInk('b', 11, 2));
  expected.merge(glyphInk('1', 19, 2));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(s.written(), expected);
  for (auto [x, y] : expected) EXPECT_EQ(s.at(x, y), kWhite);
}

TEST(DrawTextTest, EmptyTextAndSpaceLeaveBackground) {
  Surface s(20, 16);
  drawText(0, 0, "", s.pixels.data(), s.width);
  drawText(0, 0, "  ", s.pixels.data(), s.width);
  EXPECT_TRUE(s.written().empty());
}

TEST(PanelFontTest, LookupFollowsBlockLayout) {
  // Row L of character (h << 4 | l) is byte 256 h + 16 L + 15 - l.
  struct Case {
    uint8_t character;
    int row;
    int offset;
  };
  const Case cases[] = {
      {0x00, 0, 15}, {0x0F, 0, 0}, {0x0F, 15, 240}, {' ', 3, 575},
      {'A', 5, 1118}, {'z', 10, 1957}, {0xFF, 15, 4080},
  };
  for (const Case& c : cases)
    EXPECT_EQ(panelFontRow(c.character, c.row), kPanelFont[c.offset])
        << int{c.character} << " " << c.row;
}

TEST(PanelFontTest, PrintableGlyphsHaveInkOthersAreBlank) {
  for (int c = 0; c < 256; ++c) {
    const bool hasInk = !glyphInk(static_cast<uint8_t>(c), 0, 0).empty();
    const bool printable = c > ' ' && c < 127;
    EXPECT_EQ(hasInk, printable) << "character " << c;
  }
}

TEST(PanelFontTest, GlyphsAreUprightAndNotMirrored) {
  // 'L' has its stem on the left and its foot at the bottom; '_' sits at the bottom.
  const PixelSet l = glyphInk('L', 0, 0);
  int leftmost = 8, lowest = -1;
  for (auto [x, y] : l) {
    leftmost = std::min(leftmost, x);
    lowest = std::max(lowest, y);
  }
  int stemRows = 0, footWidth = 0;
  for (auto [x, y] : l) {
    if (x == leftmost) ++stemRows;
    if (y == lowest) ++footWidth;
  }
  EXPECT_LT(leftmost, 3);
  EXPECT_GE(stemRows, 6);
  EXPECT_GE(footWidth, 4);

  for (auto [x, y] : glyphInk('_', 0, 0)) EXPECT_GE(y, 11);
}

}  // namespace
}  // namespace karvex
