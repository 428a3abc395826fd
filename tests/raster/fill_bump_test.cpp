// The bump-mapped environment fill: the slope lookup with its wrapped neighbours and the
// black pixels outside the map, the depth rule, the 255/256 edge steps, the vector span
// against the literal rules, and the face loop of "Bump Mapping" in two bands.

#include "raster/fill_bump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "maps/bump_map.h"
#include "maps/map_set.h"
#include "raster/raster_surface.h"
#include "raster/rasterizer.h"
#include "raster/reference_texture_fill.h"

namespace karvex {
namespace {

using testing::ReferenceFill;
using testing::ReferenceVertex;
using testing::seedTrace;
using testing::Surface;
using testing::TriangleSource;

// An environment map whose texel (u, v) holds v * 512 + u under a byte 3 of its own.
constexpr uint32_t kEnvironmentTag = 0xC3000000u;
std::vector<uint32_t> indexEnvironment() {
  std::vector<uint32_t> map(kMapTexels);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = kEnvironmentTag | i;
  return map;
}

// The slope table the fills read, made from the heights.
std::vector<uint32_t> slopesOf(const std::vector<uint8_t>& heights) {
  std::vector<uint32_t> slopes(kMapTexels);
  makeBumpSlopes(heights.data(), slopes.data());
  return slopes;
}

constexpr uint32_t at(int column, int row) { return static_cast<uint32_t>(row * 512 + column); }

struct Height {
  uint32_t index;
  uint8_t value;
};

TEST(BumpSpan, SlopesMoveTheEnvironmentLookupAndLeavingTheMapIsBlack) {
  struct Case {
    const char* what;
    Fixed8 ut, vt, ue, ve;
    std::vector<Height> heights;
    int column, row;  // the environment texel expected; column -1 for black
  };
  const Case cases[] = {
      {"flat map: the environment at its own coordinates", 10 * 256 + 200, 20 * 256 + 99,
       100 * 256 + 255, 200 * 256 + 1, {}, 100, 200},
      {"left above right moves right", 10 * 256, 20 * 256, 100 * 256, 200 * 256,
       {{at(9, 20), 30}, {at(11, 20), 10}}, 120, 200},
      {"lower above than below moves up", 10 * 256, 20 * 256, 100 * 256, 200 * 256,
       {{at(10, 19), 5}, {at(10, 21), 12}}, 100, 193},
      {"both slopes at once", 10 * 256, 20 * 256, 100 * 256, 200 * 256,
       {{at(9, 20), 80}, {at(11, 20), 70}, {at(10, 19), 60}}, 110, 183},
      {"column pushed below 0 is black", 3 * 256, 3 * 256, 5 * 256, 9 * 256, {{at(4, 3), 83}},
       -1, 0},
      {"row pushed past 511 is black", 3 * 256, 3 * 256, 5 * 256, 500 * 256, {{at(3, 2), 89}},
       -1, 0},
      {"column 511 and row 0 still draw", 3 * 256, 3 * 256, 505 * 256, 3 * 256,
       {{at(2, 3), 83}, {at(3, 4), 80}}, 511, 0},
      {"left border: the left neighbour ends the previous row", 0, 3 * 256, 100 * 256, 100 * 256,
       {{at(511, 2), 117}}, 140, 100},
      {"top border: the neighbour above is in the last row", 7 * 256, 0, 100 * 256, 100 * 256,
       {{at(7, 511), 102}}, 100, 125},
      {"texture column 512 is the next row's first texel", 512 * 256, 4 * 256, 100 * 256,
       100 * 256, {{at(511, 4), 86}, {at(0, 4), 75}}, 109, 98},
      {"the last texel's right and lower neighbours wrap to the first row", 511 * 256, 511 * 256,
       200 * 256, 200 * 256, {{at(0, 0), 127}, {at(511, 0), 137}}, 150, 140},
      {"negative texture coordinates wrap", -256, 0, 100 * 256, 100 * 256,
       {{at(510, 511), 94}, {at(511, 510), 81}}, 117, 104},
      {"row 1's first texel: its upper and left neighbours begin the map", 0, 256, 100 * 256,
       100 * 256, {{at(511, 0), 90}, {at(0, 0), 60}}, 113, 83},
      {"row 510's last texel: its lower neighbour ends the map", 511 * 256, 510 * 256, 100 * 256,
       100 * 256, {{at(511, 511), 70}, {at(0, 511), 99}}, 78, 107},
      {"an environment column 65536 past column 100 is black", 3 * 256, 3 * 256,
       (65536 + 100) * 256, 200 * 256, {}, -1, 0},
      {"an environment row 65536 before row 100 is black", 3 * 256, 3 * 256, 100 * 256,
       (100 - 65536) * 256, {}, -1, 0},
      {"a slope cannot pull column 32767 back into the map", 10 * 256, 20 * 256, 32767 * 256,
       200 * 256, {{at(11, 20), 255}}, -1, 0},
  };
  const std::vector<uint32_t> environment = indexEnvironment();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bump(kMapTexels, 77);
    for (const Height& h : c.heights) bump[h.index] = h.value;
    const std::vector<uint32_t> slopes = slopesOf(bump);
    const uint32_t expected = c.column < 0 ? 0 : environment[at(c.column, c.row)];
    EXPECT_EQ(testing::referenceBumpedEnvironment(c.ut, c.vt, c.ue, c.ve, bump.data(),
                                                  environment.data()),
              expected);
    // One pixel and three go one at a time; four and six in groups, the last two as a masked
    // group in a row of 8 and one at a time where the span ends the row.
    for (int width : {1, 3, 4, 6}) {
      for (int rowWidth : {8, width}) {
        SCOPED_TRACE(::testing::Message() << width << " of " << rowWidth);
        Surface s(rowWidth, 1);
        drawBumpSpan(0, {0, 1000, c.ut, c.vt, c.ue, c.ve}, {width, 1000, c.ut, c.vt, c.ue, c.ve},
                     slopes.data(), environment.data(), s.wholeView(), s.spans());
        for (int x = 0; x < width; ++x) {
          EXPECT_EQ(s.pixel(x, 0), expected) << "column " << x;
          EXPECT_EQ(s.depthAt(x, 0), 1000) << "column " << x;
        }
        if (width < rowWidth) {
          EXPECT_FALSE(s.written(width, 0));
        }
      }
    }
  }
}

TEST(BumpSpan, BlackPixelsWriteTheirDepthAndEqualDepthDoesNotDraw) {
  // Depths 100 at column -2 rising 50 a pixel: 200 at column 0, 250 at 1, and so on. Column 1
  // ties with its stored depth; every pixel's lookup leaves the map (black).
  const std::vector<uint32_t> environment = indexEnvironment();
  std::vector<uint8_t> bump(kMapTexels, 0);
  bump[at(11, 10)] = 200;  // gx = -200 under texel (10, 10)
  for (int width : {3, 6}) {
    SCOPED_TRACE(width);
    Surface s(8, 1);
    s.setDepth(1, 250);
    const int right = width - 1;  // columns 0 .. width - 2 drawn after clipping column -2, -1
    drawBumpSpan(0, {-2, 100, 10 * 256, 10 * 256, 50 * 256, 50 * 256},
                 {right, 100 + 50 * (right + 2), 10 * 256, 10 * 256, 50 * 256, 50 * 256},
                 slopesOf(bump).data(), environment.data(), s.wholeView(), s.spans());
    for (int x = 0; x < right; ++x) {
      if (x == 1) {
        EXPECT_FALSE(s.written(1, 0));
        EXPECT_EQ(s.depthAt(1, 0), 250);
        continue;
      }
      EXPECT_EQ(s.pixel(x, 0), 0u) << "column " << x;
      EXPECT_EQ(s.depthAt(x, 0), 200 + 50 * x) << "column " << x;
    }
    EXPECT_FALSE(s.written(right, 0));
  }
}

TEST(BumpSpan, CoordinateStepsRoundAndDepthStepsTruncate) {
  // Over three pixels: environment column -770 / 3 = -256.67 rounds to -257 (columns 300,
  // 298, 297 from 300 * 256; a truncated -256 would give 300, 299, 298); depth -10 / 3
  // truncates to -3.
  const std::vector<uint32_t> environment = indexEnvironment();
  const std::vector<uint8_t> bump(kMapTexels, 9);
  Surface s(4, 1);
  drawBumpSpan(0, {0, 50, 0, 0, 300 * 256, 40 * 256}, {3, 40, 0, 0, 300 * 256 - 770, 40 * 256},
               slopesOf(bump).data(), environment.data(), s.wholeView(), s.spans());
  const int columns[3] = {300, 298, 297};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(s.pixel(x, 0), environment[at(columns[x], 40)]) << "column " << x;
    EXPECT_EQ(s.depthAt(x, 0), 50 - 3 * x) << "column " << x;
  }
}

