// The ASCII export reader. The text is not parsed line by line: the reader searches forward
// for a keyword and takes the numbers behind it, so any wording in between is tolerated.
// Every search and every number stops at the end of the text; running into it rejects.

#include "fileio/reader_asc.h"

#include <cstring>
#include <string_view>

namespace karvex {
namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);
constexpr size_t kMaxDigits = 9;
// Six fraction digits are read; a seventh and any later ones end the number, so that
// 12.3456789 reads as 12.345678.
constexpr int kMaxFractionDigits = 6;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A forward scan over the text; every position it returns lies inside the text.
struct AscText {
  const char* text;
  size_t size;

  // First occurrence of word that starts at or after from.
  size_t find(std::string_view word, size_t from) const {
    if (from > size || size - from < word.size()) return kNotFound;
    const std::string_view rest(text + from, size - from);
    const size_t at = rest.find(word);
    return at == std::string_view::npos ? kNotFound : from + at;
  }

  size_t findByte(char c, size_t from) const {
    if (from >= size) return kNotFound;
    const void* at = std::memchr(text + from, c, size - from);
    return at == nullptr ? kNotFound : static_cast<size_t>(static_cast<const char*>(at) - text);
  }

  size_t skipToDigit(size_t from) const {
    for (size_t i = from; i < size; ++i) {
      if (isDigit(text[i])) return i;
    }
    return kNotFound;
  }

  // The first byte that can start a decimal number: ".", "-" or a digit.
  size_t skipToNumber(size_t from) const {
    for (size_t i = from; i < size; ++i) {
      if (text[i] == '.' || text[i] == '-' || isDigit(text[i])) return i;
    }
    return kNotFound;
  }

  // One past the run of digits that starts at first.
  size_t endOfDigits(size_t first) const {
    size_t i = first;
    while (i < size && isDigit(text[i])) ++i;
    return i;
  }
};

// A rejected text: damaged at offset (where the search that failed began, or the number
// that is wrong), at most the end of the text.
bool damagedAt(const AscText& t, LoadFailure* failure, size_t offset) {
  noteLoadFailure(failure, LoadProblem::Damaged, offset < t.size ? offset : t.size);
  return false;
}

// The unsigned number whose run of digits starts at or after from. lastDigit receives the
// position of its last digit. A number of more than 9 digits, or none before the end of
// the text, rejects. The value is kept wide so that the callers' range checks see it
// before it is narrowed to 16 bits.
bool readUnsigned(const AscText& t, size_t from, uint32_t& value, size_t& lastDigit,
                  LoadFailure* failure) {
  const size_t first = t.skipToDigit(from);
  if (first == kNotFound) return damagedAt(t, failure, from);
  const size_t end = t.endOfDigits(first);
  if (end - first > kMaxDigits) return damagedAt(t, failure, first);
  value = 0;
  for (size_t i = first; i < end; ++i) value = value * 10 + static_cast<uint32_t>(t.text[i] - '0');
  lastDigit = end - 1;
  return true;
}

struct AscHeader {
  MeshCounts counts;
  size_t faceCountDigit = 0;  // last digit of the face count
};

// "Vertices", the vertex count, the next "Face", the face count. A text without "Vertices"
// is no object at all.
bool readHeader(const AscText& t, AscHeader& header, LoadFailure* failure) {
  const size_t vertices = t.find("Vertices", 0);
  if (vertices == kNotFound) {
    noteLoadFailure(failure, LoadProblem::NotAnObject);
    return false;
  }
  size_t lastDigit = 0;
  if (!readUnsigned(t, vertices + 8, header.counts.vertices, lastDigit, failure)) return false;
  const size_t face = t.find("Face", lastDigit + 1);
  if (face == kNotFound) return damagedAt(t, failure, lastDigit + 1);
  if (!readUnsigned(t, face + 4, header.counts.faces, header.faceCountDigit, failure)) {
    return false;
  }
  if (header.counts.vertices == 0 || header.counts.faces == 0) {
    noteLoadFailure(failure, LoadProblem::EmptyObject);
    return false;
  }
  if (header.counts.vertices > kMaxMeshElements || header.counts.faces > kMaxMeshElements) {
    noteLoadFailure(failure, LoadProblem::TooManyElements);
    return false;
  }
  return true;
}

}  // namespace

