// The bump-mapped environment and texture fill: the product of all four bytes, the slope
// lookup and the colour lookup side by side, black outside the map, rounded span steps of
// every value, the 255/256 edge steps of x, depth and coordinates, the vector span against the
// literal rules, and the face loop of "Bump and Texture Mapping Pararell" in two bands.

#include "raster/fill_bump_texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

// The slope table the fills read, made from the heights.
std::vector<uint32_t> slopesOf(const std::vector<uint8_t>& heights) {
  std::vector<uint32_t> slopes(kMapTexels);
  makeBumpSlopes(heights.data(), slopes.data());
  return slopes;
}

constexpr uint32_t at(int column, int row) { return static_cast<uint32_t>(row * 512 + column); }

// The pixel rule written out: every byte k, byte 3 included, is (e byte k * t byte k) >> 8.
uint32_t modulated(uint32_t e, uint32_t t) {
  uint32_t p = 0;
  for (int k = 0; k < 4; ++k) {
    p |= ((((e >> (8 * k)) & 0xFF) * ((t >> (8 * k)) & 0xFF)) >> 8) << (8 * k);
  }
  return p;
}

// A span of the given width whose ends share their values: every pixel has the same ones.
void drawFlatSpan(Surface& s, int width, Fixed8 z, const Fixed8 coords[6], const uint32_t* slopes,
                  const uint32_t* environment, const uint32_t* texture) {
  const BumpTextureSpanEnd a{0, z, coords[0], coords[1], coords[2], coords[3], coords[4], coords[5]};
  BumpTextureSpanEnd b = a;
  b.x = width;
  drawBumpTextureSpan(0, a, b, slopes, environment, texture, s.wholeView(), s.spans());
}

TEST(BumpTextureSpan, MultipliesAllFourBytesOfBothTexels) {
  struct Case {
    const char* what;
    uint32_t environment, texture, pixel;
  };
  const Case cases[] = {
      // 255 * t >> 8: one unit darker than the texture for t >= 1, byte 3 as well.
      {"white environment", 0xFFFFFFFF, 0x80C8FF01, 0x7FC7FE00},
      {"black environment", 0x00000000, 0xFFFFFFFF, 0x00000000},
      {"byte by byte", 0x40808040, 0xFF8040FF, 0x3F40203F},
      {"byte 3 of the environment alone zero", 0x00FFFFFF, 0xFFFFFFFF, 0x00FEFEFE},
  };
  const std::vector<uint8_t> bump(kMapTexels, 50);
  const Fixed8 coords[6] = {10 * 256, 10 * 256, 200 * 256, 300 * 256, 7 * 256, 9 * 256};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(modulated(c.environment, c.texture), c.pixel);
    const std::vector<uint32_t> environment(kMapTexels, c.environment);
    const std::vector<uint32_t> texture(kMapTexels, c.texture);
    for (int width : {1, 6}) {
      Surface s(8, 1);
      drawFlatSpan(s, width, 1000, coords, slopesOf(bump).data(), environment.data(),
                   texture.data());
      for (int x = 0; x < width; ++x) EXPECT_EQ(s.pixel(x, 0), c.pixel) << width << " " << x;
      EXPECT_FALSE(s.written(width, 0));
    }
  }
}

