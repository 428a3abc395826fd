#pragma once
// The green outline around the current profile segment of a generated object.

#include <cstdint>

#include "mesh/mesh.h"
#include "shapes/generated_shapes.h"

namespace karvex {

// The bounding rectangle of the view positions (screenVertices) of the vertices in range,
// its corners clamped into [1, width - 3] x [1, height - 3] and rounded, as a pure green
// outline in the view. Only vertices below vertexCount count: after another object
// replaced the generated one (a loaded file, a teaset object) the range may reach past
// the mesh, and with no vertex left nothing is drawn. Both corners are clamped into the
// view, so a segment wholly off the view is outlined along the view's edge, never
// outside it.
void drawSegmentOutline(const Mesh& mesh, VertexRange range, uint32_t* viewBuffer, int width,
                        int height);

}  // namespace karvex
