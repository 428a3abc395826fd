// Main-loop passes: the client framebuffer shows each pass's whole view.

#include <gtest/gtest.h>

#include <cstdint>

#include "mesh/test_meshes.h"
#include "raster/render_modes.h"
#include "shell/shell_fixture.h"

namespace karvex {
namespace {

using karvex::testing::makeMesh;

class MainLoopTest : public karvex::testing::ShellTest {
 protected:
  // View pixels whose client pixel (the view starts at client row kCaptionHeight) differs.
  uint32_t viewPixelsNotShown() const {
    const ViewSurfaces& s = program.surfaces;
    uint32_t differing = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        differing += platform.client[(y + kCaptionHeight) * platform.clientWidth + x] !=
                     s.viewBuffer[y * s.width + x];
      }
    }
    return differing;
  }
};

// A pass copies only the part of the view where this frame or the one shown before may have
// drawn. After every pass the client shows the whole view all the same: while the object
// turns, shrinks, moves off to the side, while the render mode changes (the shadow mode's
// backdrop fills the view) and while mesh-edit markers and motion blur come and go.
TEST_F(MainLoopTest, TheClientShowsTheWholeViewAfterEveryPass) {
  program.mesh = makeMesh({{0, 1, 0}, {-1, -0.6f, 0.5f}, {1, -0.6f, 0.5f}, {0, -0.3f, -1}},
                          {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
  refreshMesh(program.mesh, currentTexMapping(program.controls));
  const float zoom = program.view.zoom;
  const int32_t centreX = program.view.viewCentreX;
  struct Step {
    int mode;
    float zoom;
    int32_t shift;
    bool edit, blur, area;  // "edit mesh" "vert", "mot. blur" and "set tr. area" on
  };
  const Step steps[] = {
      {1, 1.0f, 0, false, false, false},     {1, 0.4f, 0, false, false, false},
      {4, 0.4f, 150, false, false, false},   {4, 1.2f, -100, false, false, false},
      {0, 0.5f, 0, false, false, false},     {2, 0.5f, 0, false, false, false},
      {2, 0.3f, 200, true, false, false},    {2, 0.3f, 200, false, false, false},
      {2, 0.3f, 200, false, false, true},    {2, 0.3f, 200, false, false, false},
      {10, 0.6f, -50, false, true, false},   {10, 0.6f, -50, false, false, false},
      {17, 0.8f, 0, false, false, false},    {14, 0.8f, 0, false, false, false},
      {3, 0.2f, 0, false, false, false}};
  program.triangulationArea = {10, 10, 90, 70};  // far left of the shifted mesh
  int exitCode = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "mode " << step.mode << " zoom " << step.zoom);
    program.controls.button(kDrawModel).currentOption = static_cast<uint8_t>(step.mode);
    program.controls.button(kEditMesh).currentOption = step.edit ? 1 : option::kEditOff;
    program.controls.button(kMotionBlur).currentOption = step.blur ? option::kOn : option::kOff;
    program.controls.button(kSetTriangulationArea).currentOption =
        step.area ? option::kOn : option::kOff;
    program.view.zoom = zoom * step.zoom;
    program.view.viewCentreX = centreX + step.shift;
    ASSERT_TRUE(runLoopPass(program, platform, exitCode));
    EXPECT_EQ(viewPixelsNotShown(), 0u);
  }
}

}  // namespace
}  // namespace karvex
