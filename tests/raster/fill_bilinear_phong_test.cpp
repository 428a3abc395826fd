// Bilinear-filtered texture with Phong shading: light times texel, the bilinear weights,
// the clamp at 510, the four-wide span against the scalar reference, and the face loop.

#include "raster/fill_bilinear_phong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "raster/pixel_shading_reference.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;
using testing::Surface;

// Packs blue into the low byte, then green and red, the order texels and view pixels share here.
// Byte 3 stays zero.
constexpr uint32_t bgr(uint32_t blue, uint32_t green, uint32_t red) {
  return blue | green << 8 | red << 16;
}

// Holds all that one span reads and writes: the light table, a 512-wide texture that starts black,
// and an 8 by 1 surface. Each case builds a new one, so no texel, pixel or depth carries over.
struct TexturedSpanScene {
  LightRig rig = defaultLightRig();
  PixelLightTable table;
  std::vector<uint32_t> texture = std::vector<uint32_t>(kMapTexels, 0);
  Surface surface{8, 1};

  TexturedSpanScene() {
    // The table is built from the rig's lights, so normalizing has to come first.
    normalizeLights(rig);
    table = pixelLightTable(rig.pixelLights);
    // This fill compares float depths, so the buffer needs float entries. The far depth lets the
    // spans at depth 1 pass.
    std::fill(surface.depth.begin(), surface.depth.end(), floatDepthEntry(kFarDepth));
  }
  // The index is not checked: u = 512 would land on the first texel of the next row.
  void setTexel(int u, int v, uint32_t texel) { texture[v * 512 + u] = texel; }
  // A span of width pixels at row 0 with the same normal and texture position at both ends.
  void draw(Vector3f normal, float u, float v, int width = 1) {
    // The second vector holds u, v and the depth. Using one end twice makes every step zero, so
    // all pixels of the span must come out equal.
    const AttributesNT end{float4(normal.x, normal.y, normal.z), _mm_setr_ps(u, v, 1.0f, 0.0f)};
    drawBilinearPhongSpan(0, 0, end, width, end,
                          spanFrame(SpanKind::Shading, surface.wholeView(), 8, 1),
                          {{surface.spans(), &table}, texture.data()});
  }
};

