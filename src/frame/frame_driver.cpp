// renderFrame: clears, geometry, pre-passes, then rasterization on per-frame worker threads
// that each own one band of the view (or on the main thread for the whole-view modes).

#include "frame/frame_driver.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "frame/motion_blur.h"
#include "frame/segment_outline.h"
#include "frame/shadow_pass.h"
#include "mesh/rounding.h"
#include "panel/plot.h"
#include "raster/conventions.h"
#include "raster/face_order.h"
#include "raster/face_strips.h"
#include "raster/fill_glass.h"
#include "raster/fill_weighted.h"
#include "raster/mode_inputs.h"
#include "raster/rasterizer.h"
#include "raster/render_modes.h"
#include "shapes/control_net.h"
#include "shapes/generated_shapes.h"

namespace karvex {
namespace {

// What every raster worker of one frame reads; the workers only read it.
struct RasterJob {
  RasterScene scene;
  RasterTarget target;
  BandLayout layout;
  // Before it is drawn, the band's pixels in viewClear are cleared to 0 and its depth entries
  // in depthClear to depthFar (both empty when the mode does not clear in bands).
  ViewArea viewClear, depthClear;
  DepthEntry depthFar;
  uint32_t depthEntriesPerPixel;
  bool clearsView;  // the view is cleared, not faded (the shadow mode's bands clear it whole)
  // Mode 0: each band marks its rows of the shadow mask from the shadow points, then writes
  // its clears, its rows of the backdrop from this texture and its darkened marked pixels in
  // one pass; null in the other modes.
  const uint32_t* backdropTexture = nullptr;
  uint8_t* shadowMask = nullptr;
  const ShadowPoint* shadowPoints = nullptr;
  // The modes that draw their faces nearest first clear and draw each band strip by strip:
  // a strip's rows are then still in the core's cache when its faces read them. Band k's
  // worker sorts its faces into bandStrips[k], the one entry it writes; null in the other
  // modes.
  FaceStrips* bandStrips = nullptr;
};

// Writes value into the count 16-byte groups of four entries at destination with streaming
// stores, which write whole lines to memory without reading them into the cache first;
// one fence at the end orders them before anything this thread does next (the release of
// its band included). An unaligned destination is filled the ordinary way.
void streamFillGroups(DepthEntry* destination, uint32_t count, DepthEntry value) {
  if ((reinterpret_cast<uintptr_t>(destination) & 15) != 0) {
    fillWords(destination, count * 4, value);
    return;
  }
  __m128i* group = reinterpret_cast<__m128i*>(destination);
  const __m128i four = _mm_set1_epi32(std::bit_cast<int32_t>(value.bits));
  for (uint32_t i = 0; i < count; ++i) _mm_stream_si128(group + i, four);
}

// The part of area that lies in band.
ViewArea areaInBand(const ViewArea& area, RasterBand band) {
  return {std::max<int32_t>(area.top, band.top), std::min<int32_t>(area.bottom, band.bottom),
          std::max<int32_t>(area.left, band.left), std::min<int32_t>(area.right, band.right)};
}

// Writes value into the entries words of every pixel in the area of a buffer of width pixels
// a row; an area of whole rows is one run.
template <typename Word>
void fillArea(Word* buffer, int width, const ViewArea& area, uint32_t entries, Word value) {
  if (isEmpty(area)) return;
  const ptrdiff_t stride = width;
  const uint32_t columns = static_cast<uint32_t>(area.right - area.left);
  if (columns == static_cast<uint32_t>(width)) {
    fillWords(buffer + area.top * stride * entries,
              columns * static_cast<uint32_t>(area.bottom - area.top) * entries, value);
    return;
  }
  for (int32_t y = area.top; y < area.bottom; ++y) {
    fillWords(buffer + (y * stride + area.left) * entries, columns * entries, value);
  }
}

// Clears the pixels of view (width a row) in the area to 0.
void clearViewArea(uint32_t* view, int width, const ViewArea& area) {
  fillArea(view, width, area, 1, 0u);
}

// Clears every depth entry of each pixel in the area (entries a pixel, width pixels a row) to
// value. Four entries a pixel (24 MB at 1520 x 980, more than the caches keep) are streamed.
void clearDepthArea(DepthEntry* depth, int width, const ViewArea& area, uint32_t entries,
                    DepthEntry value) {
  if (entries != 4) {
    fillArea(depth, width, area, entries, value);
    return;
  }
  if (isEmpty(area)) return;
  const ptrdiff_t stride = width;
  const uint32_t columns = static_cast<uint32_t>(area.right - area.left);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    streamFillGroups(depth + (y * stride + area.left) * 4, columns, value);
  }
  _mm_sfence();
}

// The rows count rounded screen points span (both ends included) and their columns widened
// by edgeOvershootColumns on each side, inside the view; empty without points.
ViewArea screenPointArea(const ScreenPoint* points, uint32_t count, int width, int height) {
  if (count == 0) return ViewArea{};
  int32_t left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (uint32_t i = 1; i < count; ++i) {
    left = std::min<int32_t>(left, points[i].x);
    right = std::max<int32_t>(right, points[i].x);
    top = std::min<int32_t>(top, points[i].y);
    bottom = std::max<int32_t>(bottom, points[i].y);
  }
  const int32_t overshoot = edgeOvershootColumns(bottom - top);
  return {std::max(top, 0), std::min(bottom + 1, height), std::max(left - overshoot, 0),
          std::min(right + 1 + overshoot, width)};
}

// The job's clears of the part of the view in band.
void clearBand(const RasterJob& job, RasterBand band) {
  const int width = job.target.width;
  clearViewArea(job.target.viewBuffer, width, areaInBand(job.viewClear, band));
  clearDepthArea(job.target.depthBuffer, width, areaInBand(job.depthClear, band),
                 job.depthEntriesPerPixel, job.depthFar);
}

void rasterWorker(void* context, int index) {
  const RasterJob& job = *static_cast<const RasterJob*>(context);
  const RasterBand band = bandOf(job.layout, index, job.target.width, job.target.height);
  if (job.bandStrips != nullptr) {
    // Each strip cleared just before its faces are drawn.
    rasterizeBandInStrips(job.scene, job.target, band, job.bandStrips[index],
                          [&](RasterBand strip) { clearBand(job, strip); });
    return;
  }
  if (job.shadowMask != nullptr) {
    // The backdrop pass writes every pixel of the band once, its clears included (this mode
    // always clears in its bands).
    drawShadowsInBand(*job.scene.mesh, job.shadowPoints, job.backdropTexture, job.shadowMask,
                      job.target, band, BandClears{job.clearsView, job.depthFar});
  } else {
    clearBand(job, band);
  }
  rasterizeMesh(job.scene, job.target, band);
}

// The main-thread pass of a mode, run where the frame's order puts it.
void runPrePass(PrePass pass, const RasterScene& scene, const RasterTarget& target) {
  switch (pass) {
    case PrePass::None:
    case PrePass::ShadowBackdrop:  // shadow points: renderFrame, before the view centre
      break;
    case PrePass::NearestDepth:
      drawNearestDepths(scene, target);
      break;
    case PrePass::FourNearestDepths:
      drawFourNearestDepths(scene, target);
      break;
  }
}

}  // namespace