TEST(BumpTextureSpan, BumpAndColourCoordinatesAddressTheirMapsApart) {
  // Both colour maps hold their own indices (byte 3 full), the bump map is flat at 60 but
  // for the heights of each case.
  struct Case {
    const char* what;
    Fixed8 ut, vt, ue, ve, uc, vc;
    std::vector<std::pair<uint32_t, uint8_t>> heights;
    int column, row;  // the environment texel expected; column -1 for black
    uint32_t texel;   // the texture index expected
  };
  const Case cases[] = {
      {"flat bump map: both maps at their own coordinates", 30 * 256, 40 * 256, 100 * 256 + 255,
       200 * 256, 7 * 256 + 128, 9 * 256 + 255, {}, 100, 200, at(7, 9)},
      {"the slope under the bump coordinates moves the environment lookup", 30 * 256, 40 * 256,
       100 * 256, 200 * 256, 7 * 256, 9 * 256,
       {{at(29, 40), 70}, {at(30, 41), 65}}, 110, 195, at(7, 9)},
      {"slopes under the colour coordinates change nothing", 30 * 256, 40 * 256, 100 * 256,
       200 * 256, 7 * 256, 9 * 256, {{at(6, 9), 200}, {at(7, 8), 0}}, 100, 200, at(7, 9)},
      {"column pushed below 0 is black", 30 * 256, 40 * 256, 2 * 256, 200 * 256, 7 * 256, 9 * 256,
       {{at(31, 40), 63}}, -1, 0, 0},
      {"row pushed past 511 is black", 30 * 256, 40 * 256, 100 * 256, 510 * 256, 7 * 256,
       9 * 256, {{at(30, 39), 62}}, -1, 0, 0},
      {"colour column 512 is the next row's first texel", 30 * 256, 40 * 256, 100 * 256,
       200 * 256, 512 * 256, 9 * 256, {}, 100, 200, at(0, 10)},
      {"negative colour coordinates wrap into the last row", 30 * 256, 40 * 256, 100 * 256,
       200 * 256, -2 * 256, 0, {}, 100, 200, at(510, 511)},
  };
  std::vector<uint32_t> environment(kMapTexels), texture(kMapTexels);
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    environment[i] = 0xFF000000u | (i * 40503u + 7);
    texture[i] = 0xFF000000u | (i * 2654435761u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bump(kMapTexels, 60);
    for (const auto& [index, height] : c.heights) bump[index] = height;
    const uint32_t expected =
        c.column < 0 ? 0 : modulated(environment[at(c.column, c.row)], texture[c.texel]);
    const Fixed8 coords[6] = {c.ut, c.vt, c.ue, c.ve, c.uc, c.vc};
    const std::vector<uint32_t> slopes = slopesOf(bump);
    // The last two of six as a masked group in a row of 8, one at a time where the span ends
    // the row.
    for (int width : {1, 3, 4, 6}) {
      for (int rowWidth : {8, width}) {
        SCOPED_TRACE(::testing::Message() << width << " of " << rowWidth);
        Surface s(rowWidth, 1);
        drawFlatSpan(s, width, -500, coords, slopes.data(), environment.data(), texture.data());
        for (int x = 0; x < width; ++x) {
          EXPECT_EQ(s.pixel(x, 0), expected) << "column " << x;
          EXPECT_EQ(s.depthAt(x, 0), -500) << "column " << x;
        }
        if (width < rowWidth) {
          EXPECT_FALSE(s.written(width, 0));
        }
      }
    }
  }
}

TEST(BumpTextureSpan, EveryStepRoundsAndEqualDepthDoesNotDraw) {
  // Over three pixels the depth goes by round(-770 / 3) = -257 (a truncated quotient would be
  // -256): 0, -257, -514, and the colour column the same way from column 300: 300, 298, 297.
  // Column 1 holds -257 already and is not drawn.
  const std::vector<uint8_t> bump(kMapTexels, 0);
  const std::vector<uint32_t> environment(kMapTexels, 0xFFFFFFFF);
  std::vector<uint32_t> texture(kMapTexels);
  for (uint32_t i = 0; i < kMapTexels; ++i) texture[i] = i;
  Surface s(4, 1);
  s.setDepth(1, -257);
  drawBumpTextureSpan(0, {0, 0, 0, 0, 0, 0, 300 * 256, 5 * 256},
                      {3, -770, 0, 0, 0, 0, 300 * 256 - 770, 5 * 256}, slopesOf(bump).data(),
                      environment.data(), texture.data(), s.wholeView(), s.spans());
  EXPECT_EQ(s.depthAt(0, 0), 0);
  EXPECT_EQ(s.pixel(0, 0), modulated(0xFFFFFFFF, at(300, 5)));
  EXPECT_FALSE(s.written(1, 0));
  EXPECT_EQ(s.depthAt(2, 0), -514);
  EXPECT_EQ(s.pixel(2, 0), modulated(0xFFFFFFFF, at(297, 5)));
  EXPECT_FALSE(s.written(3, 0));
}

