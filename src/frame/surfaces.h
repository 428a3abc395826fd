#pragma once
// The view-sized surfaces, allocated once at startup for the whole run.

#include <cstdint>

#include "frame/shadow_pass.h"
#include "frame/zeroed_array.h"
#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/raster_scene.h"

namespace karvex {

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
};

// Sizes every surface for a width by height view (width a multiple of 4, height even),
// all entries zero; the pages are the system's zero pages until something writes them, so
// the fragment store, reserved here once for the whole run, takes memory only as far as
// the frames' fragment lists reach into it. Throws std::bad_alloc when they do not fit in
// memory.
void allocateViewSurfaces(ViewSurfaces& surfaces, int width, int height);

}  // namespace karvex
