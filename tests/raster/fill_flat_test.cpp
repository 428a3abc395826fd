#include "raster/fill_flat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::referenceFlatSpan;
using testing::referenceFlatTriangle;
using testing::seedTrace;
using testing::Surface;
using testing::TriangleSource;

constexpr uint32_t kColour = 0x00ABCDEF;
constexpr uint32_t kWritten = 0xFFABCDEF;  // kColour with byte 3 forced to 0xFF

void expectSameSurface(const Surface& a, const Surface& b) {
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "pixel (" << x << ", " << y << ")";
      ASSERT_EQ(a.depthAt(x, y), b.depthAt(x, y)) << "depth (" << x << ", " << y << ")";
    }
  }
}

void span(Surface& s, int32_t y, int32_t xa, int32_t za, int32_t xb, int32_t zb) {
  drawFlatSpan(y, xa, za, xb, zb, kColour, s.wholeView(), s.spans());
}

void fill(Surface& s, const ScreenPoint v[3], uint32_t colour, RasterBand band) {
  fillFlatTriangle(v, colour, band, s.spans());
}

TEST(FillFlat, SmallTriangleCoversItsRowsLeftIncludedRightAndBottomExcluded) {
  // (0,0) (4,0) (0,4): the row of the top edge is drawn, the bottom vertex's row is not.
  Surface s(8, 6);
  const ScreenPoint v[3] = {{0, 0, 0, 0}, {4, 0, 4, 0}, {0, 4, 8, 0}};
  fill(s, v, kColour, s.wholeView());
  const int widths[6] = {4, 3, 2, 1, 0, 0};
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(s.written(x, y), x < widths[y]) << x << ", " << y;
    }
  }
  // Row 1 runs from the long edge (x 0, depth 512) to the short edge (x 3, depth 1280), so
  // dz = 768 / 3.
  EXPECT_EQ(s.depthAt(0, 1), 512);
  EXPECT_EQ(s.depthAt(1, 1), 768);
  EXPECT_EQ(s.depthAt(2, 1), 1024);
  EXPECT_EQ(s.pixel(0, 0), kWritten);
}

TEST(FillFlat, SimdSpanMatchesScalarReference) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    const int width = 4 * uniform(1, 12);
    Surface simd(width, 3), scalar(width, 3);
    // Stored depths near the candidates, so that lanes pass, fail and tie.
    for (size_t i = 0; i < simd.depth.size(); ++i) {
      const int32_t stored = uniform(-3000, 3000);
      simd.setDepth(i, stored);
      scalar.setDepth(i, stored);
    }
    for (int n = 0; n < 200; ++n) {
      const int y = uniform(0, 2);
      const int xa = uniform(-20, width + 20), xb = uniform(-20, width + 20);
      const int za = uniform(-3000, 3000), zb = uniform(-3000, 3000);
      span(simd, y, xa, za, xb, zb);
      referenceFlatSpan(y, xa, za, xb, zb, kColour, scalar.wholeView(), scalar);
    }
    expectSameSurface(simd, scalar);
  }
}

TEST(FillFlat, TriangleMatchesRowByRowReferenceInAnyBand) {
  // Includes triangles spread over the whole 16-bit range, which the skipped rows outside
  // the band and the clipped spans must handle exactly as the plain walk does.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 48, 40);
    Surface fast(48, 40), reference(48, 40);
    const int16_t top = source.uniform(0, 39);
    const RasterBand band{top, source.uniform(top + 1, 40), 0, 48};
    for (int n = 0; n < 60; ++n) {
      ScreenPoint v[3];
      source.triangle(v);
      const uint32_t colour = source.colour();
      fill(fast, v, colour, band);
      referenceFlatTriangle(v, colour, band, reference);
    }
    expectSameSurface(fast, reference);
  }
}

