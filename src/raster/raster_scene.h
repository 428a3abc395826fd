#pragma once
// What one raster pass reads (the scene) and writes (the target).

#include <cstdint>

#include "maps/lights.h"
#include "mesh/mesh.h"
#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/filler_isa.h"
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
  const uint32_t* bumpSlopes;  // the bump map's slopes (makeBumpSlopes)
  const LightRig* lights;
  // The shadow mode's spot-light colour of each vertex (mesh.vertexCount entries, as
  // spotLightVertexColours gives them); null in the other modes.
  const uint32_t* spotColours = nullptr;
  // The modes that draw their faces nearest first: faceOrderCount face indices in that order
  // (nearFirstFaceOrder gives every face once; a strip of a band lists only its own faces);
  // null in the other modes, which draw every face in stored order.
  const uint16_t* faceOrder = nullptr;
  uint32_t faceOrderCount = 0;
  // The build of the fill loops that draws (the frame driver takes the processor's).
  FillerIsa fillerIsa = FillerIsa::Sse3;
};

// Slots of one pixel's fragment list in depth peeling: its shading never goes past the
// tenth layer, and each list keeps its pixel's nearest depths in order, so ten slots give
// the image of one slot per covering face.
constexpr uint32_t kFragmentLayers = 10;

// The view-sized buffers of depth peeling; all null in a target that does not draw it.
struct FragmentBuffers {
  uint8_t* coverageCounts = nullptr;  // CoverageCounts: width * height counts
  uint32_t* listStart = nullptr;      // FragmentListStart: width * height slot positions
  float* store = nullptr;             // FragmentStore: kFragmentLayers * width * height slots
};

// What a raster pass writes: only entries inside its band.
struct RasterTarget {
  uint32_t* viewBuffer;     // width * height pixels
  DepthEntry* depthBuffer;  // width * height entries (four per pixel in weighted transparency)
  int width, height;
  FragmentBuffers fragments{};
  // width * height: the stored index of the face that last wrote each pixel, where faces
  // are drawn out of stored order (FaceTies); null when no mode needs it.
  uint16_t* faceWriters = nullptr;

  SpanTarget spans() const { return {viewBuffer, depthBuffer, width}; }
};

}  // namespace karvex
