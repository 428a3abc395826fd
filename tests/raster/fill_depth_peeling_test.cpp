// Depth peeling: coverage counts and their saturation, the layout of the fragment lists, the
// sorted lists of at most ten slots, the layer of each fragment and the light it adds, row 0,
// and whole bands against a literal one-slot-per-face version of the mode on layered scenes.

#include "raster/fill_depth_peeling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "maps/map_set.h"
#include "raster/pixel_shading_reference.h"
#include "raster/raster_surface.h"
#include "raster/walker_faces.h"

namespace karvex {
namespace {

using testing::seedTrace;

// Blue sits in the low byte and the top byte stays 0: bgr(254, 254, 78) is 0x004EFEFE.
constexpr uint32_t bgr(uint32_t blue, uint32_t green, uint32_t red) {
  return blue | green << 8 | red << 16;
}

LightRig startupLights() {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  return rig;
}

// Lights that give acc = 255 in every channel whatever the normal: ambient 255 alone.
LightRig fullLight() {
  LightRig rig = startupLights();
  for (PixelLight& light : rig.pixelLights) {
    for (int c = 0; c < 4; ++c) {
      light.diffuse[c] = light.specular[c] = 0.0f;
      light.ambient[c] = 255.0f;
    }
  }
  return rig;
}

// The mode's buffers over a width by height view.
struct PeelBuffers {
  int width, height;
  // Every buffer is indexed y * width + x. The store has kFragmentLayers floats per pixel, but a
  // pixel's slots are found through listStart, not through its own index.
  std::vector<uint32_t> view;
  std::vector<DepthEntry> depth;
  std::vector<uint8_t> counts;
  std::vector<uint32_t> listStart;
  std::vector<float> store;

  // The store starts at -1, which is neither the empty-slot value nor a depth drawn by the tests
  // that look for it, so a slot still at -1 was never written. Counts of 0 and starts of
  // kNoFragmentSlots mean a pixel without a list.
  PeelBuffers(int w, int h)
      : width(w),
        height(h),
        view(static_cast<size_t>(w) * h, 0),
        depth(static_cast<size_t>(w) * h, floatDepthEntry(kFarDepth)),
        counts(static_cast<size_t>(w) * h, 0),
        listStart(static_cast<size_t>(w) * h, kNoFragmentSlots),
        store(kFragmentLayers * static_cast<size_t>(w) * h, -1.0f) {}

