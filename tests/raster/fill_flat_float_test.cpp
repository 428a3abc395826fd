// Flat fill with float depth: exact pixels and depths of small spans and triangles, and
// seeded comparisons with a plain row-by-row, pixel-by-pixel version of the rules.

#include "raster/fill_flat_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;
using testing::Surface;

constexpr uint32_t kColour = 0x00123456;
constexpr uint32_t kWritten = 0xFF123456;  // kColour with byte 3 forced to 0xFF
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A surface whose depth entries hold the cleared float depth.
struct FloatSurface : Surface {
  FloatSurface(int w, int h) : Surface(w, h) { setAll(kFarDepth); }
  void setAll(float z) {
    for (DepthEntry& d : depth) d = floatDepthEntry(z);
  }
  void setDepth(int x, int y, float z) { depth[index(x, y)] = floatDepthEntry(z); }
  float depthAt(int x, int y) const { return depth[index(x, y)].real(); }
  RasterTarget target() { return {view.data(), depth.data(), width, height}; }
};

void expectSameSurface(const FloatSurface& a, const FloatSurface& b) {
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "pixel (" << x << ", " << y << ")";
      ASSERT_EQ(a.depth[a.index(x, y)], b.depth[b.index(x, y)]) << "depth (" << x << ", " << y << ")";
    }
  }
}

// The span rule literally: the four candidates of the first group, every group adding 4 dz
// to all four; pixels of whole groups draw on "not stored <= candidate", the rest on
// "candidate <= stored".
void referenceFloatSpan(int32_t y, int32_t xa, float za, int32_t xb, float zb, uint32_t colour,
                        FloatSurface& s) {
  if (y < 0 || y >= s.height || xa == xb) return;
  int32_t xl = xa, xr = xb;
  float zl = za, zr = zb;
  if (xl > xr) {
    std::swap(xl, xr);
    std::swap(zl, zr);
  }
  if (xl > s.width || xr <= 0) return;
  const float dz = (zr - zl) / static_cast<float>(xr - xl);
  if (xl < 0) {
    zl = zl + dz * static_cast<float>(-xl);
    xl = 0;
  }
  if (xr > s.width) xr = s.width;
  const int32_t n = xr - xl;
  float lanes[4];
  for (int k = 0; k < 4; ++k) lanes[k] = zl + static_cast<float>(k) * dz;
  const float step = 4.0f * dz;
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = s.index(xl + i, y);
    const float stored = s.depth[at].real();
    const float candidate = lanes[i % 4];
    const bool inGroup = i < n / 4 * 4;
    const bool draws = inGroup ? !(stored <= candidate) : candidate <= stored;
    if (draws) {
      s.depth[at] = floatDepthEntry(candidate);
      s.view[at] = colour | 0xFF000000u;
    }
    if (i % 4 == 3) {
      for (float& lane : lanes) lane += step;
    }
  }
}

// The triangle rule literally: sort, reject, then every row y0 <= y < y2 with both edges
// stepped once per row.
void referenceFloatTriangle(const ScreenPoint in[3], uint32_t colour, FloatSurface& s) {
  ScreenPoint v[3] = {in[0], in[1], in[2]};
  for (;;) {
    if (v[0].y > v[1].y) std::swap(v[0], v[1]);
    if (v[1].y > v[2].y) {
      std::swap(v[1], v[2]);
      continue;
    }
    break;
  }
  if (v[0].y < 0 && v[1].y < 0 && v[2].y < 0) return;
  if (v[0].x < 0 && v[1].x < 0 && v[2].x < 0) return;
  auto stepX = [](int32_t a, int32_t b, int32_t dy) { return dy > 0 ? ((b - a) * 256) / dy : 0; };
  auto stepZ = [](float a, float b, int32_t dy) {
    return dy > 0 ? (b - a) / static_cast<float>(dy) : 0.0f;
  };
  const int32_t y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  int32_t lx = v[0].x * 256;
  float lz = v[0].floatDepth;
  const int32_t ldx = stepX(v[0].x, v[2].x, y2 - y0);
  const float ldz = stepZ(v[0].floatDepth, v[2].floatDepth, y2 - y0);
  int32_t sx = lx, sdx = stepX(v[0].x, v[1].x, y1 - y0);
  float sz = lz, sdz = stepZ(v[0].floatDepth, v[1].floatDepth, y1 - y0);
  for (int32_t y = y0; y < y1; ++y) {
    referenceFloatSpan(y, lx >> 8, lz, sx >> 8, sz, colour, s);
    lx += ldx, lz += ldz, sx += sdx, sz += sdz;
  }
  sx = v[1].x * 256, sz = v[1].floatDepth;
  sdx = stepX(v[1].x, v[2].x, y2 - y1), sdz = stepZ(v[1].floatDepth, v[2].floatDepth, y2 - y1);
  for (int32_t y = y1; y < y2; ++y) {
    referenceFloatSpan(y, lx >> 8, lz, sx >> 8, sz, colour, s);
    lx += ldx, lz += ldz, sx += sdx, sz += sdz;
  }
}