TEST(FillBumpTexture, EdgesOfXDepthAndCoordinatesAdvance255Of256) {
  // The short edge runs from (0, 0) to (8, 8): x steps by round(8 / (8 / 255)) = 255, so row y
  // ends at (255 * y) >> 8 = y - 1 (y >= 1) where a step of 256 would end at y. The long edge
  // down column 0 takes the depth from 0 to 80 by 2550 a row (2560 with 256ths) and the
  // colour row from 0 to 8 by 255: row y reads texture row y - 1.
  const std::vector<uint8_t> bump(kMapTexels, 0);
  const std::vector<uint32_t> environment(kMapTexels, 0xFFFFFFFF);
  std::vector<uint32_t> texture(kMapTexels);
  for (uint32_t i = 0; i < kMapTexels; ++i) texture[i] = i;
  Surface s(10, 10);
  const ScreenPoint v[3] = {{0, 0, 0, 0}, {8, 8, 0, 0}, {0, 8, 80, 0}};
  const MapCoord bumpCoords[3] = {{3, 3}, {3, 3}, {3, 3}};
  const MapCoord env[3] = {{100, 100}, {100, 100}, {100, 100}};
  const MapCoord colour[3] = {{5, 0}, {5, 0}, {5, 8}};
  fillBumpTextureTriangle(v, bumpCoords, env, colour, s.wholeView(), slopesOf(bump).data(),
                          environment.data(), texture.data(), s.spans());
  EXPECT_FALSE(s.written(0, 0));
  EXPECT_FALSE(s.written(0, 1));
  for (int y = 2; y < 8; ++y) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(s.written(y - 2, y));
    EXPECT_FALSE(s.written(y - 1, y));
    EXPECT_EQ(s.depthAt(0, y), 2550 * y);
    EXPECT_EQ(s.pixel(0, y), modulated(0xFFFFFFFF, at(5, (255 * y) >> 8)));
  }
  EXPECT_FALSE(s.written(0, 8));
}

TEST(FillBumpTexture, FacesSharingAnEdgeMeetWithoutGapOrOverlap) {
  // The diagonal from (0, 0) to (16, 16) is the short edge of the left face and the long edge
  // of the right one; both walk it from (0, 0) by 255/256 of a pixel a row, so row y splits at
  // column (255 * y) >> 8, one pixel short of y from row 1 on, and every pixel of the square
  // above row 16 is drawn by exactly one face. Each face reads a texel of its own.
  const std::vector<uint8_t> bump(kMapTexels, 0);
  const std::vector<uint32_t> environment(kMapTexels, 0xFFFFFFFF);
  std::vector<uint32_t> texture(kMapTexels, 0);
  texture[at(1, 1)] = 0x00102030;
  texture[at(2, 2)] = 0x00405060;
  Surface s(18, 18);
  const MapCoord flat[3] = {{100, 100}, {100, 100}, {100, 100}};
  const ScreenPoint left[3] = {{0, 0, 10, 0}, {16, 16, 10, 0}, {0, 16, 10, 0}};
  // Nearer than the left face: a pixel of both would show the right face's texel.
  const ScreenPoint right[3] = {{0, 0, 5, 0}, {16, 0, 5, 0}, {16, 16, 5, 0}};
  const MapCoord leftColour[3] = {{1, 1}, {1, 1}, {1, 1}};
  const MapCoord rightColour[3] = {{2, 2}, {2, 2}, {2, 2}};
  fillBumpTextureTriangle(left, flat, flat, leftColour, s.wholeView(), slopesOf(bump).data(),
                          environment.data(), texture.data(), s.spans());
  fillBumpTextureTriangle(right, flat, flat, rightColour, s.wholeView(), slopesOf(bump).data(),
                          environment.data(), texture.data(), s.spans());
  const uint32_t leftPixel = modulated(0xFFFFFFFF, 0x00102030);
  const uint32_t rightPixel = modulated(0xFFFFFFFF, 0x00405060);
  for (int y = 0; y < 16; ++y) {
    const int split = (255 * y) >> 8;
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(s.pixel(x, y), x < split ? leftPixel : rightPixel) << x << ", " << y;
    }
    EXPECT_FALSE(s.written(16, y)) << y;
  }
  for (int x = 0; x < 16; ++x) EXPECT_FALSE(s.written(x, 16)) << x;
}

