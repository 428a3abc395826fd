#pragma once
// The 3D Studio binary writer ("object.3ds"): one unnamed object whose triangle mesh holds
// the screenVertices of the last frame and the faces.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "mesh/mesh.h"

namespace karvex {

// The whole file of 41 + 12 V + 8 F bytes, little-endian, from vertexCount, faceCount,
// screenVertices and faces (the arrays must hold at least the counts).
std::vector<uint8_t> buildObject3ds(const Mesh& mesh);

// Writes "object.3ds" into directory (the current directory when empty), replacing an
// existing file only once the new one is complete (see replaceFileContents). False when
// nothing was written, with the reason in *error when error is not null.
bool writeObject3ds(const Mesh& mesh, const std::filesystem::path& directory = {},
                    std::error_code* error = nullptr);

}  // namespace karvex
