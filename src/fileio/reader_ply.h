#pragma once
// The Stanford PLY reader: ASCII, binary little-endian and binary big-endian. The "vertex"
// element's x, y and z, the "face" element's index lists (fan-triangulated) and a
// "tristrips" element's strips; every other property and element is stepped over.

#include <cstddef>
#include <cstdint>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"

namespace karvex {

// Fills mesh (replaced whole) from the image, which starts with "ply". The data starts
// right after the line "end_header", whatever its first byte. Strips are split at the index
// -1; n indices give n - 2 triangles. False when the image is refused, with *failure (when
// given) saying why: damaged at the byte of a bad header line or value, data that ends
// early, a vertex element without x, y or z, a negative index or one past the last vertex;
// or no vertices or no triangles.
bool readPlyMesh(const uint8_t* bytes, size_t size, ImportedMesh& mesh,
                 LoadFailure* failure = nullptr);

}  // namespace karvex
