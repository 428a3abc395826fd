#include <gtest/gtest.h>

#include "frame/geometry.h"
#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

using WindowProcedureTest = ShellTest;

TEST_F(WindowProcedureTest, HotkeysActivateTheFirstMatchingRow) {
  const struct {
    uint16_t key;
    ButtonId activated;
  } cases[] = {
      {'F', kDisplaceFactor}, {'H', kRemoveUnused}, {'I', kPipeSegments},
      {0x16, kNextMergeEdit}, {0x6B, kZoomIn},      {0x20, kDrawModel},
  };
  for (const auto& c : cases) {
    const ControlTable before = program.controls;
    pressKey(c.key);
    for (int id = 1; id <= kButtonCount; ++id) {
      const uint8_t expected = before.option(static_cast<ButtonId>(id));
      const ControlButton& b = program.controls.button(static_cast<ButtonId>(id));
      if (id == c.activated) {
        EXPECT_EQ(b.currentOption, (expected + 1) % b.optionCount) << c.key;
      } else {
        EXPECT_EQ(b.currentOption, expected) << "key " << c.key << " moved row " << id;
      }
    }
    EXPECT_EQ(program.shell.activatedId, 0);  // the command ran and cleared it
  }
}

TEST_F(WindowProcedureTest, SpaceCyclesTheRenderModeThroughAllModes) {
  EXPECT_EQ(program.controls.option(kDrawModel), 20);
  pressKey(0x20);
  EXPECT_EQ(program.controls.option(kDrawModel), 0);
  pressKey(0x20, 20);
  EXPECT_EQ(program.controls.option(kDrawModel), 20);
}

TEST_F(WindowProcedureTest, PressOnOneButtonAndReleaseOnAnotherActivatesNothing) {
  const auto [zx, zy] = buttonPoint(kZoomIn);
  const auto [ox, oy] = buttonPoint(kZoomOut);
  const float zoom = program.view.zoom;
  send(mouse(MessageKind::LeftDown, zx, zy));
  EXPECT_EQ(program.controls.button(kZoomIn).state, 1);
  // The pressed look: an inner outline two pixels inside the button.
  const ControlButton& zoomIn = program.controls.button(kZoomIn);
  EXPECT_EQ(program.panelBitmap[(zoomIn.top + 2) * kPanelWidth + zoomIn.left + 2], kPanelInk);

  send(mouse(MessageKind::LeftUp, ox, oy));
  EXPECT_FLOAT_EQ(program.view.zoom, zoom);
  EXPECT_EQ(program.controls.button(kZoomIn).state, 1);  // still armed
  EXPECT_EQ(program.panelBitmap[(zoomIn.top + 2) * kPanelWidth + zoomIn.left + 2], 0u);

  // A later release over the armed button activates it without a new press.
  send(mouse(MessageKind::LeftUp, zx, zy));
  EXPECT_FLOAT_EQ(program.view.zoom, zoom * 1.2f);
  EXPECT_EQ(program.controls.button(kZoomIn).state, 0);
}

TEST_F(WindowProcedureTest, CustomRotationFollowsALeftDragAnywhere) {
  program.controls.button(kRotary).currentOption = option::kRotaryCustom;
  const auto [px, py] = buttonPoint(kSpeed);  // a press on the panel also starts it
  send(mouse(MessageKind::LeftDown, px, py));
  send(mouse(MessageKind::MouseMove, px - 8, py + 12));
  EXPECT_EQ(static_cast<uint16_t>(program.customRotation.dragX) >> 2, 16382);
  advanceRotation(program.view, program.controls, program.customRotation);
  EXPECT_EQ(program.view.rotationStepX, 254);
  EXPECT_EQ(program.view.rotationStepY, 3);
  // After the release the offset stays in force, and moves no longer change it.
  send(mouse(MessageKind::LeftUp, px - 8, py + 12));
  send(mouse(MessageKind::MouseMove, px + 100, py));
  EXPECT_EQ(program.customRotation.dragX, -8);
}

TEST_F(WindowProcedureTest, RightDragScrollsTheTextureWithTheMouse) {
  uint32_t* texture = program.maps.textureImage.data();
  const std::vector<uint32_t> before(texture, texture + kMapTexels);
  send(mouse(MessageKind::RightDown, 100, 100));
  send(mouse(MessageKind::MouseMove, 103, 100));
  send(mouse(MessageKind::RightUp, 103, 100));
  for (int u = 3; u < 512; ++u) EXPECT_EQ(texture[u], before[u - 3]) << u;
  send(mouse(MessageKind::MouseMove, 200, 200));  // no drag any more
  EXPECT_EQ(texture[19], before[16]);
}

TEST_F(WindowProcedureTest, EscapeAndDestroyPostQuitWithCodeZero) {
  for (const WindowMessage& m : {key(0x1B), WindowMessage{MessageKind::Destroy}}) {
    platform.messages.clear();
    send(m);
    ASSERT_FALSE(platform.messages.empty());
    EXPECT_EQ(platform.messages.front().kind, MessageKind::Quit);
    EXPECT_EQ(platform.messages.front().exitCode, 0);
  }
}

TEST_F(WindowProcedureTest, LoopPassShowsViewPanelAndCaption) {
  int exitCode = -1;
  program.controls.button(kDrawModel).currentOption = 1;
  buildLightMap(program.lights, program.maps.lightMap.data());
  ASSERT_TRUE(runLoopPass(program, platform, exitCode));
  EXPECT_EQ(platform.sleeps, 1);  // "speed" idle
  // Panel at (screenWidth - 400, 0): the first outline's corner (2, 2).
  EXPECT_EQ(platform.pixel(platform.screenWidth - 400 + 2, 2), kPanelInk);
  // Caption: white ink somewhere in the first glyph box at (10, 10), black around it.
  bool ink = false;
  for (int y = 10; y < 26; ++y)
    for (int x = 10; x < 18; ++x) ink |= platform.pixel(x, y) == 0x00FFFFFFu;
  EXPECT_TRUE(ink);
  EXPECT_EQ(platform.pixel(10 + 8 * 35 + 4, 12), 0u);  // trailing spaces are drawn black
  // The view at (0, 30) shows the object drawn in mode 1: some pixel has byte 3 = 0xFF.
  bool drawn = false;
  for (int y = 30; y < 30 + program.shell.viewHeight && !drawn; ++y)
    for (int x = 0; x < program.shell.viewWidth; ++x) drawn |= (platform.pixel(x, y) >> 24) == 0xFF;
  EXPECT_TRUE(drawn);

  platform.postQuit(0);
  EXPECT_FALSE(runLoopPass(program, platform, exitCode));
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace karvex::testing
