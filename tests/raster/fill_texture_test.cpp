// The affine texture fill: spans, the coordinate check, wrapped indices, and the face loops
// of environment and texture mapping.

#include "raster/fill_texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "raster/raster_surface.h"
#include "raster/rasterizer.h"
#include "raster/reference_texture_fill.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::ReferenceFill;
using testing::ReferenceVertex;
using testing::seedTrace;
using testing::Surface;
using testing::TriangleSource;

// Texel (u, v) holds its own index with byte 3 0x3C, so a pixel shows which texel it copied
// and that all four bytes came along.
constexpr uint32_t kByte3 = 0x3C000000;
std::vector<uint32_t> indexMap() {
  std::vector<uint32_t> map(kMapTexels);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = kByte3 | i;
  return map;
}
uint32_t texel(int u, int v) { return kByte3 | static_cast<uint32_t>(v * 512 + u); }

TEST(FillTexture, SmallTriangleCopiesInterpolatedTexelsAndDepths) {
  // (0,0) (4,0) (0,4) with coordinates (10,20) (18,20) (10,28) and depths 0, 8, 4: column u
  // advances 2 texels a pixel, row v 2 texels a row, depth 512 a pixel and 256 a row. The
  // bottom vertex's row and each span's right end are not drawn.
  const std::vector<uint32_t> map = indexMap();
  Surface s(6, 6);
  const ScreenPoint v[3] = {{0, 0, 0, 0}, {4, 0, 8, 0}, {0, 4, 4, 0}};
  const MapCoord c[3] = {{10, 20}, {18, 20}, {10, 28}};
  fillTexturedTriangle(v, c, s.wholeView(), map.data(), s.spans());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
      if (x < 4 - y) {
        EXPECT_EQ(s.pixel(x, y), texel(10 + 2 * x, 20 + 2 * y));
        EXPECT_EQ(s.depthAt(x, y), 256 * y + 512 * x);
      } else {
        EXPECT_FALSE(s.written(x, y));
      }
    }
  }
}

TEST(FillTexture, TriangleWithACoordinateOutsideTheMapIsLeftOut) {
  struct Case {
    MapCoord corner;
    bool drawn;
  };
  const Case cases[] = {
      {{0, 0}, true},     {{511, 511}, true}, {{512, 0}, false}, {{0, 512}, false},
      {{-1, 100}, false}, {{100, -1}, false}, {{511, 0}, true},  {{-32768, 32767}, false},
  };
  const std::vector<uint32_t> map = indexMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.corner.u << ", " << c.corner.v);
    for (int corner = 0; corner < 3; ++corner) {
      Surface s(8, 8);
      const ScreenPoint v[3] = {{1, 1, 0, 0}, {7, 2, 0, 0}, {2, 7, 0, 0}};
      MapCoord coords[3] = {{200, 200}, {210, 200}, {200, 210}};
      coords[corner] = c.corner;
      fillTexturedTriangle(v, coords, s.wholeView(), map.data(), s.spans());
      EXPECT_EQ(s.written(2, 2), c.drawn) << "corner " << corner;
    }
  }
}

TEST(TexturedSpan, StepsClipsAndWraps) {
  // Each case draws one span on row 1 of a 6-wide view and lists what columns 0..5 show:
  // the texel (u, v) read, or nothing (kNone).
  struct Case {
    const char* what;
    TexturedSpanEnd a, b;
    int u[6], v[6];  // kNone in u: the column is not drawn
  };
  constexpr int kNone = -9999;
  const Case cases[] = {
      {"left end included, right end excluded, ends in either order",
       {4, 7 * 256, 3 * 256, 0},
       {1, 4 * 256, 3 * 256, 0},
       {kNone, 4, 5, 6, kNone, kNone},
       {kNone, 3, 3, 3, kNone, kNone}},
      {"left of the view: starts at column 0 with the values it has there",
       {-2, 0, 5 * 256, 0},
       {4, 6 * 256, 5 * 256, 0},
       {2, 3, 4, 5, kNone, kNone},
       {5, 5, 5, 5, kNone, kNone}},
      {"past the right edge: cut at the width",
       {3, 100 * 256, 0, 0},
       {10, 107 * 256, 7 * 256, 0},
       {kNone, kNone, kNone, 100, 101, 102},
       {kNone, kNone, kNone, 0, 1, 2}},
      // -770 / 3 truncates to -256 (flooring would give -257 and columns 0, -2, -3).
      {"steps truncate toward zero; negative columns wrap into the row above",
       {0, 0, 1 * 256, 0},
       {3, -770, 1 * 256, 0},
       {0, -1, -2, kNone, kNone, kNone},
       {1, 1, 1, kNone, kNone, kNone}},
      {"rows past the map wrap to its top; before it to its bottom",
       {0, 5 * 256, 512 * 256, 0},
       {2, 5 * 256, -256 - 512 * 256, 0},
       {5, 5, kNone, kNone, kNone, kNone},
       {512, -1, kNone, kNone, kNone, kNone}},
      {"equal x draws nothing",
       {2, 0, 0, 0},
       {2, 9 * 256, 0, 0},
       {kNone, kNone, kNone, kNone, kNone, kNone},
       {}},
      {"left end at the width draws nothing",
       {6, 0, 0, 0},
       {9, 0, 0, 0},
       {kNone, kNone, kNone, kNone, kNone, kNone},
       {}},
      {"right end at 0 draws nothing",
       {-5, 0, 0, 0},
       {0, 0, 0, 0},
       {kNone, kNone, kNone, kNone, kNone, kNone},
       {}},
  };
  const std::vector<uint32_t> map = indexMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(6, 3);
    drawTexturedSpan(1, c.a, c.b, map.data(), s.wholeView(), s.spans());
    for (int x = 0; x < 6; ++x) {
      if (c.u[x] == kNone) {
        EXPECT_FALSE(s.written(x, 1)) << "column " << x;
        continue;
      }
      // The wrapped index of the texel named, as the map lays it out.
      const uint32_t index = static_cast<uint32_t>(c.v[x] * 512 + c.u[x]) & 0x3FFFF;
      EXPECT_EQ(s.pixel(x, 1), kByte3 | index) << "column " << x;
    }
    for (int x = 0; x < 6; ++x) {
      EXPECT_FALSE(s.written(x, 0));
      EXPECT_FALSE(s.written(x, 2));
    }
  }
}

