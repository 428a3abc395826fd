#pragma once
// Depth peeling transparency: the coverage counts, the per-pixel fragment lists in the
// fragment store, the shading span of "Depth peeling transparency" and depthPeelWorker,
// which runs all of them for one band of the view.

#include <cstdint>

#include "raster/pixel_shading.h"
#include "raster/raster_scene.h"
#include "raster/triangle_walker.h"

namespace karvex {

// A coverage count stops at this many faces.
constexpr uint8_t kMaxCoverageCount = 255;
// The depth of a slot that holds no fragment: above every depth and the far depth.
constexpr float kEmptySlot = 60000.1f;
// The FragmentListStart entry of a pixel no face covers.
constexpr uint32_t kNoFragmentSlots = 0xFFFFFFFFu;
// A fragment whose depth matches none of the first kFragmentLayers slots of a list that
// long is not drawn: its layer reads as this.
constexpr int kUndrawnLayer = 10;

// The fragment buffers of a view width entries wide.
struct FragmentListTarget {
  FragmentBuffers buffers;
  int width;
};

// What a depth-peeling shading span reads and writes.
struct DepthPeelShadingTarget {
  const uint8_t* coverageCounts;
  const uint32_t* listStart;
  const float* store;
  uint32_t* view;
  int width;
  const PixelLightTable* lights;
  const uint32_t* texture;  // 512 by 512 texels
};

// The slots a pixel covered by count faces keeps: min(count, kFragmentLayers).
inline uint32_t fragmentSlots(uint8_t count) {
  return count < kFragmentLayers ? count : kFragmentLayers;
}

// Where the slots of a band's pixels begin in the fragment store: the band takes
// kFragmentLayers slots for each pixel of the bands before it (the quadrants, halves or
// whole view of bandOf), so bands drawn at the same time never share a slot, and a view's
// bands together need kFragmentLayers * width * height slots.
inline uint32_t bandSlotBase(RasterBand band, int width) {
  const uint32_t before = static_cast<uint32_t>(band.top) * static_cast<uint32_t>(width) +
                          static_cast<uint32_t>(band.left) *
                              static_cast<uint32_t>(band.bottom - band.top);
  return kFragmentLayers * before;
}

// One row of the coverage pass (set C): each pixel's count rises by 1, up to 255.
void drawCoverageSpan(int32_t y, int32_t xa, const AttributesC& a, int32_t xb,
                      const AttributesC& b, const SpanFrame& frame,
                      const FragmentListTarget& target);

// The coverage pass for the pixels of one band: their counts are cleared, then every face
// raises the counts of the band's pixels it covers (rows 1 to H - 1), as the pass over the
// whole view does, in any order of the bands.
void countCoverageInBand(const RasterScene& scene, const FragmentListTarget& target, int height,
                         RasterBand band);

// Lays out the fragment lists of a band's pixels in element order from slot position
// `first`: a pixel with count c gets the next fragmentSlots(c) slots, each set to
// kEmptySlot, and their position as its FragmentListStart entry; a pixel with count 0 gets
// kNoFragmentSlots. Returns the number of slots laid out.
uint32_t placeFragmentLists(const FragmentListTarget& target, RasterBand band, uint32_t first);

// One row of the list pass (set D): each covered pixel's depth goes into its sorted list
// before the first slot it is less than, the later slots moving one place on and the last
// one dropped; a depth below no slot is not listed.
void drawFragmentListSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                          const AttributesD& b, const SpanFrame& frame,
                          const FragmentListTarget& target);

// One row of the shading pass (set NT): each fragment is found in its pixel's list (the
// first slot within kLayerTolerance of its depth among the first ten; past the end of a
// shorter list, the layer after its last slot) and adds, with byte saturation, its light
// (diffuse clamped at 0 plus ambient, the sixteenth-power specular term on the nearest
// layer only, clamped at 255) times the bilinear texel, weighted (10 - layer) / 10,
// divided by 256. Pixels without a list and fragments past the tenth layer add nothing.
void drawDepthPeelSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                       const AttributesNT& b, const SpanFrame& frame,
                       const DepthPeelShadingTarget& target);

// The layer of a fragment at depth z in a list of the pixel covered by count (> 0) faces:
// 0 .. 9, or kUndrawnLayer.
int fragmentLayer(float z, uint8_t count, const float* slots);

// "Depth peeling transparency" in one band (the draw entry of the mode): the band's
// coverage counts, its fragment lists from bandSlotBase, the list pass over every face in
// stored order, then the shading pass over every face. Reads and writes only the band's
// pixels, counts, list starts and slots.
void depthPeelWorker(const RasterScene& scene, const RasterTarget& target, RasterBand band);

}  // namespace karvex
