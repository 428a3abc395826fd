/*
 * Checks faceColour and the flat, line and node modes of rasterizeMesh. makeMesh builds a small
 * mesh, Pass rounds its screen positions and draws it into a Surface, and the result is compared
 * with a second Surface or with known pixels. The expected image comes from direct calls of the
 * triangle filler or line plotter, or from pixels set by hand, so the tests cover rounding, colour
 * choice, banding and rejection rather than those primitives. Flat shading is drawn in two half
 * bands, the line and node modes in one band over the whole view.
 */
#include "raster/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "panel/plot.h"
#include "raster/conventions.h"
#include "raster/fill_flat.h"
#include "raster/mode_inputs.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;
using testing::Surface;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A LightMap whose texel (u, v) holds v * 512 + u, byte 3 zero.
std::vector<uint32_t> indexLightMap() {
  // A colour read from this map names the texel it came from. The largest index, 511 * 512 + 511 =
  // 262143, stays clear of byte 3, where the face colour puts 0xFF.
  std::vector<uint32_t> map(kMapTexels);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = i;
  return map;
}

// Vertices without a given normal get (0, 0, 1), so tests that do not care about colour can pass
// an empty list. The counts are stored in 16 bits, which limits a mesh to 65535 vertices and as
// many faces.
Mesh makeMesh(const std::vector<Vector3f>& screen, const std::vector<Vector3f>& normals,
              const std::vector<FaceIndices>& faces) {
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(screen.size());
  mesh.faceCount = static_cast<uint16_t>(faces.size());
  // The counts must be set before this call, which gets nothing but the mesh to work from.
  allocateMesh(mesh);
  for (size_t i = 0; i < screen.size(); ++i) {
    mesh.screenVertices[i] = screen[i];
    mesh.viewNormals[i] = i < normals.size() ? normals[i] : Vector3f{0, 0, 1};
  }
  for (size_t f = 0; f < faces.size(); ++f) mesh.faces[f] = faces[f];
  return mesh;
}

// Holds references, so the mesh and the map must outlive it. The tests create it as a temporary
// over named locals and use it within one statement.
struct Pass {
  const Mesh& mesh;
  const std::vector<uint32_t>& lightMap;

  void run(RenderMode mode, Surface& s, RasterBand band) const {
    std::vector<ScreenPoint> points(mesh.vertexCount);
    roundScreenPoints(mesh.screenVertices.data(), mesh.vertexCount, points.data());
    // Just the mesh, the rounded points and the light map are supplied and the other inputs are
    // null, so this helper suits modes that need no more than these. points is local, so the scene
    // must not be used after run returns.
    const RasterScene scene{mode,    &mesh,   points.data(), nullptr,
                            nullptr, lightMap.data(), nullptr, nullptr};
    const RasterTarget target{s.view.data(), s.depth.data(), s.width, s.height};
    rasterizeMesh(scene, target, band);
  }
  // Both bands of a half-band mode, one after the other.
  void runBothHalves(RenderMode mode, Surface& s) const {
    // Both calls draw into the same surface without clearing it, so the second half adds to the
    // first.
    run(mode, s, bandOf(BandLayout::Halves, 0, s.width, s.height));
    run(mode, s, bandOf(BandLayout::Halves, 1, s.width, s.height));
  }
};

// A failed ASSERT leaves only this helper, and the calling test goes on. If the views differ, the
// depths are not compared.
void expectSameSurface(const Surface& a, const Surface& b) {
  ASSERT_EQ(a.view, b.view);
  ASSERT_EQ(a.depth, b.depth);
}

// Compares with the value that the Surface constructor fills in, so it holds only for a surface
// whose depth was not set beforehand.
bool untouchedDepth(const Surface& s) {
  for (DepthEntry d : s.depth) {
    if (d.integer() != kIntegerDepthClear) return false;
  }
  return true;
}

