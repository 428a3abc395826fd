#pragma once
#include <cstdint>

#include "mesh/mesh.h"
#include "shapes/profile_editor.h"

namespace karvex {

// Builds the object of a "cur object" option into the mesh (sized for it, mergedCount 0)
// without refreshing it. A generated object first redraws the profile editor into
// editorBitmap (400 x 400), which also samples the profile it is built from. Returns
// false, leaving the mesh alone, for "file", which the caller rebuilds from the kept
// object file.
bool buildShape(Mesh& mesh, uint8_t objectOption, ProfileEditor& editor, uint32_t* editorBitmap);

}  // namespace karvex
