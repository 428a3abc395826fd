#pragma once
// renderFrame: one complete image of the mesh in the view buffer.

#include "frame/geometry.h"
#include "frame/surfaces.h"
#include "frame/worker_threads.h"
#include "maps/lights.h"
#include "maps/map_set.h"
#include "mesh/mesh.h"
#include "mesh/pick_map.h"
#include "mesh/triangulation_area.h"
#include "panel/control_table.h"
#include "shapes/teaset.h"

namespace karvex {

// The records one frame reads and writes. merge and drag may be null (the merged object at
// its initial place, no drag); controlNet.count is 0 unless a teaset control net is shown;
// area may be null (no triangulation-area overlay, whatever "set t.area" shows).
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
  const TeasetSelection* teaset = nullptr;  // its net is drawn while controlNet holds it
  uint8_t currentSegment = 0;  // the profile segment outlined while a generated object is current
  const TriangulationArea* area = nullptr;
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

// Clears the view (fades it when "mot. blur" is "on") and the depth buffer, runs the geometry
// stage and the mode's pre-pass, and rasterizes the mesh in the render mode of
// "dr. model": on one worker per band of the mode's layout, or on this thread for the
// whole-view modes. Then the overlays: the pick map is emptied and, while a teaset object is
// shown with "b. derives" on, its control net is drawn; with "set t.area" on, the
// triangulation area with its handles.
void renderFrame(FrameContext& frame);

// The pick map over the surfaces' storage and the view buffer, for markers and picking.
MarkerTarget viewMarkerTarget(ViewSurfaces& surfaces);

// The triangulation-area overlay: the outline from corner A to corner B in pure green, then
// the handle markers of A (id kAreaHandleA) and B (kAreaHandleB) into the view and the pick
// map (which renderFrame empties before it).
void drawTriangulationOverlay(MarkerTarget& target, const TriangulationArea& area);

}  // namespace karvex
