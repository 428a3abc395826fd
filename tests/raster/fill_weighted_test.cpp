// Weighted transparency: the insertion into a pixel's four nearest depths, the pre-pass over
// faces, the weighted light each fragment adds with the startup pixel lights, the four-wide
// span against a scalar reference, row 0, and the quadrants' own pre-passes against the
// whole-view pass.

#include "raster/fill_weighted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "raster/pixel_shading_reference.h"
#include "raster/raster_surface.h"

namespace karvex {
namespace {

using testing::maxLane;
using testing::minLane;
using testing::seedTrace;

// Checks weighted transparency in its two steps: a pre-pass keeps four sorted depths for each
// pixel, then every fragment is weighted by which of those depths it matches and its light is
// added to the image. The second step only reads the depths, so the pre-pass must be complete for
// a pixel before any fragment is drawn there. The tests take the insertion and the span alone
// first, with layers set by hand, and then run both steps over faces. A scalar version of the span
// gives the expected pixels for random input.
constexpr uint32_t bgr(uint32_t blue, uint32_t green, uint32_t red) {
  return blue | green << 8 | red << 16;
}

using Layers = std::array<float, 4>;
// Marks an empty layer in the tables below. It lies too far away to match any depth the tests
// draw.
constexpr float F = kFarDepth;

LightRig startupLights() {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  return rig;
}

// A view of width by height pixels with four depth entries per pixel.
struct LayeredSurface {
  // Pixels are stored row by row, and the four depths of pixel i are entries 4i to 4i + 3, nearest
  // first.
  int width, height;
  std::vector<uint32_t> view;
  std::vector<DepthEntry> depth;

  // Every layer starts at the far depth, so a new surface counts as having no surfaces recorded.
  LayeredSurface(int w, int h, uint32_t background = 0)
      : width(w),
        height(h),
        view(static_cast<size_t>(w) * h, background),
        depth(static_cast<size_t>(w) * h * 4, floatDepthEntry(kFarDepth)) {}

