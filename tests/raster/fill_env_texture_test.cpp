// The environment-modulated texture fill: the pixel rule, the 255/256 edge steps, rounded
// span steps, wrapped indices, the vector span against the literal rules, and the face loop
// of "Double Texture Mapping".

#include "raster/fill_env_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The pixel rule written out: byte k is (t byte k * e byte k) >> 8, byte 3 is 0xFF.
uint32_t modulated(uint32_t t, uint32_t e) {
  uint32_t p = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    p |= ((((t >> (8 * k)) & 0xFF) * ((e >> (8 * k)) & 0xFF)) >> 8) << (8 * k);
  }
  return p;
}

std::vector<uint32_t> indexMap(uint32_t tag) {
  std::vector<uint32_t> map(kMapTexels);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = tag | i;
  return map;
}

TEST(EnvTextureSpan, MultipliesTheTwoTexelsChannelByChannel) {
  struct Case {
    const char* what;
    uint32_t texture, environment, pixel;
  };
  const Case cases[] = {
      // 255 * t >> 8: one unit darker than the texture for t >= 1.
      {"white environment", 0x00C88001, 0xFFFFFFFF, 0xFFC77F00},
      {"black environment", 0x00FFFFFF, 0x00000000, 0xFF000000},
      {"channel by channel", 0x00FF8040, 0x00408080, 0xFF3F4020},
      {"byte 3 of both maps is ignored", 0x12FFFFFF, 0x34FFFFFF, 0xFFFEFEFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> texture(kMapTexels, c.texture);
    const std::vector<uint32_t> environment(kMapTexels, c.environment);
    Surface s(4, 2);
    drawEnvTextureSpan(1, {0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}, environment.data(),
                       texture.data(), s.wholeView(), s.spans());
    for (int x = 0; x < 3; ++x) EXPECT_EQ(s.pixel(x, 1), c.pixel) << "column " << x;
    EXPECT_FALSE(s.written(3, 1));
    EXPECT_EQ(c.pixel, modulated(c.texture, c.environment));
  }
}

TEST(EnvTextureSpan, CoordinateStepsRoundAndIndicesWrap) {
  // Both maps hold their own indices. -770 / 3 rounds to -257: columns 0, -2, -3 (a
  // truncated -256 would read 0, -1, -2); negative columns of row 0 wrap into the last row.
  // The environment coordinates step the same way in their own lanes.
  const std::vector<uint32_t> texture = indexMap(0);
  const std::vector<uint32_t> environment = indexMap(0xFF000000u);
  Surface s(4, 1);
  drawEnvTextureSpan(0, {0, 0, 0, 0, 0, 0}, {3, 0, -770, 0, -770, 3 * 256}, environment.data(),
                     texture.data(), s.wholeView(), s.spans());
  // ue: 0, -257, -514 -> columns 0, -2, -3; ve: 0, 256, 512 -> rows 0, 1, 2.
  const uint32_t t[3] = {0, 0x3FFFF - 1, 0x3FFFF - 2};
  const uint32_t e[3] = {0, (1 * 512 - 2) & 0x3FFFF, (2 * 512 - 3) & 0x3FFFF};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(s.pixel(x, 0), modulated(texture[t[x]], environment[e[x]])) << "column " << x;
  }
}

TEST(EnvTextureSpan, EqualDepthDoesNotDrawAndTheLeftEndClips) {
  // Depths 100 at column -2 rising 50 a pixel: 200 at column 0, 250 at 1, 300 at 2. Column 1
  // ties.
  const std::vector<uint32_t> texture(kMapTexels, 0x00FFFFFF);
  const std::vector<uint32_t> environment(kMapTexels, 0x00FFFFFF);
  Surface s(4, 1);
  s.setDepth(1, 250);
  drawEnvTextureSpan(0, {-2, 100, 0, 0, 0, 0}, {3, 350, 0, 0, 0, 0}, environment.data(),
                     texture.data(), s.wholeView(), s.spans());
  EXPECT_EQ(s.depthAt(0, 0), 200);
  EXPECT_FALSE(s.written(1, 0));
  EXPECT_EQ(s.depthAt(2, 0), 300);
  EXPECT_EQ(s.pixel(2, 0), 0xFFFEFEFEu);
  EXPECT_FALSE(s.written(3, 0));
}

TEST(FillEnvTexture, EdgeCoordinatesAdvance255Of256) {
  // The long edge runs down column 0 from texture row 0 to row 8 over 8 rows: its step is
  // round(8 * 255 / 8) = 255, so row y reads texture row (255 * y) >> 8 = y - 1 (y >= 1),
  // where a step of 256 would read row y. The environment rows do the same from row 16.
  const std::vector<uint32_t> texture = indexMap(0);
  const std::vector<uint32_t> environment(kMapTexels, 0xFFFFFFFF);
  Surface s(10, 10);
  const ScreenPoint v[3] = {{0, 0, 0, 0}, {8, 0, 0, 0}, {0, 8, 0, 0}};
  const MapCoord tex[3] = {{5, 0}, {5, 0}, {5, 8}};
  const MapCoord env[3] = {{0, 16}, {0, 16}, {0, 24}};
  fillEnvTextureTriangle(v, tex, env, s.wholeView(), environment.data(), texture.data(), s.spans());
  for (int y = 0; y < 8; ++y) {
    const uint32_t row = static_cast<uint32_t>(255 * y) >> 8;
    EXPECT_EQ(s.pixel(0, y), modulated(texture[row * 512 + 5], 0xFFFFFFFF)) << "row " << y;
  }
  EXPECT_FALSE(s.written(0, 8));
}