// The literal rules: slots z, ut, vt, ue, ve, uc, vc, all rounded, edges stepped by the
// quotient; the bump-displaced environment texel times the texture texel where the depth is
// less.
struct ThreeMaps {
  const uint8_t* bump;
  const uint32_t* environment;
  const uint32_t* texture;
};
void bumpTextureTexel(const int32_t* values, uint32_t& pixel, DepthEntry& depth,
                      const void* context) {
  if (values[0] >= depth.integer()) return;
  const ThreeMaps& maps = *static_cast<const ThreeMaps*>(context);
  const uint32_t e = testing::referenceBumpedEnvironment(values[1], values[2], values[3],
                                                         values[4], maps.bump, maps.environment);
  pixel = modulated(e, maps.texture[testing::referenceTexelIndex(values[5], values[6])]);
  depth = integerDepthEntry(values[0]);
}

TEST(FillBumpTexture, VectorSpansMatchTheLiteralRulesInEveryBand) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 40, 30);
    std::vector<uint32_t> environment(kMapTexels), texture(kMapTexels);
    std::vector<uint8_t> bump(kMapTexels);
    for (uint32_t& e : environment) e = static_cast<uint32_t>(source.random());
    for (uint32_t& t : texture) t = static_cast<uint32_t>(source.random());
    // Slopes up to 40 either way: lookups near the map's border leave it, the others stay.
    for (uint8_t& h : bump) h = static_cast<uint8_t>(source.random() % 41);
    const ThreeMaps maps{bump.data(), environment.data(), texture.data()};
    const std::vector<uint32_t> slopes = slopesOf(bump);
    ReferenceFill reference{{{256, true},
                             {256, true},
                             {256, true},
                             {256, true},
                             {256, true},
                             {256, true},
                             {256, true}},
                            bumpTextureTexel,
                            &maps};
    reference.quotientEdgeSteps = true;
    const RasterBand bands[] = {{0, 30, 0, 40}, {0, 15, 0, 40}, {15, 30, 0, 40}, {7, 9, 0, 40}};
    for (const RasterBand& band : bands) {
      Surface drawn(40, 30), expected(40, 30);
      for (int n = 0; n < 60; ++n) {
        ScreenPoint v[3];
        source.triangle(v);
        MapCoord tex[3], env[3], colour[3];
        ReferenceVertex r[3];
        // Every fifth triangle within a few texels of a corner of the bump map: its lookups
        // reach the first or last rows and columns, or stay just clear of them.
        const bool nearCorner = n % 5 == 2;
        const int cornerU = nearCorner ? (source.uniform(0, 1) ? 2 : 509) : 0;
        const int cornerV = nearCorner ? (source.uniform(0, 1) ? 3 : 507) : 0;
        for (int i = 0; i < 3; ++i) {
          // Bump and colour coordinates anywhere in 16 bits now and then: they wrap, unchecked.
          const int range = n % 5 == 0 ? 32767 : 600;
          tex[i] = {source.uniform(-range, range), source.uniform(-range, range)};
          if (nearCorner) {
            tex[i] = {static_cast<int16_t>(cornerU + source.uniform(-3, 3)),
                      static_cast<int16_t>(cornerV + source.uniform(-3, 3))};
          }
          env[i] = {source.uniform(0, 510), source.uniform(0, 510)};
          colour[i] = {source.uniform(-range, range), source.uniform(-range, range)};
          // Every third triangle colours by its bump coordinates, as the face loop does.
          if (n % 3 == 1) colour[i] = tex[i];
          r[i] = {v[i].x,
                  v[i].y,
                  {v[i].depth, tex[i].u, tex[i].v, env[i].u, env[i].v, colour[i].u, colour[i].v}};
        }
        fillBumpTextureTriangle(v, tex, env, colour, band, slopes.data(), environment.data(),
                                texture.data(), drawn.spans());
        reference.triangle(r, band, expected);
      }
      ASSERT_EQ(drawn.view, expected.view) << "band " << band.top << ".." << band.bottom;
      ASSERT_EQ(drawn.depth, expected.depth);
    }
  }
}

