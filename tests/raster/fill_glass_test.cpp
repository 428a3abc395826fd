// Glass rendering: the nearest-depth pre-pass, the light each glass fragment adds with the
// startup pixel lights, the nearest-surface test, saturation, and the four-wide spans
// against the scalar references.

#include "raster/fill_glass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "raster/pixel_shading_reference.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::seedTrace;
using testing::Surface;

// Tests the glass fill from single spans up to whole meshes. The span tests fix the stored depths,
// draw, and compare the added light with exact bytes or with the scalar references. The mesh tests
// need the depth pre-pass before the glass faces, because a fragment counts as the nearest surface
// only when its depth is close to the stored one. Glass adds to the colours and leaves the depths
// alone, so layers can be drawn over the same depths in turn.
constexpr uint32_t bgr(uint32_t blue, uint32_t green, uint32_t red) {
  return blue | green << 8 | red << 16;
}

// The lights are normalized before the table is built from them, and the scalar references read
// the same rig, so both sides start from equal input.
LightRig startupLights() {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  return rig;
}

// A row of 8 pixels, cleared to black, whose nearest depth is given.
Surface glassRow(float nearest) {
  Surface s(8, 1);
  std::fill(s.view.begin(), s.view.end(), 0u);
  std::fill(s.depth.begin(), s.depth.end(), floatDepthEntry(nearest));
  return s;
}

TEST(FillGlass, LightAddedByOneFragment) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  struct Case {
    const char* what;
    Vector3f normal;
    float nearest;  // the fragment's depth is 10
    uint32_t added;
  };
  // With the normal toward the viewer, stored depths of 8.95, 10 and 11.05 give the bright result
  // for a fragment at 10, while 5 and the far depth give the dim one. The test is therefore
  // closeness in both directions, not less-than. For the edge-on normal, being nearest makes no
  // difference.
  const Case cases[] = {
      {"front, facing the viewer", {0, 0, -1}, 10.0f, bgr(235, 247, 57)},
      {"front, facing away", {0, 0, 1}, 10.0f, bgr(235, 247, 57)},
      {"hidden, facing the viewer", {0, 0, -1}, 5.0f, bgr(0, 2, 6)},
      {"edge-on in front", {1, 0, 0}, 10.0f, bgr(30, 41, 30)},
      {"edge-on hidden", {1, 0, 0}, 5.0f, bgr(30, 41, 30)},
      {"front within the tolerance above", {0, 0, -1}, 11.05f, bgr(235, 247, 57)},
      {"front within the tolerance below", {0, 0, -1}, 8.95f, bgr(235, 247, 57)},
      {"behind the far depth of an empty pixel", {0, 0, -1}, kFarDepth, bgr(0, 2, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One pixel, one full group of four, and a group with two pixels left over.
    for (int width : {1, 4, 6}) {
      Surface s = glassRow(c.nearest);
      const AttributesN end{10.0f, float4(c.normal.x, c.normal.y, c.normal.z)};
      drawGlassSpan(0, 0, end, width, end, spanFrame(SpanKind::Shading, s.wholeView(), 8, 1),
                    {s.spans(), &table});
      // All eight columns are checked, so a group of four that wrote past the span's right end
      // would show up as a nonzero pixel.
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(s.pixel(x, 0), x < width ? c.added : 0u) << width << " " << x;
        EXPECT_EQ(s.depth[x].real(), c.nearest);  // never written
      }
    }
  }
}

TEST(FillGlass, LayersAddWithSaturationAndKeepTheFourthByte) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  Surface s = glassRow(10.0f);
  std::fill(s.view.begin(), s.view.end(), 0xAB202020u);
  const AttributesN end{10.0f, float4(0, 0, -1)};
  const SpanFrame frame = spanFrame(SpanKind::Shading, s.wholeView(), 8, 1);
  // Adds blue 235, green 247, red 57: blue and green saturate, red 32 + 57 = 0x59.
  drawGlassSpan(0, 0, end, 5, end, frame, {s.spans(), &table});
  // 32 + 235 = 267 and 32 + 247 = 279 both stop at 255 without carrying into the next byte, and
  // 0xAB stays in the top byte.
  EXPECT_EQ(s.pixel(0, 0), 0xAB59FFFFu);
  drawGlassSpan(0, 0, end, 5, end, frame, {s.spans(), &table});
  // The second layer finds the same stored depth, so it is in front again and red goes from 0x59
  // to 89 + 57 = 146 = 0x92. Column 4 is the fifth pixel, past the first group of four.
  EXPECT_EQ(s.pixel(4, 0), 0xAB92FFFFu);
  EXPECT_EQ(s.pixel(5, 0), 0xAB202020u);
}

