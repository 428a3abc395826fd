#pragma once
#include "mesh/mesh.h"

namespace karvex {

// One TexCoord per vertex from its position by the given projection, plus the extra entry
// computed from the slot behind the last vertex.
void buildTexCoords(Mesh& mesh, TexMapping mapping);
TexCoord texCoordFor(Vector3f p, TexMapping mapping);

}  // namespace karvex
