#pragma once
// The STL reader, ASCII and binary. Corners with identical coordinates become one vertex,
// in the order they are first seen.

#include <cstddef>
#include <cstdint>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"

namespace karvex {

// Fills mesh (replaced whole) from the image. Binary when the image is 84 + 50 n bytes
// long for the triangle count n at byte 80 (whatever its 80-byte header says), otherwise
// ASCII, which must start with "solid" and hold no 0 byte: facets of "outer loop", three
// "vertex x y z" lines and "endloop". Coordinates equal as numbers (0 and -0 included) are
// identical. False when the image is refused, with *failure (when given) saying why: neither
// form, damaged at the byte of a bad number or a loop without three vertices, or no
// triangles.
bool readStlMesh(const uint8_t* bytes, size_t size, ImportedMesh& mesh,
                 LoadFailure* failure = nullptr);

}  // namespace karvex
