// TriangleWalker: vertex order, edge columns, row ranges, rejections and the span frame.

#include "raster/triangle_walker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace karvex {
namespace {

// Equality is exact on the floats, so a walk has to reproduce the expected sums and not merely
// come close. xa and za belong to the long edge, xb and zb to the short one, whichever of them
// lies further left.
struct Row {
  int32_t y, xa, xb;
  float za, zb;
  bool operator==(const Row&) const = default;
};

// gtest uses this to print the rows when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{y " << r.y << ": " << r.xa << " (" << r.za << "), " << r.xb << " (" << r.zb
             << ")}";
}

using VertexD = WalkerVertex<AttributesD>;

// Rows come first, then columns, and both ends are half-open: rows 0 to 99, columns 0 to 119.
constexpr RasterBand kView{0, 100, 0, 120};

std::vector<Row> walkRows(const VertexD (&v)[3], const SpanFrame& frame) {
  std::vector<Row> rows;
  walkTriangle(v[0], v[1], v[2], frame,
               [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb, const AttributesD& b) {
                 rows.push_back({y, xa, xb, a.z, b.z});
               });
  return rows;
}

SpanFrame shadingFrame(RasterBand band = kView) {
  return spanFrame(SpanKind::Shading, band, 120, 100);
}

TEST(TriangleWalker, RowsAndEdgeColumns) {
  struct Case {
    const char* what;
    VertexD v[3];
    std::vector<Row> rows;
  };
  // Columns carry 10 fraction bits: 3 * 1024 / 2 = 1536 a row, and 1536 >> 10 = 1. In the last
  // case the sorted order is (0, 0), (6, 1), (0, 3). The short edge restarts at column 6 on row 1
  // and moves by -3072, so row 2 lands on 3072 >> 10 = 3.
  const Case cases[] = {
      {"three vertices on one row draw nothing", {{0, 5, {0}}, {9, 5, {0}}, {4, 5, {0}}}, {}},
      {"edge 0 -> 3 over 2 rows: step 1536, rows start at 0 and 1",
       {{0, 0, {0}}, {10, 2, {0}}, {3, 2, {0}}},
       {{0, 0, 0, 0, 0}, {1, 1, 5, 0, 0}}},
      {"edge 3 -> 0 over 2 rows: step -1536, rows start at 3 and 1",
       {{3, 0, {0}}, {10, 2, {0}}, {0, 2, {0}}},
       {{0, 3, 3, 0, 0}, {1, 1, 6, 0, 0}}},
      {"negative columns round down: 0 -> -3 gives 0 and -2",
       {{0, 0, {0}}, {-3, 2, {0}}, {10, 2, {0}}},
       {{0, 0, 0, 0, 0}, {1, 5, -2, 0, 0}}},
      {"yA = yB: only the lower part, the long edge from the first listed top vertex",
       {{4, 0, {1}}, {0, 0, {2}}, {0, 2, {3}}},
       {{0, 4, 0, 1, 2}, {1, 2, 0, 2, 2.5f}}},
      {"the vertices are sorted by row; the lowest row is never drawn",
       {{0, 3, {3}}, {0, 0, {0}}, {6, 1, {1}}},
       {{0, 0, 0, 0, 0}, {1, 0, 6, 1, 1}, {2, 0, 3, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(walkRows(c.v, shadingFrame()), c.rows);
  }
}

TEST(TriangleWalker, AttributesAddTheirRowStepOnceARowAndTheShortEdgeRestartsAtB) {
  // Long edge z 0 -> 1 over 10 rows: step 0.1f, summed row by row.
  const VertexD v[3] = {{0, 0, {0.0f}}, {50, 6, {7.0f}}, {0, 10, {1.0f}}};
  const std::vector<Row> rows = walkRows(v, shadingFrame());
  ASSERT_EQ(rows.size(), 10u);
  float longZ = 0.0f, shortZ = 0.0f;
  // The lower part falls from 7 to 1 over 4 rows, so rows 6 to 9 hold 7, 5.5, 4 and 2.5. Each step
  // is divided out first and then added, because the comparisons below are exact.
  const float longStep = 1.0f / 10.0f, upperStep = 7.0f / 6.0f, lowerStep = (1.0f - 7.0f) / 4.0f;
  for (int k = 0; k < 10; ++k) {
    // Row 6 is B's row. The short edge takes B's own value there, which drops any rounding left by
    // six adds of 7/6.
    if (k == 6) shortZ = 7.0f;
    EXPECT_EQ(rows[k].za, longZ) << "row " << k;
    EXPECT_EQ(rows[k].zb, shortZ) << "row " << k;
    longZ += longStep;
    shortZ += k < 6 ? upperStep : lowerStep;
  }
  // The sum of the adds is not the product: the case tells the two apart.
  ASSERT_NE(rows[7].za, 7.0f * longStep);
}

TEST(TriangleWalker, VectorAttributesStepLaneByLane) {
  using VertexN = WalkerVertex<AttributesN>;
  const VertexN v[3] = {{0, 0, {1.0f, float4(0, 0, -1)}},
                        {8, 4, {2.0f, float4(1, 0, 0)}},
                        {0, 4, {3.0f, float4(0, 1, 0)}}};
  std::vector<float> long1;
  walkTriangle(v[0], v[1], v[2], shadingFrame(),
               [&](int32_t, int32_t, const AttributesN& a, int32_t, const AttributesN&) {
                 // _mm_store_ps requires a 16-byte aligned destination.
                 alignas(16) float lanes[4];
                 _mm_store_ps(lanes, a.normal);
                 // Lane 1 is the normal's y. Quarters are exact in binary, so the collected sums
                 // can be compared with ==.
                 long1.push_back(lanes[1]);
                 EXPECT_EQ(lanes[3], 0.0f);
               });
  // The long edge is the one to (0, 4): ny 0 -> 1 in steps of 0.25.
  EXPECT_EQ(long1, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

TEST(TriangleWalker, BandAndSignRejections) {
  const RasterBand quadrant{0, 50, 60, 120};
  struct Case {
    const char* what;
    SpanKind kind;
    VertexD v[3];
    bool walked;
  };
  // A largest row of 0 or a largest column of 60 is already outside, because the lowest row and
  // the right end are not drawn. The pre-pass triangle with columns 0, -9 and -3 lies wholly left
  // of column 60 and is still walked: that kind is not held to the band's columns, and one vertex
  // at 0 defeats the sign rule.
  const Case cases[] = {
      {"ends on the band's top row", SpanKind::Shading, {{70, -9, {}}, {90, 0, {}}, {80, -3, {}}}, false},
      {"starts on the band's bottom row", SpanKind::Shading, {{70, 50, {}}, {90, 60, {}}, {80, 55, {}}}, false},
      {"largest column on the band's left", SpanKind::Shading, {{0, 0, {}}, {60, 9, {}}, {30, 20, {}}}, false},
      {"smallest column on the band's right", SpanKind::Shading, {{120, 0, {}}, {200, 9, {}}, {130, 20, {}}}, false},
      {"vertices around the band, none inside", SpanKind::Shading, {{0, -40, {}}, {400, 20, {}}, {0, 300, {}}}, true},
      {"every x < 0 in a pre-pass", SpanKind::DepthPrePass, {{-1, 5, {}}, {-9, 9, {}}, {-3, 20, {}}}, false},
      {"every y < 0 in the coverage pass", SpanKind::CoveragePass, {{1, -5, {}}, {9, -1, {}}, {3, -2, {}}}, false},
      {"one x at 0 in a pre-pass", SpanKind::DepthPrePass, {{0, 5, {}}, {-9, 9, {}}, {-3, 20, {}}}, true},
      {"the list pass rejects by band", SpanKind::ListPass, {{0, 5, {}}, {20, 9, {}}, {10, 20, {}}}, false},
      {"the list pass rejects by sign", SpanKind::ListPass, {{-1, 5, {}}, {-20, 9, {}}, {-10, 20, {}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SpanFrame frame = spanFrame(c.kind, quadrant, 120, 100);
    int calls = 0;
    walkTriangle(c.v[0], c.v[1], c.v[2], frame,
                 [&](int32_t, int32_t, const AttributesD&, int32_t, const AttributesD&) { ++calls; });
    const int16_t xs[3] = {c.v[0].x, c.v[1].x, c.v[2].x}, ys[3] = {c.v[0].y, c.v[1].y, c.v[2].y};
    EXPECT_EQ(!walkerSkipsTriangle(frame, xs, ys), c.walked);
    // Walked means not rejected up front. It promises no rows, so the call count is checked only
    // for rejected triangles.
    if (!c.walked) {
      EXPECT_EQ(calls, 0);
    }
  }
}

TEST(TriangleWalker, RowsHandedToEachSpanKind) {
  // A tall triangle over rows -5 .. 79 in the upper right quadrant of a 120 by 100 view.
  const RasterBand quadrant{0, 50, 60, 120};
  const VertexD v[3] = {{70, -5, {}}, {110, 80, {}}, {65, 40, {}}};
  struct Case {
    SpanKind kind;
    int32_t first, last;
  };
  // Row 80 belongs to the lowest vertex and is not drawn, so the two kinds that run past the
  // band's bottom end at 79. Only plain Shading receives row 0.
  const Case cases[] = {{SpanKind::Shading, 0, 49},      {SpanKind::ShadingBelowTop, 1, 49},
                        {SpanKind::DepthPrePass, 1, 79}, {SpanKind::CoveragePass, 1, 79},
                        {SpanKind::ListPass, 1, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::vector<int32_t> ys;
    walkTriangle(v[0], v[1], v[2], spanFrame(c.kind, quadrant, 120, 100),
                 [&](int32_t y, int32_t, const AttributesD&, int32_t, const AttributesD&) {
                   ys.push_back(y);
                 });
    // front() and back() are undefined on an empty vector, so the test has to stop here first.
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(ys.front(), c.first);
    EXPECT_EQ(ys.back(), c.last);
    EXPECT_EQ(ys.size(), static_cast<size_t>(c.last - c.first + 1));
  }
}

TEST(SpanFrame, OrdersClipsAndStepsARow) {
  const RasterBand quadrant{0, 50, 60, 120};
  struct Case {
    const char* what;
    SpanKind kind;
    int32_t xa, xb;
    float za, zb;
    bool visits;
    int32_t left, right;
    float start, step;
  };
  // The step comes from the unclipped ends: 100 to 200 with depth 0 to 1 gives 0.01, although only
  // 20 columns remain. The left clip from 50 to 60 skips 10 columns at 0.1 each, so the depth
  // starts at 1. With the ends given as 80 and 70, the depths swap along with the columns.
  const Case cases[] = {
      {"equal ends", SpanKind::Shading, 70, 70, 0, 1, false, 0, 0, 0, 0},
      {"ends in either order; right end excluded", SpanKind::Shading, 80, 70, 2, 1, true, 70, 80, 1, 0.1f},
      {"left end on the right limit", SpanKind::Shading, 120, 130, 0, 1, false, 0, 0, 0, 0},
      {"right end on the left limit", SpanKind::Shading, 40, 60, 0, 1, false, 0, 0, 0, 0},
      {"left clip advances the depth", SpanKind::Shading, 50, 90, 0, 4, true, 60, 90, 1, 0.1f},
      {"right clip", SpanKind::Shading, 100, 200, 0, 1, true, 100, 120, 0, 0.01f},
      {"pre-pass row left of 0 stops before W - 1", SpanKind::DepthPrePass, -10, 150, 0, 16, true, 0, 119, 1, 0.1f},
      {"pre-pass row at 0 stops before W - 1", SpanKind::DepthPrePass, 0, 119, 0, 1, true, 0, 119, 0, 1.0f / 119},
      {"pre-pass row right of 0 runs to W", SpanKind::DepthPrePass, 1, 150, 0, 149, true, 1, 120, 0, 1},
      {"coverage row left of 0 runs to W", SpanKind::CoveragePass, -10, 150, 0, 16, true, 0, 120, 1, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRun<AttributesD> run{};
    const bool visits =
        frameSpan(spanFrame(c.kind, quadrant, 120, 100), c.xa, AttributesD{c.za}, c.xb,
                  AttributesD{c.zb}, run);
    EXPECT_EQ(visits, c.visits);
    // A span that is not visited has no run to compare; the zeros in those cases are placeholders.
    if (!visits) continue;
    EXPECT_EQ(run.left, c.left);
    EXPECT_EQ(run.right, c.right);
    EXPECT_FLOAT_EQ(run.start.z, c.start);
    EXPECT_FLOAT_EQ(run.step.z, c.step);
  }
  // The clipped start is the unclipped left value plus step * skipped columns, once.
  SpanRun<AttributesD> run{};
  ASSERT_TRUE(frameSpan(spanFrame(SpanKind::Shading, quadrant, 120, 100), 53, AttributesD{0.3f},
                        70, AttributesD{1.9f}, run));
  // The divisor is the full width 70 - 53 = 17, not the 10 columns left after clipping at 60.
  // Seven skipped columns then move the start from 0.3 to about 0.959.
  const float step = (1.9f - 0.3f) / 17.0f;
  EXPECT_EQ(run.step.z, step);
  EXPECT_EQ(run.start.z, 0.3f + step * 7.0f);
}

// The walk literally: every row from yA to yC - 1, edges stepped once per row, the rows the
// frame accepts recorded.
std::vector<Row> literalWalk(const VertexD (&in)[3], const SpanFrame& frame) {
  VertexD v[3] = {in[0], in[1], in[2]};
  // Only a strictly greater row swaps, and the first pair is checked again after the second swap.
  // Rows 3, 0, 1 become 0, 3, 1, then 0, 1, 3. Which of two vertices on one row comes first
  // decides which edge is the long one.
  for (;;) {
    if (v[0].y > v[1].y) std::swap(v[0], v[1]);
    if (v[1].y > v[2].y) {
      std::swap(v[1], v[2]);
      continue;
    }
    break;
  }
  const int16_t xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
  std::vector<Row> rows;
  // Rejection is borrowed from the walker's own predicate, so this reference checks the rows and
  // edges but not the rejection rules.
  if (walkerSkipsTriangle(frame, xs, ys)) return rows;
  struct Edge {
    int32_t x, dx;
    float z, dz;
  };
  auto edge = [](const VertexD& p, const VertexD& q) {
    const int32_t dy = q.y - p.y;
    // A flat edge gets a zero step, which avoids dividing by zero. With yA = yB it is replaced on
    // the very first row, before anything is recorded.
    if (dy == 0) return Edge{p.x * 1024, 0, p.attributes.z, 0.0f};
    // The division truncates toward zero while the later shift rounds down: -1 column over 3 rows
    // steps by -341, and -341 >> 10 is -1.
    return Edge{p.x * 1024, (q.x - p.x) * 1024 / dy, p.attributes.z,
                (q.attributes.z - p.attributes.z) / static_cast<float>(dy)};
  };
  Edge longEdge = edge(v[0], v[2]), shortEdge = edge(v[0], v[1]);
  // Rows outside the frame are stepped as well. Starting at the first accepted row with a
  // multiplied offset could round differently from the row-by-row sum.
  for (int32_t y = v[0].y; y < v[2].y; ++y) {
    // The switch comes before the row is recorded, so B's row already shows B's values. With yB =
    // yC the loop ends first and the edge never changes.
    if (y == v[1].y) shortEdge = edge(v[1], v[2]);
    if (y >= frame.firstRow && y < frame.endRow) {
      rows.push_back({y, longEdge.x >> 10, shortEdge.x >> 10, longEdge.z, shortEdge.z});
    }
    longEdge.x += longEdge.dx, longEdge.z += longEdge.dz;
    shortEdge.x += shortEdge.dx, shortEdge.z += shortEdge.dz;
  }
  return rows;
}

TEST(TriangleWalker, SeededTrianglesWalkAsTheLiteralRules) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) {
      return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random));
    };
    std::uniform_real_distribution<float> depth(-100.0f, 100.0f);
    const bool wide = seed % 10 == 0;
    VertexD v[3];
    for (VertexD& p : v) {
      // Braced initialisers are evaluated left to right, so the draws come in a fixed order: x, y,
      // depth.
      p = {wide ? uniform(-2000, 2000) : uniform(-20, 140), wide ? uniform(-2000, 2000) : uniform(-20, 120),
           {depth(random)}};
    }
    const SpanKind kind = static_cast<SpanKind>(seed % 5);
    // The remainders by 5 and by 4 pair every kind value from 0 to 4 with every quadrant, 20
    // combinations that each come up 15 times in 300 seeds.
    const SpanFrame frame = spanFrame(kind, bandOf(BandLayout::Quadrants, seed % 4, 120, 100), 120, 100);
    EXPECT_EQ(walkRows(v, frame), literalWalk(v, frame));
  }
}

}  // namespace
}  // namespace karvex
