// renderFrame: clears, geometry, then rasterization on per-frame worker threads that each
// own one band of the view (or on the main thread for the line and point modes).

#include "frame/frame_driver.h"

#include <bit>

#include "panel/plot.h"
#include "raster/conventions.h"
#include "raster/rasterizer.h"

namespace karvex {

namespace {

// What every raster worker of one frame reads; the workers only read it.
struct RasterJob {
  RasterScene scene;
  RasterTarget target;
};

void rasterWorker(void* context, int index) {
  const RasterJob& job = *static_cast<const RasterJob*>(context);
  rasterizeMesh(job.scene, job.target, index);
}

bool drawsOnMainThread(int renderMode) { return renderMode >= 9 && renderMode <= 14; }

}  // namespace

uint32_t depthClearValue(int renderMode) {
  const bool floatDepth =
      renderMode == 9 || renderMode == 10 || (renderMode >= 15 && renderMode <= 20);
  return floatDepth ? std::bit_cast<uint32_t>(kFarDepth)
                    : static_cast<uint32_t>(kIntegerDepthClear);
}

uint32_t depthClearEntries(int renderMode, int width, int height) {
  const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  return renderMode == 19 ? 4 * pixels : pixels;  // mode 19 keeps four depths per pixel
}

int rasterWorkerCount(int renderMode) {
  if (renderMode >= 0 && renderMode <= 8) return 2;    // top and bottom half
  if (renderMode >= 15 && renderMode <= 19) return 4;  // quadrants
  return 0;
}

void renderFrame(FrameContext& frame) {
  Mesh& mesh = *frame.mesh;
  ViewState& view = *frame.view;
  ViewSurfaces& surfaces = *frame.surfaces;
  const ControlTable& controls = *frame.controls;
  const int renderMode = controls.option(kDrawModel);
  const MergePlacement merge = frame.merge != nullptr ? *frame.merge : MergePlacement{};
  const uint32_t pixels = static_cast<uint32_t>(surfaces.width) * surfaces.height;

  // 1. Background. With "mot. blur" on, the previous image stays (fading and blurring it
  //    is the motion blur's).
  if (controls.option(kMotionBlur) == option::kOff) {
    fillWords(surfaces.viewBuffer.data(), pixels, 0);
  }

  // 2. Depth: the far value of the mode's depth format.
  fillWords(surfaces.depthBuffer.data(),
            depthClearEntries(renderMode, surfaces.width, surfaces.height),
            depthClearValue(renderMode));

  // 3. Geometry: screenVertices relative to the view centre, viewNormals.
  buildRotationMatrix(view);
  projectMesh(view, mesh, merge, frame.controlNet);
  rotateNormals(view, mesh);

  // 4. Mode 0's backdrop and shadow come with the shadow pass.

  // 5. The dragged element follows the mouse; from here on screenVertices are view pixels.
  if (frame.drag != nullptr) applyDragFeedback(mesh, *frame.drag);
  finishProjection(view, mesh, merge);

  // 6. Mode 20's fragment lists and depth-peeling workers come with depth peeling.
  // 7. The depth pre-passes of modes 17 to 19 come with glass and weighted transparency.

  // 8 and 9. Rasterization: two or four pinned workers, each drawing its own band of the
  //    view, or the main thread over the whole view. runWorkers returns when all have ended.
  RasterJob job{RasterScene{renderMode, &mesh, frame.maps->textureImage.data(),
                            frame.maps->environmentMap.data(), frame.maps->lightMap.data(),
                            frame.maps->bumpMap.data(), frame.lights},
                RasterTarget{surfaces.viewBuffer.data(), surfaces.depthBuffer.data(),
                             surfaces.width, surfaces.height}};
  const int workers = rasterWorkerCount(renderMode);
  frame.workers->runWorkers(workers, rasterWorker, &job);  // 0: a frame without workers
  if (drawsOnMainThread(renderMode)) rasterizeMesh(job.scene, job.target, 1);

  // 10. Mode 20's fragment store is released by depth peeling.
  // 11 to 13. The overlays (teaset control net, triangulation area, current profile segment)
  //    come with the features that own them.
}

}  // namespace karvex
