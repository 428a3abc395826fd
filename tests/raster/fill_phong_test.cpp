// Real Phong shading: the pixels of the startup pixel lights, the strict depth test, the
// four-wide span against the scalar reference, and the face loop.

#include "raster/fill_phong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "raster/pixel_shading_reference.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::kViewBackground;
using testing::seedTrace;
using testing::Surface;

// Drives the Phong span and face drawing on small surfaces and compares colours and depths with
// fixed values, with a scalar reference, or with a second way of drawing the same face. The lights
// are normalized first and then turned into a table for the direct span calls, while the scalar
// reference and the face loop take the rig's own lights. Colours and depths share one surface, so
// a later span is tested against the depths left by earlier ones.
LightRig startupLights() {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  return rig;
}

// The Phong spans compare float depths, so each entry is set to the far depth in its float form
// before anything is drawn.
Surface floatSurface(int width, int height) {
  Surface s(width, height);
  std::fill(s.depth.begin(), s.depth.end(), floatDepthEntry(kFarDepth));
  return s;
}

// Blue sits in the lowest byte and byte 3 stays 0. Nothing is masked, so each argument must be 0
// to 255.
constexpr uint32_t bgr(uint32_t blue, uint32_t green, uint32_t red) {
  return blue | green << 8 | red << 16;
}

TEST(FillPhong, PixelsOfTheStartupLights) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  struct Case {
    const char* what;
    Vector3f normal;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"facing the viewer", {0, 0, -1}, bgr(255, 255, 64)},
      {"facing the viewer, length 2", {0, 0, -2}, bgr(255, 255, 64)},
      {"facing away", {0, 0, 1}, bgr(205, 206, 50)},
      {"edge-on", {1, 0, 0}, bgr(5, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float n[3] = {c.normal.x, c.normal.y, c.normal.z};
    EXPECT_EQ(testing::referencePhongPixel(n, rig.pixelLights), c.pixel);
    // Spans of 1, 3, 4 and 7 pixels: the groups of four and the pixels after them.
    for (int width : {1, 3, 4, 7}) {
      Surface s = floatSurface(8, 2);
      // The same end is used on both sides, so nothing changes along the span and each drawn
      // column must show the same pixel. The right end is excluded: width 7 covers columns 0 to 6
      // and leaves column 7 at the background and the far depth.
      const AttributesN end{10.0f, float4(c.normal.x, c.normal.y, c.normal.z)};
      drawPhongSpan(1, 0, end, width, end, spanFrame(SpanKind::Shading, s.wholeView(), 8, 2),
                    {s.spans(), &table});
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(s.pixel(x, 1), x < width ? c.pixel : kViewBackground) << width << " " << x;
        EXPECT_EQ(s.depth[s.index(x, 1)].real(), x < width ? 10.0f : kFarDepth);
      }
    }
  }
}

TEST(FillPhong, DepthTestIsStrict) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float stored, z;
    bool drawn;
  };
  // Equal depths lose, so 5 against 5 is not drawn. A comparison with NaN is false on either side,
  // so a NaN fragment is dropped and a stored NaN blocks later fragments. The last case needs a
  // far depth above 6000.
  const Case cases[] = {{5.0f, 4.0f, true},   {5.0f, 5.0f, false}, {5.0f, 6.0f, false},
                        {5.0f, nan, false},   {nan, 1.0f, false},  {kFarDepth, 6000.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored << " " << c.z);
    for (int width : {2, 4}) {  // one pixel at a time and a group of four
      Surface s = floatSurface(4, 1);
      std::fill(s.depth.begin(), s.depth.end(), floatDepthEntry(c.stored));
      const AttributesN end{c.z, float4(0, 0, -1)};
      drawPhongSpan(0, 0, end, width, end, spanFrame(SpanKind::Shading, s.wholeView(), 4, 1),
                    {s.spans(), &table});
      EXPECT_EQ(s.written(0, 0), c.drawn);
      const float expected = c.drawn ? c.z : c.stored;
      // Bits are compared because NaN never equals itself, and the stored NaN must come through
      // unchanged.
      EXPECT_EQ(std::bit_cast<uint32_t>(s.depth[0].real()), std::bit_cast<uint32_t>(expected));
    }
  }
}