  size_t index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
  uint32_t pixel(int x, int y) const { return view[index(x, y)]; }
  DepthEntry* layersAt(int x, int y) { return depth.data() + 4 * index(x, y); }
  Layers layers(int x, int y) const {
    const DepthEntry* d = depth.data() + 4 * index(x, y);
    return {d[0].real(), d[1].real(), d[2].real(), d[3].real()};
  }
  // Stores the values as given without sorting them, so the caller must pass them in ascending
  // order where the order matters.
  void setLayers(int x, int y, const Layers& l) {
    for (int k = 0; k < 4; ++k) layersAt(x, y)[k] = floatDepthEntry(l[k]);
  }
  // The targets are raw pointers into the two vectors, valid while this surface exists and its
  // vectors are not resized.
  SpanTarget spans() { return {view.data(), depth.data(), width}; }
  RasterTarget target() { return {view.data(), depth.data(), width, height}; }
  RasterBand wholeView() const {
    return {0, static_cast<int16_t>(height), 0, static_cast<int16_t>(width)};
  }
};

// Works on a copy, so the layers passed in stay as they were and the result shows what the
// insertions did.
Layers inserted(Layers start, std::initializer_list<float> depths) {
  DepthEntry entries[4];
  for (int k = 0; k < 4; ++k) entries[k] = floatDepthEntry(start[k]);
  for (float z : depths) insertNearDepth(entries, z);
  return {entries[0].real(), entries[1].real(), entries[2].real(), entries[3].real()};
}

// Equal depths are not merged: 50, 20, 80, 20 into an empty pixel gives 20, 20, 50, 80. Once four
// are held, a new depth must be less than the last to enter, and the last one then drops out.
// Insertion expects ascending layers and does not sort them, as the case starting with 10, 5
// shows.
TEST(FourNearestDepths, InsertionKeepsTheFourNearestInOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Layers start;
    std::vector<float> depths;
    Layers expected;
  };
  const Case cases[] = {
      {"empty pixel, equal depths go behind", {F, F, F, F}, {50, 20, 80, 20}, {20, 20, 50, 80}},
      {"five surfaces keep the nearest four", {F, F, F, F}, {10, 20, 30, 40, 50}, {10, 20, 30, 40}},
      {"five surfaces from the back", {F, F, F, F}, {50, 40, 30, 20, 10}, {10, 20, 30, 40}},
      {"before D0", {10, 20, 30, 40}, {5}, {5, 10, 20, 30}},
      {"between D0 and D1", {10, 20, 30, 40}, {15}, {10, 15, 20, 30}},
      {"equal to D1", {10, 20, 30, 40}, {20}, {10, 20, 20, 30}},
      {"between D2 and D3", {10, 20, 30, 40}, {35}, {10, 20, 30, 35}},
      {"equal to D3 is dropped", {10, 20, 30, 40}, {40}, {10, 20, 30, 40}},
      {"behind D3 is dropped", {10, 20, 30, 40}, {45}, {10, 20, 30, 40}},
      {"negative depths", {F, F, F, F}, {-3, -7}, {-7, -3, F, F}},
      {"depths out of order stay", {10, 5, 30, 40}, {7}, {10, 5, 30, 40}},
      {"not a number changes nothing", {10, 20, 30, 40}, {nan}, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layers layers = c.start;
    for (float z : c.depths) layers = inserted(layers, {z});
    EXPECT_EQ(layers, c.expected);
  }
}

// One set-NT span end with the given normal at texel (40, 40) and depth z.
AttributesNT endAt(Vector3f normal, float z) {
  // The second vector carries u, v and the depth in its first three lanes.
  return {float4(normal.x, normal.y, normal.z), _mm_setr_ps(40.0f, 40.0f, z, 0.0f)};
}

// Draws a span of width pixels at row 1 of an 8 by 2 view whose pixels all hold the given
// layers and returns the surface.
LayeredSurface weightedRow(const PixelLightTable& table, const std::vector<uint32_t>& texture,
                           const Layers& layers, Vector3f normal, float z, int width,
                           uint32_t background = 0) {
  LayeredSurface s(8, 2, background);
  for (int x = 0; x < 8; ++x) s.setLayers(x, 1, layers);
  const AttributesNT end = endAt(normal, z);
  // Both ends are equal, so all columns up to the width get the same normal, texel and depth. Row
  // 1 is used because row 0 is not drawn in this mode.
  drawWeightedSpan(1, 0, end, width, end, spanFrame(SpanKind::ShadingBelowTop, s.wholeView(), 8, 2),
                   {{s.spans(), &table}, texture.data()});
  return s;
}

TEST(FillWeighted, WeightedLightTimesTexelAdded) {
  // With the startup lights a surface facing the viewer has acc = (255, 255, 79) with its
  // highlight and (80, 90, 74) without; 255 * 255 * 0.8 >> 8 = 203, 79 * 255 * 0.8 = 16116
  // >> 8 = 62; without the highlight at weight 0.1: 2040, 2295 and 1887 >> 8.
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  struct Case {
    const char* what;
    Layers layers;
    float z;
    Vector3f normal;
    uint32_t texel;
    uint32_t added;
  };
  // A layer matches when it lies within 1.1 of the fragment's depth, and just one match is needed
  // for a weight above 0.1. At depth 18.95 the window is 17.85 to 20.05, which holds 20 alone, so
  // D1 gives 0.5 and blue is 80 * 255 * 0.5 = 10200 >> 8 = 39. At depth 10 with layers 10 and 10.5
  // two match, so the weight falls to 0.1 and the highlight is lost.
  const Case cases[] = {
      {"the only surface: D0, 0.8, highlight", {10, F, F, F}, 10, {0, 0, -1}, 0xFFFFFF, bgr(203, 203, 62)},
      {"nearest of five: D0, 0.8, highlight", {10, 20, 30, 40}, 10, {0, 0, -1}, 0xFFFFFF, bgr(203, 203, 62)},
      {"facing away still has the highlight", {10, F, F, F}, 10, {0, 0, 1}, 0xFFFFFF, bgr(203, 203, 27)},
      {"D1 alone, 0.5", {10, 20, 30, 40}, 20, {0, 0, -1}, 0xFFFFFF, bgr(39, 44, 36)},
      {"D2 alone, 0.3", {10, 20, 30, 40}, 30, {0, 0, -1}, 0xFFFFFF, bgr(23, 26, 22)},
      {"D3 alone, 0.2", {10, 20, 30, 40}, 40, {0, 0, -1}, 0xFFFFFF, bgr(15, 17, 14)},
      {"fifth surface matches none, 0.1", {10, 20, 30, 40}, 50, {0, 0, -1}, 0xFFFFFF, bgr(7, 8, 7)},
      {"within the tolerance above D1", {10, 20, 30, 40}, 18.95f, {0, 0, -1}, 0xFFFFFF, bgr(39, 44, 36)},
      {"within the tolerance below D1", {10, 20, 30, 40}, 21.05f, {0, 0, -1}, 0xFFFFFF, bgr(39, 44, 36)},
      {"two surfaces closer than 1.1: two matches, 0.1", {10, 10.5f, 30, 40}, 10, {0, 0, -1}, 0xFFFFFF, bgr(7, 8, 7)},
      {"the farther of the two: 0.1 too", {10, 10.5f, 30, 40}, 10.5f, {0, 0, -1}, 0xFFFFFF, bgr(7, 8, 7)},
      {"black texel adds nothing", {10, F, F, F}, 10, {0, 0, -1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> texture(kMapTexels, c.texel);
    // Width 1 has no group of four, 4 is exactly one group, and 7 is one group and three single
    // pixels.
    for (int width : {1, 4, 7}) {
      const LayeredSurface s = weightedRow(table, texture, c.layers, c.normal, c.z, width);
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(s.pixel(x, 1), x < width ? c.added : 0u) << width << " " << x;
        EXPECT_EQ(s.layers(x, 1), c.layers);  // never written
      }
    }
  }
}

TEST(FillWeighted, FullLightOnWhiteGives203Nearest25Unmatched) {
  // Ambient light above 255 in every channel: acc = 255 whatever the normal.
  LightRig rig = startupLights();
  // The light is capped at 255 before it meets the texel, so 300 counts as 255 and the nearest
  // surface gives 255 * 255 * 0.8 = 52020 >> 8 = 203.
  for (PixelLight& light : rig.pixelLights) std::fill(light.ambient, light.ambient + 3, 300.0f);
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  const std::vector<uint32_t> texture(kMapTexels, 0x00FFFFFF);
  const LayeredSurface nearest = weightedRow(table, texture, {10, 20, 30, 40}, {0, 0, -1}, 10, 5);
  const LayeredSurface unmatched = weightedRow(table, texture, {10, 20, 30, 40}, {0, 0, -1}, 50, 5);
  // Column 4 is the single pixel after the group of four.
  EXPECT_EQ(nearest.pixel(4, 1), bgr(203, 203, 203));
  EXPECT_EQ(unmatched.pixel(4, 1), bgr(25, 25, 25));  // 6502.5 rounds to even, 6502 >> 8
}

TEST(FillWeighted, LayersAddWithSaturationAndKeepTheFourthByte) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  const std::vector<uint32_t> texture(kMapTexels, 0x00FFFFFF);
  // Adds 203, 203, 62: blue and green saturate (64 + 203), red 0x40 + 62 = 0x7E.
  const LayeredSurface s =
      weightedRow(table, texture, {10, F, F, F}, {0, 0, -1}, 10, 6, 0xAB404040u);
  // The added value has 0 in byte 3, so 0xAB is kept. Column 0 lies in the group of four and
  // column 5 after it, and both must saturate alike.
  EXPECT_EQ(s.pixel(0, 1), 0xAB7EFFFFu);
  EXPECT_EQ(s.pixel(5, 1), 0xAB7EFFFFu);
  EXPECT_EQ(s.pixel(6, 1), 0xAB404040u);
}

// The weighted span literally, one pixel and one value at a time.
uint32_t referenceWeightedPixel(const float normal[3], float u, float v, float z,
                                const Layers& layers, const uint32_t* texture,
                                const PixelLight (&lights)[3]) {
  // The brackets fix the order of the additions. Float sums depend on it, and the results are
  // compared bit for bit with the four-wide span.
  const float len2 = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  const float k = 1.0f / std::sqrt(len2);
  const float n[3] = {normal[0] * k, normal[1] * k, normal[2] * k};
  int matches = 0, matched = -1;
  for (int j = 0; j < 4; ++j) {
    // The window is open below and closed above: a layer exactly 1.1 nearer does not match, while
    // one exactly 1.1 farther does, as far as float rounding allows.
    if (z - 1.1f < layers[j] && layers[j] <= z + 1.1f) {
      ++matches;
      // Holds the last match, so it is used only when the count is 1.
      matched = j;
    }
  }
  const float weights[4] = {0.8f, 0.5f, 0.3f, 0.2f};
  const float weight = matches == 1 ? weights[matched] : 0.1f;
  const bool highlight = matches == 1 && matched == 0;
  float acc[3] = {0, 0, 0};
  for (const PixelLight& light : lights) {
    const float* l = light.direction;
    const float d = (n[0] * l[0] + n[1] * l[1]) + n[2] * l[2];
    // The sixteenth power is even, so d = -1 gives 1 just as d = 1 does. That is why a surface
    // facing away keeps its highlight, while its diffuse part is cut to 0.
    const float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8;
    for (int c = 0; c < 3; ++c) {
      const float s = highlight ? d16 * light.specular[c] : 0.0f;
      // The lights are not summed: each channel takes the largest value any single light gives,
      // starting from 0.
      acc[c] = maxLane(acc[c], (maxLane(d, 0.0f) * light.diffuse[c] + s) + light.ambient[c]);
    }
  }
  uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    const float colour = (minLane(acc[c], 255.0f) * testing::referenceBilinear(u, v, texture, c)) * weight;
    // Rounding comes before the shift, which divides by 256 and drops the remainder: 16116 becomes
    // 62.
    const int32_t shifted = roundSaturated<int32_t>(minLane(colour, 65535.0f)) >> 8;
    pixel |= static_cast<uint32_t>(std::clamp(shifted, 0, 255)) << (8 * c);
  }
  return pixel;
}

void referenceWeightedSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                           const AttributesNT& b, const SpanFrame& frame,
                           const PixelLight (&lights)[3], const uint32_t* texture,
                           LayeredSurface& s) {
  // The six values are the normal's x, y and z, then u, v and the depth.
  float va[6], vb[6];
  testing::scalarValues(a, va);
  testing::scalarValues(b, vb);
  testing::ScalarSpan run;
  // A false result means that no column of the span is inside the frame. Otherwise the start
  // values already belong to the clipped left column.
  if (!testing::referenceFrameSpan(frame, xa, va, xb, vb, 6, run)) return;
  float v[6];
  for (int k = 0; k < 6; ++k) v[k] = run.start[k];
  for (int32_t x = run.left; x < run.right; ++x) {
    const size_t i = s.index(x, y);
    // The layers are read and never written, so the order of overlapping spans affects the image
    // only through the saturated additions.
    const uint32_t added = referenceWeightedPixel(v, v[3], v[4], v[5], s.layers(x, y), texture, lights);
    s.view[i] = testing::addSaturated(s.view[i], added);
    // Values are stepped by repeated addition. Computing start + n * step would round differently
    // and break the exact comparison.
    for (int k = 0; k < 6; ++k) v[k] += run.step[k];
  }
}

