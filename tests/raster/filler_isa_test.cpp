#include "raster/filler_isa.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/face_order.h"
#include "raster/raster_surface.h"
#include "raster/render_modes.h"
#include "raster/tied_scene.h"

namespace karvex {
namespace {

using testing::seedTrace;
using testing::Surface;
using testing::TiedScene;

// Both builds of the loops draw the same pixels and depths in every mode drawn in bands with
// the integer depth, in its draw order: faces that tie, spans of every length, faces past
// the view's borders.
TEST(FillerIsa, TheSse41BuildDrawsThePixelsOfTheSse3Build) {
  if (processorFillerIsa() != FillerIsa::Sse41) GTEST_SKIP() << "no SSE4.1 on this processor";
  constexpr int kW = 40, kH = 30;
  for (int m = 0; m < kRenderModeCount; ++m) {
    const RenderMode mode = static_cast<RenderMode>(m);
    const RenderModeInfo& info = renderModeInfo(mode);
    if (info.layout != BandLayout::Halves || info.prePass != PrePass::None) continue;
    SCOPED_TRACE(m);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(seedTrace(seed));
      const TiedScene scene(seed, kW, kH);
      std::vector<uint16_t> nearFirst(scene.mesh.faceCount);
      std::vector<uint8_t> steps(scene.mesh.faceCount);
      nearFirstFaceOrder(scene.mesh.faces.data(), scene.mesh.faceCount, scene.points.data(),
                         scene.mesh.vertexCount, steps.data(), nearFirst.data());
      const uint16_t* order = info.drawsNearFirst ? nearFirst.data() : nullptr;
      Surface sse3(kW, kH), sse41(kW, kH);
      scene.draw(mode, order, sse3, false, FillerIsa::Sse3);
      scene.draw(mode, order, sse41, false, FillerIsa::Sse41);
      ASSERT_EQ(sse41.view, sse3.view);
      ASSERT_EQ(sse41.depth, sse3.depth);
    }
  }
}

}  // namespace
}  // namespace karvex
