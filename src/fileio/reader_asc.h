#pragma once
// The 3D Studio ASCII export reader: forward searches for a few keywords and the numbers
// behind them. Every search stops at the end of the text.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fileio/load_failure.h"
#include "fileio/object_file.h"
#include "mesh/mesh.h"

namespace karvex {

// The counts of the header, or nothing when the text is rejected. A rejection is described
// in *failure when failure is not null: no "Vertices" (not an object), a count of 0 or
// above 65,534, or damaged at the byte where a search that ran into the end began or where
// a number is wrong.
std::optional<MeshCounts> readAscCounts(const char* text, size_t size,
                                        LoadFailure* failure = nullptr);

// Fills counts.vertices positions and counts.faces faces, each followed by an all-ones
// end-marker word (the arrays need one slot more). False when the text is rejected, with
// the reason in *failure as for readAscCounts.
bool readAscMesh(const char* text, size_t size, Vector3f* positions, FaceIndices* faces,
                 LoadFailure* failure = nullptr);

// The value of the run of digits that ends at lastDigit (at most 9 digits are read, none
// before text[0]), as an unsigned 16-bit number: the low 16 bits of the value.
uint16_t parseUnsigned(const char* text, size_t lastDigit);

// The decimal number at first: optional "-", digits, optional "." and up to six fraction
// digits (later ones are not read), no exponent ("1.5e-3" reads as 1.5). Summed in double,
// rounded to float once. A lone "-" or "." reads as 0. *end (if given) receives the index
// after the last byte read; nothing at or past size is read.
float parseDecimalFloat(const char* text, size_t size, size_t first, size_t* end = nullptr);

}  // namespace karvex
