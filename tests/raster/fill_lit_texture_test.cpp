// The light-modulated texture fill: the pixel rule, depth * 128, wrapped indices, the vector
// span against the literal rules, and the face loop of "Gouraud Shading and Texture Mapping".

#include "raster/fill_lit_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "maps/map_set.h"
#include "raster/mode_inputs.h"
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

// Tests the fill that multiplies each texel channel by an interpolated light channel. The span
// tests expect exact bytes for hand-made ends, a seeded test compares triangles with a scalar
// pixel rule run by the reference filler, and the last test goes through the rasterizer from
// normals and light map to pixels. Span colours and coordinates carry 8 fractional bits, and a
// pixel is written only where its depth is less than the stored one. The texture built here holds
// each texel's own index, so a pixel tells which texel was read.
std::vector<uint32_t> indexTexture() {
  std::vector<uint32_t> map(kMapTexels);
  for (uint32_t i = 0; i < map.size(); ++i) map[i] = i;
  return map;
}

TEST(LitTextureSpan, ScalesEachTexelChannelByItsLightChannel) {
  // A span of two pixels with the same light at both ends over a texture of one texel value.
  struct Case {
    const char* what;
    int32_t c0, c1, c2;  // Fixed8
    uint32_t texel, pixel;
  };
  // Channel 0 scales the lowest byte. White at half light gives 128 * 255 >> 8 = 127 = 0x7F. In
  // the fractions row the light is first cut to 200, then 200 * 255 >> 8 = 199 = 0xC7. The top
  // byte of the pixel is 0 whatever the texel holds there.
  const Case cases[] = {
      // 255 * 255 >> 8 = 254: full light is one unit darker than a bright texel.
      {"full light", 255 << 8, 255 << 8, 255 << 8, 0x80FF7F01, 0x00FE7E00},
      {"zero light is black", 0, 0, 0, 0xFFFFFFFF, 0x00000000},
      {"half, quarter, eighth on white", 128 << 8, 64 << 8, 32 << 8, 0xFFFFFFFF, 0x001F3F7F},
      {"channel k scales byte k", 255 << 8, 0, 0, 0x00FFFFFF, 0x000000FE},
      {"fractions are dropped", (200 << 8) | 0xFF, (100 << 8) | 0x80, 1, 0x00FFFFFF, 0x000063C7},
      {"channels clamp to 0..255", 300 << 8, -5 << 8, 65535 << 8, 0x00FFFFFF, 0x00FE00FE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> texture(kMapTexels, c.texel);
    Surface s(4, 2);
    const LitTextureSpanEnd a{0, c.c0, c.c1, c.c2, 0, 0, 0}, b{2, c.c0, c.c1, c.c2, 0, 0, 0};
    drawLitTextureSpan(1, a, b, texture.data(), s.wholeView(), s.spans());
    EXPECT_EQ(s.pixel(0, 1), c.pixel);
    EXPECT_EQ(s.pixel(1, 1), c.pixel);
    EXPECT_FALSE(s.written(2, 1));
  }
}

TEST(LitTextureSpan, IndicesWrapAndEqualDepthDoesNotDraw) {
  // u steps one texel a pixel from 511: column 512 is the next row's first texel. The depth
  // ties at column 2 only.
  const std::vector<uint32_t> texture = indexTexture();
  Surface s(4, 1);
  s.setDepth(2, 2 * 64);
  const int32_t full = 255 << 8;
  // u rises (515 - 511) * 256 / 4 = 256 per pixel, which is one texel, and the depth rises 64, so
  // column 2 arrives with 128, the value stored there.
  const LitTextureSpanEnd a{0, full, full, full, 0, 511 * 256, 3 * 256};
  const LitTextureSpanEnd b{4, full, full, full, 4 * 64, 515 * 256, 3 * 256};
  drawLitTextureSpan(0, a, b, texture.data(), s.wholeView(), s.spans());
  auto lit = [](uint32_t texel) {
    uint32_t p = 0;
    for (int k = 0; k < 3; ++k) p |= (((texel >> (8 * k)) & 0xFF) * 255 >> 8) << (8 * k);
    return p;
  };
  EXPECT_EQ(s.pixel(0, 0), lit(3 * 512 + 511));
  // u = 512 on row 3 is index 3 * 512 + 512 = 2048, the first texel of row 4: u and v form one
  // linear index, and u does not wrap within its row.
  EXPECT_EQ(s.pixel(1, 0), lit(4 * 512 + 0));
  EXPECT_FALSE(s.written(2, 0));
  // The rejected column still advances the steps, so u is 514 and the depth 192 here.
  EXPECT_EQ(s.pixel(3, 0), lit(4 * 512 + 2));
  EXPECT_EQ(s.depthAt(3, 0), 3 * 64);
}

TEST(FillLitTexture, StoresDepthTimes128) {
  // (0,0) (4,0) (0,4) with depths 0, 8, 4: depth * 128 rises 256 a pixel and 128 a row.
  const std::vector<uint32_t> texture(kMapTexels, 0x00FFFFFF);
  Surface s(6, 6);
  const ScreenPoint v[3] = {{0, 0, 0, 0}, {4, 0, 8, 0}, {0, 4, 4, 0}};
  const LightColour light[3] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
  const MapCoord coords[3] = {{0, 0}, {0, 0}, {0, 0}};
  fillLitTextureTriangle(v, light, coords, s.wholeView(), texture.data(), s.spans());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
      // The rows hold 4, 3, 2 and 1 pixels, since the right end and the bottom vertex's row are
      // left out. Pixel (1, 2) gets depth 256 + 256 = 512.
      if (x < 4 - y) {
        EXPECT_EQ(s.depthAt(x, y), 128 * y + 256 * x);
        EXPECT_EQ(s.pixel(x, y), 0x00FEFEFEu);
      } else {
        EXPECT_FALSE(s.written(x, y));
      }
    }
  }
}

