// Textured lines: pixel sequences, the accepted area, wrapped map indices, truncated Fixed8
// steps, the integer depth test, a literal five-class walk on random lines, and the edge
// loops of both map modes.

#include "raster/textured_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "maps/map_set.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;
using testing::Surface;

constexpr int kWidth = 32, kHeight = 24;
constexpr uint32_t kTexelMark = 0xC3000000u;

// A map whose texel i holds i with byte 3 set, so a pixel names the texel it copied.
std::vector<uint32_t> indexMap() {
  std::vector<uint32_t> map(kMapTexels);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = i | kTexelMark;
  return map;
}

RasterTarget targetOf(Surface& s) { return {s.view.data(), s.depth.data(), s.width, s.height}; }

TexturedLineEnd end(int x, int y, int z = 0, int u = 0, int v = 0) {
  return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z),
          static_cast<int16_t>(u), static_cast<int16_t>(v)};
}

struct Pixel {
  int x, y;
};

TEST(TexturedLine, DrawsThePixelsOfEachKindOfLineFromItsStart) {
  // The map column runs from 0 at the start end to 10 * n at the far end: pixel k copies
  // texel 10 * k, which gives the order of the walk as well as its pixels.
  struct Case {
    const char* what;
    Pixel a, b;
    std::vector<Pixel> pixels;  // from the start end
  };
  const Case cases[] = {
      {"horizontal on row 0", {0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}}},
      {"horizontal, reversed", {14, 10}, {10, 10}, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {"vertical on column 0, upwards", {0, 9}, {0, 6}, {{0, 6}, {0, 7}, {0, 8}}},
      {"diagonal down", {3, 3}, {6, 6}, {{3, 3}, {4, 4}, {5, 5}}},
      {"diagonal up, reversed", {6, 3}, {3, 6}, {{3, 6}, {4, 5}, {5, 4}}},
      // s = 2 * 256 / 5 = 102: columns (2560 + 0, 102, 204, 306, 408) >> 8.
      {"steep", {10, 10}, {12, 15}, {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}}},
      {"steep, reversed", {12, 15}, {10, 10}, {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}}},
      // s = -256 / 3 = -85: columns (2048 + 0, -85, -170) >> 8 round down to 8, 7, 7.
      {"steep leaning left", {8, 2}, {7, 5}, {{8, 2}, {7, 3}, {7, 4}}},
      // s = -2 * 256 / 5 = -102 along x: rows 20, 19, 19, 18, 18.
      {"shallow rising", {2, 20}, {7, 18}, {{2, 20}, {3, 19}, {4, 19}, {5, 18}, {6, 18}}},
      {"shallow falling, reversed", {7, 4}, {2, 2}, {{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {"the last column and row", {31, 23}, {29, 23}, {{29, 23}, {30, 23}}},
  };
  const std::vector<uint32_t> map = indexMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(kWidth, kHeight);
    const int n = static_cast<int>(c.pixels.size());
    const bool aStarts = c.a.x == c.pixels[0].x && c.a.y == c.pixels[0].y;
    const int uA = aStarts ? 0 : 10 * n, uB = aStarts ? 10 * n : 0;
    drawTexturedLine(end(c.a.x, c.a.y, 5, uA), end(c.b.x, c.b.y, 5, uB), map.data(), targetOf(s));
    std::vector<bool> listed(s.view.size(), false);
    for (int k = 0; k < n; ++k) {
      const Pixel p = c.pixels[k];
      listed[s.index(p.x, p.y)] = true;
      EXPECT_EQ(s.pixel(p.x, p.y), static_cast<uint32_t>(10 * k) | kTexelMark) << "pixel " << k;
      EXPECT_EQ(s.depthAt(p.x, p.y), 5 * 256) << "pixel " << k;
    }
    for (size_t i = 0; i < s.view.size(); ++i) {
      if (!listed[i]) {
        EXPECT_EQ(s.view[i], kViewBackground) << "pixel " << i << " written";
      }
    }
  }
}

TEST(TexturedLine, DrawsNothingWhenAnEndLeavesTheView) {
  // Both ends must lie in 0 <= x <= 31 and 0 <= y <= 23; coincident ends draw nothing.
  const std::pair<Pixel, Pixel> rejected[] = {
      {{-1, 5}, {10, 5}}, {{10, 5}, {-1, 5}},   {{5, -1}, {5, 10}}, {{1, 1}, {32, 9}},
      {{1, 1}, {9, 24}},  {{31, 23}, {31, 24}}, {{9, 9}, {9, 9}},   {{0, 0}, {0, 0}},
  };
  const std::vector<uint32_t> map = indexMap();
  for (const auto& [a, b] : rejected) {
    Surface s(kWidth, kHeight);
    drawTexturedLine(end(a.x, a.y), end(b.x, b.y), map.data(), targetOf(s));
    EXPECT_EQ(std::count(s.view.begin(), s.view.end(), kViewBackground), kWidth * kHeight)
        << "(" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
  }
}

