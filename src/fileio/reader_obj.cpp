// The OBJ reader: one statement a line, only "v" and "f" read.

#include "fileio/reader_obj.h"

#include <limits>

#include "fileio/text_numbers.h"

namespace karvex {
namespace {

bool damagedAt(LoadFailure* failure, const char* begin, const char* at) {
  noteLoadFailure(failure, LoadProblem::Damaged, static_cast<uint64_t>(at - begin));
  return false;
}

// The position index of a corner token "i", "i/t", "i//n" or "i/t/n" as a 0-based index,
// given the vertices read so far; false for 0, a relative index before the first vertex,
// or anything that is not a number.
bool cornerIndex(std::string_view token, uint64_t verticesSoFar, uint64_t& index) {
  const size_t slash = token.find('/');
  int64_t value = 0;
  if (!parseIntegerToken(token.substr(0, slash), value) || value == 0) return false;
  if (value > 0) {
    index = static_cast<uint64_t>(value) - 1;
  } else {
    const uint64_t back = static_cast<uint64_t>(-(value + 1)) + 1;  // no overflow at INT64_MIN
    if (back > verticesSoFar) return false;
    index = verticesSoFar - back;
  }
  return index < std::numeric_limits<uint32_t>::max();
}

}  // namespace

bool readObjMesh(const uint8_t* bytes, size_t size, ImportedMesh& mesh, LoadFailure* failure) {
  const char* begin = reinterpret_cast<const char*>(bytes);
  TextCursor text{begin, begin + size};
  ImportedMesh read;
  std::vector<uint32_t> corners;
  // The largest corner index and where it stands: indices may point at vertices that come
  // later in the file, so they are checked against the count at the end.
  uint64_t largestIndex = 0;
  const char* largestAt = begin;

  while (!text.done()) {
    text.skipBlanks();
    const std::string_view keyword = text.lineToken();
    if (keyword == "v") {
      Vector3f p{};
      float* axes[3] = {&p.x, &p.y, &p.z};
      for (float* axis : axes) {
        text.skipBlanks();
        const char* at = text.at;
        if (!parseFloatToken(text.lineToken(), *axis)) return damagedAt(failure, begin, at);
      }
      read.positions.push_back(p);
      if (read.overLimit()) {
        noteLoadFailure(failure, LoadProblem::TooManyElements);
        return false;
      }
    } else if (keyword == "f") {
      corners.clear();
      for (;;) {
        text.skipBlanks();
        const char* at = text.at;
        const std::string_view token = text.lineToken();
        if (token.empty() || token.front() == '#') break;  // the line's end or a comment
        uint64_t index = 0;
        if (!cornerIndex(token, read.positions.size(), index)) {
          return damagedAt(failure, begin, at);
        }
        if (index > largestIndex) {
          largestIndex = index;
          largestAt = at;
        }
        corners.push_back(static_cast<uint32_t>(index));
      }
      appendFan(read.triangles, corners.data(), corners.size());
      if (read.overLimit()) {
        noteLoadFailure(failure, LoadProblem::TooManyElements);
        return false;
      }
    }
    text.skipLine();  // the rest of the statement: "w" of a vertex, any other statement
  }

  if (!read.triangles.empty() && largestIndex >= read.positions.size()) {
    return damagedAt(failure, begin, largestAt);
  }
  return takeReadMesh(read, mesh, failure);
}

}  // namespace karvex
