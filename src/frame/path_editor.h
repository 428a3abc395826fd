#pragma once
// One frame of the long pipe's path editor: the path projected with the current view, its
// sampled curve, control polygon and control-point markers, in place of the rendered mesh.

#include "frame/geometry.h"
#include "mesh/mesh_edit.h"
#include "mesh/pick_map.h"
#include "shapes/long_pipe.h"

namespace karvex {

constexpr uint32_t kPathCurveColour = 0x00FFFFFF;    // white dots
constexpr uint32_t kPathPolygonColour = 0x0000FF00;  // green lines

// Projects the control points into path.screenPoints (the dragged one moved by the drag's
// offset), samples the curve from them into the path's own curve storage, clears the view
// to 0 and draws the curve points, the control polygon (each line only when both rounded
// ends lie inside the view) and the control-point markers with ids 0 .. 3 s into the
// emptied pick map. The mesh is not touched.
void drawPathEditor(LongPipePath& path, ViewState& view, const EditDrag& drag,
                    MarkerTarget& target);

}  // namespace karvex
