// Gouraud fill: exact pixels and depths of the truncated-reciprocal steps on small spans and
// triangles, seeded comparisons with a plain pixel-by-pixel version of the rules, and the
// per-vertex colours of the face loop.

#include "raster/fill_gouraud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "maps/map_set.h"
#include "raster/fill_flat.h"
#include "raster/raster_surface.h"
#include "raster/rasterizer.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;
using testing::Surface;
using testing::TriangleSource;

void expectSameSurface(const Surface& a, const Surface& b) {
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "pixel (" << x << ", " << y << ")";
      ASSERT_EQ(a.depthAt(x, y), b.depthAt(x, y)) << "depth (" << x << ", " << y << ")";
    }
  }
}

uint32_t bgr(int blue, int green, int red) {
  return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(red) << 16;
}

int32_t clampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The span rule literally, one pixel at a time with scalar colours.
void referenceGouraudSpan(int32_t y, GouraudSpanEnd a, GouraudSpanEnd b, RasterBand band,
                          Surface& s) {
  if (y < band.top || y >= band.bottom || a.x == b.x) return;
  if (a.x > b.x) std::swap(a, b);
  if (a.x >= s.width || b.x <= 0) return;
  const int32_t r = 32768 / (b.x - a.x);
  const int32_t dz = static_cast<int32_t>((int64_t{b.z - a.z} * r) >> 15);
  int32_t dc[3] = {((b.c0 - a.c0) * r) >> 7, ((b.c1 - a.c1) * r) >> 7, ((b.c2 - a.c2) * r) >> 7};
  int32_t c[3] = {a.c0, a.c1, a.c2};
  int32_t xl = a.x, xr = b.x, z = a.z;
  if (xl <= 0) {
    z += dz * -xl;
    for (int k = 0; k < 3; ++k) c[k] += (dc[k] * -xl) >> 8;
    xl = 0;
  }
  if (xr > s.width) xr = s.width;
  for (int k = 0; k < 3; ++k) c[k] *= 256;
  for (int32_t x = xl; x < xr; ++x) {
    const size_t i = s.index(x, y);
    if (z < s.depth[i].integer()) {
      s.depth[i] = integerDepthEntry(z);
      s.view[i] = bgr(clampByte(c[0] >> 8), clampByte(c[1] >> 8), clampByte(c[2] >> 8));
    }
    z += dz;
    for (int k = 0; k < 3; ++k) c[k] += dc[k];
  }
}

// The triangle rule literally: sort, band test, every row from y0 to y2 - 1 with five edge
// values stepped once per row by (wrapped 16-bit difference * (32768 / dy)) >> 7.
void referenceGouraudTriangle(const ScreenPoint p[3], const GouraudVertex g[3], RasterBand band,
                              Surface& s) {
  struct V {
    int32_t x, y, v[4];  // c0, c1, c2, z
  } v[3];
  for (int i = 0; i < 3; ++i) v[i] = {p[i].x, p[i].y, {g[i].c0, g[i].c1, g[i].c2, g[i].z}};
  for (;;) {
    if (v[0].y > v[1].y) std::swap(v[0], v[1]);
    if (v[1].y > v[2].y) {
      std::swap(v[1], v[2]);
      continue;
    }
    break;
  }
  bool meets = false;
  for (int32_t y = v[0].y; y < v[2].y && !meets; ++y) meets = y >= band.top && y < band.bottom;
  if (!meets) return;
  struct Edge {
    int32_t x, dx, v[4], dv[4];
  };
  auto edge = [](const V& a, const V& b) {
    const int32_t dy = b.y - a.y, r = dy > 0 ? 32768 / dy : 0;
    auto step = [r](int32_t from, int32_t to) { return static_cast<int16_t>(to - from) * r >> 7; };
    Edge e{a.x * 256, step(a.x, b.x), {}, {}};
    for (int k = 0; k < 4; ++k) {
      e.v[k] = a.v[k] * 256;
      e.dv[k] = step(a.v[k], b.v[k]);
    }
    return e;
  };
  auto end = [](const Edge& e) {
    return GouraudSpanEnd{e.x >> 8, e.v[0] >> 8, e.v[1] >> 8, e.v[2] >> 8, e.v[3]};
  };
  auto advance = [](Edge& e) {
    e.x += e.dx;
    for (int k = 0; k < 4; ++k) e.v[k] += e.dv[k];
  };
  Edge longEdge = edge(v[0], v[2]), shortEdge = edge(v[0], v[1]);
  for (int32_t y = v[0].y; y < v[1].y; ++y) {
    referenceGouraudSpan(y, end(longEdge), end(shortEdge), band, s);
    advance(longEdge);
    advance(shortEdge);
  }
  shortEdge = edge(v[1], v[2]);
  for (int32_t y = v[1].y; y < v[2].y; ++y) {
    referenceGouraudSpan(y, end(longEdge), end(shortEdge), band, s);
    advance(longEdge);
    advance(shortEdge);
  }
}