MarkerTarget viewMarkerTarget(ViewSurfaces& surfaces) {
  surfaces.viewArea = wholeViewArea(surfaces.width, surfaces.height);  // markers go anywhere
  MarkerTarget target;
  target.viewBuffer = surfaces.viewBuffer.data();
  target.map.bytes = reinterpret_cast<unsigned char*>(surfaces.pickMap.data());
  target.map.width = surfaces.width;
  target.map.height = surfaces.height;
  return target;
}

void drawTriangulationOverlay(MarkerTarget& target, const TriangulationArea& area) {
  const int32_t x0 = roundToInt32(std::min(area.ax, area.bx));
  const int32_t x1 = roundToInt32(std::max(area.ax, area.bx));
  const int32_t y0 = roundToInt32(std::min(area.ay, area.by));
  const int32_t y1 = roundToInt32(std::max(area.ay, area.by));
  const PlotContext plot{target.viewBuffer, target.map.width, kAreaOutlineColour};
  frameRect(plot, x0, y0, x1, y1);
  drawHandleMarker(target, area.ax, area.ay, kAreaHandleA);
  drawHandleMarker(target, area.bx, area.by, kAreaHandleB);
}

void renderFrame(FrameContext& frame) {
  Mesh& mesh = *frame.mesh;
  ViewState& view = *frame.view;
  ViewSurfaces& surfaces = *frame.surfaces;
  const ControlTable& controls = *frame.controls;
  const RenderMode renderMode = renderModeOf(controls);
  const RenderModeInfo& mode = renderModeInfo(renderMode);
  const MergePlacement merge = frame.merge != nullptr ? *frame.merge : MergePlacement{};
  const bool bandClears = mode.clears == ClearSite::InBands;

  // Background and depth. The view is cleared to 0 unless "mot. blur" is "on": then the
  // previous image is faded here, before every pass, in every mode, and band workers clear
  // only their depth. The depth gets the far value of the mode's depth format in every entry
  // the mode uses. Only what the last frame left otherwise is cleared: its view area, and
  // its depth area when it left the same far value in as many entries a pixel (the whole
  // depth buffer otherwise). Modes that clear in their bands do it on their raster workers;
  // this thread clears for the main-thread modes: their passes run here too and find the
  // buffers in this core's caches (cleared on other cores, a main-thread mode draws slower).
  const bool clearView = controls.option(kMotionBlur) == option::kOff;
  const ViewArea wholeView = wholeViewArea(surfaces.width, surfaces.height);
  const ViewArea viewClear = clearView ? surfaces.viewArea : ViewArea{};
  const bool depthKnown = surfaces.depthEntries == mode.depthEntriesPerPixel &&
                          surfaces.depthFar == mode.depthClear;
  const ViewArea depthClear = depthKnown ? surfaces.depthArea : wholeView;
  if (!clearView) fadeView(surfaces.viewBuffer.data(), surfaces.width, surfaces.height);
  if (!bandClears) {
    clearViewArea(surfaces.viewBuffer.data(), surfaces.width, viewClear);
    clearDepthArea(surfaces.depthBuffer.data(), surfaces.width, depthClear,
                   mode.depthEntriesPerPixel, mode.depthClear);
  }

  // Geometry: screenVertices relative to the view centre, viewNormals.
  buildRotationMatrix(view);
  projectMesh(view, mesh, merge, frame.controlNet);
  rotateNormals(view, mesh);

  // Mode 0's shadows read screenVertices before the view centre is added: this thread
  // computes the shadow point of every vertex (it writes no view or depth entry); each band
  // worker then marks its rows of the shadow mask, draws its rows of the backdrop and darkens
  // its marked pixels, after its clears and before its faces, the order of the pass on one
  // thread.
  if (mode.prePass == PrePass::ShadowBackdrop) {
    computeShadowPoints(mesh, *frame.lights, surfaces.width, surfaces.height,
                        surfaces.shadowPoints.data());
  }

  // The dragged element follows the mouse; from here on screenVertices are view pixels.
  if (frame.drag != nullptr) applyDragFeedback(mesh, *frame.drag);
  finishProjection(view, mesh, merge);

  // Screen points, rounded once for every face and band that reads them. In the modes that
  // say so, the faces stay inside the columns and rows these points span.
  ViewArea drawn = wholeView;
  if (mode.roundsVertices) {
    const uint32_t count = std::min<uint32_t>(mesh.vertexCount, surfaces.screenPoints.size());
    roundScreenPoints(mesh.screenVertices.data(), count, surfaces.screenPoints.data());
    if (mode.insideVertexBounds) {
      drawn = screenPointArea(surfaces.screenPoints.data(), count, surfaces.width,
                              surfaces.height);
    }
  }

  // The faces nearest first, once for every band, in the modes that draw them so.
  const bool nearFirst = mode.drawsNearFirst && mesh.faceCount <= kNearFirstMaxFaces;
  if (nearFirst) {
    nearFirstFaceOrder(mesh.faces.data(), mesh.faceCount, surfaces.screenPoints.data(),
                       std::min<uint32_t>(mesh.vertexCount, surfaces.screenPoints.size()),
                       surfaces.faceSteps.data(), surfaces.faceOrder.data());
  }

  // Mode 0's vertex colours, once per vertex for the faces of every band.
  if (mode.prePass == PrePass::ShadowBackdrop) {
    const uint32_t count = std::min<uint32_t>(mesh.vertexCount, surfaces.spotColours.size());
    spotLightVertexColours(mesh.screenVertices.data(), mesh.viewNormals.data(), count,
                           *frame.lights, surfaces.spotColours.data());
  }

  // The pre-passes over view pixels (nearest depths), over the clears above. Depth peeling
  // counts its coverage and lays out its fragment lists on each quadrant worker.
  const RasterScene scene{renderMode, &mesh, surfaces.screenPoints.data(),
                          frame.maps->textureImage.data(), frame.maps->environmentMap.data(),
                          frame.maps->lightMap.data(), frame.maps->bumpSlopes.data(), frame.lights,
                          mode.prePass == PrePass::ShadowBackdrop ? surfaces.spotColours.data()
                                                                  : nullptr,
                          nearFirst ? surfaces.faceOrder.data() : nullptr,
                          nearFirst ? uint32_t{mesh.faceCount} : 0u,
                          processorFillerIsa()};
  const RasterTarget target{surfaces.viewBuffer.data(),
                            surfaces.depthBuffer.data(),
                            surfaces.width,
                            surfaces.height,
                            {surfaces.coverageCounts.data(), surfaces.fragmentListStart.data(),
                             surfaces.fragmentStore.data()},
                            surfaces.faceWriters.data()};
  if (mode.prePass != PrePass::ShadowBackdrop) runPrePass(mode.prePass, scene, target);

  // Rasterization: one worker per band of a split layout (runWorkers returns when all have
  // ended), or this thread over the whole view. A mode without a draw entry starts workers
  // only when they clear.
  RasterJob job{scene,
                target,
                mode.layout,
                bandClears ? viewClear : ViewArea{},
                bandClears ? depthClear : ViewArea{},
                mode.depthClear,
                mode.depthEntriesPerPixel,
                clearView};
  if (mode.prePass == PrePass::ShadowBackdrop) {
    job.backdropTexture = frame.maps->textureImage.data();
    job.shadowMask = surfaces.shadowMask.data();
    job.shadowPoints = surfaces.shadowPoints.data();
  }
  if (nearFirst) job.bandStrips = surfaces.bandStrips.data();
  const bool onMainThread = mode.layout == BandLayout::WholeView;
  const bool workersNeeded = !onMainThread && (mode.draw != nullptr || bandClears);
  frame.workers->runWorkers(workersNeeded ? bandCount(mode.layout) : 0, rasterWorker, &job);
  if (onMainThread) {
    rasterizeMesh(job.scene, job.target, bandOf(mode.layout, 0, surfaces.width, surfaces.height));
  }

  // What this frame leaves for the next one to clear: a faded view keeps what it held.
  surfaces.viewArea = clearView ? drawn : wholeView;
  surfaces.depthArea = drawn;
  surfaces.depthFar = mode.depthClear;
  surfaces.depthEntries = mode.depthEntriesPerPixel;

  // The overlays: the teaset control net, the triangulation area with its handles, then the
  // outline of the current profile segment of a generated object.
  const bool netShown = frame.teaset != nullptr && frame.controlNet.projected != nullptr &&
                        frame.controlNet.count == frame.teaset->controlPoints.size() &&
                        controls.option(kBezierSurface) != option::kBezierOff &&
                        controls.option(kBezierDerives) == option::kOn;
  const bool areaShown =
      frame.area != nullptr && controls.option(kSetTriangulationArea) == option::kOn;
  if (netShown || areaShown) {
    // The overlays that draw handle ids start from an empty pick map, once per frame:
    // handles of earlier frames would stay pickable where they no longer are. (Empty, not
    // 0: a map of zeros would name control point 0 at every pixel.)
    MarkerTarget markers = viewMarkerTarget(surfaces);
    clearPickMap(markers.map, sizeof(uint32_t));  // the layout of 32-bit ids
    if (netShown) drawControlNet(markers, *frame.teaset, frame.controlNet.projected);
    if (areaShown) drawTriangulationOverlay(markers, *frame.area);
  }
  const uint8_t object = controls.option(kCurrentObject);
  if (isGeneratedObject(object)) {
    surfaces.viewArea = wholeView;
    drawSegmentOutline(mesh, currentSegmentVertices(object, frame.currentSegment),
                       surfaces.viewBuffer.data(), surfaces.width, surfaces.height);
  }
}

}  // namespace karvex
