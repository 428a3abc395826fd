#pragma once
#include <cstdint>

#include "mesh/mesh.h"

namespace karvex {

// Builds the object of a "cur object" option into the mesh (sized for it, mergedCount 0)
// without refreshing it. Returns false, leaving the mesh alone, for the options this
// function does not build: "file" (rebuilt from the kept object file by the caller) and
// the objects generated from the curve editor's profile.
bool buildShape(Mesh& mesh, uint8_t objectOption);

}  // namespace karvex
