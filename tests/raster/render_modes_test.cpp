// The render-mode table: names, depth formats and clears, bands and pre-passes of each mode.

#include "raster/render_modes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace karvex {
namespace {

TEST(RenderModeTable, NamesAreExactly36CharactersPadded) {
  for (int mode = 0; mode < kRenderModeCount; ++mode) {
    EXPECT_EQ(std::strlen(renderModeInfo(static_cast<RenderMode>(mode)).name), 36u) << mode;
  }
  EXPECT_STREQ(renderModeInfo(RenderMode::FlatShading).name, "Flat Shading                        ");
  EXPECT_STREQ(renderModeInfo(RenderMode::SimpleLine).name, "Simple line without z coord. interp.");
  EXPECT_STREQ(renderModeInfo(RenderMode::DepthPeeling).name, "Depth peeling transparency          ");
}

TEST(RenderModeTable, EveryRowAsTheModesAreDefined) {
  // Float depth in modes 9, 10 and 15 to 20, four entries per pixel only in 19; halves in
  // 0 to 8, quadrants in 15 to 20, the whole view in 9 to 14; band clears only where no
  // main-thread pass comes between the clears and the raster workers (the glass modes and
  // weighted transparency run their depth passes on each quadrant's worker, depth peeling
  // its coverage counts and fragment lists).
  constexpr DepthFormat I = DepthFormat::Integer, F = DepthFormat::Float;
  constexpr BandLayout H = BandLayout::Halves, Q = BandLayout::Quadrants, W = BandLayout::WholeView;
  constexpr ClearSite M = ClearSite::BeforePasses, B = ClearSite::InBands;
  struct Row {
    DepthFormat depth;
    int entries;
    BandLayout layout;
    ClearSite clears;
    PrePass prePass;
  };
  const Row rows[kRenderModeCount] = {
      {I, 1, H, B, PrePass::ShadowBackdrop}, {I, 1, H, B, PrePass::None},
      {I, 1, H, B, PrePass::None},           {I, 1, H, B, PrePass::None},
      {I, 1, H, B, PrePass::None},           {I, 1, H, B, PrePass::None},
      {I, 1, H, B, PrePass::None},           {I, 1, H, B, PrePass::None},
      {I, 1, H, B, PrePass::None},           {F, 1, W, M, PrePass::None},
      {F, 1, W, M, PrePass::None},           {I, 1, W, M, PrePass::None},
      {I, 1, W, M, PrePass::None},           {I, 1, W, M, PrePass::None},
      {I, 1, W, M, PrePass::None},           {F, 1, Q, B, PrePass::None},
      {F, 1, Q, B, PrePass::None},           {F, 1, Q, B, PrePass::None},
      {F, 1, Q, B, PrePass::None},           {F, 4, Q, B, PrePass::None},
      {F, 1, Q, B, PrePass::None},
  };
  for (int mode = 0; mode < kRenderModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const RenderModeInfo& info = renderModeInfo(static_cast<RenderMode>(mode));
    const Row& row = rows[mode];
    EXPECT_EQ(info.depthFormat, row.depth);
    const DepthEntry far = row.depth == F ? floatDepthEntry(6000.1f) : integerDepthEntry(327680000);
    EXPECT_EQ(info.depthClear, far);
    EXPECT_EQ(info.depthEntriesPerPixel, row.entries);
    EXPECT_EQ(info.layout, row.layout);
    EXPECT_EQ(info.clears, row.clears);
    EXPECT_EQ(info.prePass, row.prePass);
  }
}

}  // namespace
}  // namespace karvex