TEST(FillWeighted, SpanMatchesTheScalarReference) {
  const LightRig rig = startupLights();
  const PixelLightTable table = pixelLightTable(rig.pixelLights);
  std::vector<uint32_t> texture(kMapTexels);
  // A fixed seed of its own gives every run the same texture, so the seed in the trace is enough
  // to repeat a failure.
  std::mt19937 texels(7);
  for (uint32_t& t : texture) t = static_cast<uint32_t>(texels());
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Coordinates run up to 520, past the 512 columns and rows of the map, so lookups beyond its
    // edge are compared too.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), depth(-3.0f, 3.0f), coord(0, 520);
    LayeredSurface simd(40, 8), reference(40, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Sorted depths close enough together that fragments match none, one or several.
        Layers l{depth(random), depth(random), depth(random), uniform(0, 3) == 0 ? F : depth(random)};
        // The position of a matched layer picks the weight, so the layers must be ascending, as
        // the pre-pass leaves them.
        std::sort(l.begin(), l.end());
        simd.setLayers(x, y, l);
        reference.setLayers(x, y, l);
        // One random value goes to both surfaces. The mask keeps each byte at 127 or less, which
        // leaves room for additions to show before they saturate.
        simd.view[simd.index(x, y)] = reference.view[reference.index(x, y)] =
            static_cast<uint32_t>(random()) & 0x7F7F7F7F;
      }
    }
    const RasterBand band{0, 7, static_cast<int16_t>(uniform(0, 8)), static_cast<int16_t>(uniform(20, 40))};
    const SpanFrame frame = spanFrame(SpanKind::ShadingBelowTop, band, 40, 8);
    for (int n = 0; n < 80; ++n) {
      // Rows come from the frame and not from the band, because the band starts at row 0 and this
      // mode does not draw there.
      const int y = uniform(frame.firstRow, frame.endRow - 1);
      const int xa = uniform(-10, 50), xb = uniform(-10, 50);
      const AttributesNT a{float4(unit(random), unit(random), unit(random)),
                           _mm_setr_ps(coord(random), coord(random), depth(random), 0.0f)};
      const AttributesNT b{float4(unit(random), unit(random), unit(random)),
                           _mm_setr_ps(coord(random), coord(random), depth(random), 0.0f)};
      drawWeightedSpan(y, xa, a, xb, b, frame, {{simd.spans(), &table}, texture.data()});
      referenceWeightedSpan(y, xa, a, xb, b, frame, rig.pixelLights, texture.data(), reference);
    }
    ASSERT_EQ(simd.view, reference.view);
    // The reference never writes depths, so equality here also shows that the four-wide span left
    // them alone.
    ASSERT_EQ(simd.depth, reference.depth);
  }
}