  // These helpers hand out raw pointers into the vectors, so the results are valid only while this
  // object lives and its vectors are not resized.
  FragmentBuffers fragments() { return {counts.data(), listStart.data(), store.data()}; }
  FragmentListTarget lists() { return {fragments(), width}; }
  RasterTarget target() { return {view.data(), depth.data(), width, height, fragments()}; }
  DepthPeelShadingTarget shading(const PixelLightTable* lights, const uint32_t* texture) {
    return {counts.data(), listStart.data(), store.data(), view.data(), width, lights, texture};
  }
  // The band lists top, bottom, left and right, with bottom and right exclusive.
  RasterBand wholeView() const {
    return {0, static_cast<int16_t>(height), 0, static_cast<int16_t>(width)};
  }
};

TEST(DepthPeeling, CoverageCountsSaturateAt255) {
  // A row of 21 pixels (a group of sixteen and five single ones) raised 300 times; its
  // neighbours stay 0.
  PeelBuffers b(24, 2);
  const SpanFrame frame = spanFrame(SpanKind::CoveragePass, b.wholeView(), 24, 2);
  for (int layer = 1; layer <= 300; ++layer) {
    // The ends come right to left, 22 then 1, and cover pixels 1 to 21: the right end is exclusive
    // and the order of the ends does not matter.
    drawCoverageSpan(1, 22, {}, 1, {}, frame, b.lists());
    // 7 is an ordinary count, 255 the last exact one, and 300 is past the limit, where a byte that
    // wrapped would read 44.
    if (layer == 7 || layer == 255 || layer == 300) {
      for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(b.counts[24 + x], x >= 1 && x < 22 ? std::min(layer, 255) : 0) << x;
      }
    }
  }
}

TEST(DepthPeeling, FragmentListsKeepAtMostTenSlotsInElementOrder) {
  // The counts are written by hand instead of by a coverage pass, so this checks placement alone.
  PeelBuffers b(8, 2);
  const uint8_t counts[8] = {0, 3, 12, 255, 1, 0, 10, 9};
  std::copy(counts, counts + 8, b.counts.begin() + 8);  // row 1
  const RasterBand band{1, 2, 0, 8};
  const uint32_t first = 5;
  // The result is the number of slots handed out, 43 here, not the position after them. Counts 12
  // and 255 take ten slots each, as 10 does.
  EXPECT_EQ(placeFragmentLists(b.lists(), band, first), 3u + 10 + 10 + 1 + 10 + 9);
  // Each start is the one before plus that pixel's slots: 5 + 3 = 8, 8 + 10 = 18, 18 + 10 = 28, 28
  // + 1 = 29, 29 + 10 = 39. Pixels with a count of 0 take no slots and do not move the position.
  const uint32_t starts[8] = {kNoFragmentSlots, 5, 8, 18, 28, kNoFragmentSlots, 29, 39};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(b.listStart[8 + x], starts[x]) << x;
  // Placement also clears the slots it hands out: positions 5 to 47 become empty slots, while
  // those before and after keep -1.
  for (uint32_t i = 0; i < 60; ++i) {
    EXPECT_EQ(b.store[i], i >= first && i < 48 ? kEmptySlot : -1.0f) << i;
  }
  EXPECT_EQ(b.listStart[0], kNoFragmentSlots);  // row 0: not in the band, untouched
}

TEST(DepthPeeling, FragmentListsOfWideBandsAsPlacedOneByOne) {
  // Rows of 70 columns from column 3 (groups of sixteen and a tail), counts mostly 0, 1, 2
  // or 10 and up, against the placement pixel by pixel.
  std::mt19937 random(7211);
  const uint8_t pool[] = {0, 0, 0, 1, 2, 2, 3, 9, 10, 11, 200, 255};
  for (int trial = 0; trial < 40; ++trial) {
    PeelBuffers b(76, 4);
    // Every fifth trial has no covered pixel at all, so whole groups without lists are met as well
    // as mixed ones.
    for (uint8_t& count : b.counts) count = trial % 5 == 0 ? 0 : pool[random() % std::size(pool)];
    const RasterBand band{1, 4, 3, 73};
    const uint32_t first = 17;
    uint32_t position = first;
    // Starting from a copy of the untouched starts means the comparison also catches writes
    // outside the band, in row 0 or in the columns left and right of it.
    std::vector<uint32_t> expected(b.listStart);
    for (int y = band.top; y < band.bottom; ++y) {
      for (int x = band.left; x < band.right; ++x) {
        const uint8_t count = b.counts[y * 76 + x];
        expected[y * 76 + x] = count == 0 ? kNoFragmentSlots : position;
        position += fragmentSlots(count);
      }
    }
    ASSERT_EQ(placeFragmentLists(b.lists(), band, first), position - first) << trial;
    ASSERT_EQ(b.listStart, expected) << trial;
  }
}

TEST(DepthPeeling, BandSlotRegionsTileTheStore) {
  // Each quadrant's region begins where the one before it ends; the last ends at ten slots
  // per view pixel.
  for (const auto& [w, h] : {std::pair{64, 48}, {1520, 980}, {7792, 8092}}) {
    // bandSlotBase gives each quadrant its own part of the store, computed from the band and the
    // view width alone. If two regions overlapped, one quadrant's lists would overwrite another's.
    uint32_t next = 0;
    for (int q = 0; q < 4; ++q) {
      const RasterBand band = bandOf(BandLayout::Quadrants, q, w, h);
      EXPECT_EQ(bandSlotBase(band, w), next) << w << " " << q;
      next += kFragmentLayers * (band.bottom - band.top) * (band.right - band.left);
    }
    // The right side is computed in 64 bits, so a 32-bit sum that wrapped would not match. The
    // largest view needs 7792 * 8092 * 10 = 630528640 slots, which still fits 32 bits.
    EXPECT_EQ(uint64_t{next}, uint64_t{kFragmentLayers} * w * h);
  }
}

// The list of one pixel covered by count faces after the depths are listed in order.
std::vector<float> listedDepths(uint8_t count, const std::vector<float>& depths) {
  PeelBuffers b(4, 2);
  // The count must be set before the lists are placed, because it decides how many slots the pixel
  // gets. As the only covered pixel, with placement starting at 0, its list lies at the front of
  // the store.
  b.counts[4 + 2] = count;
  placeFragmentLists(b.lists(), {1, 2, 0, 4}, 0);
  const SpanFrame frame = spanFrame(SpanKind::ListPass, b.wholeView(), 4, 2);
  // Each span covers just pixel 2 of row 1 and has the same depth at both ends, so exactly z is
  // offered to the list.
  for (float z : depths) drawFragmentListSpan(1, 2, {z}, 3, {z}, frame, b.lists());
  return std::vector<float>(b.store.begin(), b.store.begin() + fragmentSlots(count));
}

TEST(DepthPeeling, ListsHoldTheNearestDepthsInOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> twelve, threeHundred;
  // With the farthest first, each new depth goes in at the front and pushes the rest back, so 120
  // and 110 fall off the end of the ten slots.
  for (int k = 12; k >= 1; --k) twelve.push_back(10.0f * k);      // farthest first
  // 7 and 300 have no common factor, so the depths are 0 to 299, each once, in scattered order: 0,
  // 7, 14 and so on.
  for (int k = 0; k < 300; ++k) threeHundred.push_back(static_cast<float>((k * 7) % 300));
  struct Case {
    const char* what;
    uint8_t count;
    std::vector<float> depths;
    std::vector<float> slots;
  };
  const Case cases[] = {
      {"three in face order 30, 10, 20", 3, {30, 10, 20}, {10, 20, 30}},
      {"fewer fragments than faces", 3, {30}, {30, kEmptySlot, kEmptySlot}},
      {"equal depths", 3, {5, 5, 2}, {2, 5, 5}},
      {"NaN and far depths are not listed", 2, {nan, 70000, 4}, {4, kEmptySlot}},
      {"twelve: the ten nearest", 12, twelve, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"300 at a count of 255: the ten nearest", 255, threeHundred, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(listedDepths(c.count, c.depths), c.slots);
  }
}

// The insertion as stated: before the first slot z is below, the later slots moving on.
std::vector<float> literalList(uint8_t count, const std::vector<float>& depths) {
  // The list keeps its length throughout: each insertion is followed by dropping the last slot.
  // From {5, empty, empty}, a second 5 gives {5, 5, empty}, and a 2 then gives {2, 5, 5}.
  std::vector<float> slots(fragmentSlots(count), kEmptySlot);
  for (float z : depths) {
    size_t k = 0;
    while (k < slots.size() && !(z < slots[k])) ++k;
    // The negated comparison sends NaN to the end, since no comparison with it holds, and it is
    // dropped here together with depths not below any slot. A depth equal to a slot passes it and
    // goes in behind.
    if (k == slots.size()) continue;
    slots.insert(slots.begin() + static_cast<ptrdiff_t>(k), z);
    slots.pop_back();
  }
  return slots;
}

TEST(DepthPeeling, ListsMatchTheLiteralInsertionBitForBit) {
  // Short lists (one to four slots) and longer ones, from depths that repeat, zeros of both
  // signs, infinities, NaN and the empty-slot value itself.
  const float inf = std::numeric_limits<float>::infinity();
  const float pool[] = {3.0f, 3.0f, -2.5f, 0.0f, -0.0f, 1e-30f, 7.0f, -inf, inf,
                        std::numeric_limits<float>::quiet_NaN(), kEmptySlot, 59999.0f};
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 3000; ++trial) {
    // The count is drawn independently of the number of depths, so some lists stay partly empty
    // and others overflow.
    const uint8_t count = static_cast<uint8_t>(1 + random() % 6);
    std::vector<float> depths(1 + random() % 9);
    for (float& z : depths) z = pool[random() % std::size(pool)];
    const std::vector<float> listed = listedDepths(count, depths), literal = literalList(count, depths);
    ASSERT_EQ(listed.size(), literal.size());
    // The bytes are compared because 0.0f == -0.0f: an exchange of the two zeros would pass a
    // float comparison.
    ASSERT_EQ(std::memcmp(listed.data(), literal.data(), listed.size() * sizeof(float)), 0)
        << "trial " << trial << ", count " << int{count};
  }
}

TEST(DepthPeeling, LayerOfAFragmentInItsList) {
  const std::vector<float> ten = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  struct Case {
    const char* what;
    uint8_t count;
    std::vector<float> slots;
    float z;
    int layer;
  };
  // A slot matches when z - 1.1 < slot <= z + 1.1, and the first match gives the layer. For 10.5
  // the slot 10 matches, as 9.4 < 10, so the layer is 0. For 11.1 the lower bound comes out as 10,
  // which is not below the slot 10, and 20 is too far, so the search ends at the count, 2. With
  // ten slots or more, a search without a match gives kUndrawnLayer.
  const Case cases[] = {
      {"nearest", 3, {10, 20, 30}, 10, 0},
      {"second", 3, {10, 20, 30}, 20, 1},
      {"third", 3, {10, 20, 30}, 30, 2},
      {"within the tolerance of the nearer slot", 2, {10, 10.5f}, 10.5f, 0},
      {"just outside the tolerance", 2, {10, 20}, 11.1f, 2},
      {"past the end of a short list", 2, {10, 20}, 50, 2},
      {"tenth of twelve", 12, ten, 100, 9},
      {"past the tenth of twelve", 12, ten, 110, kUndrawnLayer},
      {"dropped at a count of 255", 255, ten, 500, kUndrawnLayer},
      {"NaN in a short list", 1, {10}, std::numeric_limits<float>::quiet_NaN(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fragmentLayer(c.z, c.count, c.slots.data()), c.layer);
  }
}

// One row of 8 pixels of which the first `covered` have the given count and slots.
struct LayeredRow {
  PeelBuffers b{8, 2};
  // The slots must be as many as fragmentSlots(count), for instance ten for a count of 12. A
  // longer list would spill into the next pixel's, and a shorter one would leave empty slots at
  // the end.
  LayeredRow(uint8_t count, const std::vector<float>& slots, int covered) {
    for (int x = 0; x < covered; ++x) b.counts[8 + x] = count;
    placeFragmentLists(b.lists(), {1, 2, 0, 8}, 0);
    for (int x = 0; x < covered; ++x) {
      std::copy(slots.begin(), slots.end(), b.store.begin() + b.listStart[8 + x]);
    }
  }
};

TEST(DepthPeeling, LightEachFragmentAdds) {
  const LightRig startup = startupLights(), full = fullLight();
  // With every texel white, the bilinear sample is 255 in each channel at any texture coordinate,
  // so only light and layer weight decide the result.
  const std::vector<uint32_t> white(kMapTexels, 0x00FFFFFF);
  const std::vector<float> ten = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  struct Case {
    const char* what;
    const LightRig* lights;
    uint8_t count;
    std::vector<float> slots;
    float z;
    uint32_t added;
  };
  // Each channel is acc * 255 * weight / 256, cut to a whole number. Full light gives 65025 / 256
  // = 254 in the nearest layer, 58522.5 / 256 = 228 at weight 0.9 and 6502.5 / 256 = 25 at weight
  // 0.1. A fragment past a short list of two counts as layer 2, weight 0.8, and gives 203.
  const Case cases[] = {
      {"full light, nearest layer", &full, 3, {10, 20, 30}, 10, bgr(254, 254, 254)},
      {"full light, second layer", &full, 3, {10, 20, 30}, 20, bgr(228, 228, 228)},
      {"full light, tenth layer", &full, 12, ten, 100, bgr(25, 25, 25)},
      {"full light, past the tenth layer", &full, 12, ten, 110, 0},
      {"full light, past a short list", &full, 2, {10, 20}, 50, bgr(203, 203, 203)},
      // Facing the viewer: the nearest layer has light 0's highlight, acc (255, 255, 79);
      // the others light 0's diffuse plus ambient, acc (80, 90, 74), weighted 0.9 and 0.8.
      {"startup lights, nearest layer", &startup, 3, {10, 20, 30}, 10, bgr(254, 254, 78)},
      {"startup lights, second layer", &startup, 3, {10, 20, 30}, 20, bgr(71, 80, 66)},
      {"startup lights, third layer", &startup, 3, {10, 20, 30}, 30, bgr(63, 71, 58)},
      {"startup lights, within the tolerance of the nearest", &startup, 2, {10, 10.5f}, 10.5f,
       bgr(254, 254, 78)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelLightTable table = pixelLightTable(c.lights->pixelLights);
    // Width 7 runs over pixel 6, which is inside the span but has no list and must keep its
    // colour.
    for (int width : {1, 3, 4, 7}) {
      SCOPED_TRACE(width);
      LayeredRow row(c.count, c.slots, 6);  // pixels 6 and 7 have no list
      // A background other than 0 tells adding from overwriting: 0x00010203 plus bgr(254, 254, 78)
      // gives 0x004FFFFF, with blue and green held at 255.
      std::fill(row.b.view.begin(), row.b.view.end(), 0x00010203u);
      // The second vector holds u, v and depth. Both ends are equal, so every pixel of the span
      // gets the same normal, texture coordinates and z.
      const AttributesNT end{float4(0, 0, -1), _mm_setr_ps(40.0f, 40.0f, c.z, 0.0f)};
      drawDepthPeelSpan(1, 0, end, width, end,
                        spanFrame(SpanKind::ShadingBelowTop, row.b.wholeView(), 8, 2),
                        row.b.shading(&table, white.data()));
      for (int x = 0; x < 8; ++x) {
        const uint32_t expected =
            x < std::min(width, 6) ? testing::addSaturated(0x00010203u, c.added) : 0x00010203u;
        EXPECT_EQ(row.b.view[8 + x], expected) << x;
        EXPECT_EQ(row.b.view[x], 0x00010203u);  // row 0
      }
    }
  }
}

TEST(DepthPeeling, AdditionSaturatesAndKeepsTheFourthByte) {
  const LightRig full = fullLight();
  const PixelLightTable table = pixelLightTable(full.pixelLights);
  const std::vector<uint32_t> white(kMapTexels, 0x00FFFFFF);
  LayeredRow row(3, {10, 20, 30}, 8);
  std::fill(row.b.view.begin(), row.b.view.end(), 0xAB102030u);
  const SpanFrame frame = spanFrame(SpanKind::ShadingBelowTop, row.b.wholeView(), 8, 2);
  // The first pass already lifts the three colour bytes to 255, and the second adds 228 to each. A
  // carry out of the red byte would change the 0xAB above it.
  for (float z : {10.0f, 20.0f}) {
    const AttributesNT end{float4(0, 0, -1), _mm_setr_ps(4.0f, 4.0f, z, 0.0f)};
    drawDepthPeelSpan(1, 0, end, 8, end, frame, row.b.shading(&table, white.data()));
  }
  EXPECT_EQ(row.b.view[8], 0xABFFFFFFu);
  EXPECT_EQ(row.b.view[15], 0xABFFFFFFu);
}

// ---- whole bands ----------------------------------------------------------------------

// count faces of three vertices each, with their screen points, normals and texture
// coordinates.
struct Faces {
  Mesh mesh;
  std::vector<ScreenPoint> points;

  explicit Faces(const std::vector<ScreenPoint>& p) : points(p) {
    // The counts and indices are 16 bits wide, so at most 65535 points fit. No vertex is shared:
    // face f uses points 3f to 3f + 2.
    mesh.vertexCount = static_cast<uint16_t>(p.size());
    mesh.faceCount = static_cast<uint16_t>(p.size() / 3);
    for (uint16_t f = 0; f < mesh.faceCount; ++f) {
      mesh.faces.push_back({static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                            static_cast<uint16_t>(3 * f + 2)});
    }
    mesh.viewNormals.assign(p.size(), {0, 0, -1});
    // One entry more than there are points, so this array is not empty even when there are no
    // faces.
    mesh.texCoords.assign(p.size() + 1, {40, 40});
  }
  // The scene only points at the mesh, points, texture and lights, so this object and both
  // arguments must outlive it.
  RasterScene scene(const LightRig& lights, const uint32_t* texture) const {
    return {RenderMode::DepthPeeling, &mesh, points.data(), texture, nullptr, nullptr, nullptr,
            &lights};
  }
};

// The four workers run one after the other on the same buffers. Each one counts, lists and shades
// its own quadrant.
void peelQuadrants(const RasterScene& scene, PeelBuffers& b) {
  for (int q = 0; q < 4; ++q) {
    depthPeelWorker(scene, b.target(), bandOf(BandLayout::Quadrants, q, b.width, b.height));
  }
}

TEST(DepthPeeling, NothingCoveredNeedsNoStoreAndDrawsNothing) {
  const LightRig rig = startupLights();
  const std::vector<uint32_t> white(kMapTexels, 0x00FFFFFF);
  // The first triangle lies wholly left of the 40 pixel columns and the second wholly right of
  // them.
  const Faces outside({{-30, 2, 0, 5.0f}, {-2, 2, 0, 5.0f}, {-9, 20, 0, 5.0f},
                       {50, 5, 0, 5.0f},  {90, 6, 0, 5.0f}, {70, 20, 0, 5.0f}});
  const Faces empty({});
  for (const Faces* faces : {&outside, &empty}) {
    PeelBuffers b(40, 24);
    std::fill(b.view.begin(), b.view.end(), 0x11223344u);
    // Stale counts and starts are put in first, so the checks below show that the workers reset
    // both over the whole view, row 0 included.
    std::fill(b.counts.begin(), b.counts.end(), 9);
    std::fill(b.listStart.begin(), b.listStart.end(), 0u);
    peelQuadrants(faces->scene(rig, white.data()), b);
    EXPECT_EQ(b.view, std::vector<uint32_t>(40 * 24, 0x11223344u));
    EXPECT_EQ(b.counts, std::vector<uint8_t>(40 * 24, 0));
    EXPECT_EQ(b.listStart, std::vector<uint32_t>(40 * 24, kNoFragmentSlots));
    // Every float is still -1, so not one slot was written or cleared.
    EXPECT_EQ(std::count(b.store.begin(), b.store.end(), -1.0f), std::ssize(b.store));
  }
}

TEST(DepthPeeling, RowZeroIsNeverCountedListedOrDrawn) {
  const LightRig rig = startupLights();
  const std::vector<uint32_t> white(kMapTexels, 0x00FFFFFF);
  // The long edge runs along x + y = 56, far beyond the corner of the 16 by 8 view, so the
  // triangle covers all of it. Only the rule for row 0 can leave a pixel out.
  const Faces face({{-4, -4, 0, 5.0f}, {60, -4, 0, 5.0f}, {-4, 60, 0, 5.0f}});
  PeelBuffers b(16, 8);
  peelQuadrants(face.scene(rig, white.data()), b);
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(b.counts[x], 0) << x;
    EXPECT_EQ(b.listStart[x], kNoFragmentSlots) << x;
    EXPECT_EQ(b.view[x], 0u) << x;
    // A count of exactly 1 along the whole row also shows that no pixel is counted twice or missed
    // where two quadrants meet.
    EXPECT_EQ(b.counts[16 + x], 1) << x;
    EXPECT_EQ(b.view[16 + x], bgr(254, 254, 78)) << x;
  }
}

// ---- the mode with one slot per covering face, literally ---------------------------------

uint32_t literalPixel(const float normal[3], float u, float v, int k, const uint32_t* texture,
                      const PixelLight (&lights)[3]) {
  using testing::maxLane;
  using testing::minLane;
  // The grouping of the sums matters: float addition is not associative, and the images are later
  // compared for exact equality.
  const float len2 = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  const float r = 1.0f / std::sqrt(len2);
  const float n[3] = {normal[0] * r, normal[1] * r, normal[2] * r};
  float acc[3] = {0, 0, 0};
  for (const PixelLight& light : lights) {
    const float* l = light.direction;
    const float d = (n[0] * l[0] + n[1] * l[1]) + n[2] * l[2];
    const float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8;
    for (int c = 0; c < 3; ++c) {
      // Only the nearest layer, k = 0, gets a highlight, the sixteenth power of d reached by
      // squaring four times. As the power is even, a negative d would still give one.
      const float s = k == 0 ? d16 * light.specular[c] : 0.0f;
      // The lights are combined by the largest value per channel, not by their sum, and each
      // light's ambient is part of its own value.
      acc[c] = maxLane(acc[c], (maxLane(d, 0.0f) * light.diffuse[c] + s) + light.ambient[c]);
    }
  }
  // The weight falls from 1.0 at k = 0 to 0.1 at k = 9. The caller does not draw k = 10.
  const float w = static_cast<float>(10 - k) * 0.1f;
  uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    const float colour = minLane(acc[c], 255.0f) * testing::referenceBilinear(u, v, texture, c);
    // The product is rounded to an integer first and then shifted, which drops the remainder. The
    // cap of 65535 keeps the result at 255 or less.
    const int32_t shifted = roundSaturated<int32_t>(minLane(colour * w, 65535.0f)) >> 8;
    pixel |= static_cast<uint32_t>(std::clamp(shifted, 0, 255)) << (8 * c);
  }
  return pixel;
}

// The mode as written for one slot per covering face: the coverage pass over the whole view,
// a store of exactly total slots, the lists laid out pixel after pixel, then in each
// quadrant the list pass and the shading pass, one pixel and one value at a time.
std::vector<uint32_t> literalDepthPeeling(const RasterScene& scene, int w, int h,
                                          const PixelLight (&lights)[3],
                                          std::vector<uint8_t>& counts) {
  std::vector<uint32_t> view(static_cast<size_t>(w) * h, 0);
  counts.assign(static_cast<size_t>(w) * h, 0);
  const RasterBand whole{0, static_cast<int16_t>(h), 0, static_cast<int16_t>(w)};
  const SpanFrame coverage = spanFrame(SpanKind::CoveragePass, whole, w, h);
  walkFacesC(scene, coverage, [&](int32_t y, int32_t xa, const AttributesC&, int32_t xb,
                                  const AttributesC&) {
    if (xa == xb) return;
    // The walker may give the two ends in either order, so they are sorted before clipping to the
    // view. The row is used as an index without a check and relies on the frame to limit it.
    int32_t left = std::min(xa, xb), right = std::max(xa, xb);
    if (left >= w || right <= 0) return;
    left = std::max(left, 0);
    right = std::min(right, w);
    for (int32_t x = left; x < right; ++x) {
      uint8_t& c = counts[static_cast<size_t>(y) * w + x];
      if (c < 255) ++c;
    }
  });
  // The sum is of saturated counts, so a pixel under 300 faces gets 255 slots and its farthest
  // fragments drop out.
  uint64_t total = 0;
  for (uint8_t c : counts) total += c;
  std::vector<float> store(total, 60000.1f);
  std::vector<int64_t> start(counts.size(), -1);
  int64_t position = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] > 0) {
      start[i] = position;
      position += counts[i];
    }
  }
  // Within a quadrant the list pass must finish before shading starts, because a fragment's layer
  // depends on the complete sorted list of its pixel.
  for (int q = 0; q < 4; ++q) {
    const RasterBand band = bandOf(BandLayout::Quadrants, q, w, h);
    const SpanFrame list = spanFrame(SpanKind::ListPass, band, w, h);
    walkFacesD(scene, list, [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                                const AttributesD& b) {
      testing::ScalarSpan run;
      if (!testing::referenceFrameSpan(list, xa, &a.z, xb, &b.z, 1, run)) return;
      float z = run.start[0];
      // z moves on by repeated addition, also over pixels skipped with continue, so its rounding
      // follows the steps taken from the left end.
      for (int32_t x = run.left; x < run.right; ++x, z += run.step[0]) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const int c = counts[i];
        if (c == 0) continue;
        float* slot = store.data() + start[i];
        int k = 0;
        while (k < c && !(z < slot[k])) ++k;
        if (k == c) continue;
        // Moving from the back keeps values from being overwritten before they are copied: for
        // {10, 30, empty} and z = 20, 30 moves to the last slot and 20 takes its place. The last
        // value is lost.
        for (int j = c - 1; j > k; --j) slot[j] = slot[j - 1];
        slot[k] = z;
      }
    });
    const SpanFrame shading = spanFrame(SpanKind::ShadingBelowTop, band, w, h);
    walkFacesNT(scene, shading, [&](int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                                    const AttributesNT& b) {
      // The six values are the normal in 0 to 2, the texture coordinates in 3 and 4, and the depth
      // in 5.
      float va[6], vb[6];
      testing::scalarValues(a, va);
      testing::scalarValues(b, vb);
      testing::ScalarSpan run;
      if (!testing::referenceFrameSpan(shading, xa, va, xb, vb, 6, run)) return;
      float v[6];
      std::copy(run.start, run.start + 6, v);
      for (int32_t x = run.left; x < run.right; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const int c = counts[i];
        const float z = v[5];
        if (c > 0 && start[i] >= 0) {
          const float* slot = store.data() + start[i];
          int k = 0;
          bool drawn = true;
          // At most ten slots are looked at, however long the list is, which is why lists cut to
          // ten can give the same image. The test for 10 comes before the test for c: ten or more
          // faces without a match draw nothing, while a shorter list draws the fragment at layer
          // c.
          for (;;) {
            if (z - 1.1f < slot[k] && slot[k] <= z + 1.1f) break;
            ++k;
            if (k == 10) {
              drawn = false;
              break;
            }
            if (k == c) break;
          }
          if (drawn) {
            view[i] = testing::addSaturated(view[i],
                                            literalPixel(v, v[3], v[4], k, scene.textureImage, lights));
          }
        }
        // The values advance for every pixel, drawn or not, or the rest of the span would be
        // shaded with values from further left.
        for (int j = 0; j < 6; ++j) v[j] += run.step[j];
      }
    });
  }
  return view;
}

