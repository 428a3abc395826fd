// Faces hidden behind the stored depths: the fillers of the modes drawn nearest first stay
// inside the reach and above the least depth the test assumes at their depth scale, and the test reads every
// stored depth of that reach and nothing outside it.

#include "raster/hidden_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "raster/fill_bump.h"
#include "raster/fill_bump_texture.h"
#include "raster/fill_env_texture.h"
#include "raster/fill_lit_texture.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::seedTrace;
using testing::Surface;

// The reach of faceHiddenInBand written out, before clipping: rows top <= y < bottom,
// columns left <= x < right.
struct Reach {
  int top, bottom, left, right;
};
Reach reachOf(const ScreenPoint p[3]) {
  const int top = std::min({p[0].y, p[1].y, p[2].y});
  const int bottom = std::max({p[0].y, p[1].y, p[2].y});
  const int overshoot = edgeOvershootColumns(bottom - top);
  return {top, bottom, std::min({p[0].x, p[1].x, p[2].x}) - overshoot,
          std::max({p[0].x, p[1].x, p[2].x}) + 1 + overshoot};
}

TEST(HiddenFaces, FillersDrawNoPixelOutsideTheReachOrBelowTheLeastDepth) {
  // Steep depths over tall and wide faces, many of them reaching past the view, stress the
  // rounded steps of the bump-mapped texture fill; all pixels start at the clear depth, so
  // every candidate inside the view is written and seen.
  constexpr int kW = 96, kH = 80;
  MapSet maps;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(-60, kW + 60), y(-60, kH + 60), texel(-600, 1100);
  std::uniform_int_distribution<int> depth(-32768, 32767), smallSpread(-300, 300);
  using Fill = void (*)(const ScreenPoint*, const MapCoord*, const MapCoord*, const MapSet&,
                        Surface&);
  const struct {
    const char* name;
    int32_t depthScale;
    Fill fill;
  } fillers[] = {
      {"bump", 256, [](const ScreenPoint* p, const MapCoord* t, const MapCoord* e, const MapSet& m,
                  Surface& s) {
         fillBumpTriangle(p, t, e, s.wholeView(), m.bumpSlopes.data(), m.environmentMap.data(),
                          s.spans());
       }},
      {"environment and texture", 256,
       [](const ScreenPoint* p, const MapCoord* t, const MapCoord* e, const MapSet& m,
          Surface& s) {
         fillEnvTextureTriangle(p, t, e, s.wholeView(), m.environmentMap.data(),
                                m.textureImage.data(), s.spans());
       }},
      {"bump and texture", 256,
       [](const ScreenPoint* p, const MapCoord* t, const MapCoord* e, const MapSet& m,
          Surface& s) {
         fillBumpTextureTriangle(p, t, e, t, s.wholeView(), m.bumpSlopes.data(),
                                 m.environmentMap.data(), m.textureImage.data(), s.spans());
       }},
      {"light and texture", 1 << kLitTextureDepthBits,
       [](const ScreenPoint* p, const MapCoord* t, const MapCoord* e, const MapSet& m,
          Surface& s) {
         // The environment coordinates serve as light channels of 0..255.
         const LightColour light[3] = {
             {uint16_t(e[0].u & 255), uint16_t(e[0].v & 255), uint16_t(e[1].u & 255)},
             {uint16_t(e[1].v & 255), uint16_t(e[2].u & 255), uint16_t(e[2].v & 255)},
             {uint16_t(e[0].v & 255), uint16_t(e[2].u & 255), uint16_t(e[1].u & 255)}};
         fillLitTextureTriangle(p, light, t, s.wholeView(), m.textureImage.data(), s.spans());
       }},
  };
  int written = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    ScreenPoint p[3];
    MapCoord tex[3], env[3];
    // Half the faces with depths from the whole 16-bit range, half close together.
    const int base = depth(random);
    for (int k = 0; k < 3; ++k) {
      const int d = trial % 2 ? depth(random) : std::clamp(base + smallSpread(random), -32768, 32767);
      p[k] = {static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)),
              static_cast<int16_t>(d), 0.0f};
      tex[k] = {static_cast<int16_t>(texel(random)), static_cast<int16_t>(texel(random))};
      env[k] = {static_cast<int16_t>(texel(random)), static_cast<int16_t>(texel(random))};
    }
    const Reach reach = reachOf(p);
    for (const auto& filler : fillers) {
      const int32_t least = leastFaceDepth(p, filler.depthScale);
      Surface s(kW, kH);
      filler.fill(p, tex, env, maps, s);
      for (int py = 0; py < kH; ++py) {
        for (int px = 0; px < kW; ++px) {
          const int32_t d = s.depthAt(px, py);
          if (d == kIntegerDepthClear) continue;
          ++written;
          ASSERT_TRUE(py >= reach.top && py < reach.bottom && px >= reach.left &&
                      px < reach.right)
              << filler.name << " trial " << trial << " at " << px << ", " << py;
          ASSERT_GE(d, least) << filler.name << " trial " << trial << " at " << px << ", " << py;
        }
      }
    }
  }
  EXPECT_GT(written, 100000);
}