// Faces of three vertices each, all normals (0, 0, -1).
struct Faces {
  Mesh mesh;
  std::vector<ScreenPoint> points;

  // Each run of three points becomes a face of its own, with no shared vertices: face 1 uses
  // points 3, 4 and 5. The number of points must be a multiple of three and fit in 16 bits.
  explicit Faces(const std::vector<ScreenPoint>& p) : points(p) {
    mesh.vertexCount = static_cast<uint16_t>(p.size());
    mesh.faceCount = static_cast<uint16_t>(p.size() / 3);
    for (uint16_t f = 0; f < mesh.faceCount; ++f) {
      mesh.faces.push_back({static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                            static_cast<uint16_t>(3 * f + 2)});
    }
    mesh.viewNormals.assign(p.size(), {0, 0, -1});
    mesh.texCoords.assign(p.size(), {40, 40});
  }
  // The scene points into this object, the lights and the texture, so they must outlive it, and
  // the points must not be resized while it is in use.
  RasterScene scene(const LightRig& lights, const uint32_t* texture) const {
    return {RenderMode::WeightedTransparency, &mesh, points.data(), texture, nullptr, nullptr,
            nullptr, &lights};
  }
};

TEST(FourNearestDepths, PassRecordsRowsFromOneAndStopsBeforeTheLastColumn) {
  // Five faces over the whole 12 by 6 view at depths 50, 40, 30, 20 and 10 (in that order),
  // then a small one at depth 25.
  std::vector<ScreenPoint> points;
  // The faces come from back to front, so each new depth goes in before the others and the fifth,
  // 10, pushes out 50.
  for (float z : {50.0f, 40.0f, 30.0f, 20.0f, 10.0f}) {
    for (ScreenPoint p : {ScreenPoint{-20, -20, 0, z}, {60, -20, 0, z}, {-20, 60, 0, z}}) points.push_back(p);
  }
  for (ScreenPoint p : {ScreenPoint{2, 2, 0, 25}, {8, 2, 0, 25}, {2, 5, 0, 25}}) points.push_back(p);
  const Faces faces(points);
  const LightRig rig = startupLights();
  LayeredSurface s(12, 6, testing::kViewBackground);
  // The pre-pass gets no texture, and the last check shows that it leaves the image untouched.
  drawFourNearestDepths(faces.scene(rig, nullptr), s.target());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) {
      Layers expected{10, 20, 30, 40};
      if (y == 0 || x == 11) expected = {F, F, F, F};  // rows from 1; left edge at 0 ends at W - 2
      else if (y >= 2 && y < 5 && x >= 2 && x < 8 - (y - 2) * 2) expected = {10, 20, 25, 30};
      EXPECT_EQ(s.layers(x, y), expected) << x << ", " << y;
    }
  }
  EXPECT_EQ(s.view, std::vector<uint32_t>(12 * 6, testing::kViewBackground));
}