// layers triangles over most of a 40 by 24 view, each with its own corners, depths a little
// over one apart (so neighbours now and then lie within the tolerance), normals and texture
// coordinates.
Faces layeredFaces(uint32_t seed, int layers) {
  std::mt19937 random(seed);
  auto uniform = [&](int lo, int hi) {
    return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random));
  };
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), jitter(-0.4f, 0.4f);
  std::vector<ScreenPoint> points;
  std::vector<int> order(layers);
  for (int k = 0; k < layers; ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), random);  // faces not sorted by depth
  for (int k : order) {
    // Corners of neighbouring layers are 1.3 apart give or take 0.8, so from 0.5 to 2.1, on both
    // sides of the 1.1 tolerance.
    const float z = 1.3f * static_cast<float>(k) - 20.0f;
    // Braced initialisers are evaluated left to right, so the random draws come in a fixed order
    // and a seed gives the same scene again.
    points.push_back({uniform(-8, 6), uniform(-6, 4), 0, z + jitter(random)});
    points.push_back({uniform(44, 70), uniform(-6, 8), 0, z + jitter(random)});
    points.push_back({uniform(-8, 12), uniform(26, 50), 0, z + jitter(random)});
  }
  Faces faces(points);
  for (size_t v = 0; v < points.size(); ++v) {
    // The normals have any direction and length, so some face away from the viewer, and the
    // shading has to normalise them.
    faces.mesh.viewNormals[v] = {unit(random), unit(random), unit(random)};
    faces.mesh.texCoords[v] = {uniform(0, 512), uniform(0, 512)};
  }
  return faces;
}

