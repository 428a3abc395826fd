// The render-mode table: one row per option of "dr. model".

#include "raster/render_modes.h"

#include "raster/fill_bilinear_phong.h"
#include "raster/fill_bump.h"
#include "raster/fill_bump_texture.h"
#include "raster/fill_depth_peeling.h"
#include "raster/fill_env_texture.h"
#include "raster/fill_flat.h"
#include "raster/fill_flat_float.h"
#include "raster/fill_glass.h"
#include "raster/fill_gouraud.h"
#include "raster/fill_lit_texture.h"
#include "raster/fill_phong.h"
#include "raster/fill_texture.h"
#include "raster/fill_weighted.h"
#include "raster/gouraud_lines.h"
#include "raster/simple_lines.h"
#include "raster/textured_lines.h"
#include "raster/vertex_nodes.h"

namespace karvex {
namespace {

constexpr DepthFormat kInt = DepthFormat::Integer;
constexpr DepthFormat kFloat = DepthFormat::Float;
constexpr DepthEntry kIntFar = integerDepthEntry(kIntegerDepthClear);
constexpr DepthEntry kFloatFar = floatDepthEntry(kFarDepth);
constexpr BandLayout kWhole = BandLayout::WholeView;
constexpr BandLayout kHalves = BandLayout::Halves;
constexpr BandLayout kQuads = BandLayout::Quadrants;
constexpr ClearSite kFirst = ClearSite::BeforePasses;
constexpr ClearSite kBand = ClearSite::InBands;

constexpr RenderModeInfo kModes[kRenderModeCount] = {
    // name                                   depth   far       n  bands   clears  pre-pass                     rounds inside near   draw
    {"Shadow + spot light                 ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::ShadowBackdrop,    true,  false, false, drawSpotLitFaces},
    {"Flat Shading                        ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  false, drawFlatShadedFaces},
    {"Gouraud Shading                     ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  false, drawGouraudShadedFaces},
    {"Spherical Environment Mapping       ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  false, drawEnvironmentMappedFaces},
    {"Bump Mapping                        ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  true,  drawBumpMappedFaces},
    {"Texture Maping                      ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  false, drawTextureMappedFaces},
    {"Gouraud Shading and Texture Mapping ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  true,  drawLitTextureFaces},
    {"Double Texture Mapping              ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  true,  drawEnvTextureFaces},
    {"Bump and Texture Mapping Pararell   ", kInt,   kIntFar,   1, kHalves, kBand,  PrePass::None,              true,  true,  true,  drawBumpTextureFaces},
    {"Gouraud Shaded Line                 ", kFloat, kFloatFar, 1, kWhole,  kFirst, PrePass::None,              true,  true,  false, drawGouraudShadedLines},
    {"Flat Shading with Float zBuffer     ", kFloat, kFloatFar, 1, kWhole,  kFirst, PrePass::None,              true,  true,  false, drawFlatFloatDepthFaces},
    {"Textured Line - Env. Mapping        ", kInt,   kIntFar,   1, kWhole,  kFirst, PrePass::None,              true,  true,  false, drawEnvironmentMappedLines},
    {"Textured Line                       ", kInt,   kIntFar,   1, kWhole,  kFirst, PrePass::None,              true,  true,  false, drawTextureMappedLines},
    {"Simple line without z coord. interp.", kInt,   kIntFar,   1, kWhole,  kFirst, PrePass::None,              true,  true,  false, drawSimpleLines},
    {"Nodes of object                     ", kInt,   kIntFar,   1, kWhole,  kFirst, PrePass::None,              false, false, false, drawVertexNodes},
    {"Real Phongs Shading                 ", kFloat, kFloatFar, 1, kQuads,  kBand,  PrePass::None,              true,  true,  false, drawPhongFaces},
    {"Tex. with bilinear filtering + Phong", kFloat, kFloatFar, 1, kQuads,  kBand,  PrePass::None,              true,  true,  false, drawBilinearPhongFaces},
    {"Glass like rendering                ", kFloat, kFloatFar, 1, kQuads,  kBand,  PrePass::None,              true,  true,  false, drawGlassOverNearestDepths},
    {"Glass + texture mapping rendering   ", kFloat, kFloatFar, 1, kQuads,  kBand,  PrePass::None,              true,  true,  false, drawGlassTextureOverNearestDepths},
    {"Weighted transparency               ", kFloat, kFloatFar, 4, kQuads,  kBand,  PrePass::None,              true,  true,  false, drawWeightedOverFourNearestDepths},
    {"Depth peeling transparency          ", kFloat, kFloatFar, 1, kQuads,  kBand,  PrePass::None,              true,  true,  false, depthPeelWorker},
};

constexpr bool nameIsPadded(const char* name) {
  int length = 0;
  while (name[length] != '\0') ++length;
  return length == kRenderModeNameLength;
}

// The rows agree with themselves: names are padded to their length, the far value matches
// the depth format, and only split modes without a main-thread pass that writes the view or
// the depth clear in their bands (every depth entry of each of their pixels), and only modes
// that round their screen points keep inside their bounds. The shadow mode's main-thread pass
// only marks the shadow mask; its bands draw the rest after their clears.
constexpr bool tableIsConsistent() {
  for (const RenderModeInfo& m : kModes) {
    if (!nameIsPadded(m.name)) return false;
    if (m.depthClear != (m.depthFormat == kInt ? kIntFar : kFloatFar)) return false;
    if (m.depthEntriesPerPixel != 1 && m.depthEntriesPerPixel != 4) return false;
    const bool writesBeforeBands =
        m.prePass != PrePass::None && m.prePass != PrePass::ShadowBackdrop;
    if (m.clears == kBand && (m.layout == kWhole || writesBeforeBands)) return false;
    if (m.insideVertexBounds && !m.roundsVertices) return false;  // the bounds of rounded points
    // Nearest first: the integer depth test of faces from rounded points, drawn by bands.
    if (m.drawsNearFirst && (m.depthFormat != kInt || !m.roundsVertices ||
                             m.prePass != PrePass::None || m.layout == kWhole)) {
      return false;
    }
  }
  return true;
}
static_assert(tableIsConsistent(), "render-mode table rows contradict each other");

}  // namespace

const RenderModeInfo& renderModeInfo(RenderMode mode) { return kModes[static_cast<int>(mode)]; }

}  // namespace karvex