TEST(FillBump, EdgeCoordinatesAdvance255Of256) {
  // The long edge runs down column 0 from environment row 16 to row 24 over 8 rows: its step
  // is round(8 * 255 / 8) = 255, so row y reads row 16 + ((255 * y) >> 8) = 15 + y (y >= 1),
  // where a step of 256 would read row 16 + y. x and depth step by the truncated 256ths.
  const std::vector<uint32_t> environment = indexEnvironment();
  const std::vector<uint8_t> bump(kMapTexels, 0);
  Surface s(10, 10);
  const ScreenPoint v[3] = {{0, 0, 0, 0}, {8, 0, 0, 0}, {0, 8, 80, 0}};
  const MapCoord tex[3] = {{5, 0}, {5, 0}, {5, 8}};
  const MapCoord env[3] = {{40, 16}, {40, 16}, {40, 24}};
  fillBumpTriangle(v, tex, env, s.wholeView(), slopesOf(bump).data(), environment.data(),
                   s.spans());
  for (int y = 0; y < 8; ++y) {
    const int row = 16 + ((255 * y) >> 8);
    EXPECT_EQ(s.pixel(0, y), environment[at(40, row)]) << "row " << y;
    EXPECT_EQ(s.depthAt(0, y), 2560 * y) << "row " << y;
    EXPECT_TRUE(s.written(7 - y, y)) << "row " << y;
    EXPECT_FALSE(s.written(8 - y, y)) << "row " << y;
  }
  EXPECT_FALSE(s.written(0, 8));
}