TEST(DepthPeeling, TenSlotsGiveTheImageOfOneSlotPerFace) {
  const LightRig rig = startupLights();
  std::vector<uint32_t> texture(kMapTexels);
  std::mt19937 texels(3);
  for (uint32_t& t : texture) t = static_cast<uint32_t>(texels());
  // The layer numbers give lists shorter than ten slots, exactly ten, cut to ten, and counts that
  // saturate.
  for (int layers : {2, 10, 12, 300}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << layers << " layers, " << seedTrace(seed));
      const Faces faces = layeredFaces(seed, layers);
      const RasterScene scene = faces.scene(rig, texture.data());
      std::vector<uint8_t> literalCounts;
      const std::vector<uint32_t> literal =
          literalDepthPeeling(scene, 40, 24, rig.pixelLights, literalCounts);
      PeelBuffers b(40, 24);
      peelQuadrants(scene, b);
      // The quadrants' own coverage passes count what the whole-view pass counts.
      ASSERT_EQ(b.counts, literalCounts);
      const uint8_t deepest = *std::max_element(literalCounts.begin(), literalCounts.end());
      // Some pixel must lie under all the layers, or the scene would not reach the list length it
      // is meant to test.
      EXPECT_EQ(deepest, std::min(layers, 255));
      ASSERT_EQ(b.view, literal);
      // More than 640 of the 960 pixels must have colour, so that two nearly black images cannot
      // pass as a match.
      EXPECT_GT(std::count_if(literal.begin(), literal.end(), [](uint32_t p) { return p != 0; }),
                40 * 16);
    }
  }
}

}  // namespace
}  // namespace karvex