TEST(TexturedSpan, DrawsOnlyInTheBandAndWhereTheDepthIsLess) {
  // Candidates 400, 500, 600, 700 at columns 0..3 of row 2 against stored depths: behind,
  // equal, in front, and the clear value.
  const std::vector<uint32_t> map = indexMap();
  const int32_t stored[4] = {350, 500, 700, kIntegerDepthClear};
  const bool drawn[4] = {false, false, true, true};
  const int32_t after[4] = {350, 500, 600, 700};
  const TexturedSpanEnd a{0, 0, 0, 400}, b{4, 0, 0, 800};
  Surface s(8, 4);
  for (int x = 0; x < 4; ++x) s.setDepth(s.index(x, 2), stored[x]);
  drawTexturedSpan(2, a, b, map.data(), {0, 2, 0, 8}, s.spans());  // row 2 below the band
  drawTexturedSpan(2, a, b, map.data(), {3, 4, 0, 8}, s.spans());  // and above this one
  EXPECT_EQ(s.view, Surface(8, 4).view);
  drawTexturedSpan(2, a, b, map.data(), {2, 3, 0, 8}, s.spans());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(s.written(x, 2), drawn[x]) << "column " << x;
    EXPECT_EQ(s.depthAt(x, 2), after[x]) << "column " << x;
  }
}

// The literal rules of the affine fill: x, u, v and depth all truncated, the texel copied
// where the depth is less.
void copyTexel(const int32_t* values, uint32_t& pixel, DepthEntry& depth, const void* map) {
  if (values[2] < depth.integer()) {
    pixel = static_cast<const uint32_t*>(map)[testing::referenceTexelIndex(values[0], values[1])];
    depth = integerDepthEntry(values[2]);
  }
}

void referenceTexturedTriangle(const ScreenPoint v[3], const MapCoord c[3], RasterBand band,
                               const std::vector<uint32_t>& map, Surface& s) {
  for (int i = 0; i < 3; ++i) {
    if (c[i].u < 0 || c[i].u >= 512 || c[i].v < 0 || c[i].v >= 512) return;
  }
  const ReferenceFill fill{{{256, false}, {256, false}, {256, false}}, copyTexel, map.data()};
  ReferenceVertex r[3];
  for (int i = 0; i < 3; ++i) r[i] = {v[i].x, v[i].y, {c[i].u, c[i].v, v[i].depth}};
  fill.triangle(r, band, s);
}

TEST(FillTexture, MatchesTheLiteralRulesInEveryBand) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 40, 30);
    std::vector<uint32_t> map(kMapTexels);
    for (uint32_t& t : map) t = static_cast<uint32_t>(source.random());
    const RasterBand bands[] = {{0, 30, 0, 40}, {0, 15, 0, 40}, {15, 30, 0, 40}, {7, 9, 0, 40}};
    for (const RasterBand& band : bands) {
      Surface drawn(40, 30), expected(40, 30);
      for (int n = 0; n < 60; ++n) {
        ScreenPoint v[3];
        source.triangle(v);
        MapCoord c[3];
        // Mostly inside the map, now and then a coordinate just outside.
        for (MapCoord& m : c) m = {source.uniform(-2, 513), source.uniform(-2, 513)};
        if (n % 3 != 0) {
          for (MapCoord& m : c) m = {source.uniform(0, 511), source.uniform(0, 511)};
        }
        fillTexturedTriangle(v, c, band, map.data(), drawn.spans());
        referenceTexturedTriangle(v, c, band, map, expected);
      }
      ASSERT_EQ(drawn.view, expected.view) << "band " << band.top << ".." << band.bottom;
      ASSERT_EQ(drawn.depth, expected.depth);
    }
  }
}