TEST(TexturedLine, MapIndicesWrapModuloTheMap) {
  // The start pixel reads ((v * 512) + u) mod 262144.
  struct Case {
    int u, v;
    uint32_t index;
  };
  const Case cases[] = {
      {512, 3, 4 * 512},         // one past the last column: the next row's first texel
      {512, 511, 0},             // ... beyond the last row: the top of the map
      {5, 512, 5},               // one row past the map
      {-1, 0, 262143},           // before the first texel: the last one
      {0, -1, 511 * 512},        // a row above the map: the last row
      {-32768, -32768, 229376},  // (-32768 * 512 - 32768) mod 262144
  };
  const std::vector<uint32_t> map = indexMap();
  for (const Case& c : cases) {
    Surface s(kWidth, kHeight);
    drawTexturedLine(end(4, 4, 0, c.u, c.v), end(5, 4, 0, c.u, c.v), map.data(), targetOf(s));
    EXPECT_EQ(s.pixel(4, 4), c.index | kTexelMark) << c.u << " " << c.v;
  }
}

TEST(TexturedLine, StepsTruncateTowardZero) {
  // Over three pixels: depth 0 -> -1 steps -256 / 3 = -85 (not -86), column 10 -> 11 steps
  // 85, row 7 -> 4 steps -256.
  Surface s(kWidth, kHeight);
  const std::vector<uint32_t> map = indexMap();
  drawTexturedLine(end(3, 3, 0, 10, 7), end(6, 3, -1, 11, 4), map.data(), targetOf(s));
  const int32_t depths[3] = {0, -85, -170};
  const uint32_t texels[3] = {7 * 512 + 10, 6 * 512 + 10, 5 * 512 + 10};  // 2560 + 170 < 2816
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s.depthAt(3 + k, 3), depths[k]) << k;
    EXPECT_EQ(s.pixel(3 + k, 3), texels[k] | kTexelMark) << k;
  }
}

TEST(TexturedLine, TheSmallerDepthWinsAndEqualDepthKeepsTheFirstLine) {
  const std::vector<uint32_t> map = indexMap();
  struct Case {
    int firstZ, secondZ;
    uint32_t shown;  // the texel at the crossing (8, 10)
  };
  const Case cases[] = {{-50, 300, 1}, {300, -50, 2}, {40, 40, 1}};
  for (const Case& c : cases) {
    Surface s(kWidth, kHeight);
    drawTexturedLine(end(4, 10, c.firstZ, 1), end(12, 10, c.firstZ, 1), map.data(), targetOf(s));
    drawTexturedLine(end(8, 6, c.secondZ, 2), end(8, 14, c.secondZ, 2), map.data(), targetOf(s));
    EXPECT_EQ(s.pixel(8, 10), c.shown | kTexelMark) << c.firstZ << " " << c.secondZ;
    EXPECT_EQ(s.depthAt(8, 10), std::min(c.firstZ, c.secondZ) * 256);
  }
}

// The line rule literally, class by class, one pixel at a time.
void referenceTexturedLine(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                           Surface& s) {
  const auto inside = [&](const TexturedLineEnd& e) {
    return e.x >= 0 && e.x <= s.width - 1 && e.y >= 0 && e.y <= s.height - 1;
  };
  if (!inside(a) || !inside(b)) return;
  const int dx = b.x - a.x, dy = b.y - a.y;
  enum { Vertical, Horizontal, Diagonal, Steep, Shallow } kind;
  if (dx == 0) {
    kind = Vertical;
  } else if (dy == 0) {
    kind = Horizontal;
  } else if (std::abs(dx) == std::abs(dy)) {
    kind = Diagonal;
  } else if (std::abs(dx) < std::abs(dy)) {
    kind = Steep;
  } else {
    kind = Shallow;
  }
  const bool byY = kind == Vertical || kind == Steep;
  const bool aStarts = byY ? a.y < b.y : a.x < b.x;
  const TexturedLineEnd& st = aStarts ? a : b;
  const TexturedLineEnd& fa = aStarts ? b : a;
  const int n = byY ? std::abs(dy) : std::abs(dx);
  if (n == 0) return;
  int32_t z = st.z * 256, u = st.u * 256, v = st.v * 256;
  const int32_t dz = (fa.z - st.z) * 256 / n, du = (fa.u - st.u) * 256 / n,
                dv = (fa.v - st.v) * 256 / n;
  for (int k = 0; k < n; ++k) {
    int x = st.x, y = st.y;
    switch (kind) {
      case Vertical:
        y += k;
        break;
      case Horizontal:
        x += k;
        break;
      case Diagonal:
        x += k;
        y += fa.y > st.y ? k : -k;
        break;
      case Steep:
        x = (st.x * 256 + k * ((fa.x - st.x) * 256 / (fa.y - st.y))) >> 8;
        y += k;
        break;
      case Shallow:
        x += k;
        y = (st.y * 256 + k * ((fa.y - st.y) * 256 / (fa.x - st.x))) >> 8;
        break;
    }
    const size_t i = s.index(x, y);
    if (z < s.depth[i].integer()) {
      s.depth[i] = integerDepthEntry(z);
      s.view[i] = map[static_cast<uint32_t>(((v >> 8) * 512) + (u >> 8)) % 262144u];
    }
    z += dz, u += du, v += dv;
  }
}