TEST(HiddenFaces, AFaceIsHiddenWhenEveryDepthOfItsReachIsBelowItsLeastDepth) {
  constexpr int kW = 40, kH = 30;
  // Rows 4 <= y < 20, columns 3 - 2 <= x < 30 + 1 + 2 (no overshoot beyond the two columns
  // on 16 rows).
  const ScreenPoint face[3] = {{3, 4, 100, 0.0f}, {30, 12, 120, 0.0f}, {10, 20, 140, 0.0f}};
  const int32_t least = leastFaceDepth(face, 256);
  const RasterBand whole{0, kH, 0, kW};
  struct Case {
    const char* what;
    int x, y;            // the one entry at the least depth (or -1: none)
    RasterBand band;
    bool hidden;
  };
  const Case cases[] = {
      {"every entry below", -1, -1, whole, true},
      {"at the centre", 14, 12, whole, false},
      {"first row, first column", 1, 4, whole, false},
      {"last row, last column", 32, 19, whole, false},
      {"last column of a row with no other", 32, 7, whole, false},
      {"the row of the lowest point", 14, 20, whole, true},
      {"the row above", 14, 3, whole, true},
      {"the column left of the reach", 0, 12, whole, true},
      {"the column right of the reach", 33, 12, whole, true},
      {"a row of another band", 14, 12, {0, 10, 0, kW}, true},
      {"a row of this band", 14, 8, {0, 10, 0, kW}, false},
      {"a column of another band", 14, 12, {0, kH, 0, 14}, true},
      {"a column of this band", 13, 12, {0, kH, 0, 14}, false},
  };
  for (const Case& c : cases) {
    Surface s(kW, kH);
    std::fill(s.depth.begin(), s.depth.end(), integerDepthEntry(least - 1));
    if (c.x >= 0) s.setDepth(s.index(c.x, c.y), least);
    EXPECT_EQ(faceHiddenInBand(face, c.band, s.depth.data(), kW, 256), c.hidden) << c.what;
  }

  // Faces that draw nothing in the band: no rows, or no columns inside the view.
  Surface clear(kW, kH);
  const ScreenPoint flat[3] = {{3, 4, 100, 0.0f}, {30, 4, 120, 0.0f}, {10, 4, 140, 0.0f}};
  const ScreenPoint leftOfView[3] = {{-30, 4, 100, 0.0f}, {-3, 12, 1, 0.0f}, {-9, 20, 1, 0.0f}};
  EXPECT_TRUE(faceHiddenInBand(flat, whole, clear.depth.data(), kW, 256));
  EXPECT_TRUE(faceHiddenInBand(leftOfView, whole, clear.depth.data(), kW, 256));
  EXPECT_TRUE(faceHiddenInBand(face, {20, 30, 0, kW}, clear.depth.data(), kW, 256));
  EXPECT_FALSE(faceHiddenInBand(face, whole, clear.depth.data(), kW, 256));
}

TEST(HiddenFaces, NarrowReachesAreReadWhole) {
  // Fewer than four columns inside the view, and exactly four: the row is read without
  // vector groups, or as one.
  constexpr int kW = 40, kH = 30;
  for (const int16_t x : {-3, -4, 39, 42}) {
    SCOPED_TRACE(x);
    const ScreenPoint sliver[3] = {{x, 2, 50, 0.0f}, {x, 9, 50, 0.0f}, {x, 5, 50, 0.0f}};
    const Reach reach = reachOf(sliver);
    const int left = std::max(reach.left, 0), right = std::min(reach.right, kW);
    ASSERT_LE(right - left, 4);
    for (int column = left; column < right; ++column) {
      Surface s(kW, kH);
      std::fill(s.depth.begin(), s.depth.end(), integerDepthEntry(leastFaceDepth(sliver, 256) - 1));
      EXPECT_TRUE(faceHiddenInBand(sliver, {0, kH, 0, kW}, s.depth.data(), kW, 256));
      s.setDepth(s.index(column, 8), leastFaceDepth(sliver, 256));
      EXPECT_FALSE(faceHiddenInBand(sliver, {0, kH, 0, kW}, s.depth.data(), kW, 256)) << column;
    }
  }
}

}  // namespace
}  // namespace karvex
