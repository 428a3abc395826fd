#pragma once
// renderFrame: one complete image of the mesh in the view buffer.

#include "frame/geometry.h"
#include "frame/surfaces.h"
#include "frame/worker_threads.h"
#include "maps/lights.h"
#include "maps/map_set.h"
#include "mesh/mesh.h"
#include "panel/control_table.h"

namespace karvex {

// The records one frame reads and writes. merge and drag may be null (the merged object at
// its initial place, no drag); controlNet.count is 0 unless a teaset control net is shown.
struct FrameContext {
  Mesh* mesh = nullptr;
  ViewState* view = nullptr;
  const ControlTable* controls = nullptr;
  const LightRig* lights = nullptr;
  const MapSet* maps = nullptr;
  ViewSurfaces* surfaces = nullptr;
  WorkerThreads* workers = nullptr;
  const MergePlacement* merge = nullptr;
  const DragFeedback* drag = nullptr;
  ControlNetProjection controlNet;
};

// The context of a frame over the records every frame needs; the merged-object placement,
// the drag and the control net stay at their defaults until a caller sets them.
inline FrameContext makeFrameContext(Mesh& mesh, ViewState& view, const ControlTable& controls,
                                     const LightRig& lights, const MapSet& maps,
                                     ViewSurfaces& surfaces, WorkerThreads& workers) {
  FrameContext frame;
  frame.mesh = &mesh;
  frame.view = &view;
  frame.controls = &controls;
  frame.lights = &lights;
  frame.maps = &maps;
  frame.surfaces = &surfaces;
  frame.workers = &workers;
  return frame;
}

// Clears the view (unless "mot. blur" is "on") and the depth buffer, runs the geometry
// stage and rasterizes the mesh in the render mode of "dr. model".
void renderFrame(FrameContext& frame);

// The depth clear value and entry count of a render mode.
uint32_t depthClearValue(int renderMode);
uint32_t depthClearEntries(int renderMode, int width, int height);

// Raster worker threads of a render mode: 2 (half rows) in modes 0 to 8, 4 (quadrants) in
// modes 15 to 19, none otherwise (modes 9 to 14 draw on the main thread).
int rasterWorkerCount(int renderMode);

}  // namespace karvex
