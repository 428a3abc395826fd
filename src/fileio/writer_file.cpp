// The temporary file is created with fopen's exclusive mode ("x"), so an existing file of
// the same name is never opened or truncated; a name already taken just means another try
// with a new random suffix. The rename within one directory replaces target in one step.

#include "fileio/writer_file.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace karvex {
namespace {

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

bool writeAllAndClose(std::FILE* file, const void* data, size_t size) {
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

bool replaceFileContents(const std::filesystem::path& target, const void* data, size_t size) {
  const std::filesystem::path directory = target.parent_path();
  const std::string prefix = "." + target.filename().string() + ".tmp";

  std::mt19937_64 names(temporarySeed());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path temporary = directory / (prefix + hexSuffix(names()));
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (file == nullptr) {
      std::error_code ec;
      // A taken name is tried again; anything else (no directory, no permission) is final.
      if (std::filesystem::exists(std::filesystem::symlink_status(temporary, ec))) continue;
      return false;
    }
    std::error_code ec;
    if (writeAllAndClose(file, data, size)) {
      std::filesystem::rename(temporary, target, ec);
      if (!ec) return true;
    }
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return false;
}

}  // namespace karvex