TEST(FillBilinearPhong, LightTimesTexel) {
  struct Case {
    const char* what;
    Vector3f normal;
    uint32_t texel;
    uint32_t pixel;
  };
  // Each byte is light * texel >> 8. For texel (128, 64, 32) under light (255, 255, 49): 32640 >>
  // 8 = 127, 16320 >> 8 = 63 and 1568 >> 8 = 6.
  const Case cases[] = {
      // Light 0 gives (50 + 255, 49 + 255, 44 + 5) clamped to (255, 255, 49); 255 * 255 >> 8
      // is 254.
      {"facing the viewer, white texel", {0, 0, -1}, 0x00FFFFFF, bgr(254, 254, 48)},
      {"facing the viewer, texel (128, 64, 32)", {0, 0, -1}, bgr(128, 64, 32), bgr(127, 63, 6)},
      {"facing away from every light", {0, 0, 1}, 0x00FFFFFF, 0},
      {"black texel", {0, 0, -1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One pixel alone, one full group of four, and a group with one pixel left over.
    for (int width : {1, 4, 5}) {
      TexturedSpanScene scene;
      // Byte 3 is set in the texture but zero in the expected pixels, so a fill that let it
      // through to the view would fail.
      std::fill(scene.texture.begin(), scene.texture.end(), c.texel | 0xFF000000u);
      scene.draw(c.normal, 100.0f, 100.0f, width);
      for (int x = 0; x < width; ++x) EXPECT_EQ(scene.surface.pixel(x, 0), c.pixel) << width;
      EXPECT_EQ(scene.surface.pixel(width, 0), kViewBackground);
    }
  }
}

TEST(FillBilinearPhong, BilinearWeights) {
  // One white texel among black ones: the blue byte is 255 * (255 * w) rounded, >> 8.
  struct Case {
    float u, v;
    int du, dv;  // the white texel, relative to (10, 3)
    float weight;
  };
  // With fractions fu and fv, the four weights are (1 - fu)(1 - fv), fu(1 - fv), (1 - fu)fv and fu
  // * fv. At (10.75, 3.5) the texel at +1, +0 gets 0.75 * 0.5 = 0.375. Whole coordinates give
  // their own texel the full weight.
  const Case cases[] = {
      {10.75f, 3.5f, 0, 0, 0.125f},   {10.75f, 3.5f, 1, 0, 0.375f},
      {10.75f, 3.5f, 0, 1, 0.125f},   {10.75f, 3.5f, 1, 1, 0.375f},
      {10.25f, 3.75f, 0, 0, 0.1875f}, {10.25f, 3.75f, 1, 0, 0.0625f},
      {10.25f, 3.75f, 0, 1, 0.5625f}, {10.25f, 3.75f, 1, 1, 0.1875f},
      {10.0f, 3.0f, 0, 0, 1.0f},      {10.0f, 3.0f, 1, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.u << ", " << c.v << " texel +" << c.du << " +" << c.dv);
    TexturedSpanScene scene;
    scene.setTexel(10 + c.du, 3 + c.dv, 0x00FFFFFF);
    scene.draw({0, 0, -1}, c.u, c.v);
    // Rounding comes before the shift: weight 0.375 gives 24384.375, then 24384, and >> 8 leaves
    // 95. Only blue is compared because its light is the full 255, while red's is 49.
    const uint32_t blue = static_cast<uint32_t>(std::lrint(255.0f * (255.0f * c.weight))) >> 8;
    EXPECT_EQ(scene.surface.pixel(0, 0) & 0xFF, blue);
  }
}

TEST(FillBilinearPhong, CoordinatesClampAt510AndStayInTheTexture) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float u, v;
    uint32_t pixel;
  };
  // Texel column 510 is white and column 511 black on every row; row 511 is black.
  const Case cases[] = {
      {"u = 512 reads texel 510 alone", 512.0f, 7.0f, bgr(254, 254, 48)},
      {"u = 65535 likewise", 65535.0f, 7.0f, bgr(254, 254, 48)},
      {"u = 509.5 half and half", 509.5f, 7.0f, bgr(127, 127, 24)},
      {"v = 600 reads row 510 alone", 510.0f, 600.0f, bgr(254, 254, 48)},
      {"u not a number reads column 510", nan, 7.0f, bgr(254, 254, 48)},
      {"u below 0 reads column 0", -3000.0f, 7.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TexturedSpanScene scene;
    // Column 510 is the only white one, so weight leaking to column 509 or 511 darkens the pixel.
    // At u = 509.5 half the weight falls on black: 255 * 127.5 >> 8 = 127, and for red 49 * 127.5
    // >> 8 = 24.
    for (int v = 0; v < 511; ++v) scene.setTexel(510, v, 0x00FFFFFF);
    scene.draw({0, 0, -1}, c.u, c.v);
    EXPECT_EQ(scene.surface.pixel(0, 0), c.pixel);
  }
}

// Texture positions run to 530, so some pass the clamp at 510. The normals are not unit length.
AttributesNT randomEnd(std::mt19937& random) {
  std::uniform_real_distribution<float> normal(-1.0f, 1.0f), depth(-60.0f, 60.0f),
      texel(0.0f, 530.0f);
  return {float4(normal(random), normal(random), normal(random)),
          _mm_setr_ps(texel(random), texel(random), depth(random), 0.0f)};
}

TEST(FillBilinearPhong, SpanMatchesTheScalarReference) {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  std::vector<uint32_t> texture(kMapTexels);
  // The texture has its own fixed seed, so it is the same for every span seed.
  std::mt19937 texels(99);
  for (uint32_t& t : texture) t = static_cast<uint32_t>(texels());
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Surface simd(40, 8), scalar(40, 8);
    for (Surface* s : {&simd, &scalar}) {
      std::fill(s->depth.begin(), s->depth.end(), floatDepthEntry(kFarDepth));
    }
    // Rows 0 and 7 lie outside the band, and left is at most 8 while right is at least 20, so the
    // band is never empty.
    const RasterBand band{1, 7, static_cast<int16_t>(uniform(0, 8)), static_cast<int16_t>(uniform(20, 40))};
    const SpanFrame frame = spanFrame(SpanKind::Shading, band, 40, 8);
    for (int n = 0; n < 150; ++n) {
      const int y = uniform(band.top, band.bottom - 1);
      // The ends come in either order, may coincide and may lie outside the band, so swapped,
      // empty and clipped spans are compared too.
      const int xa = uniform(-10, 50), xb = uniform(-10, 50);
      const AttributesNT a = randomEnd(random), b = randomEnd(random);
      drawBilinearPhongSpan(y, xa, a, xb, b, frame, {{simd.spans(), &table}, texture.data()});
      // The reference takes the lights themselves, not the table, so the comparison covers the
      // table's error as well. Both calls must get the same ends.
      testing::referenceBilinearPhongSpan(y, xa, a, xb, b, frame, rig.pixelLights,
                                          texture.data(), scalar);
    }
    // The match is exact and covers the whole surface, so a write outside the band shows up too.
    // Spans overlap within a seed, which brings the depth test into play.
    ASSERT_EQ(simd.view, scalar.view);
    ASSERT_EQ(simd.depth, scalar.depth);
  }
}

TEST(FillBilinearPhong, FacesReadTheirTextureCoordinates) {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  Mesh mesh;
  mesh.vertexCount = 3;
  mesh.faceCount = 1;
  mesh.faces = {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}};
  mesh.viewNormals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  // Stored as signed 16 bits, read as unsigned: -32768 is texel 32768, past the clamp.
  mesh.texCoords = {{-32768, 7}, {-32768, 7}, {-32768, 7}, {0, 0}};
  const std::vector<ScreenPoint> points = {{0, 0, 0, 1.0f}, {8, 0, 0, 1.0f}, {0, 4, 0, 1.0f}};
  std::vector<uint32_t> texture(kMapTexels, 0);
  // The single lit texel is row 7, column 510. A coordinate read as signed would be negative,
  // clamp to column 0 and give black.
  texture[7 * 512 + 510] = 0x00FFFFFF;
  const RasterScene scene{RenderMode::BilinearPhong, &mesh, points.data(), texture.data(),
                          nullptr, nullptr, nullptr, &rig};
  Surface s(8, 4);
  std::fill(s.depth.begin(), s.depth.end(), floatDepthEntry(kFarDepth));
  drawBilinearPhongFaces(scene, {s.view.data(), s.depth.data(), 8, 4}, s.wholeView());
  EXPECT_EQ(s.pixel(0, 0), bgr(254, 254, 48));
  EXPECT_EQ(s.pixel(7, 0), bgr(254, 254, 48));
  EXPECT_EQ(s.pixel(0, 3), bgr(254, 254, 48));
  // The slanted edge runs from (8, 0) to (0, 4), so this corner lies outside the triangle.
  EXPECT_EQ(s.pixel(7, 3), kViewBackground);
}

}  // namespace
}  // namespace karvex
