#pragma once
// The Bezier control net of the teaset object over the rendered view: the 4 by 4 grid of
// each patch in green, and a marker on every control point with its index in the pick map.

#include "mesh/pick_map.h"
#include "shapes/teaset.h"

namespace karvex {

constexpr uint32_t kControlNetColour = 0x0000FF00;  // green, fourth byte 0

// For each patch in order, its 12 row segments then its 12 column segments, each drawn only
// when both rounded ends lie in 1 <= x <= W - 1, 1 <= y <= H - 1 (no clipping); then, for
// every patch entry in order, a handle marker at its rounded position with the control
// point's index as id. projected holds the selection's control points in view pixels.
void drawControlNet(MarkerTarget& target, const TeasetSelection& selection,
                    const Vector3f* projected);

}  // namespace karvex
