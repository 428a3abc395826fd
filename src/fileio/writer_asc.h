#pragma once
// The ASCII export writer ("object.asc") and the number formats it uses. The file holds one
// object: the faces and, as coordinates, the screenVertices of the last frame.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>

#include "mesh/mesh.h"

namespace karvex {

// Decimal digits without leading zeros or any other character.
std::string formatUnsigned(uint64_t value);

// Sign character ("-" when the sign bit is set, -0 included, otherwise a space), the
// integer part truncated toward zero, ".", then up to six fraction digits, truncated, that
// stop early once the rest is exactly 0 (at least one digit). Evaluated in double.
// Non-finite values have no such form and are written as 0.0 behind their sign character.
std::string formatFloat(float value);

// The whole text, lines ended by CR LF, from vertexCount, faceCount, screenVertices and
// faces (the arrays must hold at least the counts).
std::string buildObjectAsc(const Mesh& mesh);

// Writes "object.asc" into directory (the current directory when empty), replacing an
// existing file only once the new one is complete (see replaceFileContents). False when
// nothing was written, with the reason in *error when error is not null.
bool writeObjectAsc(const Mesh& mesh, const std::filesystem::path& directory = {},
                    std::error_code* error = nullptr);

}  // namespace karvex