TEST(FillFlat, TwoBandsDrawTheSameImageAsOneWholeViewBand) {
  for (uint32_t seed = 100; seed < 120; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 64, 48);
    Surface split(64, 48), whole(64, 48);
    const RasterBand upper{0, 24, 0, 64}, lower{24, 48, 0, 64};
    for (int n = 0; n < 80; ++n) {
      ScreenPoint v[3];
      source.triangle(v);
      const uint32_t colour = source.colour();
      fill(split, v, colour, upper);
      fill(split, v, colour, lower);
      fill(whole, v, colour, whole.wholeView());
    }
    expectSameSurface(split, whole);
  }
}

TEST(FillFlat, TriangleTallerThanTheBandIsDrawnAcrossIt) {
  // No vertex lies in rows 10..19, yet every one of those rows is drawn, and only they are.
  Surface banded(32, 32), whole(32, 32);
  const ScreenPoint v[3] = {{2, 0, 5, 0}, {30, 3, 5, 0}, {16, 31, 5, 0}};
  fill(banded, v, kColour, RasterBand{10, 20, 0, 32});
  fill(whole, v, kColour, whole.wholeView());
  for (int y = 0; y < 32; ++y) {
    int count = 0;
    for (int x = 0; x < 32; ++x) {
      const bool inBand = y >= 10 && y < 20;
      EXPECT_EQ(banded.written(x, y), inBand && whole.written(x, y)) << x << ", " << y;
      count += banded.written(x, y);
    }
    if (y >= 10 && y < 20) {
      EXPECT_GT(count, 0) << "row " << y;
    }
  }
}

TEST(FillFlat, SharedEdgesCoverEveryPixelExactlyOnce) {
  // A jittered grid of quads, each split into two triangles, tiles the whole view; with the
  // outer points on the view's border every pixel belongs to exactly one triangle.
  constexpr int kW = 64, kH = 48, kCells = 8;
  for (uint32_t seed = 7; seed < 17; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-2, 2);
    ScreenPoint grid[kCells + 1][kCells + 1];
    for (int j = 0; j <= kCells; ++j) {
      for (int i = 0; i <= kCells; ++i) {
        const bool borderX = i == 0 || i == kCells, borderY = j == 0 || j == kCells;
        grid[j][i] = {static_cast<int16_t>(i * kW / kCells + (borderX ? 0 : jitter(random))),
                      static_cast<int16_t>(j * kH / kCells + (borderY ? 0 : jitter(random))), 0, 0};
      }
    }
    std::vector<int> writes(kW * kH, 0);
    auto count = [&](const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c) {
      Surface s(kW, kH);
      const ScreenPoint v[3] = {a, b, c};
      fill(s, v, kColour, s.wholeView());
      for (size_t k = 0; k < writes.size(); ++k) writes[k] += s.view[k] != kViewBackground;
    };
    for (int j = 0; j < kCells; ++j) {
      for (int i = 0; i < kCells; ++i) {
        count(grid[j][i], grid[j][i + 1], grid[j + 1][i + 1]);
        count(grid[j][i], grid[j + 1][i + 1], grid[j + 1][i]);
      }
    }
    for (int k = 0; k < kW * kH; ++k) {
      ASSERT_EQ(writes[k], 1) << "pixel (" << k % kW << ", " << k / kW << ")";
    }
  }
}

TEST(FillFlat, EqualDepthDoesNotDrawInGroupsOrTail) {
  // Lengths 1..9 cover the tail alone, one group, and groups followed by a tail.
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE("length " + std::to_string(n));
    const int32_t zl = 1000, dz = 7;
    Surface equal(12, 1), nearer(12, 1);
    for (int x = 0; x < n; ++x) {
      equal.setDepth(x, zl + x * dz);       // candidate equals stored: no pixel drawn
      nearer.setDepth(x, zl + x * dz + 1);  // candidate one below stored: every pixel drawn
    }
    span(equal, 0, 0, zl, n, zl + n * dz);
    span(nearer, 0, 0, zl, n, zl + n * dz);
    for (int x = 0; x < 12; ++x) {
      EXPECT_FALSE(equal.written(x, 0)) << x;
      EXPECT_EQ(nearer.written(x, 0), x < n) << x;
      if (x < n) {
        EXPECT_EQ(nearer.pixel(x, 0), kWritten);
        EXPECT_EQ(nearer.depthAt(x, 0), zl + x * dz);
      }
    }
  }
}

