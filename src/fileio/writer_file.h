#pragma once
// Replacing a file without ever losing the old one: the new contents go to a fresh file
// in the same directory, which is renamed over the target only once it is complete.

#include <cstddef>
#include <filesystem>

namespace karvex {

// Writes size bytes to target. The bytes are first written to a newly created, uniquely
// named hidden file next to target (".NAME.tmpXXXXXXXX"), then renamed onto target. On any
// failure the temporary file is removed, target is left as it was and false is returned.
bool replaceFileContents(const std::filesystem::path& target, const void* data, size_t size);

}  // namespace karvex