// The literal rules: slots c0, c1, c2, z, u, v; the texel scaled where the depth is less.
void litTexel(const int32_t* values, uint32_t& pixel, DepthEntry& depth, const void* map) {
  // An equal depth is rejected too, and then neither depth nor colour is written.
  if (values[3] >= depth.integer()) return;
  depth = integerDepthEntry(values[3]);
  const uint32_t t =
      static_cast<const uint32_t*>(map)[testing::referenceTexelIndex(values[4], values[5])];
  pixel = 0;
  for (int k = 0; k < 3; ++k) {
    // The clamp works on the signed value, so a negative light becomes 0. Cast first, it would be
    // a huge unsigned number and clamp to 255.
    const uint32_t light = static_cast<uint32_t>(std::clamp(values[k] >> 8, 0, 255));
    pixel |= ((((t >> (8 * k)) & 0xFF) * light) >> 8) << (8 * k);
  }
}

TEST(FillLitTexture, VectorSpansMatchTheLiteralRulesInEveryBand) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    TriangleSource source(seed, 40, 30);
    std::vector<uint32_t> texture(kMapTexels);
    for (uint32_t& t : texture) t = static_cast<uint32_t>(source.random());
    // One entry for each slot, in the order litTexel reads them. The first number is the slot's
    // scale: 128 for the depth, 256 for the others.
    const ReferenceFill reference{
        {{256, false}, {256, false}, {256, false}, {128, false}, {256, false}, {256, false}},
        litTexel,
        texture.data()};
    // The whole view, its two halves, and rows 7 and 8 alone, a strip that can cut a triangle both
    // above and below.
    const RasterBand bands[] = {{0, 30, 0, 40}, {0, 15, 0, 40}, {15, 30, 0, 40}, {7, 9, 0, 40}};
    for (const RasterBand& band : bands) {
      // The surfaces are fresh for each band while the random source runs on, so each band is
      // tested with newly drawn triangles.
      Surface drawn(40, 30), expected(40, 30);
      for (int n = 0; n < 60; ++n) {
        ScreenPoint v[3];
        source.triangle(v);
        LightColour light[3];
        MapCoord coords[3];
        ReferenceVertex r[3];
        for (int i = 0; i < 3; ++i) {
          // Coordinates anywhere in 16 bits now and then: they wrap, unchecked.
          const int range = n % 5 == 0 ? 32767 : 600;
          light[i] = {static_cast<uint16_t>(source.uniform(0, 255)),
                      static_cast<uint16_t>(source.uniform(0, 255)),
                      static_cast<uint16_t>(source.uniform(0, 255))};
          coords[i] = {source.uniform(-range, range), source.uniform(-range, range)};
          r[i] = {v[i].x,
                  v[i].y,
                  {light[i].c0, light[i].c1, light[i].c2, v[i].depth, coords[i].u, coords[i].v}};
        }
        fillLitTextureTriangle(v, light, coords, band, texture.data(), drawn.spans());
        reference.triangle(r, band, expected);
      }
      ASSERT_EQ(drawn.view, expected.view) << "band " << band.top << ".." << band.bottom;
      ASSERT_EQ(drawn.depth, expected.depth);
    }
  }
}