TEST(FaceColour, ReadsTheLightMapAtTheAveragedNormal) {
  struct Case {
    const char* what;
    Vector3f n0, n1, n2;
    int u, v;
  };
  // A coordinate is the averaged component * 255 + 255: 1 gives 510, 0 gives 255 and -1 gives 0.
  // In the row beyond the map, 2 gives 765, cut to 511, and -3 gives -510, cut to 0.
  const Case cases[] = {
      {"facing the viewer", {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, 255, 255},
      {"right", {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 510, 255},
      {"up the rows", {0, -1, 0}, {0, -1, 0}, {0, -1, 0}, 255, 0},
      {"opposite normals cancel", {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, 255, 255},
      // 255 * 0.5 + 255 = 382.5 and 255 * -0.5 + 255 = 127.5: ties go to even; a
      // renormalised average would give 510 and 0 instead.
      {"not renormalised, ties to even",
       {0.5f, -0.5f, 0},
       {0.5f, -0.5f, 0},
       {0.5f, -0.5f, 0},
       382,
       128},
      // Averages of non-unit data fall outside the map: clamped into 0..511.
      {"beyond the map", {2, -3, 0}, {2, -3, 0}, {2, -3, 0}, 511, 0},
      {"not a number", {kNaN, kNaN, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0},
      {"infinite", {kInf, -kInf, 0}, {0, 0, 0}, {0, 0, 0}, 511, 0},
  };
  const std::vector<uint32_t> map = indexLightMap();
  for (const Case& c : cases) {
    EXPECT_EQ(faceColour(c.n0, c.n1, c.n2, map.data()),
              static_cast<uint32_t>(c.v * 512 + c.u) | 0xFF000000u)
        << c.what;
  }
}

TEST(FaceColour, ThreeEqualNormalsReadTheTexelOfTheirEnvCoord) {
  // The flat modes and the per-vertex light colour address the LightMap the same way.
  const std::vector<uint32_t> map = indexLightMap();
  std::mt19937 random(5);
  std::normal_distribution<float> gauss;
  for (int i = 0; i < 500; ++i) {
    // Components of a unit normal lie in -1..1 and map to 0..510, so the clamping of faceColour
    // plays no part here.
    const Vector3f n = normalized({gauss(random), gauss(random), gauss(random)});
    const EnvCoord e = toEnvCoord(n);
    EXPECT_EQ(faceColour(n, n, n, map.data()), map[e.v * 512 + e.u] | 0xFF000000u)
        << n.x << ", " << n.y;
  }
}

// The normals differ so that the average matters: x and y each sum to 1.5, average 0.5 and give
// 382.5, which rounds to 382 in both directions of the map.
TEST(FlatShadingMode, DrawsEachFaceFromRoundedScreenPointsInItsFaceColour) {
  // Ties round to even: (2.5, 1.5, 10.5) -> (2, 2, 10), (13.5, 4.5, 3.5) -> (14, 4, 4),
  // (6.5, 14.5, -2.5) -> (6, 14, -2).
  const Mesh mesh = makeMesh({{2.5f, 1.5f, 10.5f}, {13.5f, 4.5f, 3.5f}, {6.5f, 14.5f, -2.5f}},
                             {{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}}, {{0, 1, 2}});
  const std::vector<uint32_t> map = indexLightMap();
  Surface drawn(16, 16), expected(16, 16);
  Pass{mesh, map}.runBothHalves(RenderMode::FlatShading, drawn);

  const ScreenPoint points[3] = {{2, 2, 10, 0}, {14, 4, 4, 0}, {6, 14, -2, 0}};
  const uint32_t colour = faceColour({1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}, map.data());
  // The expected image uses the same filler with points rounded by hand and one band over the
  // whole view, so a difference points to the rounding, the colour or the band split.
  fillFlatTriangle(points, colour, expected.wholeView(), expected.spans());
  expectSameSurface(drawn, expected);

  // Guards against two equal but empty images. The triangle has an area of (12 * 12 - 4 * 2) / 2 =
  // 68 pixels, so 40 is a loose lower bound.
  int written = 0;
  for (uint32_t p : drawn.view) {
    if (p == kViewBackground) continue;
    ++written;
    EXPECT_EQ(p >> 24, 0xFFu);
  }
  EXPECT_GT(written, 40);
}

TEST(FlatShadingMode, TwoThreadBandsEqualOneWholeViewBand) {
  constexpr int kW = 96, kH = 64;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    // Positions reach 20 pixels beyond the view on each side, so faces are also clipped at the
    // borders and cross the line between the bands.
    std::uniform_real_distribution<float> sx(-20.0f, kW + 20.0f), sy(-20.0f, kH + 20.0f),
        sz(-300.0f, 300.0f);
    std::normal_distribution<float> gauss;
    std::vector<Vector3f> screen, normals;
    for (int i = 0; i < 90; ++i) {
      // Braced lists are evaluated from left to right, so the order of the random draws is fixed.
      screen.push_back({sx(random), sy(random), sz(random)});
      normals.push_back(normalized({gauss(random), gauss(random), gauss(random)}));
    }
    std::vector<FaceIndices> faces;
    // The same vertex may be drawn twice for one face, so faces without area can occur as well.
    std::uniform_int_distribution<int> vertex(0, 89);
    for (int f = 0; f < 150; ++f) {
      faces.push_back({static_cast<uint16_t>(vertex(random)), static_cast<uint16_t>(vertex(random)),
                       static_cast<uint16_t>(vertex(random))});
    }
    const Mesh mesh = makeMesh(screen, normals, faces);
    std::vector<uint32_t> map(kMapTexels);
    // Random texels make it likely that two faces differ in colour, so a wrong winner at a pixel
    // shows up.
    for (uint32_t& texel : map) texel = static_cast<uint32_t>(random());

    Surface threads(kW, kH), whole(kW, kH);
    Pass{mesh, map}.runBothHalves(RenderMode::FlatShading, threads);
    // The faces are drawn in mesh order, because at equal depth the earlier one keeps the pixel.
    for (const FaceIndices& f : faces) {
      const ScreenPoint p[3] = {toScreenPoint(screen[f.a]), toScreenPoint(screen[f.b]),
                                toScreenPoint(screen[f.c])};
      fillFlatTriangle(p, faceColour(normals[f.a], normals[f.b], normals[f.c], map.data()),
                       whole.wholeView(), whole.spans());
    }
    expectSameSurface(threads, whole);
  }
}

TEST(FlatShadingMode, EarlierFaceStaysAtEqualDepth) {
  // Two faces over the same vertices; the second, with another normal, only ties in depth.
  const Mesh mesh = makeMesh({{0, 0, 5}, {12, 0, 5}, {0, 12, 5}, {0, 0, 5}, {12, 0, 5}, {0, 12, 5}},
                             {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
                             {{0, 1, 2}, {3, 4, 5}});
  const std::vector<uint32_t> map = indexLightMap();
  Surface s(16, 16);
  Pass{mesh, map}.runBothHalves(RenderMode::FlatShading, s);
  // The first face has normal x = 1 and reads column 510 of row 255; the second would read column
  // 0. Both tested pixels lie inside the triangle, where x + y is below 12.
  EXPECT_EQ(s.pixel(1, 1), (255u * 512 + 510) | 0xFF000000u);
  EXPECT_EQ(s.pixel(5, 5), (255u * 512 + 510) | 0xFF000000u);
}

TEST(FlatShadingMode, HugeAndNaNCoordinatesSaturateSafely) {
  // Positions far outside 16 bits saturate to the 16-bit limits (NaN to -32768); the
  // edge and span arithmetic on them stays in range (checked by the sanitizer builds).
  const Mesh mesh = makeMesh({{-1e30f, 3.0f, 1e30f},
                              {1e30f, 7.0f, -1e30f},
                              {kNaN, 1e30f, kNaN},
                              {5.0f, -1e9f, 0.0f},
                              {1e9f, 1e9f, 0.0f},
                              {-1e9f, 40.0f, 0.0f}},
                             {}, {{0, 1, 2}, {3, 4, 5}});
  const std::vector<uint32_t> map = indexLightMap();
  Surface drawn(32, 24), expected(32, 24);
  Pass{mesh, map}.runBothHalves(RenderMode::FlatShading, drawn);
  // The saturated positions written out: -1e30 becomes -32768, 1e30 becomes 32767 and NaN becomes
  // -32768, in depth as well as in x and y.
  const ScreenPoint a[3] = {
      {-32768, 3, 32767, 0}, {32767, 7, -32768, 0}, {-32768, 32767, -32768, 0}};
  const ScreenPoint b[3] = {{5, -32768, 0, 0}, {32767, 32767, 0, 0}, {-32768, 40, 0, 0}};
  // The mesh was built without normals, so both faces have (0, 0, 1) and read the centre texel at
  // (255, 255).
  const uint32_t colour = (255u * 512 + 255) | 0xFF000000u;
  fillFlatTriangle(a, colour, expected.wholeView(), expected.spans());
  fillFlatTriangle(b, colour, expected.wholeView(), expected.spans());
  expectSameSurface(drawn, expected);
  // Makes sure that something was drawn, since two blank surfaces would also be equal.
  EXPECT_NE(drawn.view, Surface(32, 24).view);
}

TEST(EdgeLineMode, DrawsGreenLinesOnlyForEdgesWithBothEndsInside) {
  constexpr int kW = 16, kH = 12;
  // 0..3 inside; 4 rounds to x = 16 (15.5, ties to even); 5 at x = -1; 6 at y = 12;
  // 7 rounds to x = 0 (-0.4) and is inside.
  const std::vector<Vector3f> screen = {{1, 1, 0},     {14, 3, 0}, {3, 10, 0}, {9.6f, 6.2f, 0},
                                        {15.5f, 5, 0}, {-1, 4, 0}, {6, 12, 0}, {-0.4f, 11, 0}};
  Mesh mesh = makeMesh(screen, {}, {});
  // Edges 0-1, 2-3, 7-1 and 2-0 have both ends inside. The other three touch vertex 4, 5 or 6 and
  // are dropped whole, not clipped at the border.
  mesh.edges = {makeEdge(0, 1), makeEdge(1, 4), makeEdge(2, 3), makeEdge(5, 0),
                makeEdge(3, 6), makeEdge(7, 1), makeEdge(2, 0)};
  // The edges are assigned after makeMesh has run, so their count must be set by hand.
  mesh.edgeCount = static_cast<uint32_t>(mesh.edges.size());
  const std::vector<uint32_t> map = indexLightMap();
  Surface drawn(kW, kH), expected(kW, kH);
  Pass{mesh, map}.run(RenderMode::SimpleLine, drawn, drawn.wholeView());

  const PlotContext plot{expected.view.data(), kW, 0x0000FF00};
  drawLine(plot, 1, 1, 14, 3);
  // Vertex 3 at (9.6, 6.2) rounds to (10, 6).
  drawLine(plot, 3, 10, 10, 6);
  drawLine(plot, 0, 11, 14, 3);
  drawLine(plot, 3, 10, 1, 1);
  EXPECT_EQ(drawn.view, expected.view);
  EXPECT_TRUE(untouchedDepth(drawn));
}

TEST(NodeMode, DrawsEachVertexInsideTheViewAsOneWhitePixel) {
  constexpr int kW = 16, kH = 12;
  struct Case {
    Vector3f screen;
    bool drawn;
    int x, y;
  };
  // The inside test applies to the rounded position: 15.5 is below the width of 16 but rounds to
  // 16 and is dropped, while -0.5 is below 0 but rounds to column 0 and is drawn. The x and y of a
  // case that is not drawn are not used.
  const Case cases[] = {
      {{0, 0, 0}, true, 0, 0},
      {{15.5f, 3, 0}, false, 0, 0},  // x rounds to 16 = W
      {{14.5f, 3, 0}, true, 14, 3},  // tie to even
      {{-0.5f, 2, 0}, true, 0, 2},   // rounds to -0, which is column 0
      {{-0.6f, 2, 0}, false, 0, 0},
      {{3, 11.5f, 0}, false, 0, 0},  // y rounds to 12 = H
      {{7.4f, 11.4f, 99999.0f}, true, 7, 11},
      {{kNaN, 4, 0}, false, 0, 0},
      {{1e10f, 4, 0}, false, 0, 0},
      {{-3e9f, 4, 0}, false, 0, 0},
      {{65539.0f, 4, 0}, false, 0, 0},  // cut to 16 bits it would land on column 3
  };
  std::vector<Vector3f> screen;
  for (const Case& c : cases) screen.push_back(c.screen);
  const Mesh mesh = makeMesh(screen, {}, {});
  const std::vector<uint32_t> map = indexLightMap();
  Surface drawn(kW, kH), expected(kW, kH);
  Pass{mesh, map}.run(RenderMode::Nodes, drawn, drawn.wholeView());
  for (const Case& c : cases) {
    if (c.drawn) expected.view[expected.index(c.x, c.y)] = 0x00FFFFFF;
  }
  // Comparing the whole view also catches a stray pixel from a vertex that should have been
  // dropped.
  EXPECT_EQ(drawn.view, expected.view);
  EXPECT_TRUE(untouchedDepth(drawn));
}

}  // namespace
}  // namespace karvex
