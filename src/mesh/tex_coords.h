#pragma once
// Texture coordinates: one TexCoord per vertex by the "tex. mapp." projection.

#include "mesh/mesh.h"

namespace karvex {

// One TexCoord per vertex from its position by the given projection, plus the extra entry
// computed from the slot behind the last vertex.
void buildTexCoords(Mesh& mesh, TexMapping mapping);
// Computed in double, rounded to nearest (ties to even) and saturated to int16; NaN gives
// -32768. Spherically, the angle atan2(x, z) lies in (-pi, pi] whatever the signs of zero
// coordinates, atan2(0, 0) = 0, and the origin gets v = 256 (the middle row).
TexCoord texCoordFor(Vector3f p, TexMapping mapping);

}  // namespace karvex