// A scene of one mesh whose screen points, view normals and texCoords are given.
struct BumpTextureScene {
  Mesh mesh;
  MapSet maps;
  std::vector<ScreenPoint> points;

  BumpTextureScene(const std::vector<Vector3f>& screen, const std::vector<Vector3f>& normals,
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
      maps.textureImage[i] = i * 2654435761u;
      maps.bumpMap[i] = static_cast<uint8_t>((i * 2246822519u) >> 27);
    }
    makeBumpSlopes(maps.bumpMap.data(), maps.bumpSlopes.data());
  }
  void draw(Surface& s, RasterBand band) const {
    const RasterScene scene{RenderMode::BumpTexture,      &mesh,
                            points.data(),                maps.textureImage.data(),
                            maps.environmentMap.data(),   maps.lightMap.data(),
                            maps.bumpSlopes.data(),       nullptr};
    rasterizeMesh(scene, {s.view.data(), s.depth.data(), s.width, s.height}, band);
  }
};

TEST(BumpTextureMode, ReadsTexCoordsTwiceAndTheEnvCoordsOfTheNormals) {
  // Ties round to even: (2.5, 1.5, 10.5) -> (2, 2, 10) and so on. The normals give
  // EnvCoords (306, 102), (510, 255) and (255, 510); the texCoords address both the bump map
  // and the texture.
  const BumpTextureScene scene({{2.5f, 1.5f, 10.5f}, {13.5f, 4.5f, 3.5f}, {6.5f, 14.5f, -2.5f}},
                               {{0.2f, -0.6f, 0.7745967f}, {1, 0, 0}, {0, 1, 0}},
                               {{5, 6}, {300, 7}, {40, 500}}, {{0, 1, 2}});
  Surface drawn(16, 16), expected(16, 16);
  for (int b = 0; b < 2; ++b) scene.draw(drawn, bandOf(BandLayout::Halves, b, 16, 16));

  const ScreenPoint points[3] = {{2, 2, 10, 0}, {14, 4, 4, 0}, {6, 14, -2, 0}};
  const MapCoord tex[3] = {{5, 6}, {300, 7}, {40, 500}};
  const MapCoord env[3] = {{306, 102}, {510, 255}, {255, 510}};
  fillBumpTextureTriangle(points, tex, env, tex, expected.wholeView(), scene.maps.bumpSlopes.data(),
                          scene.maps.environmentMap.data(), scene.maps.textureImage.data(),
                          expected.spans());
  EXPECT_EQ(drawn.view, expected.view);
  EXPECT_EQ(drawn.depth, expected.depth);
  EXPECT_NE(drawn.view, Surface(16, 16).view);
}

TEST(BumpTextureMode, TwoBandsDrawTheSameImageAsOneWholeViewBand) {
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
    const BumpTextureScene scene(screen, normals, texCoords, faces);
    Surface halves(kW, kH), whole(kW, kH);
    for (int b = 0; b < 2; ++b) scene.draw(halves, bandOf(BandLayout::Halves, b, kW, kH));
    scene.draw(whole, whole.wholeView());
    ASSERT_EQ(halves.view, whole.view);
    ASSERT_EQ(halves.depth, whole.depth);
  }
}

}  // namespace
}  // namespace karvex