// The literal rules: slots z (truncated), ut, vt, ue, ve (rounded); the bump-displaced
// environment texel where the depth is less.
struct BumpMaps {
  const uint8_t* bump;
  const uint32_t* environment;
};
void bumpTexel(const int32_t* values, uint32_t& pixel, DepthEntry& depth, const void* context) {
  if (values[0] >= depth.integer()) return;
  const BumpMaps& maps = *static_cast<const BumpMaps*>(context);
  pixel = testing::referenceBumpedEnvironment(values[1], values[2], values[3], values[4],
                                              maps.bump, maps.environment);
  depth = integerDepthEntry(values[0]);
}

TEST(FillBump, VectorSpansMatchTheLiteralRulesInEveryBand) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 40, 30);
    std::vector<uint32_t> environment(kMapTexels);
    std::vector<uint8_t> bump(kMapTexels);
    for (uint32_t& e : environment) e = static_cast<uint32_t>(source.random());
    // Slopes up to 40 either way: lookups near the map's border leave it, the others stay.
    for (uint8_t& h : bump) h = static_cast<uint8_t>(source.random() % 41);
    const BumpMaps maps{bump.data(), environment.data()};
    const std::vector<uint32_t> slopes = slopesOf(bump);
    const ReferenceFill reference{
        {{256, false}, {256, true}, {256, true}, {256, true}, {256, true}}, bumpTexel, &maps};
    const RasterBand bands[] = {{0, 30, 0, 40}, {0, 15, 0, 40}, {15, 30, 0, 40}, {7, 9, 0, 40}};
    for (const RasterBand& band : bands) {
      Surface drawn(40, 30), expected(40, 30);
      for (int n = 0; n < 60; ++n) {
        ScreenPoint v[3];
        source.triangle(v);
        MapCoord tex[3], env[3];
        ReferenceVertex r[3];
        // Every fifth triangle within a few texels of a corner of the bump map: its lookups
        // reach the first or last rows and columns, or stay just clear of them.
        const bool nearCorner = n % 5 == 2;
        const int cornerU = nearCorner ? (source.uniform(0, 1) ? 2 : 509) : 0;
        const int cornerV = nearCorner ? (source.uniform(0, 1) ? 3 : 507) : 0;
        for (int i = 0; i < 3; ++i) {
          // Texture coordinates anywhere in 16 bits now and then: they wrap, unchecked.
          const int range = n % 5 == 0 ? 32767 : 600;
          tex[i] = {source.uniform(-range, range), source.uniform(-range, range)};
          if (nearCorner) {
            tex[i] = {static_cast<int16_t>(cornerU + source.uniform(-3, 3)),
                      static_cast<int16_t>(cornerV + source.uniform(-3, 3))};
          }
          env[i] = {source.uniform(0, 510), source.uniform(0, 510)};
          r[i] = {v[i].x, v[i].y, {v[i].depth, tex[i].u, tex[i].v, env[i].u, env[i].v}};
        }
        fillBumpTriangle(v, tex, env, band, slopes.data(), environment.data(), drawn.spans());
        reference.triangle(r, band, expected);
      }
      ASSERT_EQ(drawn.view, expected.view) << "band " << band.top << ".." << band.bottom;
      ASSERT_EQ(drawn.depth, expected.depth);
    }
  }
}

// A scene of one mesh whose screen points, view normals and texCoords are given.
struct BumpScene {
  Mesh mesh;
  MapSet maps;
  std::vector<ScreenPoint> points;

