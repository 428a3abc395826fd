// Whole frames of "Shadow + spot light" with the startup lights: the faces' spot-light colours
// as the frame driver and its two workers draw them.

#include <gtest/gtest.h>

#include <cstdint>

#include "frame/frame_driver.h"
#include "mesh/test_meshes.h"
#include "raster/render_modes.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

constexpr int kWidth = 64, kHeight = 48;

TEST(SpotLightFrame, FaceFacingAwayFromTheLightShowsTheRotatedMidColour) {
  // A square across the view's centre, turned so its normals point away from the viewer and
  // from the spot light at (-500, -500, -900): every vertex has d = 0, so the whole face shows
  // blue 11, green 51, red 71.
  for (bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "winding reversed" : "winding as stored");
    Mesh mesh = karvex::testing::makeMesh(
        {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
        flipped ? std::vector<FaceIndices>{{0, 2, 1}, {0, 3, 2}}
                : std::vector<FaceIndices>{{0, 1, 2}, {0, 2, 3}});
    refreshMesh(mesh, TexMapping::PlanarXY);
    ViewState view;
    initViewState(view, kWidth, kHeight);
    view.zoom = 16;
    ControlTable controls = defaultControlTable();
    controls.button(kDrawModel).currentOption = static_cast<uint8_t>(RenderMode::ShadowSpotLight);
    const LightRig lights = defaultLightRig();
    MapSet maps;
    ViewSurfaces surfaces;
    allocateViewSurfaces(surfaces, kWidth, kHeight);
    PosixWorkerThreads workers;
    FrameContext frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
    renderFrame(frame);
    if (mesh.viewNormals[0].z < 0) continue;  // this winding faces the viewer and the light
    ASSERT_GT(mesh.viewNormals[0].z, 0.99f);
    // The centre and a pixel in each half (each drawn by its own worker).
    for (int y : {kHeight / 2 - 10, kHeight / 2, kHeight / 2 + 10}) {
      EXPECT_EQ(surfaces.viewBuffer[y * kWidth + kWidth / 2], 0x0047330Bu) << "row " << y;
    }
    return;
  }
  FAIL() << "neither winding faces away from the viewer";
}

}  // namespace
}  // namespace karvex