void span(Surface& s, int32_t y, GouraudSpanEnd a, GouraudSpanEnd b) {
  drawGouraudSpan(y, a, b, s.wholeView(), s.spans());
}

TEST(FillGouraud, SpanStepsComeFromTheTruncatedReciprocal) {
  // Each case: one span on row 0 from column 0; the expected bytes of the first pixels and
  // their depths. Steps are ((right - left) * (32768 / n)) >> 7 for the colours and >> 15 for
  // the depth, so they fall short of (right - left) / n.
  struct Case {
    const char* what;
    GouraudSpanEnd left, right;
    std::vector<uint32_t> pixels;
    std::vector<int32_t> depths;
  };
  const Case cases[] = {
      {"four pixels, r 8192", {0, 0, 0, 0, 0}, {4, 255, 128, 8, 1024},
       {bgr(0, 0, 0), bgr(63, 32, 2), bgr(127, 64, 4), bgr(191, 96, 6)}, {0, 256, 512, 768}},
      {"three pixels, r 10922: 21758 per pixel, not 21760", {0, 0, 0, 0, 0},
       {3, 255, 0, 0, 300 * 256}, {bgr(0, 0, 0), bgr(84, 0, 0), bgr(169, 0, 0)},
       {0, 25598, 51196}},
      {"falling colours round the step down: -21759", {0, 255, 0, 0, 0}, {3, 0, 0, 0, 0},
       {bgr(255, 0, 0), bgr(170, 0, 0), bgr(85, 0, 0)}, {0, 0, 0}},
      {"one pixel: the left end's colour", {0, 10, 20, 30, -7}, {1, 250, 250, 250, 9999},
       {bgr(10, 20, 30)}, {-7}},
      {"ends outside 0..255 saturate in the pixel", {0, -1, 300, 128, 0}, {2, -1, 300, 128, 0},
       {bgr(0, 255, 128), bgr(0, 255, 128)}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(8, 1);
    span(s, 0, c.right, c.left);  // ends given right to left
    for (size_t x = 0; x < c.pixels.size(); ++x) {
      EXPECT_EQ(s.pixel(static_cast<int>(x), 0), c.pixels[x]) << "column " << x;
      EXPECT_EQ(s.depthAt(static_cast<int>(x), 0), c.depths[x]) << "column " << x;
    }
    EXPECT_FALSE(s.written(static_cast<int>(c.pixels.size()), 0));
  }
}

TEST(FillGouraud, WideSpanStaysWithinTheEndColours) {
  // 0 to 255 over 255 pixels: r 128, step 255, so the last pixel reaches 253, not 255.
  // 255 to 0 over 200 pixels: r 163, step -325 (exactly -326.4), so it ends at 2; the rising
  // lane steps 324 and ends at 251.
  Surface s(256, 2);
  span(s, 0, {0, 0, 255, 0, 0}, {255, 255, 0, 0, 0});
  span(s, 1, {0, 255, 0, 255, 0}, {200, 0, 255, 0, 0});
  EXPECT_EQ(s.pixel(254, 0), bgr(253, 1, 0));
  EXPECT_EQ(s.pixel(199, 1), bgr(2, 251, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 1; x < (y == 0 ? 255 : 200); ++x) {
      const uint32_t p = s.pixel(x, y), q = s.pixel(x - 1, y);
      EXPECT_EQ((p & 0xFF) >= (q & 0xFF), y == 0) << x << ", " << y;
      EXPECT_LE((p >> 8) & 0xFF, y == 0 ? (q >> 8) & 0xFF : 255u) << x << ", " << y;
    }
  }
}

TEST(FillGouraud, SpanEnteringFromTheLeftStartsWithItsColumnZeroColours) {
  // The same span drawn whole in a wide view and from column -37 in a narrow one: colours at
  // column 0 agree to within one unit, depths exactly.
  const GouraudSpanEnd left{0, 0, 255, 40, 0}, right{100, 255, 0, 200, 100 * 256};
  Surface wide(100, 1), narrow(63, 1);
  span(wide, 0, left, right);
  GouraudSpanEnd shiftedLeft = left, shiftedRight = right;
  shiftedLeft.x -= 37;
  shiftedRight.x -= 37;
  span(narrow, 0, shiftedRight, shiftedLeft);
  for (int x = 0; x < 63; ++x) {
    EXPECT_EQ(narrow.depthAt(x, 0), wide.depthAt(x + 37, 0)) << x;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((narrow.pixel(x, 0) >> shift) & 0xFF);
      const int b = static_cast<int>((wide.pixel(x + 37, 0) >> shift) & 0xFF);
      EXPECT_LE(std::abs(a - b), 1) << x << " byte " << shift / 8;
    }
  }
}

