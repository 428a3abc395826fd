#pragma once
// The render-mode dispatcher: turns the geometry stage's output into filler inputs and
// draws the mesh into one band of the view.

#include <cstdint>

#include "maps/lights.h"
#include "mesh/mesh.h"

namespace karvex {

constexpr int kRenderModeCount = 21;
constexpr int kRenderModeNameLength = 36;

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

// Draws the mesh in the scene's render mode into the band of the thread index. Modes 1
// (flat), 13 (edges as lines) and 14 (vertices as points) are drawn; the other modes draw
// nothing yet.
void rasterizeMesh(const RasterScene& scene, const RasterTarget& target, int threadIndex);

// The colour of a flat-shaded face (modes 1 and 10): the LightMap texel at
// (round(255 * ax + 255), round(255 * ay + 255)) of the averaged, not renormalised, x and y
// of the three view normals, with byte 3 set to 0xFF. The coordinates are clamped to
// 0..511 (NaN gives 0): averages of non-unit normals can lie outside the map.
uint32_t faceColour(Vector3f n0, Vector3f n1, Vector3f n2, const uint32_t* lightMap);

// The name of each render mode as shown above the view: exactly kRenderModeNameLength
// characters, padded with spaces (and a terminating 0 for drawing).
extern const char* const kRenderModeNames[kRenderModeCount];

}  // namespace karvex