AttributesN randomEnd(std::mt19937& random) {
  std::uniform_real_distribution<float> normal(-1.0f, 1.0f), depth(-60.0f, 60.0f);
  return {depth(random), float4(normal(random), normal(random), normal(random))};
}

TEST(FillPhong, SpanMatchesTheScalarReference) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Surface simd = floatSurface(40, 8), scalar = floatSurface(40, 8);
    // A quadrant-like band in the middle, so rows clip on both sides.
    const RasterBand band{1, 7, static_cast<int16_t>(uniform(0, 8)), static_cast<int16_t>(uniform(20, 40))};
    const SpanFrame frame = spanFrame(SpanKind::Shading, band, 40, 8);
    for (int n = 0; n < 150; ++n) {
      const int y = uniform(band.top, band.bottom - 1);
      // The ends come in either order, may coincide, and reach 10 columns or more past the view.
      const int xa = uniform(-10, 50), xb = uniform(-10, 50);
      const AttributesN a = randomEnd(random), b = randomEnd(random);
      drawPhongSpan(y, xa, a, xb, b, frame, {simd.spans(), &table});
      testing::referencePhongSpan(y, xa, a, xb, b, frame, rig.pixelLights, scalar);
    }
    // Equality is exact, so the span must add and round in the same order as the reference, not
    // just come close.
    ASSERT_EQ(simd.view, scalar.view);
    ASSERT_EQ(simd.depth, scalar.depth);
  }
}

// One face on a mesh of three vertices: its screen points and view normals.
struct OneFace {
  Mesh mesh;
  std::vector<ScreenPoint> points;

  OneFace(const ScreenPoint (&p)[3], const Vector3f (&n)[3]) : points(p, p + 3) {
    mesh.vertexCount = 3;
    mesh.faceCount = 1;
    // With a face count of 1, only the first entry is a face.
    mesh.faces = {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}};
    mesh.viewNormals.assign(n, n + 3);
  }
  // The scene holds pointers into this object and to the lights, so both must outlive it.
  RasterScene scene(RenderMode mode, const LightRig& lights, const uint32_t* texture) const {
    return {mode, &mesh, points.data(), texture, nullptr, nullptr, nullptr, &lights};
  }
};

TEST(FillPhong, FacesDrawRowZeroAndStayInTheirQuadrant) {
  const LightRig rig = startupLights();
  // A triangle from row 0 across the middle of a 16 by 8 view.
  const OneFace face({{0, 0, 0, 2.0f}, {15, 0, 0, 2.0f}, {8, 7, 0, 3.0f}},
                     {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  Surface whole = floatSurface(16, 8), quadrants = floatSurface(16, 8);
  const RasterScene scene = face.scene(RenderMode::Phong, rig, nullptr);
  drawPhongFaces(scene, {whole.view.data(), whole.depth.data(), 16, 8}, whole.wholeView());
  for (int q = 0; q < 4; ++q) {
    // The four bands share one surface. Only colours are compared with the whole view, since the
    // depth runs from 2 to 3 across the face.
    drawPhongFaces(scene, {quadrants.view.data(), quadrants.depth.data(), 16, 8},
                   bandOf(BandLayout::Quadrants, q, 16, 8));
  }
  for (int x = 0; x < 16; ++x) {
    // Row 0 spans x from 0 to 15 with the right end left out, so column 15 keeps the background.
    EXPECT_EQ(whole.pixel(x, 0), x < 15 ? bgr(255, 255, 64) : kViewBackground) << x;
  }
  // Constant normals: the quadrants show the same colours, whatever their clipped starts.
  EXPECT_EQ(whole.view, quadrants.view);
  EXPECT_EQ(whole.pixel(8, 7), kViewBackground);  // the lowest vertex's row
}

}  // namespace
}  // namespace karvex
