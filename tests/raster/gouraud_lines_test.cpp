// Gouraud shaded lines: pixel sequences, colour rounding, the float depth test, the accepted
// area, a literal five-class walk on random lines, and the edge loop.

#include "raster/gouraud_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "maps/map_set.h"
#include "raster/mode_inputs.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;

constexpr int kWidth = 32, kHeight = 24;

// A 32 by 24 view with float depths at the far depth.
struct FloatSurface : testing::Surface {
  FloatSurface() : Surface(kWidth, kHeight) {
    std::fill(depth.begin(), depth.end(), floatDepthEntry(kFarDepth));
  }
  RasterTarget target() { return {view.data(), depth.data(), width, height}; }
  float depthAt(int x, int y) const { return depth[index(x, y)].real(); }
};

GouraudLineEnd end(int x, int y, float z = 10.0f, float blue = 0, float green = 0, float red = 0) {
  return {static_cast<int16_t>(x), static_cast<int16_t>(y), z, blue, green, red};
}

struct Pixel {
  int x, y;
};

// The pixels written, with the blue byte of each, in the order of the pixel list.
void expectPixels(const FloatSurface& s, const std::vector<Pixel>& pixels, int blueStep) {
  std::vector<bool> listed(s.view.size(), false);
  for (size_t k = 0; k < pixels.size(); ++k) {
    const Pixel p = pixels[k];
    listed[s.index(p.x, p.y)] = true;
    EXPECT_EQ(s.pixel(p.x, p.y), static_cast<uint32_t>(blueStep * k))
        << "pixel " << k << " at (" << p.x << ", " << p.y << ")";
  }
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (!listed[s.index(x, y)]) {
        EXPECT_EQ(s.pixel(x, y), kViewBackground) << "(" << x << ", " << y << ") written";
      }
    }
  }
}

