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

// The records one frame reads and writes.
struct FrameContext {
  Mesh* mesh;
  ViewState* view;
  const ControlTable* controls;
  const LightRig* lights;
  const MapSet* maps;
  ViewSurfaces* surfaces;
  WorkerThreads* workers;
  const MergePlacement* merge;
  const DragFeedback* drag;
  ControlNetProjection controlNet;
};

void renderFrame(FrameContext& frame);

// The depth clear value and entry count of a render mode.
uint32_t depthClearValue(int renderMode);
uint32_t depthClearEntries(int renderMode, int width, int height);

}  // namespace karvex