Mesh screenMesh(const std::vector<Vector3f>& screen, const std::vector<Vector3f>& normals,
                const std::vector<TexCoord>& texCoords, const std::vector<FaceIndices>& faces) {
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(screen.size());
  mesh.faceCount = static_cast<uint16_t>(faces.size());
  allocateMesh(mesh);
  for (size_t i = 0; i < screen.size(); ++i) {
    mesh.screenVertices[i] = screen[i];
    mesh.viewNormals[i] = normals[i];
    mesh.texCoords[i] = texCoords[i];
  }
  for (size_t f = 0; f < faces.size(); ++f) mesh.faces[f] = faces[f];
  return mesh;
}

// The mode drawn in both halves of the view, one after the other, from the mesh's rounded
// screen points.
void drawInHalves(RenderMode mode, const Mesh& mesh, const MapSet& maps, Surface& s) {
  std::vector<ScreenPoint> points(mesh.vertexCount);
  roundScreenPoints(mesh.screenVertices.data(), mesh.vertexCount, points.data());
  const RasterScene scene{mode,
                          &mesh,
                          points.data(),
                          maps.textureImage.data(),
                          maps.environmentMap.data(),
                          maps.lightMap.data(),
                          maps.bumpSlopes.data(),
                          nullptr};
  const RasterTarget target{s.view.data(), s.depth.data(), s.width, s.height};
  for (int b = 0; b < 2; ++b)
    rasterizeMesh(scene, target, bandOf(BandLayout::Halves, b, s.width, s.height));
}

TEST(TextureModes, ReadTheirMapAtTheirCoordinatesFromRoundedScreenPoints) {
  // Ties round to even: (2.5, 1.5, 10.5) -> (2, 2, 10) and so on. The normals (0.2, -0.6)
  // (1, 0) (0, 1) give EnvCoords (306, 102) (510, 255) (255, 510).
  const Mesh mesh = screenMesh({{2.5f, 1.5f, 10.5f}, {13.5f, 4.5f, 3.5f}, {6.5f, 14.5f, -2.5f}},
                               {{0.2f, -0.6f, 0.7745967f}, {1, 0, 0}, {0, 1, 0}},
                               {{5, 6}, {300, 7}, {40, 500}}, {{0, 1, 2}});
  MapSet maps;
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    maps.textureImage[i] = i;
    maps.environmentMap[i] = 0x80000000u | i;
  }
  const ScreenPoint points[3] = {{2, 2, 10, 0}, {14, 4, 4, 0}, {6, 14, -2, 0}};
  struct Case {
    RenderMode mode;
    MapCoord coords[3];
    const MapTexels& map;
  };
  const Case cases[] = {
      {RenderMode::EnvironmentMapping, {{306, 102}, {510, 255}, {255, 510}}, maps.environmentMap},
      {RenderMode::TextureMapping, {{5, 6}, {300, 7}, {40, 500}}, maps.textureImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Surface drawn(16, 16), expected(16, 16);
    drawInHalves(c.mode, mesh, maps, drawn);
    fillTexturedTriangle(points, c.coords, expected.wholeView(), c.map.data(), expected.spans());
    EXPECT_EQ(drawn.view, expected.view);
    EXPECT_EQ(drawn.depth, expected.depth);
    EXPECT_NE(drawn.view, Surface(16, 16).view);
  }
}

TEST(TextureModes, EarlierFaceStaysAtEqualDepth) {
  // Two faces over the same positions at one depth: the second only ties and stays hidden.
  const Mesh mesh =
      screenMesh({{0, 0, 5}, {12, 0, 5}, {0, 12, 5}, {0, 0, 5}, {12, 0, 5}, {0, 12, 5}},
                 std::vector<Vector3f>(6, {0, 0, 1}),
                 {{1, 1}, {1, 1}, {1, 1}, {9, 9}, {9, 9}, {9, 9}}, {{0, 1, 2}, {3, 4, 5}});
  MapSet maps;
  for (uint32_t i = 0; i < kMapTexels; ++i) maps.textureImage[i] = i;
  Surface s(16, 16);
  drawInHalves(RenderMode::TextureMapping, mesh, maps, s);
  EXPECT_EQ(s.pixel(1, 1), 513u);
  EXPECT_EQ(s.pixel(5, 5), 513u);
  EXPECT_NE(s.pixel(1, 1), kViewBackground);
}

}  // namespace
}  // namespace karvex