TEST(FillGlassTexture, LightTimesWhiteTexelAdded) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  struct Case {
    const char* what;
    Vector3f normal;
    float nearest;
    uint32_t texel;
    uint32_t added;
  };
  // Unlike in the plain fill, turning the normal away changes the result here: red drops from 78
  // to 34 over a white texel. A black texel adds nothing even in front, since the light is
  // multiplied by it.
  const Case cases[] = {
      {"front, facing the viewer", {0, 0, -1}, 10.0f, 0x00FFFFFF, bgr(254, 254, 78)},
      {"hidden, facing the viewer", {0, 0, -1}, 5.0f, 0x00FFFFFF, bgr(79, 89, 73)},
      {"front, facing away", {0, 0, 1}, 10.0f, 0x00FFFFFF, bgr(254, 254, 34)},
      {"black texel", {0, 0, -1}, 10.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> texture(kMapTexels, c.texel);
    for (int width : {1, 5}) {
      Surface s = glassRow(c.nearest);
      // The second vector carries u, v and depth in its first three lanes; 10 is the depth
      // compared with the stored one.
      const AttributesNT end{float4(c.normal.x, c.normal.y, c.normal.z),
                             _mm_setr_ps(40.0f, 40.0f, 10.0f, 0.0f)};
      drawGlassTextureSpan(0, 0, end, width, end,
                           spanFrame(SpanKind::Shading, s.wholeView(), 8, 1),
                           {{s.spans(), &table}, texture.data()});
      for (int x = 0; x < 8; ++x) EXPECT_EQ(s.pixel(x, 0), x < width ? c.added : 0u);
    }
  }
}

TEST(FillGlass, SpansMatchTheScalarReferences) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  std::vector<uint32_t> texture(kMapTexels);
  std::mt19937 texels(5);
  for (uint32_t& t : texture) t = static_cast<uint32_t>(texels());
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), depth(-3.0f, 3.0f), coord(0, 520);
    Surface simd(40, 8), scalar(40, 8);
    for (size_t i = 0; i < simd.depth.size(); ++i) {
      const DepthEntry nearest = floatDepthEntry(depth(random));
      simd.depth[i] = scalar.depth[i] = nearest;
      simd.view[i] = scalar.view[i] = static_cast<uint32_t>(random()) & 0x7F7F7F7F;
    }
    // Rows 1 to 6, with the left edge in 0..8 and the right edge in 20..40, so the band is never
    // empty and can cut spans inside the view.
    const RasterBand band{1, 7, static_cast<int16_t>(uniform(0, 8)), static_cast<int16_t>(uniform(20, 40))};
    const SpanFrame frame = spanFrame(SpanKind::Shading, band, 40, 8);
    for (int n = 0; n < 80; ++n) {
      const int y = uniform(band.top, band.bottom - 1);
      // The ends come in either order, may coincide and may lie outside the 40 columns, which
      // exercises swapping, empty spans and clipping on both sides.
      const int xa = uniform(-10, 50), xb = uniform(-10, 50);
      const AttributesN a{depth(random), float4(unit(random), unit(random), unit(random))};
      const AttributesN b{depth(random), float4(unit(random), unit(random), unit(random))};
      drawGlassSpan(y, xa, a, xb, b, frame, {simd.spans(), &table});
      testing::referenceGlassSpan(y, xa, a, xb, b, frame, rig.pixelLights, scalar);
      const AttributesNT ta{a.normal, _mm_setr_ps(coord(random), coord(random), a.z, 0.0f)};
      const AttributesNT tb{b.normal, _mm_setr_ps(coord(random), coord(random), b.z, 0.0f)};
      drawGlassTextureSpan(y, xa, ta, xb, tb, frame, {{simd.spans(), &table}, texture.data()});
      testing::referenceGlassTextureSpan(y, xa, ta, xb, tb, frame, rig.pixelLights,
                                         texture.data(), scalar);
    }
    // Each span blends over what the earlier ones left, so an early difference carries forward to
    // this check unless saturation hides it.
    ASSERT_EQ(simd.view, scalar.view);
  }
}

// One face of three vertices with equal normals.
struct OneFace {
  Mesh mesh;
  std::vector<ScreenPoint> points;

  // Every three points in turn make one face with indices 3f, 3f + 1 and 3f + 2, so nine points
  // give three faces that share no vertices.
  explicit OneFace(const std::vector<ScreenPoint>& p) : points(p) {
    mesh.vertexCount = static_cast<uint16_t>(p.size());
    mesh.faceCount = static_cast<uint16_t>(p.size() / 3);
    for (uint16_t f = 0; f < mesh.faceCount; ++f) {
      mesh.faces.push_back({static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                            static_cast<uint16_t>(3 * f + 2)});
    }
    mesh.viewNormals.assign(p.size(), {0, 0, -1});
  }
  // The scene points into this object and at the lights, so both must outlive it.
  RasterScene scene(const LightRig& lights) const {
    return {RenderMode::Glass, &mesh, points.data(), nullptr, nullptr, nullptr, nullptr, &lights};
  }
};