void span(FloatSurface& s, int32_t y, int32_t xa, float za, int32_t xb, float zb) {
  drawFlatSpanFloatDepth(y, xa, za, xb, zb, kColour, s.target());
}

ScreenPoint point(int16_t x, int16_t y, float z) { return {x, y, 0, z}; }

TEST(FillFlatFloat, GroupsDrawOnGreaterTheLastPixelsAlsoOnEqual) {
  // One row of stored depths 100; a flat span at depth 100 (or just below, or just above) of
  // n pixels from column 0. Groups of four are the first n / 4 * 4 pixels.
  struct Case {
    const char* what;
    int n;
    float candidate;
    float stored;
    const char* drawn;  // one character per column: '#' drawn, '.' untouched
  };
  const float below = std::nextafter(100.0f, 0.0f), above = std::nextafter(100.0f, 200.0f);
  const Case cases[] = {
      {"equal, one group and a tail of two", 6, 100.0f, 100.0f, "....##...."},
      {"equal, two groups", 8, 100.0f, 100.0f, ".........."},
      {"equal, tail only", 3, 100.0f, 100.0f, "###......."},
      {"equal, two groups and a tail of one", 9, 100.0f, 100.0f, "........#."},
      {"nearer by one ulp", 9, below, 100.0f, "#########."},
      {"farther by one ulp", 9, above, 100.0f, ".........."},
      {"stored not a number: groups draw, the tail does not", 6, 100.0f, kNaN, "####......"},
      {"at the far depth over the cleared buffer: only the tail", 7, kFarDepth, kFarDepth,
       "....###..."},
      {"beyond the far depth", 7, 6000.2f, kFarDepth, ".........."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatSurface s(10, 1);
    s.setAll(c.stored);
    span(s, 0, 0, c.candidate, c.n, c.candidate);
    for (int x = 0; x < 10; ++x) {
      const bool drawn = c.drawn[x] == '#';
      EXPECT_EQ(s.pixel(x, 0), drawn ? kWritten : kViewBackground) << "column " << x;
      if (drawn) {
        EXPECT_EQ(s.depthAt(x, 0), c.candidate) << "column " << x;
      }
    }
  }
}

TEST(FillFlatFloat, TailTakesTheNextLanesOfTheGroupVector) {
  // zl 10, zr 17 over 7 pixels: dz 1. Candidates 10, 11, 12, 13 then 14, 15, 16.
  FloatSurface s(8, 1);
  span(s, 0, 7, 17.0f, 0, 10.0f);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(s.depthAt(x, 0), 10.0f + x) << x;
  EXPECT_EQ(s.depthAt(7, 0), kFarDepth);
  EXPECT_EQ(s.pixel(0, 0), kWritten);
  EXPECT_EQ(s.pixel(7, 0), kViewBackground);
}

TEST(FillFlatFloat, SpanClipsToTheViewWithTheDepthItHasAtColumnZero) {
  // From column -4 to 12 in a view 8 wide: dz = 16 / 16 = 1, column 0 starts at 4.
  FloatSurface s(8, 2);
  span(s, 0, -4, 0.0f, 12, 16.0f);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.depthAt(x, 0), 4.0f + x) << x;
  for (int x = 0; x < 8; ++x) EXPECT_FALSE(s.written(x, 1)) << "next row, column " << x;
}

