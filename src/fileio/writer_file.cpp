// The temporary file is created with fopen's exclusive mode ("x"), so an existing file of
// the same name is never opened or truncated; a name already taken just means another try
// with a new random suffix. It gets the replaced file's permission bits before any byte is
// written into it. The rename within one directory replaces target in one step, and
// replaces a symbolic link itself rather than the file it points to.

#include "fileio/writer_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace karvex {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 32;

// A 64-bit seed that differs between processes and calls.
uint64_t temporarySeed() {
  uint64_t seed = static_cast<uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (static_cast<uint64_t>(device()) << 32) | device();
  } catch (...) {
    // No entropy source: the clock alone still varies between calls.
  }
  return seed;
}

std::string hexSuffix(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string suffix(8, '0');
  for (char& c : suffix) {
    c = kDigits[value & 0xF];
    value >>= 4;
  }
  return suffix;
}

// The reason of the last failed C library call, or fallback when it left none.
std::error_code lastError(std::errc fallback) {
  return errno != 0 ? std::error_code(errno, std::generic_category())
                    : std::make_error_code(fallback);
}

}  // namespace

std::error_code writeAllAndClose(std::FILE* file, const void* data, size_t size) {
  std::error_code error;
  errno = 0;
  if (size > 0 && std::fwrite(data, 1, size, file) != size) error = lastError(std::errc::io_error);
  errno = 0;
  if (std::fflush(file) != 0 && !error) error = lastError(std::errc::io_error);
  errno = 0;
  if (std::fclose(file) != 0 && !error) error = lastError(std::errc::io_error);
  return error;
}

std::error_code replaceFileContents(const fs::path& target, const void* data, size_t size) {
  const fs::path directory = target.parent_path();
  const std::string prefix = "." + target.filename().string() + ".tmp";

  // The permission bits to keep: those of a regular file of that name (not of whatever a
  // symbolic link of that name points to; the link itself is replaced).
  std::error_code ec;
  const fs::file_status old = fs::symlink_status(target, ec);
  const bool keepPermissions = !ec && fs::is_regular_file(old);
  const fs::perms permissions = old.permissions() & fs::perms::all;

  std::mt19937_64 names(temporarySeed());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path temporary = directory / (prefix + hexSuffix(names()));
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (file == nullptr) {
      const std::error_code openError = lastError(std::errc::io_error);
      // A taken name is tried again; anything else (no directory, no permission) is final.
      if (fs::exists(fs::symlink_status(temporary, ec))) continue;
      return openError;
    }
    std::error_code error;
    if (keepPermissions) fs::permissions(temporary, permissions, error);
    if (error) {
      std::fclose(file);
    } else {
      error = writeAllAndClose(file, data, size);
    }
    if (!error) fs::rename(temporary, target, error);
    if (!error) return {};
    fs::remove(temporary, ec);
    return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

}  // namespace karvex