TEST(GouraudLine, DrawsThePixelsOfEachKindOfLineFromItsStart) {
  // Blue runs from 0 at the start end to 10 * n at the far end, so pixel k shows 10 * k and
  // the list gives the order of the walk as well as its pixels.
  struct Case {
    const char* what;
    Pixel a, b;
    std::vector<Pixel> pixels;  // from the start end
  };
  const Case cases[] = {
      {"horizontal", {10, 10}, {14, 10}, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {"horizontal, reversed", {14, 10}, {10, 10}, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {"vertical, upwards", {5, 9}, {5, 6}, {{5, 6}, {5, 7}, {5, 8}}},
      {"diagonal down", {3, 3}, {6, 6}, {{3, 3}, {4, 4}, {5, 5}}},
      {"diagonal up, reversed", {6, 3}, {3, 6}, {{3, 6}, {4, 5}, {5, 4}}},
      // s = 2 * 1024 / 5 = 409: offsets 0, 409, 818, 1227, 1636 >> 10.
      {"steep", {10, 10}, {12, 15}, {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}}},
      {"steep, reversed", {12, 15}, {10, 10}, {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}}},
      // s = -1024 / 3 = -341: offsets 0, -341, -682 >> 10 round down to 0, -1, -1.
      {"steep leaning left", {8, 2}, {7, 5}, {{8, 2}, {7, 3}, {7, 4}}},
      // s = -2 * 1024 / 5 = -409 along x: rows 20, 19, 19, 18, 18.
      {"shallow rising", {2, 20}, {7, 18}, {{2, 20}, {3, 19}, {4, 19}, {5, 18}, {6, 18}}},
      {"shallow falling, reversed", {7, 4}, {2, 2}, {{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {"the last column and row", {31, 23}, {29, 23}, {{29, 23}, {30, 23}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatSurface s;
    const int n = static_cast<int>(c.pixels.size());
    // The start end is the first listed pixel's end; the far end gets blue 10 * n.
    const bool aStarts = c.a.x == c.pixels[0].x && c.a.y == c.pixels[0].y;
    const float blueA = aStarts ? 0.0f : 10.0f * n, blueB = aStarts ? 10.0f * n : 0.0f;
    drawGouraudLine(end(c.a.x, c.a.y, 1, blueA), end(c.b.x, c.b.y, 1, blueB), s.target());
    expectPixels(s, c.pixels, 10);
  }
}

TEST(GouraudLine, DrawsNothingOutsideTheAcceptedArea) {
  // Both ends must lie in 1 <= x <= 31 and 1 <= y <= 23; coincident ends draw nothing.
  const std::pair<Pixel, Pixel> rejected[] = {
      {{0, 5}, {10, 5}}, {{10, 5}, {0, 5}},    {{5, 0}, {5, 10}}, {{5, 10}, {8, 0}},
      {{1, 1}, {32, 9}}, {{1, 1}, {9, 24}},    {{-3, 4}, {9, 9}}, {{9, 9}, {9, 9}},
      {{0, 0}, {0, 0}},  {{31, 23}, {31, 24}},
  };
  for (const auto& [a, b] : rejected) {
    FloatSurface s;
    drawGouraudLine(end(a.x, a.y, 1, 200), end(b.x, b.y, 1, 200), s.target());
    EXPECT_EQ(std::count(s.view.begin(), s.view.end(), kViewBackground), kWidth * kHeight)
        << "(" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
  }
  FloatSurface s;
  drawGouraudLine(end(1, 1, 1, 200), end(1, 3, 1, 200), s.target());
  EXPECT_EQ(s.pixel(1, 1), 200u);
  EXPECT_EQ(s.pixel(1, 2), 200u);
}

TEST(GouraudLine, RoundsColoursToEvenSaturatesThemAndLeavesByteThreeZero) {
  // Four pixels from (2, 2): blue 0 -> 2 steps 0.5 (ties to even: 0, 0, 1, 2), green
  // 250 -> 290 steps 10 (saturated), red 3 -> -13 steps -4 (saturated at 0).
  FloatSurface s;
  drawGouraudLine(end(2, 2, 1, 0, 250, 3), end(6, 2, 1, 2, 290, -13), s.target());
  const uint32_t expected[4] = {0x03FA00, 0x00FF00, 0x00FF01, 0x00FF02};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.pixel(2 + k, 2), expected[k]) << k;
}

TEST(GouraudLine, TestsAndWritesTheInterpolatedFloatDepth) {
  FloatSurface s;
  // Depth 8 -> 16 over four pixels: 8, 10, 12, 14. Column 3 holds 10 (equal: kept), column
  // 4 holds 11.5 (drawn), column 5 holds 9 (kept).
  s.depth[s.index(3, 5)] = floatDepthEntry(10.0f);
  s.depth[s.index(4, 5)] = floatDepthEntry(11.5f);
  s.depth[s.index(5, 5)] = floatDepthEntry(9.0f);
  drawGouraudLine(end(2, 5, 8, 7), end(6, 5, 16, 7), s.target());
  EXPECT_EQ(s.pixel(2, 5), 7u);
  EXPECT_EQ(s.depthAt(2, 5), 8.0f);
  EXPECT_EQ(s.pixel(3, 5), kViewBackground);
  EXPECT_EQ(s.depthAt(3, 5), 10.0f);
  EXPECT_EQ(s.pixel(4, 5), kViewBackground);
  EXPECT_EQ(s.pixel(5, 5), kViewBackground);
  EXPECT_EQ(s.depthAt(5, 5), 9.0f);
  EXPECT_EQ(s.depthAt(6, 5), kFarDepth);  // the far end is not drawn

  // Two crossing lines: the nearer one shows at the crossing whichever comes first.
  for (bool nearFirst : {true, false}) {
    FloatSurface t;
    const GouraudLineEnd nearA = end(4, 10, -50, 1), nearB = end(12, 10, -50, 1);
    const GouraudLineEnd farA = end(8, 6, 300, 2), farB = end(8, 14, 300, 2);
    if (nearFirst) {
      drawGouraudLine(nearA, nearB, t.target());
      drawGouraudLine(farA, farB, t.target());
    } else {
      drawGouraudLine(farA, farB, t.target());
      drawGouraudLine(nearA, nearB, t.target());
    }
    EXPECT_EQ(t.pixel(8, 10), 1u) << nearFirst;
    EXPECT_EQ(t.pixel(8, 9), 2u) << nearFirst;
  }
}

// The line rule literally, class by class, one pixel at a time.
void referenceGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, FloatSurface& s) {
  const auto inside = [&](const GouraudLineEnd& e) {
    return e.x >= 1 && e.x <= s.width - 1 && e.y >= 1 && e.y <= s.height - 1;
  };
  if (!inside(a) || !inside(b)) return;
  const int dx = b.x - a.x, dy = b.y - a.y;
  enum { Horizontal, Vertical, Diagonal, Steep, Shallow } kind;
  if (dy == 0) {
    if (dx == 0) return;
    kind = Horizontal;
  } else if (dx == 0) {
    kind = Vertical;
  } else if (std::abs(dx) == std::abs(dy)) {
    kind = Diagonal;
  } else if (std::abs(dx) < std::abs(dy)) {
    kind = Steep;
  } else {
    kind = Shallow;
  }
  const bool byY = kind == Vertical || kind == Steep;
  const bool aStarts = byY ? a.y < b.y : a.x < b.x;
  const GouraudLineEnd& st = aStarts ? a : b;
  const GouraudLineEnd& fa = aStarts ? b : a;
  const int n = byY ? std::abs(dy) : std::abs(dx);
  float attr[4] = {st.z, st.blue, st.green, st.red};
  const float far[4] = {fa.z, fa.blue, fa.green, fa.red};
  float step[4];
  for (int l = 0; l < 4; ++l) step[l] = (far[l] - attr[l]) / static_cast<float>(n);
  const int s10 = byY ? (fa.x - st.x) * 1024 / n : (fa.y - st.y) * 1024 / n;
  int acc = 0;
  for (int k = 0; k < n; ++k) {
    int x = st.x, y = st.y;
    switch (kind) {
      case Horizontal:
        x += k;
        break;
      case Vertical:
        y += k;
        break;
      case Diagonal:
        x += k;
        y += fa.y > st.y ? k : -k;
        break;
      case Steep:
        x += acc >> 10;
        y += k;
        break;
      case Shallow:
        x += k;
        y += acc >> 10;
        break;
    }
    acc += s10;
    const size_t i = s.index(x, y);
    if (attr[0] < s.depth[i].real()) {
      s.depth[i] = floatDepthEntry(attr[0]);
      uint32_t pixel = 0;
      for (int l = 1; l < 4; ++l) {
        const float c = std::nearbyint(std::fmin(std::fmax(attr[l], 0.0f), 255.0f));
        pixel |= static_cast<uint32_t>(c) << (8 * (l - 1));
      }
      s.view[i] = pixel;
    }
    for (int l = 0; l < 4; ++l) attr[l] += step[l];
  }
}

TEST(GouraudLine, MatchesTheLiteralRuleOnRandomLines) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    const auto uniform = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    const auto real = [&](float lo, float hi) {
      return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    FloatSurface drawn, expected;
    for (int line = 0; line < 60; ++line) {
      GouraudLineEnd e[2];
      for (GouraudLineEnd& p : e) {
        // Some ends on column or row 0 and one past the view, some shared coordinates.
        p = end(uniform(0, kWidth), uniform(0, kHeight), real(-100, 100), real(-20, 275),
                real(0, 255), real(0, 255));
      }
      if (uniform(0, 4) == 0) e[1].x = e[0].x;
      if (uniform(0, 4) == 0) e[1].y = e[0].y;
      drawGouraudLine(e[0], e[1], drawn.target());
      referenceGouraudLine(e[0], e[1], expected);
    }
    ASSERT_EQ(drawn.view, expected.view);
    ASSERT_EQ(drawn.depth, expected.depth);
  }
}

TEST(VertexLightTexel, ReadsTheLightMapAtTheNormalsEnvCoordInsideTheMap) {
  std::vector<uint32_t> indexMap(kMapTexels);
  for (uint32_t i = 0; i < indexMap.size(); ++i) indexMap[i] = i | 0xAB000000u;
  struct Case {
    Vector3f normal;
    int u, v;  // column from x, row from y
  };
  const Case cases[] = {
      {{0, 0, 1}, 255, 255}, {{1, 0, 0}, 510, 255},
      {{0, -1, 0}, 255, 0},  {{0.5f, -0.5f, 0}, 382, 128},  // 382.5 and 127.5: ties to even
      {{3, -3, 0}, 511, 0},  {{NAN, 0, 0}, 0, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vertexLightTexel(c.normal, indexMap.data()),
              static_cast<uint32_t>(c.v * kMapSize + c.u) | 0xAB000000u)
        << c.normal.x << " " << c.normal.y;
  }
}

TEST(VertexLightTexel, IsTheTexelAtTheClampedEnvCoordOnRandomNormals) {
  std::vector<uint32_t> indexMap(kMapTexels);
  for (uint32_t i = 0; i < indexMap.size(); ++i) indexMap[i] = i;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> component(-3.0f, 3.0f);
  for (int i = 0; i < 2000; ++i) {
    const float scale = i % 2 == 0 ? 1.0f / 3.0f : 1.0f;  // half of them inside the map
    const Vector3f n{component(random) * scale, component(random) * scale, 0};
    const EnvCoord e = toEnvCoord(n);
    const int u = std::clamp<int>(e.u, 0, 511), v = std::clamp<int>(e.v, 0, 511);
    ASSERT_EQ(vertexLightTexel(n, indexMap.data()), static_cast<uint32_t>(v * 512 + u))
        << n.x << " " << n.y;
  }
}

TEST(GouraudShadedLines, LightsEachEndFromTheLightMapAndSkipsEdgesOnRowZero) {
  // A light map whose texel (u, v) holds blue u / 2, green v / 2, red 9 and byte 3 0xEE.
  std::vector<uint32_t> lightMap(kMapTexels);
  for (int v = 0; v < kMapSize; ++v) {
    for (int u = 0; u < kMapSize; ++u) {
      lightMap[v * kMapSize + u] = 0xEE090000u | static_cast<uint32_t>(v / 2) << 8 | (u / 2);
    }
  }
  Mesh mesh;
  mesh.vertexCount = 4;
  allocateMesh(mesh);
  const Vector3f screen[4] = {{4, 4, 20}, {8, 4, 20}, {4, 0, 5}, {10, 10, 1}};
  // EnvCoords (255, 255), (510, 255), (0, 0) and (255, 510).
  const Vector3f normals[4] = {{0, 0, 1}, {1, 0, 0}, {-1, -1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    mesh.screenVertices[i] = screen[i];
    mesh.viewNormals[i] = normals[i];
  }
  // Edge 0 to 1 is drawn; 0 to 2 touches row 0 and is skipped; 3 to 0 is a diagonal.
  mesh.edges = {makeEdge(0, 1), makeEdge(0, 2), makeEdge(3, 0)};
  mesh.edgeCount = 3;
  std::vector<ScreenPoint> points(4);
  roundScreenPoints(mesh.screenVertices.data(), 4, points.data());
  RasterScene scene{};
  scene.renderMode = RenderMode::GouraudLine;
  scene.mesh = &mesh;
  scene.screenPoints = points.data();
  scene.lightMap = lightMap.data();
  FloatSurface s;
  drawGouraudShadedLines(scene, s.target(), s.wholeView());

  // (4, 4) to (8, 4): blue 127 -> 255 in steps of 32, green 127, red 9, byte 3 zero.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s.pixel(4 + k, 4), 0x00097F00u | static_cast<uint32_t>(127 + 32 * k)) << k;
  }
  EXPECT_EQ(s.pixel(8, 4), kViewBackground);
  EXPECT_EQ(s.pixel(4, 3), kViewBackground);  // the edge to row 0
  EXPECT_EQ(s.pixel(4, 2), kViewBackground);
  // (10, 10) to (4, 4) starts at (4, 4), where the first edge already wrote depth 20: not
  // less, so the first edge's colour stays. Then green 127 -> 255 in steps of 128 / 6 and
  // depth 20 -> 1 in steps of -19 / 6.
  const uint32_t greens[6] = {127, 148, 170, 191, 212, 234};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(s.pixel(4 + k, 4 + k), 0x0009007Fu | greens[k] << 8) << k;
  }
  EXPECT_EQ(s.pixel(10, 10), kViewBackground);
  EXPECT_FLOAT_EQ(s.depthAt(4, 4), 20.0f);
  EXPECT_FLOAT_EQ(s.depthAt(5, 5), 20.0f - 19.0f / 6.0f);
}

}  // namespace
}  // namespace karvex