TEST(NearestDepths, SmallestDepthPerPixelRowZeroAndLastColumnUntouched) {
  // A triangle over the whole 12 by 6 view at depth 5, then a smaller one at depth 3 and a
  // farther one at depth 7 over it.
  const OneFace faces({{-20, -20, 0, 5.0f}, {60, -20, 0, 5.0f}, {-20, 60, 0, 5.0f},
                       {2, 2, 0, 3.0f},     {8, 2, 0, 3.0f},     {2, 5, 0, 3.0f},
                       {0, 0, 0, 7.0f},     {12, 0, 0, 7.0f},    {0, 6, 0, 7.0f}});
  const LightRig rig = startupLights();
  Surface s(12, 6);
  std::fill(s.depth.begin(), s.depth.end(), floatDepthEntry(kFarDepth));
  drawNearestDepths(faces.scene(rig), {s.view.data(), s.depth.data(), 12, 6});
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) {
      // The triangle at depth 3 loses two columns a row: it covers x 2..7 on row 2, 2..5 on row 3
      // and 2..3 on row 4. The one at depth 7 never shows, because a smaller depth is already
      // stored.
      float expected = 5.0f;
      if (y == 0 || x == 11) expected = kFarDepth;  // rows from 1; left edge at 0 ends at W - 2
      else if (y >= 2 && y < 5 && x >= 2 && x < 8 - (y - 2) * 2) expected = 3.0f;
      EXPECT_EQ(s.depth[s.index(x, y)].real(), expected) << x << ", " << y;
    }
  }
  EXPECT_EQ(s.view, std::vector<uint32_t>(12 * 6, testing::kViewBackground));
}

TEST(FillGlass, RowZeroIsDrawnWithoutHighlight) {
  // After the pre-pass row 0 keeps the far depth, so its fragments are never in front.
  const LightRig rig = startupLights();
  const OneFace face({{0, 0, 0, 10.0f}, {8, 0, 0, 10.0f}, {0, 4, 0, 10.0f}});
  Surface s(8, 4);
  std::fill(s.view.begin(), s.view.end(), 0u);
  std::fill(s.depth.begin(), s.depth.end(), floatDepthEntry(kFarDepth));
  const RasterTarget target{s.view.data(), s.depth.data(), 8, 4};
  drawNearestDepths(face.scene(rig), target);
  for (int q = 0; q < 4; ++q) drawGlassFaces(face.scene(rig), target, bandOf(BandLayout::Quadrants, q, 8, 4));
  EXPECT_EQ(s.pixel(0, 0), bgr(0, 2, 6));
  EXPECT_EQ(s.pixel(7, 0), bgr(0, 2, 6));
  EXPECT_EQ(s.pixel(0, 1), bgr(235, 247, 57));
}

TEST(NearestDepths, QuadrantsLeaveTheDepthsAndGlassImageOfTheWholeView) {
  const LightRig rig = startupLights();
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) {
      return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random));
    };
    std::uniform_real_distribution<float> depth(-40.0f, 40.0f);
    std::vector<ScreenPoint> points;
    for (int v = 0; v < 3 * 40; ++v) {
      // Six of the 120 vertices qualify, each the first of its face because 21 is a multiple of 3.
      const bool wide = v % 21 == 0;  // now and then a vertex far outside the view
      points.push_back({wide ? uniform(-3000, 3000) : uniform(-12, 52),
                        wide ? uniform(-3000, 3000) : uniform(-12, 36), 0, depth(random)});
    }
    OneFace faces(points);
    for (Vector3f& n : faces.mesh.viewNormals) {
      n = {depth(random) / 40.0f, depth(random) / 40.0f, depth(random) / 40.0f};
    }
    Surface whole(40, 24), quadrants(40, 24);
    for (Surface* s : {&whole, &quadrants}) {
      std::fill(s->view.begin(), s->view.end(), 0u);
      std::fill(s->depth.begin(), s->depth.end(), floatDepthEntry(kFarDepth));
    }
    const RasterScene scene = faces.scene(rig);
    const RasterTarget wholeTarget{whole.view.data(), whole.depth.data(), 40, 24};
    const RasterTarget quadrantTarget{quadrants.view.data(), quadrants.depth.data(), 40, 24};
    // The whole view gets its depths before any quadrant is drawn; a quadrant drawn earlier would
    // compare its fragments with the cleared far depth.
    drawNearestDepths(scene, wholeTarget);
    for (int q = 0; q < 4; ++q) {
      const RasterBand band = bandOf(BandLayout::Quadrants, q, 40, 24);
      drawGlassFaces(scene, wholeTarget, band);
      // This target gets no separate pre-pass: the call has to leave the depths of its own band as
      // well as the glass, and the checks below hold both to the whole-view result.
      drawGlassOverNearestDepths(scene, quadrantTarget, band);
    }
    ASSERT_EQ(quadrants.depth, whole.depth);
    ASSERT_EQ(quadrants.view, whole.view);
  }
}

}  // namespace
}  // namespace karvex
