/*
 * Checks a coarse near-to-far ordering of faces and that drawing in it leaves the picture
 * unchanged. Small tables fix the exact order, and a random mesh then shows that each face appears
 * once and that depths go back by less than one step. The last test draws the same scenes in
 * stored, near-first and reversed order and requires equal colours and depths. The caller supplies
 * the step and order arrays, with one entry a face.
 */
#include "raster/face_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "raster/fill_lit_texture.h"
#include "raster/hidden_faces.h"
#include "raster/raster_surface.h"
#include "raster/render_modes.h"
#include "raster/tied_scene.h"

namespace karvex {
namespace {

using testing::seedTrace;
using testing::Surface;
using testing::TiedScene;

// Position and float depth are the same for all points, so only the integer depth can decide the
// order.
std::vector<ScreenPoint> pointsAtDepths(const std::vector<int16_t>& depths) {
  std::vector<ScreenPoint> points;
  for (int16_t d : depths) points.push_back({0, 0, d, 0.0f});
  return points;
}

TEST(NearFirstFaceOrder, PutsNearerFacesFirstAndKeepsStoredOrderInsideAStep) {
  struct Case {
    std::vector<int16_t> depths;  // one point a face: face f is (f, f, f)
    std::vector<uint16_t> order;
  };
  // Smaller depths are nearer. In the first row face 3 (-20) leads, then faces 1 and 4 (both 10)
  // in stored order, then 0 and 2 (both 50). The rows with -32768 and 32767 span 65535, which a
  // 16-bit difference could not hold.
  const Case cases[] = {
      {{50, 10, 50, -20, 10}, {3, 1, 4, 0, 2}},
      // 1001 depths in 16 steps: 0 and 50 share the first step, stored order decides there.
      {{0, 1000, 50, 0}, {0, 2, 3, 1}},
      {{7, 7, 7}, {0, 1, 2}},
      {{-32768, 32767}, {0, 1}},
      {{32767, -32768}, {1, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<ScreenPoint> points = pointsAtDepths(c.depths);
    std::vector<FaceIndices> faces;
    for (uint16_t f = 0; f < c.depths.size(); ++f) faces.push_back({f, f, f});
    // 0xFFFF is no face number here, so an entry left unwritten fails the comparison.
    std::vector<uint16_t> order(faces.size(), 0xFFFF);
    std::vector<uint8_t> steps(faces.size());
    const uint32_t count = static_cast<uint32_t>(faces.size());
    nearFirstFaceOrder(faces.data(), count, points.data(), count, steps.data(), order.data());
    EXPECT_EQ(order, c.order) << "first depth " << c.depths[0];
  }
}

TEST(NearFirstFaceOrder, TakesTheNearestPointOfEachFaceAndEveryFaceOnce) {
  // Face 0's nearest point is its last one.
  const std::vector<ScreenPoint> twoFaces = pointsAtDepths({90, 80, -5, 40});
  const FaceIndices faces[2] = {{0, 1, 2}, {3, 3, 3}};
  uint16_t order[2];
  uint8_t steps[2];
  nearFirstFaceOrder(faces, 2, twoFaces.data(), 4, steps, order);
  // Its depth of -5 beats the 40 of face 1. Judged by its first two points, 90 and 80, face 0
  // would come second.
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);

  std::mt19937 random(5);
  std::uniform_int_distribution<int> depth(-3000, 3000), vertex(0, 99);
  std::vector<int16_t> depths(100);
  for (int16_t& d : depths) d = static_cast<int16_t>(depth(random));
  const std::vector<ScreenPoint> points = pointsAtDepths(depths);
  std::vector<FaceIndices> many(2000);
  for (FaceIndices& f : many) {
    f = {static_cast<uint16_t>(vertex(random)), static_cast<uint16_t>(vertex(random)),
         static_cast<uint16_t>(vertex(random))};
  }
  std::vector<uint16_t> manyOrder(many.size());
  std::vector<uint8_t> steps2000(many.size());
  nearFirstFaceOrder(many.data(), 2000, points.data(), 100, steps2000.data(), manyOrder.data());
  std::vector<uint16_t> sorted = manyOrder;
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint16_t> all(many.size());
  std::iota(all.begin(), all.end(), 0);
  // Once sorted, the order must be exactly 0 to 1999, which rules out both lost and repeated
  // faces.
  EXPECT_EQ(sorted, all);
  auto nearest = [&](uint16_t f) {
    return std::min({depths[many[f].a], depths[many[f].b], depths[many[f].c]});
  };
  // Within a step (1/16 of the points' depths, at most 375) the order may go back by less
  // than one step.
  const auto [least, greatest] = std::minmax_element(depths.begin(), depths.end());
  // This is the depth range divided by 16, rounded down, plus one, so 16 steps cover it all. A
  // range of 1000 gives 1016 / 16 = 63, and 16 * 63 = 1008.
  const int step = (*greatest - *least + 16) / 16;
  for (size_t k = 1; k < manyOrder.size(); ++k) {
    EXPECT_GT(nearest(manyOrder[k]) - nearest(manyOrder[k - 1]), -step) << k;
  }
}

TEST(NearFirstFaceOrder, EveryModeThatDrawsInItGivesTheImageOfTheStoredOrder) {
  // Bands of 75 rows, three strips each: faces cross the borders of strips and bands.
  constexpr int kW = 40, kH = 150;
  int modes = 0;
  for (int m = 0; m < kRenderModeCount; ++m) {
    const RenderMode mode = static_cast<RenderMode>(m);
    if (!renderModeInfo(mode).drawsNearFirst) continue;
    ++modes;
    int hidden = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(seedTrace(seed));
      SCOPED_TRACE(m);
      const TiedScene scene(seed, kW, kH);
      Surface stored(kW, kH);
      // With a null order the faces are drawn as stored, and this result is the reference for the
      // draws below.
      scene.draw(mode, nullptr, stored);
      // Faces behind the final depths, which drawn nearest first may be left out.
      const int32_t depthScale =
          renderModeInfo(mode).draw == drawLitTextureFaces ? 1 << kLitTextureDepthBits : 256;
      for (const FaceIndices& f : scene.mesh.faces) {
        const ScreenPoint p[3] = {scene.points[f.a], scene.points[f.b], scene.points[f.c]};
        // Faces outside the view are not counted, since they would say nothing about depth.
        hidden += triangleMeetsBand(p[0].y, p[1].y, p[2].y, stored.wholeView()) &&
                  faceHiddenInBand(p, stored.wholeView(), stored.depth.data(), kW, depthScale);
      }

      std::vector<uint16_t> nearFirst(300), reversed(300);
      std::vector<uint8_t> steps(300);
      nearFirstFaceOrder(scene.mesh.faces.data(), 300, scene.points.data(), 60, steps.data(),
                         nearFirst.data());
      // Here the later of two stored faces is drawn first, so a pixel where equal depths were
      // settled by drawing order would differ.
      for (uint16_t f = 0; f < 300; ++f) reversed[f] = static_cast<uint16_t>(299 - f);
      for (const std::vector<uint16_t>* order : {&nearFirst, &reversed}) {
        for (const bool inStrips : {false, true}) {
          SCOPED_TRACE(inStrips ? "strip by strip" : "each band at once");
          // Each draw needs a fresh surface, because depths left by an earlier one would affect
          // which pixels are written.
          Surface drawn(kW, kH);
          scene.draw(mode, order->data(), drawn, inStrips);
          ASSERT_EQ(drawn.view, stored.view);
          // Equal colours alone could hide a wrong stored depth.
          ASSERT_EQ(drawn.depth, stored.depth);
        }
      }
    }
    // Without enough hidden faces the scenes would hardly test the case where order matters.
    EXPECT_GT(hidden, 10) << m;
  }
  // Fails if no mode has drawsNearFirst set, as the loop would then have compared nothing.
  EXPECT_GT(modes, 0);
}

}  // namespace
}  // namespace karvex
