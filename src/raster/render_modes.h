#pragma once
// The render modes: their names and, in one table, what each mode is (depth format, bands,
// where it clears, its main-thread pre-pass and its draw entry).

#include <cstdint>

#include "panel/control_table.h"
#include "raster/conventions.h"
#include "raster/depth.h"

namespace karvex {

// The options of "dr. model", in order.
enum class RenderMode : uint8_t {
  ShadowSpotLight,       // 0
  FlatShading,           // 1
  GouraudShading,        // 2
  EnvironmentMapping,    // 3
  BumpMapping,           // 4
  TextureMapping,        // 5
  GouraudTexture,        // 6
  DoubleTexture,         // 7
  BumpTexture,           // 8
  GouraudLine,           // 9
  FlatFloatDepth,        // 10
  EnvironmentLine,       // 11
  TexturedLine,          // 12
  SimpleLine,            // 13
  Nodes,                 // 14
  Phong,                 // 15
  BilinearPhong,         // 16
  Glass,                 // 17
  GlassTexture,          // 18
  WeightedTransparency,  // 19
  DepthPeeling,          // 20
};
constexpr int kRenderModeCount = 21;
constexpr int kRenderModeNameLength = 36;

enum class DepthFormat : uint8_t { Integer, Float };

// When the view and the depth buffer are cleared: over the whole view before any pass of
// the frame, or by each band's worker for its own band just before it draws. Band clears
// are only right for split modes with no main-thread pass that writes the view or the depth
// between the clears and the raster.
enum class ClearSite : uint8_t { BeforePasses, InBands };

// The main-thread pass a mode runs before its raster workers; the frame driver maps each to
// its pass.
enum class PrePass : uint8_t {
  None,
  ShadowBackdrop,     // the shadow points of the vertices (before the view centre); the
                      // bands mark the shadow, draw the textured backdrop and darken it
  NearestDepth,       // the nearest depth per pixel (glass)
  FourNearestDepths,  // the four nearest depths per pixel (weighted transparency)
};

struct RasterScene;
struct RasterTarget;

// Draws the mesh into one band of the view; writes nothing outside the band.
using DrawEntry = void (*)(const RasterScene& scene, const RasterTarget& target, RasterBand band);

struct RenderModeInfo {
  const char* name;              // as shown above the view: 36 characters, space padded
  DepthFormat depthFormat;
  DepthEntry depthClear;         // far value of the depth format
  uint8_t depthEntriesPerPixel;  // entries of the DepthBuffer per pixel
  BandLayout layout;
  ClearSite clears;
  PrePass prePass;
  bool roundsVertices;  // the draw entry reads RasterScene::screenPoints
  // Every pixel and depth entry the mode writes lies in the rows its rounded screen points
  // span, both ends included, and near their columns (false: it may write anywhere in its
  // bands); the frame driver's screenPointArea gives the bound.
  bool insideVertexBounds;
  // The draw entry draws the faces nearest first from RasterScene::faceOrder, with the
  // target's faceWriters settling equal depths (the image is the stored order's); the frame
  // driver then clears and draws each band strip by strip (rasterizeBandInStrips).
  bool drawsNearFirst;
  DrawEntry draw;       // null while the mode's filler is not part of the program: draws nothing
};

const RenderModeInfo& renderModeInfo(RenderMode mode);

// The render mode that "dr. model" selects.
inline RenderMode renderModeOf(const ControlTable& controls) {
  return static_cast<RenderMode>(controls.option(kDrawModel));
}

}  // namespace karvex
