#include "raster/face_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "maps/bump_map.h"
#include "mesh/vector_math.h"
#include "raster/face_strips.h"
#include "raster/rasterizer.h"
#include "raster/raster_surface.h"
#include "raster/render_modes.h"

namespace karvex {
namespace {

using testing::seedTrace;
using testing::Surface;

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
  EXPECT_EQ(sorted, all);
  auto nearest = [&](uint16_t f) {
    return std::min({depths[many[f].a], depths[many[f].b], depths[many[f].c]});
  };
  // Within a step (1/16 of the points' depths, at most 375) the order may go back by less
  // than one step.
  const auto [least, greatest] = std::minmax_element(depths.begin(), depths.end());
  const int step = (*greatest - *least + 16) / 16;
  for (size_t k = 1; k < manyOrder.size(); ++k) {
    EXPECT_GT(nearest(manyOrder[k]) - nearest(manyOrder[k - 1]), -step) << k;
  }
}

// A mesh of many faces over few distinct screen positions, so that faces tie at most of
// their pixels, each vertex with its own normal and texture coordinates, and maps whose
// texels all differ: faces that tie draw different pixels.
struct TiedScene {
  Mesh mesh;
  MapSet maps;
  std::vector<ScreenPoint> points;

  TiedScene(uint32_t seed, int width, int height) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-4.0f, width + 4.0f), y(-4.0f, height + 4.0f),
        z(-40.0f, 40.0f);
    std::uniform_int_distribution<int> texel(0, 511), position(0, 8), vertex(0, 59);
    std::normal_distribution<float> gauss;
    Vector3f positions[9];
    for (Vector3f& p : positions) p = {x(random), y(random), z(random)};
    // Small faces too, for spans of one to three pixels.
    positions[8] = {positions[7].x + 2.0f, positions[7].y + 3.0f, positions[7].z};
    mesh.vertexCount = 60;
    mesh.faceCount = 300;
    allocateMesh(mesh);
    for (uint32_t i = 0; i < 60; ++i) {
      mesh.screenVertices[i] = positions[position(random)];
      mesh.viewNormals[i] = normalized({gauss(random), gauss(random), gauss(random)});
      mesh.texCoords[i] = {static_cast<int16_t>(texel(random)),
                           static_cast<int16_t>(texel(random))};
    }
    for (uint32_t f = 0; f < 300; ++f) {
      mesh.faces[f] = {static_cast<uint16_t>(vertex(random)), static_cast<uint16_t>(vertex(random)),
                       static_cast<uint16_t>(vertex(random))};
    }
    points.resize(60);
    roundScreenPoints(mesh.screenVertices.data(), 60, points.data());
    for (uint32_t i = 0; i < kMapTexels; ++i) {
      maps.environmentMap[i] = i * 40503u + 7;
      maps.textureImage[i] = i * 2654435761u;
      maps.lightMap[i] = i * 2246822519u;
      maps.bumpMap[i] = static_cast<uint8_t>((i * 2246822519u) >> 27);
    }
    makeBumpSlopes(maps.bumpMap.data(), maps.bumpSlopes.data());
  }

  // Both bands of the mode, its faces in order (null: stored order), each band at once or
  // strip by strip, by the given build of the loops; the writers start as garbage.
  void draw(RenderMode mode, const uint16_t* order, Surface& s, bool inStrips = false,
            FillerIsa isa = FillerIsa::Sse3) const {
    std::vector<uint16_t> writers(s.view.size(), 0x1234);
    const RasterScene scene{mode,
                            &mesh,
                            points.data(),
                            maps.textureImage.data(),
                            maps.environmentMap.data(),
                            maps.lightMap.data(),
                            maps.bumpSlopes.data(),
                            nullptr,
                            nullptr,
                            order,
                            order != nullptr ? uint32_t{mesh.faceCount} : 0u,
                            isa};
    RasterTarget target{s.view.data(), s.depth.data(), s.width, s.height};
    target.faceWriters = writers.data();
    const BandLayout layout = renderModeInfo(mode).layout;
    FaceStrips strips;
    for (int b = 0; b < bandCount(layout); ++b) {
      const RasterBand band = bandOf(layout, b, s.width, s.height);
      if (inStrips) {
        rasterizeBandInStrips(scene, target, band, strips, [](RasterBand) {});
      } else {
        rasterizeMesh(scene, target, band);
      }
    }
  }
};

// Also by the SSE4.1 build of the loops, where the processor has it: its pixels are the SSE3
// build's.
TEST(NearFirstFaceOrder, EveryModeThatDrawsInItGivesTheImageOfTheStoredOrder) {
  // Bands of 75 rows, three strips each: faces cross the borders of strips and bands.
  constexpr int kW = 40, kH = 150;
  std::vector<FillerIsa> builds = {FillerIsa::Sse3};
  if (processorFillerIsa() == FillerIsa::Sse41) builds.push_back(FillerIsa::Sse41);
  int modes = 0;
  for (int m = 0; m < kRenderModeCount; ++m) {
    const RenderMode mode = static_cast<RenderMode>(m);
    if (!renderModeInfo(mode).drawsNearFirst) continue;
    ++modes;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(seedTrace(seed));
      SCOPED_TRACE(m);
      const TiedScene scene(seed, kW, kH);
      Surface stored(kW, kH);
      scene.draw(mode, nullptr, stored);

      std::vector<uint16_t> nearFirst(300), reversed(300);
      std::vector<uint8_t> steps(300);
      nearFirstFaceOrder(scene.mesh.faces.data(), 300, scene.points.data(), 60, steps.data(),
                         nearFirst.data());
      for (uint16_t f = 0; f < 300; ++f) reversed[f] = static_cast<uint16_t>(299 - f);
      for (const FillerIsa isa : builds) {
        SCOPED_TRACE(isa == FillerIsa::Sse41 ? "SSE4.1 build" : "SSE3 build");
        if (isa != FillerIsa::Sse3) {
          Surface drawn(kW, kH);
          scene.draw(mode, nullptr, drawn, false, isa);
          ASSERT_EQ(drawn.view, stored.view);
          ASSERT_EQ(drawn.depth, stored.depth);
        }
        for (const std::vector<uint16_t>* order : {&nearFirst, &reversed}) {
          for (const bool inStrips : {false, true}) {
            SCOPED_TRACE(inStrips ? "strip by strip" : "each band at once");
            Surface drawn(kW, kH);
            scene.draw(mode, order->data(), drawn, inStrips, isa);
            ASSERT_EQ(drawn.view, stored.view);
            ASSERT_EQ(drawn.depth, stored.depth);
          }
        }
      }
    }
  }
  EXPECT_GT(modes, 0);
}

}  // namespace
}  // namespace karvex