TEST(TexturedLine, MatchesTheLiteralRuleOnRandomLines) {
  const std::vector<uint32_t> map = indexMap();
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    const auto uniform = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    Surface drawn(kWidth, kHeight), expected(kWidth, kHeight);
    for (int line = 0; line < 60; ++line) {
      TexturedLineEnd e[2];
      for (TexturedLineEnd& p : e) {
        // Some ends outside the view, some map coordinates far outside the map.
        const bool wide = uniform(0, 5) == 0;
        p = end(uniform(-1, kWidth), uniform(-1, kHeight), uniform(-2000, 2000),
                wide ? uniform(-32768, 32767) : uniform(-4, 515),
                wide ? uniform(-32768, 32767) : uniform(-4, 515));
      }
      if (uniform(0, 4) == 0) e[1].x = e[0].x;
      if (uniform(0, 4) == 0) e[1].y = e[0].y;
      drawTexturedLine(e[0], e[1], map.data(), targetOf(drawn));
      referenceTexturedLine(e[0], e[1], map.data(), expected);
    }
    ASSERT_EQ(drawn.view, expected.view);
    ASSERT_EQ(drawn.depth, expected.depth);
  }
}

// Three vertices: (1, 0) and (5, 0) on row 0, (1, 4) below; edges 0-1 and 2-0.
struct LineMesh {
  Mesh mesh;
  std::vector<ScreenPoint> points;

  LineMesh() {
    mesh.vertexCount = 3;
    allocateMesh(mesh);
    const Vector3f screen[3] = {{1, 0, 3}, {5, 0, 3}, {1, 4, 3}};
    // EnvCoords (255, 255), (510, 255), (0, 510).
    const Vector3f normals[3] = {{0, 0, 1}, {1, 0, 0}, {-1, 1, 0}};
    const TexCoord coords[3] = {{20, 30}, {24, 30}, {20, 34}};
    for (int i = 0; i < 3; ++i) {
      mesh.screenVertices[i] = screen[i];
      mesh.viewNormals[i] = normals[i];
      mesh.texCoords[i] = coords[i];
    }
    mesh.edges = {makeEdge(0, 1), makeEdge(2, 0)};
    mesh.edgeCount = 2;
    points.resize(3);
    roundScreenPoints(mesh.screenVertices.data(), 3, points.data());
  }

  RasterScene scene(RenderMode mode, const uint32_t* environment, const uint32_t* texture) const {
    RasterScene s{};
    s.renderMode = mode;
    s.mesh = &mesh;
    s.screenPoints = points.data();
    s.environmentMap = environment;
    s.textureImage = texture;
    return s;
  }
};

TEST(TexturedLines, EnvironmentLinesReadTheMapAtEachEndsNormal) {
  const LineMesh lines;
  const std::vector<uint32_t> environment = indexMap();
  Surface s(kWidth, kHeight);
  drawEnvironmentMappedLines(lines.scene(RenderMode::EnvironmentLine, environment.data(), nullptr),
                             targetOf(s), s.wholeView());
  // Row 0 is accepted: (1, 0) to (5, 0), column 255 -> 510 in steps of 63.75 * 256 = 16320.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s.pixel(1 + k, 0), (255 * 512 + 255 + (16320 * k >> 8)) | kTexelMark) << k;
  }
  // (1, 0) to (1, 4) starts at (1, 0), taken already at the same depth: the first line stays.
  // Then row 255 -> 510 and column 255 -> 0 in steps of 63.75.
  EXPECT_EQ(s.pixel(1, 0), (255 * 512 + 255) | kTexelMark);
  for (int k = 1; k < 4; ++k) {
    const uint32_t column = (255 * 256 - 16320 * k) >> 8, row = (255 * 256 + 16320 * k) >> 8;
    EXPECT_EQ(s.pixel(1, k), (row * 512 + column) | kTexelMark) << k;
  }
  EXPECT_EQ(s.pixel(1, 4), kViewBackground);
  EXPECT_EQ(s.pixel(5, 0), kViewBackground);
}

TEST(TexturedLines, TextureLinesReadTheMapAtEachEndsTexCoords) {
  const LineMesh lines;
  const std::vector<uint32_t> texture = indexMap();
  Surface s(kWidth, kHeight);
  drawTextureMappedLines(lines.scene(RenderMode::TexturedLine, nullptr, texture.data()),
                         targetOf(s), s.wholeView());
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s.pixel(1 + k, 0), static_cast<uint32_t>(30 * 512 + 20 + k) | kTexelMark) << k;
  }
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(s.pixel(1, k), static_cast<uint32_t>((30 + k) * 512 + 20) | kTexelMark) << k;
    EXPECT_EQ(s.depthAt(1, k), 3 * 256) << k;
  }
}

}  // namespace
}  // namespace karvex