  BumpScene(const std::vector<Vector3f>& screen, const std::vector<Vector3f>& normals,
            const std::vector<TexCoord>& texCoords, const std::vector<FaceIndices>& faces) {
    mesh.vertexCount = static_cast<uint16_t>(screen.size());
    mesh.faceCount = static_cast<uint16_t>(faces.size());
    allocateMesh(mesh);
    for (size_t i = 0; i < screen.size(); ++i) {
      mesh.screenVertices[i] = screen[i];
      mesh.viewNormals[i] = normals[i];
      mesh.texCoords[i] = texCoords[i];
    }
    for (size_t f = 0; f < faces.size(); ++f) mesh.faces[f] = faces[f];
    points.resize(screen.size());
    roundScreenPoints(mesh.screenVertices.data(), mesh.vertexCount, points.data());
    for (uint32_t i = 0; i < kMapTexels; ++i) {
      maps.environmentMap[i] = i * 40503u + 7;
      maps.bumpMap[i] = static_cast<uint8_t>((i * 2654435761u) >> 27);
    }
    makeBumpSlopes(maps.bumpMap.data(), maps.bumpSlopes.data());
  }
  void draw(Surface& s, RasterBand band) const {
    const RasterScene scene{RenderMode::BumpMapping,  &mesh, points.data(), maps.textureImage.data(),
                            maps.environmentMap.data(), maps.lightMap.data(), maps.bumpSlopes.data(),
                            nullptr};
    rasterizeMesh(scene, {s.view.data(), s.depth.data(), s.width, s.height}, band);
  }
};

TEST(BumpMode, ReadsTexCoordsAndTheEnvCoordsOfTheNormals) {
  // Ties round to even: (2.5, 1.5, 10.5) -> (2, 2, 10) and so on. The normals give
  // EnvCoords (306, 102), (510, 255) and (255, 510).
  const BumpScene scene({{2.5f, 1.5f, 10.5f}, {13.5f, 4.5f, 3.5f}, {6.5f, 14.5f, -2.5f}},
                        {{0.2f, -0.6f, 0.7745967f}, {1, 0, 0}, {0, 1, 0}},
                        {{5, 6}, {300, 7}, {40, 500}}, {{0, 1, 2}});
  Surface drawn(16, 16), expected(16, 16);
  for (int b = 0; b < 2; ++b) scene.draw(drawn, bandOf(BandLayout::Halves, b, 16, 16));

  const ScreenPoint points[3] = {{2, 2, 10, 0}, {14, 4, 4, 0}, {6, 14, -2, 0}};
  const MapCoord tex[3] = {{5, 6}, {300, 7}, {40, 500}};
  const MapCoord env[3] = {{306, 102}, {510, 255}, {255, 510}};
  fillBumpTriangle(points, tex, env, expected.wholeView(), scene.maps.bumpSlopes.data(),
                   scene.maps.environmentMap.data(), expected.spans());
  EXPECT_EQ(drawn.view, expected.view);
  EXPECT_EQ(drawn.depth, expected.depth);
  EXPECT_NE(drawn.view, Surface(16, 16).view);
}

TEST(BumpMode, TwoBandsDrawTheSameImageAsOneWholeViewBand) {
  constexpr int kW = 64, kH = 48;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sx(-10.0f, kW + 10.0f), sy(-10.0f, kH + 10.0f),
        sz(-300.0f, 300.0f);
    std::normal_distribution<float> gauss;
    std::uniform_int_distribution<int> texel(-600, 600), vertex(0, 59);
    std::vector<Vector3f> screen, normals;
    std::vector<TexCoord> texCoords;
    for (int i = 0; i < 60; ++i) {
      screen.push_back({sx(random), sy(random), sz(random)});
      normals.push_back(normalized({gauss(random), gauss(random), gauss(random)}));
      texCoords.push_back({static_cast<int16_t>(texel(random)), static_cast<int16_t>(texel(random))});
    }
    std::vector<FaceIndices> faces;
    for (int f = 0; f < 80; ++f) {
      faces.push_back({static_cast<uint16_t>(vertex(random)), static_cast<uint16_t>(vertex(random)),
                       static_cast<uint16_t>(vertex(random))});
    }
    const BumpScene scene(screen, normals, texCoords, faces);
    Surface halves(kW, kH), whole(kW, kH);
    for (int b = 0; b < 2; ++b) scene.draw(halves, bandOf(BandLayout::Halves, b, kW, kH));
    scene.draw(whole, whole.wholeView());
    ASSERT_EQ(halves.view, whole.view);
    ASSERT_EQ(halves.depth, whole.depth);
  }
}

}  // namespace
}  // namespace karvex
