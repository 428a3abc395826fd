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

// The value of the run of digits that ends at lastDigit (at most 9 digits are read, none
// before text[0]), as an unsigned 16-bit number: the low 16 bits of the value.
uint16_t parseUnsigned(const char* text, size_t lastDigit);

// The decimal number at first: optional "-", digits, optional "." and up to six fraction
// digits (later ones are not read), no exponent ("1.5e-3" reads as 1.5). Summed in double,
// rounded to float once. A lone "-" or "." reads as 0. *end (if given) receives the index
// after the last byte read; nothing at or past size is read.
float parseDecimalFloat(const char* text, size_t size, size_t first, size_t* end = nullptr);

}  // namespace karvex
