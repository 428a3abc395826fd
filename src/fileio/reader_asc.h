#pragma once
// The 3D Studio ASCII export reader: forward searches for a few keywords and the numbers
// behind them. Every search stops at the end of the text.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fileio/object_file.h"
#include "mesh/mesh.h"

namespace karvex {

std::optional<MeshCounts> readAscCounts(const char* text, size_t size);

// Fills counts.vertices positions and counts.faces faces, each followed by an all-ones
// end-marker word (the arrays need one slot more). False when the text is rejected.
bool readAscMesh(const char* text, size_t size, Vector3f* positions, FaceIndices* faces);

// The value of the run of digits that ends at lastDigit (at most 9 digits are read), as
// an unsigned 16-bit number.
uint16_t parseUnsigned(const char* text, size_t lastDigit);

// A decimal number without exponent at first: optional "-", digits, optional "." and up to
// seven fraction digits; *end (if given) receives the index after the last byte read.
float parseDecimalFloat(const char* text, size_t size, size_t first, size_t* end = nullptr);

}  // namespace karvex