TEST(FillFlat, ShortSpansEqualTheStartOfALongOne) {
  // A span of 1 to 3 pixels goes through the one-at-a-time path only; with the same depth
  // step it must leave what the first pixels of a two-group span leave.
  const int32_t zl = -500, dz = -37;
  Surface longSpan(16, 1);
  span(longSpan, 0, 3, zl, 11, zl + 8 * dz);
  for (int n = 1; n <= 3; ++n) {
    Surface shortSpan(16, 1);
    span(shortSpan, 0, 3 + n, zl + n * dz, 3, zl);  // ends given right to left
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 3 && x < 3 + n;
      EXPECT_EQ(shortSpan.written(x, 0), inside) << n << ": " << x;
      if (inside) {
        EXPECT_EQ(shortSpan.pixel(x, 0), longSpan.pixel(x, 0));
        EXPECT_EQ(shortSpan.depthAt(x, 0), longSpan.depthAt(x, 0));
      }
    }
  }
}

TEST(FillFlat, SpanIsCutAtTheViewWidth) {
  Surface s(8, 2);
  span(s, 0, 5, 0, 40, 3500);  // dz = 3500 / 35 = 100
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(s.written(x, 0), x >= 5) << x;
    EXPECT_FALSE(s.written(x, 1)) << "next row, column " << x;
  }
  EXPECT_EQ(s.depthAt(7, 0), 200);
}

TEST(FillFlat, SpanFromLeftOfTheViewStartsWithItsDepthAtColumnZero) {
  Surface s(16, 1);
  span(s, 0, 10, 1500, -5, 0);  // dz = 100; column 0 is 5 steps in
  EXPECT_EQ(s.depthAt(0, 0), 500);
  EXPECT_EQ(s.depthAt(9, 0), 1400);
  EXPECT_FALSE(s.written(10, 0));
}

TEST(FillFlat, SpansThatDrawNothing) {
  struct Case {
    const char* what;
    int32_t y, xa, xb;
  };
  const Case cases[] = {
      {"equal ends", 1, 3, 3},
      {"left end beyond the width", 1, 9, 30},
      {"right end at column 0", 1, -10, 0},
      {"row above the band", 0, 0, 8},
      {"row at the band's bottom", 3, 0, 8},
      {"left end at the width", 1, 8, 12},
  };
  for (const Case& c : cases) {
    Surface s(8, 4);
    drawFlatSpan(c.y, c.xa, 0, c.xb, 0, kColour, RasterBand{1, 3, 0, 8}, s.spans());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.view[i], kViewBackground) << c.what;
  }
}

TEST(FillFlat, TrianglesThatDrawNothing) {
  struct Case {
    const char* what;
    ScreenPoint v[3];
  };
  const Case cases[] = {
      {"all on one row", {{0, 2, 0, 0}, {7, 2, 0, 0}, {3, 2, 0, 0}}},
      {"bottom vertex on the band's top row", {{0, -5, 0, 0}, {7, -5, 0, 0}, {3, 1, 0, 0}}},
      {"top vertex on the band's bottom row", {{0, 3, 0, 0}, {7, 3, 0, 0}, {3, 9, 0, 0}}},
      {"right of the view", {{9, 0, 0, 0}, {20, 1, 0, 0}, {12, 4, 0, 0}}},
      {"left of the view", {{-9, 0, 0, 0}, {0, 1, 0, 0}, {-2, 4, 0, 0}}},
  };
  for (const Case& c : cases) {
    Surface s(8, 4);
    fill(s, c.v, kColour, RasterBand{1, 3, 0, 8});
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.view[i], kViewBackground) << c.what;
  }
}

}  // namespace
}  // namespace karvex
