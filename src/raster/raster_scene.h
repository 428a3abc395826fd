#pragma once
// What one raster pass reads (the scene) and writes (the target).

#include <cstdint>

#include "maps/lights.h"
#include "mesh/mesh.h"
#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/render_modes.h"

namespace karvex {

// Everything a raster pass reads. Nothing here is written while the pass runs.
struct RasterScene {
  RenderMode renderMode;
  const Mesh* mesh;
  const ScreenPoint* screenPoints;  // mesh.vertexCount entries when the mode rounds vertices
  const uint32_t* textureImage;
  const uint32_t* environmentMap;
  const uint32_t* lightMap;
  const uint8_t* bumpMap;
  const LightRig* lights;
};

// What a raster pass writes: only entries inside its band.
struct RasterTarget {
  uint32_t* viewBuffer;     // width * height pixels
  DepthEntry* depthBuffer;  // width * height entries (four per pixel in weighted transparency)
  int width, height;

  SpanTarget spans() const { return {viewBuffer, depthBuffer, width}; }
};

}  // namespace karvex
