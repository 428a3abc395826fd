// File reads bounded by the size the file system reports: a whole file fails rather than
// giving a partial or cut image when it ends early or still has bytes after that size, and
// a file above the limit is refused from its size alone.

#include "fileio/file_bytes.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>

namespace karvex {
namespace {

namespace fs = std::filesystem;

bool fail(LoadFailure* failure, LoadProblem problem, uint64_t amount = 0,
          std::string detail = {}) {
  if (failure != nullptr) *failure = {problem, amount, std::move(detail)};
  return false;
}

// The size of the regular file at path, or false with the reason.
bool regularFileSize(const std::string& path, uint64_t& size, LoadFailure* failure) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return fail(failure, LoadProblem::Missing);
  if (ec) return fail(failure, LoadProblem::Unreadable, 0, ec.message());
  if (fs::is_directory(status)) return fail(failure, LoadProblem::Directory);
  if (!fs::is_regular_file(status)) return fail(failure, LoadProblem::NotRegularFile);
  const uintmax_t reported = fs::file_size(path, ec);
  if (ec) return fail(failure, LoadProblem::Unreadable, 0, ec.message());
  size = reported;
  return true;
}

bool openForReading(const std::string& path, std::ifstream& file, LoadFailure* failure) {
  errno = 0;
  file.open(path, std::ios::binary);
  if (file) return true;
  const int error = errno;
  return fail(failure, LoadProblem::Unreadable, 0,
              error != 0 ? std::generic_category().message(error) : std::string());
}

// Reads count bytes into a new buffer that replaces out only when complete.
bool readBytes(std::ifstream& file, size_t count, std::vector<uint8_t>& out,
               LoadFailure* failure) {
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(count);
  } catch (const std::bad_alloc&) {
    return fail(failure, LoadProblem::OutOfMemory);
  }
  const auto length = static_cast<std::streamsize>(count);
  if (count > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), length)) {
    return fail(failure, LoadProblem::Unreadable, 0, "it ended before its size");
  }
  out.swap(bytes);
  return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, LoadFailure* failure,
                   uint64_t maxBytes) {
  uint64_t size = 0;
  if (!regularFileSize(path, size, failure)) return false;
  if (size > maxBytes || size > std::numeric_limits<size_t>::max() ||
      size > static_cast<uint64_t>(std::numeric_limits<std::streamsize>::max())) {
    return fail(failure, LoadProblem::TooLarge, maxBytes);
  }
  std::ifstream file;
  if (!openForReading(path, file, failure)) return false;
  std::vector<uint8_t> bytes;
  if (!readBytes(file, static_cast<size_t>(size), bytes, failure)) return false;
  if (file.peek() != std::ifstream::traits_type::eof()) {
    return fail(failure, LoadProblem::Unreadable, 0, "it grew while being read");
  }
  out.swap(bytes);
  return true;
}

bool readFilePrefix(const std::string& path, size_t count, std::vector<uint8_t>& out,
                    LoadFailure* failure) {
  uint64_t size = 0;
  if (!regularFileSize(path, size, failure)) return false;
  if (size < count) return fail(failure, LoadProblem::TooSmall, count);
  std::ifstream file;
  if (!openForReading(path, file, failure)) return false;
  return readBytes(file, count, out, failure);
}

}  // namespace karvex