TEST(LitTextureMode, LightsEachVertexFromTheLightMapAtItsNormal) {
  // Ties round to even: (2.5, 1.5, 10.5) -> (2, 2, 10) and so on. The normals read the
  // LightMap at (306, 102), (510, 255) and (255, 510).
  Mesh mesh;
  mesh.vertexCount = 3;
  mesh.faceCount = 1;
  allocateMesh(mesh);
  const Vector3f screen[3] = {{2.5f, 1.5f, 10.5f}, {13.5f, 4.5f, 3.5f}, {6.5f, 14.5f, -2.5f}};
  // u = x * 255 + 255 and v = y * 255 + 255: 0.2 gives 306, -0.6 gives 102, 0 gives 255 and 1
  // gives 510. The z component does not enter the lookup.
  const Vector3f normals[3] = {{0.2f, -0.6f, 0.7745967f}, {1, 0, 0}, {0, 1, 0}};
  const TexCoord tex[3] = {{5, 6}, {300, 7}, {40, 500}};
  for (int i = 0; i < 3; ++i) {
    mesh.screenVertices[i] = screen[i];
    mesh.viewNormals[i] = normals[i];
    mesh.texCoords[i] = tex[i];
  }
  mesh.faces[0] = {0, 1, 2};
  MapSet maps;
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    maps.textureImage[i] = 0xFF000000u | (i * 2654435761u >> 8);
    maps.lightMap[i] = 0xAB000000u | (i * 40503u);
  }
  std::vector<ScreenPoint> points(3);
  roundScreenPoints(mesh.screenVertices.data(), 3, points.data());
  const RasterScene scene{RenderMode::GouraudTexture,
                          &mesh,
                          points.data(),
                          maps.textureImage.data(),
                          maps.environmentMap.data(),
                          maps.lightMap.data(),
                          maps.bumpSlopes.data(),
                          nullptr};
  Surface drawn(16, 16), expected(16, 16);
  const RasterTarget target{drawn.view.data(), drawn.depth.data(), 16, 16};
  // The mode is drawn in two bands and the expected image in one, so the halves must also join
  // without a gap.
  for (int b = 0; b < 2; ++b) rasterizeMesh(scene, target, bandOf(BandLayout::Halves, b, 16, 16));

  const ScreenPoint expectedPoints[3] = {{2, 2, 10, 0}, {14, 4, 4, 0}, {6, 14, -2, 0}};
  const LightColour light[3] = {lightColourOf(maps.lightMap[102 * 512 + 306]),
                                lightColourOf(maps.lightMap[255 * 512 + 510]),
                                lightColourOf(maps.lightMap[510 * 512 + 255])};
  const MapCoord coords[3] = {{5, 6}, {300, 7}, {40, 500}};
  fillLitTextureTriangle(expectedPoints, light, coords, expected.wholeView(),
                         maps.textureImage.data(), expected.spans());
  EXPECT_EQ(drawn.view, expected.view);
  EXPECT_EQ(drawn.depth, expected.depth);
  // Guards against both images being blank, which would satisfy the two checks above.
  EXPECT_NE(drawn.view, Surface(16, 16).view);
}

}  // namespace
}  // namespace karvex
