#pragma once
// The view-sized surfaces, allocated once at startup for the whole run.

#include <array>
#include <cstdint>

#include "frame/shadow_pass.h"
#include "maps/zeroed_array.h"
#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/face_strips.h"
#include "raster/raster_scene.h"

namespace karvex {

// A rectangle of view pixels: rows top <= y < bottom, columns left <= x < right. Empty when
// either range is.
struct ViewArea {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
  friend bool operator==(const ViewArea&, const ViewArea&) = default;
};

inline bool isEmpty(const ViewArea& a) { return a.top >= a.bottom || a.left >= a.right; }
inline ViewArea wholeViewArea(int width, int height) { return {0, height, 0, width}; }

// The smallest rectangle that holds both (an empty one adds nothing).
ViewArea areaCovering(const ViewArea& a, const ViewArea& b);

struct ViewSurfaces {
  int width = 0, height = 0;
  ZeroedArray<uint32_t> viewBuffer;         // width * height pixels
  ZeroedArray<DepthEntry> depthBuffer;      // 4 * width * height entries (int or float)
  ZeroedArray<uint32_t> pickMap;            // 6 * width * height + 16384 entries
  ZeroedArray<uint8_t> shadowMask;          // 4 * width * height bytes, the first w * h used
  ZeroedArray<uint8_t> coverageCounts;      // width * height bytes
  ZeroedArray<uint32_t> fragmentListStart;  // width * height entries
  ZeroedArray<float> fragmentStore;         // kFragmentLayers * width * height slots
  ZeroedArray<ScreenPoint> screenPoints;    // one per vertex of the largest mesh, per frame
  ZeroedArray<ShadowPoint> shadowPoints;    // likewise, the shadow mode's shadow of each vertex
  ZeroedArray<uint32_t> spotColours;        // likewise, its spot-light colour of each vertex
  ZeroedArray<uint16_t> faceOrder;          // one per face of the largest mesh, per frame
  ZeroedArray<uint8_t> faceSteps;           // likewise, the scratch of the order
  ZeroedArray<uint16_t> faceWriters;        // width * height face indices (FaceTies)
  // Each band's faces by strip, in the modes that draw their bands strip by strip; each
  // band's worker sorts and reads only its own.
  std::array<FaceStrips, bandCount(BandLayout::Quadrants)> bandStrips;

  // What the last frame left: every view pixel outside viewArea is 0, and outside depthArea
  // the first depthEntries entries of every pixel hold depthFar (nothing is known of the
  // depth while depthEntries is 0). The next frame clears only these areas, then records
  // where it drew. Whatever else writes the view widens viewArea to the whole view
  // (viewMarkerTarget does, for everything that draws markers or overlays).
  ViewArea viewArea, depthArea;
  DepthEntry depthFar{};
  uint32_t depthEntries = 0;
};

// Sizes every surface for a width by height view (width a multiple of 4, height even),
// all entries zero, from source's blocks; the pages are the system's zero pages until
// something writes them, so the fragment store, reserved here once for the whole run, takes
// memory only as far as the frames' fragment lists reach into it. Throws std::bad_alloc
// when they do not fit in memory.
void allocateViewSurfaces(ViewSurfaces& surfaces, int width, int height,
                          const ZeroedBlockSource& source = kCallocBlocks);

}  // namespace karvex