TEST(FillFlatFloat, SpansThatDrawNothing) {
  struct Case {
    const char* what;
    int32_t y, xa, xb;
  };
  const Case cases[] = {
      {"equal ends", 1, 3, 3},          {"left end beyond the width", 1, 9, 30},
      {"left end at the width", 1, 8, 12}, {"right end at column 0", 1, -10, 0},
      {"row above the view", -1, 0, 8}, {"row at the view's height", 4, 0, 8},
  };
  for (const Case& c : cases) {
    FloatSurface s(8, 4);
    span(s, c.y, c.xa, 1.0f, c.xb, 1.0f);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.view[i], kViewBackground) << c.what;
  }
}

TEST(FillFlatFloat, TrianglesAtTheViewBorders) {
  // A 6 by 5 view. Each case lists which pixels the triangle leaves drawn.
  struct Case {
    const char* what;
    ScreenPoint v[3];
    const char* drawn;  // rows of six characters, top row first
  };
  const Case cases[] = {
      {"all three vertices left of the view",
       {point(-1, 0, 1), point(-3, 4, 1), point(-9, 2, 1)},
       "......"
       "......"
       "......"
       "......"
       "......"},
      {"one vertex inside: the visible part",
       {point(-2, 0, 1), point(4, 2, 1), point(-2, 4, 1)},
       "......"
       "#....."
       "####.."
       "#....."
       "......"},
      {"all above the view", {point(0, -9, 1), point(5, -1, 1), point(3, -4, 1)},
       "......"
       "......"
       "......"
       "......"
       "......"},
      {"the last row is drawn, the row below it never",
       {point(0, 3, 1), point(6, 3, 1), point(3, 9, 1)},
       "......"
       "......"
       "......"
       "######"
       "#####."},
      {"from above the view", {point(0, -4, 1), point(8, -4, 1), point(0, 4, 1)},
       "####.."
       "###..."
       "##...."
       "#....."
       "......"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatSurface s(6, 5);
    fillFlatTriangleFloatDepth(c.v, kColour, s.target());
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool drawn = c.drawn[y * 6 + x] == '#';
        EXPECT_EQ(s.pixel(x, y), drawn ? kWritten : kViewBackground) << x << ", " << y;
      }
    }
  }
}

TEST(FillFlatFloat, SimdSpanMatchesScalarReference) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const int width = uniform(1, 50);
    FloatSurface simd(width, 3), scalar(width, 3);
    // Stored depths near the candidates, some of them equal to what a flat span draws.
    for (size_t i = 0; i < simd.depth.size(); ++i) {
      const float stored = uniform(0, 3) == 0 ? 50.0f : real(0.0f, 100.0f);
      simd.depth[i] = scalar.depth[i] = floatDepthEntry(stored);
    }
    for (int n = 0; n < 200; ++n) {
      const int y = uniform(-1, 3);
      const int xa = uniform(-20, width + 20), xb = uniform(-20, width + 20);
      const bool flat = uniform(0, 3) == 0;
      const float za = flat ? 50.0f : real(0.0f, 100.0f), zb = flat ? 50.0f : real(0.0f, 100.0f);
      span(simd, y, xa, za, xb, zb);
      referenceFloatSpan(y, xa, za, xb, zb, kColour, scalar);
    }
    expectSameSurface(simd, scalar);
  }
}

TEST(FillFlatFloat, TriangleMatchesRowByRowReference) {
  // Includes triangles spread over the whole 16-bit range: the rows above the view must step
  // the float depths exactly as the plain walk does.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    testing::TriangleSource source(seed, 48, 40);
    std::uniform_real_distribution<float> depth(-300.0f, 300.0f);
    FloatSurface fast(48, 40), reference(48, 40);
    for (int n = 0; n < 60; ++n) {
      ScreenPoint v[3];
      source.triangle(v);
      for (ScreenPoint& p : v) p.floatDepth = depth(source.random);
      const uint32_t colour = source.colour();
      fillFlatTriangleFloatDepth(v, colour, fast.target());
      referenceFloatTriangle(v, colour, reference);
    }
    expectSameSurface(fast, reference);
  }
}

}  // namespace
}  // namespace karvex