TEST(FillGouraud, EqualDepthDoesNotDrawInGroupsOrTail) {
  // Lengths 1..9 cover the one-at-a-time path, one group, and groups with an overlapping last
  // group. A flat depth of 1000 over stored 1000 draws nothing, over 1001 everything.
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE("length " + std::to_string(n));
    Surface equal(12, 1), nearer(12, 1);
    for (int x = 0; x < 12; ++x) {
      equal.setDepth(x, 1000);
      nearer.setDepth(x, 1001);
    }
    const GouraudSpanEnd a{0, 9, 9, 9, 1000}, b{n, 9, 9, 9, 1000};
    span(equal, 0, a, b);
    span(nearer, 0, a, b);
    for (int x = 0; x < 12; ++x) {
      EXPECT_FALSE(equal.written(x, 0)) << x;
      EXPECT_EQ(nearer.pixel(x, 0), x < n ? bgr(9, 9, 9) : kViewBackground) << x;
    }
  }
}

TEST(FillGouraud, SpansThatDrawNothing) {
  struct Case {
    const char* what;
    int32_t y, xa, xb;
  };
  const Case cases[] = {
      {"equal ends", 1, 3, 3},          {"left end at the width", 1, 8, 12},
      {"right end at column 0", 1, -10, 0}, {"row above the band", 0, 0, 8},
      {"row at the band's bottom", 3, 0, 8},
  };
  for (const Case& c : cases) {
    Surface s(8, 4);
    drawGouraudSpan(c.y, {c.xa, 1, 2, 3, 0}, {c.xb, 1, 2, 3, 0}, RasterBand{1, 3, 0, 8}, s.spans());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.view[i], kViewBackground) << c.what;
  }
}

TEST(FillGouraud, SmallTriangleHasTruncatedEdgeSteps) {
  // (0,0) c 0, (6,0) c 0, (0,3) c 255 in lane 0: the long edge steps 255 * 10922 >> 7 =
  // 21758 per row, so its row-1 end is 84 (not 85) and row 2 is 169; the row of the bottom
  // vertex is not drawn.
  Surface s(8, 4);
  const ScreenPoint p[3] = {{0, 0, 0, 0}, {6, 0, 0, 0}, {0, 3, 0, 0}};
  const GouraudVertex g[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 30}};
  fillGouraudTriangle(p, g, s.wholeView(), s.spans());
  EXPECT_EQ(s.pixel(0, 0), bgr(0, 0, 0));
  EXPECT_EQ(s.pixel(0, 1), bgr(84, 0, 0));
  EXPECT_EQ(s.pixel(0, 2), bgr(169, 0, 0));
  EXPECT_EQ(s.depthAt(0, 1), 2559);  // 30 * 10922 >> 7 per row
  const int widths[4] = {6, 4, 2, 0};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.written(x, y), x < widths[y]) << x << ", " << y;
  }
}

// Random vertex records: colours 0..255, depths as the triangle source gives.
void randomRecords(TriangleSource& source, const ScreenPoint p[3], GouraudVertex g[3]) {
  for (int i = 0; i < 3; ++i) {
    g[i] = {static_cast<uint16_t>(source.uniform(0, 255)), static_cast<uint16_t>(source.uniform(0, 255)),
            static_cast<uint16_t>(source.uniform(0, 255)), p[i].depth};
  }
}

TEST(FillGouraud, SimdSpanMatchesScalarReference) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int width = uniform(1, 60);
    Surface simd(width, 3), scalar(width, 3);
    for (size_t i = 0; i < simd.depth.size(); ++i) {
      const int32_t stored = uniform(-3000, 3000);
      simd.setDepth(i, stored);
      scalar.setDepth(i, stored);
    }
    for (int n = 0; n < 200; ++n) {
      const int y = uniform(0, 2);
      auto end = [&] {
        return GouraudSpanEnd{uniform(-80, width + 80), uniform(-2, 257), uniform(-2, 257),
                              uniform(-2, 257), uniform(-3000, 3000)};
      };
      const GouraudSpanEnd a = end(), b = end();
      span(simd, y, a, b);
      referenceGouraudSpan(y, a, b, scalar.wholeView(), scalar);
    }
    expectSameSurface(simd, scalar);
  }
}

