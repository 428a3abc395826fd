#pragma once
// Replacing a file without ever losing the old one: the new contents go to a fresh file
// in the same directory, which is renamed over the target only once it is complete.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace karvex {

// Writes size bytes to target. The bytes are first written to a newly created, uniquely
// named hidden file next to target (".NAME.tmpXXXXXXXX"), then renamed onto target. The new
// file keeps the permission bits (rwx for user, group and others) of a regular file it
// replaces; a symbolic link named target is replaced by the new file, never followed. On
// any failure the temporary file is removed, target is left as it was and the reason is
// returned (e.g. permission denied, is a directory, no space left on device); an empty
// error_code means success.
std::error_code replaceFileContents(const std::filesystem::path& target, const void* data,
                                    size_t size);

// Writes size bytes to file, flushes and closes it (always); the first failure's reason.
std::error_code writeAllAndClose(std::FILE* file, const void* data, size_t size);

}  // namespace karvex