uint16_t parseUnsigned(const char* text, size_t lastDigit) {
  uint32_t value = 0;
  uint32_t scale = 1;
  for (size_t n = 0; n < kMaxDigits && isDigit(text[lastDigit - n]); ++n) {
    value += static_cast<uint32_t>(text[lastDigit - n] - '0') * scale;
    scale *= 10;
    if (n == lastDigit) break;  // the text starts here
  }
  return static_cast<uint16_t>(value);
}

float parseDecimalFloat(const char* text, size_t size, size_t first, size_t* end) {
  size_t i = first;
  const bool negative = i < size && text[i] == '-';
  if (negative) ++i;
  // Accumulated in double and rounded to float once at the end.
  double whole = 0.0;
  while (i < size && isDigit(text[i])) whole = whole * 10.0 + (text[i++] - '0');
  double fraction = 0.0;
  if (i < size && text[i] == '.') {
    ++i;
    double scale = 1.0;
    for (int k = 1; k <= kMaxFractionDigits && i < size && isDigit(text[i]); ++k, ++i) {
      scale *= 10.0;
      fraction += (text[i] - '0') / scale;
    }
  }
  if (end != nullptr) *end = i;
  const double value = whole + fraction;
  return static_cast<float>(negative ? -value : value);
}

std::optional<MeshCounts> readAscCounts(const char* text, size_t size, LoadFailure* failure) {
  AscHeader header;
  if (!readHeader(AscText{text, size}, header, failure)) return std::nullopt;
  return header.counts;
}

bool readAscMesh(const char* text, size_t size, Vector3f* positions, FaceIndices* faces,
                 LoadFailure* failure) {
  const AscText t{text, size};
  AscHeader header;
  if (!readHeader(t, header, failure)) return false;
  const uint32_t vertexCount = header.counts.vertices;
  const uint32_t faceCount = header.counts.faces;

  // The vertex-list header, then one "Vert" and the numbers after "X", "Y" and "Z" per
  // vertex. The search after a coordinate starts at the coordinate's first byte.
  const size_t listHeader = t.find("Vert", header.faceCountDigit + 1);
  if (listHeader == kNotFound) return damagedAt(t, failure, header.faceCountDigit + 1);
  size_t from = listHeader + 1;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const size_t line = t.find("Vert", from);
    if (line == kNotFound) return damagedAt(t, failure, from);
    from = line + 1;
    float coordinate[3];
    const char axes[3] = {'X', 'Y', 'Z'};
    for (int axis = 0; axis < 3; ++axis) {
      const size_t letter = t.findByte(axes[axis], from);
      if (letter == kNotFound) return damagedAt(t, failure, from);
      const size_t number = t.skipToNumber(letter + 1);
      if (number == kNotFound) return damagedAt(t, failure, letter + 1);
      coordinate[axis] = parseDecimalFloat(text, size, number);
      from = number;
    }
    positions[i] = {coordinate[0], coordinate[1], coordinate[2]};
  }
  const uint32_t marker = 0xFFFFFFFFu;
  std::memcpy(&positions[vertexCount].x, &marker, sizeof marker);

  // The face-list header, then per face: "Face", its own number (skipped) and the next
  // three numbers. Each index search starts at the second byte after the previous number.
  const size_t faceHeader = t.find("Face", from + 1);
  if (faceHeader == kNotFound) return damagedAt(t, failure, from + 1);
  from = faceHeader + 1;
  for (uint32_t j = 0; j < faceCount; ++j) {
    const size_t line = t.find("Face", from);
    if (line == kNotFound) return damagedAt(t, failure, from);
    const size_t ownNumber = t.skipToDigit(line + 1);
    if (ownNumber == kNotFound) return damagedAt(t, failure, line + 1);
    size_t next = t.endOfDigits(ownNumber);
    uint16_t index[3];
    for (int k = 0; k < 3; ++k) {
      uint32_t value = 0;
      size_t lastDigit = 0;
      if (!readUnsigned(t, next, value, lastDigit, failure)) return false;
      if (value >= vertexCount) return damagedAt(t, failure, t.skipToDigit(next));
      index[k] = static_cast<uint16_t>(value);
      next = lastDigit + 2;
    }
    faces[j] = {index[0], index[1], index[2]};
    from = next;
  }
  std::memcpy(&faces[faceCount], &marker, sizeof marker);
  return true;
}

}  // namespace karvex