TEST(FillGouraud, TriangleMatchesRowByRowReferenceInAnyBand) {
  // Includes triangles spread over the whole 16-bit range, whose differences wrap to 16 bits.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 48, 40);
    Surface fast(48, 40), reference(48, 40);
    const int16_t top = source.uniform(0, 39);
    const RasterBand band{top, source.uniform(top + 1, 40), 0, 48};
    for (int n = 0; n < 60; ++n) {
      ScreenPoint p[3];
      source.triangle(p);
      GouraudVertex g[3];
      randomRecords(source, p, g);
      fillGouraudTriangle(p, g, band, fast.spans());
      referenceGouraudTriangle(p, g, band, reference);
    }
    expectSameSurface(fast, reference);
  }
}

TEST(FillGouraud, TwoBandsDrawTheSameImageAsOneWholeViewBand) {
  for (uint32_t seed = 100; seed < 120; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 64, 48);
    Surface split(64, 48), whole(64, 48);
    const RasterBand upper{0, 24, 0, 64}, lower{24, 48, 0, 64};
    for (int n = 0; n < 80; ++n) {
      ScreenPoint p[3];
      source.triangle(p);
      GouraudVertex g[3];
      randomRecords(source, p, g);
      fillGouraudTriangle(p, g, upper, split.spans());
      fillGouraudTriangle(p, g, lower, split.spans());
      fillGouraudTriangle(p, g, whole.wholeView(), whole.spans());
    }
    expectSameSurface(split, whole);
  }
}

// A mesh of screen vertices and view normals, ready for a raster pass.
Mesh screenMesh(const std::vector<Vector3f>& screen, const std::vector<Vector3f>& normals,
                const std::vector<FaceIndices>& faces) {
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(screen.size());
  mesh.faceCount = static_cast<uint16_t>(faces.size());
  allocateMesh(mesh);
  for (size_t i = 0; i < screen.size(); ++i) {
    mesh.screenVertices[i] = screen[i];
    mesh.viewNormals[i] = normals[i];
  }
  for (size_t f = 0; f < faces.size(); ++f) mesh.faces[f] = faces[f];
  return mesh;
}

// One raster pass of a mode over a whole-view band.
void drawMode(RenderMode mode, const Mesh& mesh, const std::vector<uint32_t>& lightMap,
              const LightRig* lights, Surface& s) {
  std::vector<ScreenPoint> points(mesh.vertexCount);
  roundScreenPoints(mesh.screenVertices.data(), mesh.vertexCount, points.data());
  const RasterScene scene{mode,    &mesh,           points.data(), nullptr,
                          nullptr, lightMap.data(), nullptr,       lights};
  rasterizeMesh(scene, RasterTarget{s.view.data(), s.depth.data(), s.width, s.height},
                s.wholeView());
}

TEST(GouraudShadedFaces, VertexColoursAreLightMapTexelsAtTheNormals) {
  // Texel (u, v) holds v * 512 + u in bytes 0..2 and 0x77 in byte 3, which is dropped. One
  // face with a different normal at each vertex; each vertex's own pixel shows its texel.
  std::vector<uint32_t> lightMap(kMapTexels);
  for (uint32_t i = 0; i < lightMap.size(); ++i) lightMap[i] = i | 0x77000000u;
  const Mesh mesh = screenMesh({{1, 1, 10}, {9, 1, 10}, {1, 9, 10}},
                               {{0.5f, -0.25f, 0}, {0.5f, -0.25f, 0}, {0.5f, -0.25f, 0}},
                               {{0, 1, 2}});
  Surface gouraud(12, 12), flat(12, 12);
  drawMode(RenderMode::GouraudShading, mesh, lightMap, nullptr, gouraud);
  drawMode(RenderMode::FlatShading, mesh, lightMap, nullptr, flat);
  // u = 0.5 * 255 + 255 = 382.5 -> 382 (ties to even), v = -0.25 * 255 + 255 = 191.25 -> 191.
  const uint32_t texel = 191 * 512 + 382;
  EXPECT_EQ(gouraud.pixel(1, 1), texel);
  EXPECT_EQ(gouraud.pixel(5, 4), texel);
  // The flat mode reads the same texel for equal normals (and sets byte 3).
  EXPECT_EQ(flat.pixel(5, 4), texel | 0xFF000000u);
  EXPECT_EQ(gouraud.depthAt(5, 4), 10 * 256);
}

}  // namespace
}  // namespace karvex