// The literal rules: slots z (truncated), ut, vt, ue, ve (rounded); the product of the two
// texels where the depth is less.
struct TwoMaps {
  const uint32_t* environment;
  const uint32_t* texture;
};
void envTexel(const int32_t* values, uint32_t& pixel, DepthEntry& depth, const void* context) {
  if (values[0] >= depth.integer()) return;
  const TwoMaps& maps = *static_cast<const TwoMaps*>(context);
  const uint32_t t = maps.texture[testing::referenceTexelIndex(values[1], values[2])];
  const uint32_t e = maps.environment[testing::referenceTexelIndex(values[3], values[4])];
  pixel = modulated(t, e);
  depth = integerDepthEntry(values[0]);
}

TEST(FillEnvTexture, VectorSpansMatchTheLiteralRulesInEveryBand) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 40, 30);
    std::vector<uint32_t> texture(kMapTexels), environment(kMapTexels);
    for (uint32_t& t : texture) t = static_cast<uint32_t>(source.random());
    for (uint32_t& e : environment) e = static_cast<uint32_t>(source.random());
    const TwoMaps maps{environment.data(), texture.data()};
    const ReferenceFill reference{
        {{256, false}, {256, true}, {256, true}, {256, true}, {256, true}}, envTexel, &maps};
    const RasterBand bands[] = {{0, 30, 0, 40}, {0, 15, 0, 40}, {15, 30, 0, 40}, {7, 9, 0, 40}};
    for (const RasterBand& band : bands) {
      Surface drawn(40, 30), expected(40, 30);
      for (int n = 0; n < 60; ++n) {
        ScreenPoint v[3];
        source.triangle(v);
        MapCoord tex[3], env[3];
        ReferenceVertex r[3];
        for (int i = 0; i < 3; ++i) {
          // Texture coordinates anywhere in 16 bits now and then: they wrap, unchecked.
          const int range = n % 5 == 0 ? 32767 : 600;
          tex[i] = {source.uniform(-range, range), source.uniform(-range, range)};
          env[i] = {source.uniform(0, 510), source.uniform(0, 510)};
          r[i] = {v[i].x, v[i].y, {v[i].depth, tex[i].u, tex[i].v, env[i].u, env[i].v}};
        }
        fillEnvTextureTriangle(v, tex, env, band, environment.data(), texture.data(),
                               drawn.spans());
        reference.triangle(r, band, expected);
      }
      ASSERT_EQ(drawn.view, expected.view) << "band " << band.top << ".." << band.bottom;
      ASSERT_EQ(drawn.depth, expected.depth);
    }
  }
}

TEST(EnvTextureMode, ReadsTexCoordsAndTheEnvCoordsOfTheNormals) {
  // Ties round to even: (2.5, 1.5, 10.5) -> (2, 2, 10) and so on. The normals give
  // EnvCoords (306, 102), (510, 255) and (255, 510).
  Mesh mesh;
  mesh.vertexCount = 3;
  mesh.faceCount = 1;
  allocateMesh(mesh);
  const Vector3f screen[3] = {{2.5f, 1.5f, 10.5f}, {13.5f, 4.5f, 3.5f}, {6.5f, 14.5f, -2.5f}};
  const Vector3f normals[3] = {{0.2f, -0.6f, 0.7745967f}, {1, 0, 0}, {0, 1, 0}};
  const TexCoord texCoords[3] = {{5, 6}, {300, 7}, {40, 500}};
  for (int i = 0; i < 3; ++i) {
    mesh.screenVertices[i] = screen[i];
    mesh.viewNormals[i] = normals[i];
    mesh.texCoords[i] = texCoords[i];
  }
  mesh.faces[0] = {0, 1, 2};
  MapSet maps;
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    maps.textureImage[i] = i * 2654435761u;
    maps.environmentMap[i] = i * 40503u + 7;
  }
  std::vector<ScreenPoint> points(3);
  roundScreenPoints(mesh.screenVertices.data(), 3, points.data());
  const RasterScene scene{RenderMode::DoubleTexture,
                          &mesh,
                          points.data(),
                          maps.textureImage.data(),
                          maps.environmentMap.data(),
                          maps.lightMap.data(),
                          maps.bumpSlopes.data(),
                          nullptr};
  Surface drawn(16, 16), expected(16, 16);
  const RasterTarget target{drawn.view.data(), drawn.depth.data(), 16, 16};
  for (int b = 0; b < 2; ++b) rasterizeMesh(scene, target, bandOf(BandLayout::Halves, b, 16, 16));

  const ScreenPoint expectedPoints[3] = {{2, 2, 10, 0}, {14, 4, 4, 0}, {6, 14, -2, 0}};
  const MapCoord tex[3] = {{5, 6}, {300, 7}, {40, 500}};
  const MapCoord env[3] = {{306, 102}, {510, 255}, {255, 510}};
  fillEnvTextureTriangle(expectedPoints, tex, env, expected.wholeView(), maps.environmentMap.data(),
                         maps.textureImage.data(), expected.spans());
  EXPECT_EQ(drawn.view, expected.view);
  EXPECT_EQ(drawn.depth, expected.depth);
  EXPECT_NE(drawn.view, Surface(16, 16).view);
}

}  // namespace
}  // namespace karvex
