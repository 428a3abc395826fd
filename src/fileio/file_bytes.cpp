// The read is bounded by the size the file system reports; a file that ends early, or that
// still has bytes after that size, fails rather than giving a partial or cut image.

#include "fileio/file_bytes.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>

namespace karvex {

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return false;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uintmax_t>(std::numeric_limits<std::streamsize>::max()) ||
      size > std::numeric_limits<size_t>::max()) {
    return false;
  }

  std::ifstream file(path, std::ios::binary);
  if (!file) return false;

  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto count = static_cast<std::streamsize>(size);
  if (count > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), count)) return false;
  if (file.peek() != std::ifstream::traits_type::eof()) return false;

  out.swap(bytes);
  return true;
}

}  // namespace karvex
