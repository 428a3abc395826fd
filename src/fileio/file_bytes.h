#pragma once
// Reading files into memory: whole object files (up to a size limit) and the first bytes of
// a raw texture.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/load_failure.h"

namespace karvex {

// Far larger than any object file (65,534 vertices and faces take under 3 MB as 3DS and
// about 10 MB as ASC text): such a file is refused from its size without being read.
constexpr uint64_t kMaxObjectFileBytes = uint64_t{256} << 20;

// Reads the regular file at path whole into out. False, with out untouched and *failure
// (when given) saying why, when the file is missing, a directory or not a regular file,
// larger than maxBytes (refused before anything is read), cannot be opened or read,
// changes size while being read, or its buffer cannot be allocated.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                   LoadFailure* failure = nullptr, uint64_t maxBytes = kMaxObjectFileBytes);

// Reads only the first count bytes of the regular file at path into out (resized to count).
// A file shorter than count bytes is refused as TooSmall; otherwise fails as readWholeFile.
bool readFilePrefix(const std::string& path, size_t count, std::vector<uint8_t>& out,
                    LoadFailure* failure = nullptr);

}  // namespace karvex
