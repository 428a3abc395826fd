#pragma once
// The Wavefront OBJ reader: every "v" position in file order and every "f" polygon,
// fan-triangulated, of every group and object. Bounded by the end of the text.

#include <cstddef>
#include <cstdint>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"

namespace karvex {

// Fills mesh (replaced whole) from the text. Corner indices are 1-based, or negative for
// relative ones (-1 is the last "v" so far); only the position index of "v/t/n" is used,
// and a "#" ends the corners (a comment).
// Texture coordinates, normals, lines, points and every other statement are ignored. False
// when the text is refused, with *failure (when given) saying why: damaged at the byte of a
// bad number or index (an index of 0, a relative one before the first vertex, one past the
// last vertex), or no vertices or no triangles.
bool readObjMesh(const uint8_t* bytes, size_t size, ImportedMesh& mesh,
                 LoadFailure* failure = nullptr);

}  // namespace karvex
