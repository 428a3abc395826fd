/*
 * Checks how a view is cut into bands and how float vectors become 16-bit screen and environment
 * coordinates. Band edges are compared with a table for one view size. The two rounding tests
 * compare each conversion with roundToInt16 over awkward floats, then pin a few results as plain
 * numbers, so a mistake common to both sides would still show. The tests share no state and can
 * run in any order.
 */
#include "raster/conventions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "mesh/rounding.h"

namespace karvex {
namespace {

bool sameBand(RasterBand a, RasterBand b) {
  return a.top == b.top && a.bottom == b.bottom && a.left == b.left && a.right == b.right;
}

TEST(RasterBand, BandsOfEachLayoutAt1520By980) {
  struct Case {
    BandLayout layout;
    int index;
    RasterBand band;
  };
  // Each band gives its rows, then its columns. Neighbours share the border number (980 / 2 = 490,
  // 1520 / 2 = 760), and quadrants run left to right, then down.
  const Case cases[] = {
      {BandLayout::Halves, 0, {0, 490, 0, 1520}},      {BandLayout::Halves, 1, {490, 980, 0, 1520}},
      {BandLayout::Quadrants, 0, {0, 490, 0, 760}},    {BandLayout::Quadrants, 1, {0, 490, 760, 1520}},
      {BandLayout::Quadrants, 2, {490, 980, 0, 760}},  {BandLayout::Quadrants, 3, {490, 980, 760, 1520}},
      {BandLayout::WholeView, 0, {0, 980, 0, 1520}},
  };
  for (const Case& c : cases) {
    const RasterBand b = bandOf(c.layout, c.index, 1520, 980);
    EXPECT_TRUE(sameBand(b, c.band)) << "layout " << static_cast<int>(c.layout) << " band "
                                     << c.index << ": " << b.top << ".." << b.bottom << " x "
                                     << b.left << ".." << b.right;
  }
  EXPECT_EQ(bandCount(BandLayout::WholeView), 1);
  EXPECT_EQ(bandCount(BandLayout::Halves), 2);
  EXPECT_EQ(bandCount(BandLayout::Quadrants), 4);
}

TEST(ScreenPoint, RoundsLikeTheScalarHelperWithSaturationAndNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Halves test ties to even, and 0.49999997f would become 1 if rounding were done by adding 0.5f
  // in single precision.
  const float values[] = {0.5f,        1.5f,     2.5f,     -0.5f,    -1.5f,     -2.5f,
                          0.49999997f, 32766.5f, 32767.5f, 32768.0f, -32768.5f, -32769.0f,
                          1e9f,        -1e9f,    inf,      -inf,     nan,       -0.0f,
                          1e-30f,      759.5f,   760.5f,   -12.25f};
  for (float x : values) {
    for (float y : {0.0f, x}) {
      const float z = -x;
      const ScreenPoint p = toScreenPoint({x, y, z});
      EXPECT_EQ(p.x, roundToInt16(x)) << x;
      EXPECT_EQ(p.y, roundToInt16(y)) << y;
      EXPECT_EQ(p.depth, roundToInt16(z)) << z;
      // Compared as bytes because NaN never equals itself and -0.0f equals 0.0f.
      EXPECT_EQ(std::memcmp(&p.floatDepth, &z, sizeof z), 0) << z;
    }
  }
  EXPECT_EQ(toScreenPoint({2.5f, 3.5f, 0}).x, 2);
  EXPECT_EQ(toScreenPoint({2.5f, 3.5f, 0}).y, 4);
  EXPECT_EQ(toScreenPoint({nan, inf, -inf}).x, -32768);
  EXPECT_EQ(toScreenPoint({nan, inf, -inf}).y, 32767);
  EXPECT_EQ(toScreenPoint({nan, inf, -inf}).depth, -32768);
}

TEST(EnvCoord, RoundsBothSumsLikeTheScalarHelperWithSaturationAndNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.5 / 255 steps give sums with halves (ties to even); the rest leave 0..510 or the
  // 16-bit range.
  const float values[] = {0.0f,  1.0f,   -1.0f, 0.5f,  -0.5f, 1.5f / 255.0f, -2.5f / 255.0f,
                          127.5f / 255.0f, 3.0f,  -3.0f, 200.0f, -200.0f,    inf,
                          -inf,  nan,    -0.0f, 0.3f,  -0.7f};
  for (float x : values) {
    for (float y : {0.0f, x, -x}) {
      const EnvCoord e = toEnvCoord({x, y, 1});
      // The sum is taken in float before it is widened, which keeps single-precision rounding in
      // the expected value. For x = 0.5f it is 382.5, a tie that goes to the even 382.
      EXPECT_EQ(e.u, roundToInt16(static_cast<double>(x * 255.0f + 255.0f))) << x;
      EXPECT_EQ(e.v, roundToInt16(static_cast<double>(y * 255.0f + 255.0f))) << y;
    }
  }
  EXPECT_EQ(toEnvCoord({0, 0, 1}).u, 255);
  EXPECT_EQ(toEnvCoord({1, -1, 0}).u, 510);
  EXPECT_EQ(toEnvCoord({1, -1, 0}).v, 0);
  EXPECT_EQ(toEnvCoord({nan, inf, 0}).u, -32768);
  EXPECT_EQ(toEnvCoord({nan, inf, 0}).v, 32767);
}

}  // namespace
}  // namespace karvex
