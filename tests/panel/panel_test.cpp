#include <gtest/gtest.h>

#include <vector>

#include "panel/panel.h"
#include "panel/panel_font.h"

namespace karvex {
namespace {

// True when the 8x16 box at (x, y) holds exactly the glyph of c (white ink, black ground).
bool glyphAt(const std::vector<uint32_t>& panel, int x, int y, char c) {
  for (int row = 0; row < 16; ++row) {
    const uint8_t bits = panelFontRow(static_cast<uint8_t>(c), row);
    for (int i = 0; i < 8; ++i) {
      const uint32_t expected = (bits >> i) & 1 ? 0u : 0x00FFFFFFu;
      const uint32_t actual = panel[(y + row) * kPanelWidth + x + i];
      // An outline pixel may stand where the glyph has background.
      if (actual != expected && !(expected == 0 && actual == kPanelInk)) return false;
    }
  }
  return true;
}

TEST(ControlTable, DefaultsAndRectangles) {
  const ControlTable table = defaultControlTable();
  EXPECT_EQ(table.option(kDrawModel), 20);
  EXPECT_EQ(table.option(kRunStop), option::kRun);
  EXPECT_EQ(table.option(kPipeSegments), 2);
  EXPECT_EQ(table.option(kSetWeldTolerance), 1);
  const ControlButton& last = table.button(kRemoveRedundant);
  EXPECT_EQ(last.left, 258);
  EXPECT_EQ(last.top, 142);
  EXPECT_EQ(last.bottom, 160);
  EXPECT_STREQ(table.button(kWholeOrPositive).label, "t&d wh|pos");
  for (int row = 0; row < kButtonCount; ++row) EXPECT_EQ(table.rows[row].id, row + 1);
}

TEST(Panel, OutlinesLabelsAndOptionNames) {
  const ControlTable table = defaultControlTable();
  std::vector<uint32_t> panel(kPanelWidth * kPanelHeight, 0x12345678);
  drawPanel(table, panel.data());

  // The first outline runs from (2, 2) to (85, 20) in green.
  for (int x = 2; x < 85; ++x) {
    EXPECT_EQ(panel[2 * kPanelWidth + x], kPanelInk) << x;
    EXPECT_EQ(panel[20 * kPanelWidth + x], kPanelInk) << x;
  }
  for (int y = 2; y <= 20; ++y) EXPECT_EQ(panel[y * kPanelWidth + 85], kPanelInk) << y;
  EXPECT_EQ(panel[kPanelWidth * kPanelHeight - 1], 0u);  // cleared to black

  EXPECT_TRUE(glyphAt(panel, 5, 2, 'r'));     // "rotary" at x = 5
  EXPECT_TRUE(glyphAt(panel, 95, 2, 'y'));    // its option "y   " at x = 95
  EXPECT_TRUE(glyphAt(panel, 223, 42, 'f'));  // "cur object" on "file" at x = 223
  EXPECT_TRUE(glyphAt(panel, 351, 2, 'i'));   // "speed" on "idle" at x = 351
  EXPECT_TRUE(glyphAt(panel, 133, 222, 't'));  // "t&d wh|pos"
}

TEST(Panel, HotkeysTakeTheFirstMatchingRow) {
  ControlTable table = defaultControlTable();
  const struct {
    uint16_t key;
    uint16_t id;
  } cases[] = {{'F', kDisplaceFactor}, {'H', kRemoveUnused}, {'I', kPipeSegments},
               {0x16, kNextMergeEdit}, {0x6D, kZoomOut},     {'Q', 0}};
  for (const auto& c : cases) EXPECT_EQ(pressHotkey(table, c.key), c.id) << c.key;
  EXPECT_EQ(table.option(kPipeCurveType), 0);  // never reached by "I"
}

TEST(Panel, CountersWrapAtTheirOptionCount) {
  ControlTable table = defaultControlTable();
  for (int i = 0; i < 255; ++i) cycleOption(table.button(kRandomShadow));
  EXPECT_EQ(table.option(kRandomShadow), 0);
  for (int i = 0; i < 21; ++i) cycleOption(table.button(kDrawModel));
  EXPECT_EQ(table.option(kDrawModel), 20);
}

TEST(Panel, ButtonAtUsesInclusiveRectangles) {
  ControlTable table = defaultControlTable();
  EXPECT_EQ(buttonAt(table, 2, 2)->id, kRotary);
  EXPECT_EQ(buttonAt(table, 85, 20)->id, kRotary);
  EXPECT_EQ(buttonAt(table, 85, 22)->id, kMotionBlur);
  EXPECT_EQ(buttonAt(table, 86, 10), nullptr);
  EXPECT_EQ(buttonAt(table, 300, 200), nullptr);
}

}  // namespace
}  // namespace karvex
