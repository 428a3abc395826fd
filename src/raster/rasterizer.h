#pragma once
// The render-mode dispatcher: turns the geometry stage's output into filler inputs and
// draws the mesh into one band of the view.

#include <cstdint>

#include "maps/lights.h"
#include "mesh/mesh.h"

namespace karvex {

constexpr int kRenderModeCount = 21;

// Everything a raster pass reads. Nothing here is written while the pass runs.
struct RasterScene {
  int renderMode;
  const Mesh* mesh;
  const uint32_t* textureImage;
  const uint32_t* environmentMap;
  const uint32_t* lightMap;
  const uint8_t* bumpMap;
  const LightRig* lights;
};

// What a raster pass writes: only entries inside its band.
struct RasterTarget {
  uint32_t* viewBuffer;   // width * height pixels
  uint32_t* depthBuffer;  // width * height entries (four per pixel in mode 19)
  int width, height;
};

// Draws the mesh in the scene's render mode into the band of the thread index.
void rasterizeMesh(const RasterScene& scene, const RasterTarget& target, int threadIndex);

// The 36-character name of each render mode, as shown above the view.
extern const char* const kRenderModeNames[kRenderModeCount];

}  // namespace karvex
