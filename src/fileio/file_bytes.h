#pragma once
// Whole-file reads for object files and raw textures.

#include <cstdint>
#include <string>
#include <vector>

namespace karvex {

// Reads the regular file at path whole into out. False (out untouched) when the file is
// missing, not a regular file, cannot be opened or read, or changes size while being read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace karvex
