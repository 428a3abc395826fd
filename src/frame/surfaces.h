#pragma once
// The view-sized surfaces, allocated once at startup for the whole run.

#include <cstdint>
#include <vector>

#include "raster/conventions.h"
#include "raster/depth.h"

namespace karvex {

struct ViewSurfaces {
  int width = 0, height = 0;
  std::vector<uint32_t> viewBuffer;         // width * height pixels
  std::vector<DepthEntry> depthBuffer;      // 4 * width * height entries (int or float)
  std::vector<uint32_t> pickMap;            // 6 * width * height + 16384 entries
  std::vector<uint8_t> shadowMask;          // 4 * width * height bytes, the first w * h used
  std::vector<uint8_t> coverageCounts;      // width * height bytes
  std::vector<uint32_t> fragmentListStart;  // width * height entries
  std::vector<ScreenPoint> screenPoints;    // one per vertex of the largest mesh, per frame
};

// Sizes every surface for a width by height view (width a multiple of 4, height even),
// all entries zero.
void allocateViewSurfaces(ViewSurfaces& surfaces, int width, int height);

}  // namespace karvex