TEST(FillWeighted, RowZeroIsNeitherRecordedNorDrawn) {
  const LightRig rig = startupLights();
  const std::vector<uint32_t> texture(kMapTexels, 0x00FFFFFF);
  const Faces face({{0, 0, 0, 10.0f}, {8, 0, 0, 10.0f}, {0, 4, 0, 10.0f}});
  LayeredSurface s(8, 4);
  for (int q = 0; q < 4; ++q) {
    // Each call records the depths of its own quadrant and then draws it, so no separate pre-pass
    // is needed.
    drawWeightedOverFourNearestDepths(face.scene(rig, texture.data()), s.target(),
                                      bandOf(BandLayout::Quadrants, q, 8, 4));
  }
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(s.pixel(x, 0), 0u) << x;
    EXPECT_EQ(s.layers(x, 0), (Layers{F, F, F, F})) << x;
  }
  EXPECT_EQ(s.pixel(0, 1), bgr(203, 203, 62));  // the one surface: D0, with its highlight
  // The depth must be recorded once only. A second 10 would make the fragment match two layers,
  // lowering its weight to 0.1 and removing the highlight.
  EXPECT_EQ(s.layers(0, 1), (Layers{10, F, F, F}));
}

TEST(FourNearestDepths, QuadrantsLeaveTheDepthsAndImageOfTheWholeViewPass) {
  const LightRig rig = startupLights();
  std::vector<uint32_t> texture(kMapTexels);
  std::mt19937 texels(3);
  for (uint32_t& t : texture) t = static_cast<uint32_t>(texels());
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) {
      return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random));
    };
    std::uniform_real_distribution<float> depth(-40.0f, 40.0f);
    std::vector<ScreenPoint> points;
    for (int v = 0; v < 3 * 40; ++v) {
      // This picks the first vertex of every seventh face, 6 of the 40, which gives long edges
      // that are clipped far from where they start.
      const bool wide = v % 21 == 0;  // now and then a vertex far outside the view
      points.push_back({wide ? uniform(-3000, 3000) : uniform(-12, 52),
                        wide ? uniform(-3000, 3000) : uniform(-12, 36), 0, depth(random)});
    }
    Faces faces(points);
    for (size_t v = 0; v < points.size(); ++v) {
      // Dividing by 40 brings the range of the depths down to -1 to 1 for the normals.
      faces.mesh.viewNormals[v] = {depth(random) / 40.0f, depth(random) / 40.0f, depth(random) / 40.0f};
      faces.mesh.texCoords[v] = {uniform(0, 512), uniform(0, 512)};
    }
    LayeredSurface whole(40, 24), quadrants(40, 24);
    const RasterScene scene = faces.scene(rig, texture.data());
    // The whole view's depths must be finished before the loop, since the weighted faces read
    // them.
    drawFourNearestDepths(scene, whole.target());
    for (int q = 0; q < 4; ++q) {
      const RasterBand band = bandOf(BandLayout::Quadrants, q, 40, 24);
      // Both surfaces are shaded with the same quadrant bands, so the two results differ only in
      // how the depths were recorded.
      drawWeightedFaces(scene, whole.target(), band);
      drawWeightedOverFourNearestDepths(scene, quadrants.target(), band);
    }
    ASSERT_EQ(quadrants.depth, whole.depth);
    ASSERT_EQ(quadrants.view, whole.view);
    // Two black images would also be equal, so more than 100 of the 960 pixels must have received
    // light.
    ASSERT_GT(std::count_if(whole.view.begin(), whole.view.end(), [](uint32_t p) { return p != 0; }), 100);
  }
}

}  // namespace
}  // namespace karvex
