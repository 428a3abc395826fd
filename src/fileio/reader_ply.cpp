// The PLY reader: the header's elements and properties, then the records of each element
// in order, from text tokens or from binary values of either byte order.

#include "fileio/reader_ply.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fileio/text_numbers.h"

namespace karvex {
namespace {

// Turns a PLY image into positions and triangle indices in one forward pass. readPlyHeader records
// which elements and properties the data holds; readPlyMesh then walks them in that order and
// pulls each value through one PlyValues cursor, which hides whether the data is text or binary.
// Values have no addresses of their own, so an unwanted one must still be stepped over by its
// declared type, or the later ones would be read from the wrong place. Faces may come before
// vertices, so indices are compared with the vertex count only after the last element.
enum class PlyType : uint8_t { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

bool plyTypeNamed(std::string_view name, PlyType& type) {
  static constexpr struct {
    const char* name;
    PlyType type;
  } kTypes[] = {
      {"char", PlyType::Int8},     {"int8", PlyType::Int8},       {"uchar", PlyType::Uint8},
      {"uint8", PlyType::Uint8},   {"short", PlyType::Int16},     {"int16", PlyType::Int16},
      {"ushort", PlyType::Uint16}, {"uint16", PlyType::Uint16},   {"int", PlyType::Int32},
      {"int32", PlyType::Int32},   {"uint", PlyType::Uint32},     {"uint32", PlyType::Uint32},
      {"float", PlyType::Float32}, {"float32", PlyType::Float32}, {"double", PlyType::Float64},
      {"float64", PlyType::Float64},
  };
  for (const auto& entry : kTypes) {
    if (name == entry.name) {
      type = entry.type;
      return true;
    }
  }
  return false;
}

// At most 8, the size of the raw buffers that readInteger and readFloat pass to take; a wider type
// would need larger buffers there.
size_t plyTypeBytes(PlyType type) {
  switch (type) {
    case PlyType::Int8: case PlyType::Uint8: return 1;
    case PlyType::Int16: case PlyType::Uint16: return 2;
    case PlyType::Int32: case PlyType::Uint32: case PlyType::Float32: return 4;
    case PlyType::Float64: return 8;
  }
  return 8;
}

// One value of a record, or one list: a count followed by that many items. countType has a meaning
// only when list is true.
struct PlyProperty {
  std::string name;
  PlyType type = PlyType::Float32;  // the items' type for a list
  bool list = false;
  PlyType countType = PlyType::Uint8;
};

// The order of properties is the layout of a record, so it must stay the header's order.
struct PlyElement {
  std::string name;
  uint64_t count = 0;
  std::vector<PlyProperty> properties;
  size_t headerOffset = 0;  // where its "element" line stands
};

enum class PlyFormat { Ascii, BinaryLittle, BinaryBig };

struct PlyHeader {
  PlyFormat format = PlyFormat::Ascii;
  std::vector<PlyElement> elements;
  size_t dataOffset = 0;
};

bool damaged(LoadFailure* failure, size_t offset) {
  noteLoadFailure(failure, LoadProblem::Damaged, offset);
  return false;
}

// The header lines up to and including "end_header".
bool readPlyHeader(const char* begin, size_t size, PlyHeader& header, LoadFailure* failure) {
  TextCursor text{begin, begin + size};
  bool formatSeen = false;
  bool first = true;
  for (;;) {
    if (text.done()) return damaged(failure, size);
    const size_t lineOffset = static_cast<size_t>(text.at - begin);
    const std::string_view keyword = text.lineToken();
    if (first) {
      if (keyword != "ply") return damaged(failure, lineOffset);
      first = false;
    } else if (keyword == "format") {
      const std::string_view name = text.lineToken();
      if (name == "ascii") header.format = PlyFormat::Ascii;
      else if (name == "binary_little_endian") header.format = PlyFormat::BinaryLittle;
      else if (name == "binary_big_endian") header.format = PlyFormat::BinaryBig;
      else return damaged(failure, lineOffset);
      formatSeen = true;
    } else if (keyword == "element") {
      PlyElement element;
      element.name = text.lineToken();
      int64_t count = 0;
      if (element.name.empty() || !parseIntegerToken(text.lineToken(), count) || count < 0) {
        return damaged(failure, lineOffset);
      }
      element.count = static_cast<uint64_t>(count);
      element.headerOffset = lineOffset;
      header.elements.push_back(std::move(element));
    } else if (keyword == "property") {
      if (header.elements.empty()) return damaged(failure, lineOffset);
      PlyProperty property;
      std::string_view type = text.lineToken();
      // A list names two types: "property list uchar int vertex_indices" gives countType Uint8,
      // type Int32 and the name vertex_indices.
      if (type == "list") {
        property.list = true;
        if (!plyTypeNamed(text.lineToken(), property.countType)) {
          return damaged(failure, lineOffset);
        }
        type = text.lineToken();
      }
      if (!plyTypeNamed(type, property.type)) return damaged(failure, lineOffset);
      property.name = text.lineToken();
      if (property.name.empty()) return damaged(failure, lineOffset);
      header.elements.back().properties.push_back(std::move(property));
    } else if (keyword == "end_header") {
      // Only the line end may follow the keyword; the data starts after it.
      text.skipBlanks();
      if (!text.done() && *text.at != '\n') return damaged(failure, lineOffset);
      // Exactly one line end is passed. Binary data may begin with a byte that looks like a space
      // or a line end, so skipping white space here would shift all the values.
      text.skipLine();
      header.dataOffset = static_cast<size_t>(text.at - begin);
      return formatSeen || damaged(failure, lineOffset);
    } else if (keyword != "comment" && keyword != "obj_info" && !keyword.empty()) {
      return damaged(failure, lineOffset);
    }
    text.skipLine();
  }
}

// The values of the data section, read one at a time in the header's types.
class PlyValues {
 public:
  // Both cursors start at the first data byte, but only one moves afterwards: text_ for ASCII,
  // offset_ for binary.
  PlyValues(const uint8_t* bytes, size_t size, size_t offset, PlyFormat format)
      : bytes_(bytes), size_(size), offset_(offset), format_(format),
        text_{reinterpret_cast<const char*>(bytes) + offset,
              reinterpret_cast<const char*>(bytes) + size} {}

  size_t offset() const {
    return format_ == PlyFormat::Ascii
               ? static_cast<size_t>(text_.at - reinterpret_cast<const char*>(bytes_))
               : offset_;
  }
  size_t remaining() const { return size_ - offset(); }
  bool ascii() const { return format_ == PlyFormat::Ascii; }

  // A value as an integer; a float-typed one must hold a whole number.
  bool readInteger(PlyType type, int64_t& value) {
    if (ascii()) {
      // In text, records are told apart by the number of values read, not by line ends.
      const std::string_view token = text_.token();
      if (type != PlyType::Float32 && type != PlyType::Float64) {
        return parseIntegerToken(token, value) && fitsType(type, value);
      }
      double real = 0;
      return parseDoubleToken(token, real) && wholeNumber(real, value);
    }
    uint8_t raw[8];
    if (!take(plyTypeBytes(type), raw)) return false;
    switch (type) {
      case PlyType::Int8: value = static_cast<int8_t>(raw[0]); return true;
      case PlyType::Uint8: value = raw[0]; return true;
      case PlyType::Int16: value = static_cast<int16_t>(word16(raw)); return true;
      case PlyType::Uint16: value = word16(raw); return true;
      case PlyType::Int32: value = static_cast<int32_t>(word32(raw)); return true;
      case PlyType::Uint32: value = word32(raw); return true;
      case PlyType::Float32: return wholeNumber(float32(raw), value);
      case PlyType::Float64: return wholeNumber(float64(raw), value);
    }
    return false;
  }

  bool readFloat(PlyType type, float& value) {
    if (ascii()) {
      const std::string_view token = text_.token();
      if (type == PlyType::Float32) return parseFloatToken(token, value);
      double real = 0;
      if (!parseDoubleToken(token, real)) return false;
      value = static_cast<float>(real);
      return true;
    }
    if (type == PlyType::Float32 || type == PlyType::Float64) {
      uint8_t raw[8];
      if (!take(plyTypeBytes(type), raw)) return false;
      value = type == PlyType::Float32 ? float32(raw) : static_cast<float>(float64(raw));
      return true;
    }
    // Integer coordinates are widened first and then rounded to float, which is exact up to
    // 16777216; 16777217 becomes 16777216.
    int64_t whole = 0;
    if (!readInteger(type, whole)) return false;
    value = static_cast<float>(whole);
    return true;
  }

  // In text only the presence of a token is checked, not its form; an empty token means the data
  // has ended. In binary the size is checked before the offset moves.
  bool skip(PlyType type) {
    if (ascii()) return !text_.token().empty();
    const size_t bytes = plyTypeBytes(type);
    if (remaining() < bytes) return false;
    offset_ += bytes;
    return true;
  }

 private:
  static bool fitsType(PlyType type, int64_t value) {
    switch (type) {
      case PlyType::Int8: return value >= -128 && value <= 127;
      case PlyType::Uint8: return value >= 0 && value <= 255;
      case PlyType::Int16: return value >= -32768 && value <= 32767;
      case PlyType::Uint16: return value >= 0 && value <= 65535;
      case PlyType::Int32: return value >= INT32_MIN && value <= INT32_MAX;
      case PlyType::Uint32: return value >= 0 && value <= UINT32_MAX;
      default: return true;
    }
  }
  static bool wholeNumber(double real, int64_t& value) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The range covers Int32 and Uint32 together: 3.0 gives 3, 2.5 is refused.
    if (!(real >= -2147483648.0 && real <= 4294967295.0) || real != std::floor(real)) return false;
    value = static_cast<int64_t>(real);
    return true;
  }
  // Copies the next value into raw with its lowest byte first and moves on; when too few bytes are
  // left nothing moves. Big-endian 00 00 00 05 becomes 05 00 00 00, which word32 reads as 5, so
  // the decoders below need to know one order only.
  bool take(size_t count, uint8_t* raw) {
    if (remaining() < count) return false;
    const uint8_t* from = bytes_ + offset_;
    // Stored in the file's byte order; turned into the machine's (little-endian) order.
    if (format_ == PlyFormat::BinaryBig) {
      for (size_t k = 0; k < count; ++k) raw[k] = from[count - 1 - k];
    } else {
      std::memcpy(raw, from, count);
    }
    offset_ += count;
    return true;
  }
  static uint32_t word16(const uint8_t* raw) { return raw[0] | (raw[1] << 8); }
  // The top byte is made unsigned before the shift, since a byte of 128 or more shifted by 24 does
  // not fit a signed int.
  static uint32_t word32(const uint8_t* raw) {
    return raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
  }
  static float float32(const uint8_t* raw) {
    float value;
    std::memcpy(&value, raw, 4);
    return value;
  }
  static double float64(const uint8_t* raw) {
    double value;
    std::memcpy(&value, raw, 8);
    return value;
  }

  const uint8_t* bytes_;
  size_t size_;
  size_t offset_;
  PlyFormat format_;
  TextCursor text_;
};

// The fewest bytes a record of the element takes: every value one byte of text plus a
// separator, or its binary size (a list at least its count).
uint64_t minimumRecordBytes(const PlyElement& element, bool ascii) {
  uint64_t bytes = 0;
  for (const PlyProperty& property : element.properties) {
    bytes += ascii ? 1 : plyTypeBytes(property.list ? property.countType : property.type);
  }
  return bytes;
}

// The list property that holds an element's indices: "vertex_indices" or "vertex_index",
// else the element's first list; -1 when it has none.
int indexListOf(const PlyElement& element) {
  int firstList = -1;
  for (size_t k = 0; k < element.properties.size(); ++k) {
    const PlyProperty& property = element.properties[k];
    if (!property.list) continue;
    if (property.name == "vertex_indices" || property.name == "vertex_index") {
      return static_cast<int>(k);
    }
    // Kept only as a fallback: the loop goes on, since a list with one of the two names wins even
    // when it comes later.
    if (firstList < 0) firstList = static_cast<int>(k);
  }
  return firstList;
}

}  // namespace

bool readPlyMesh(const uint8_t* bytes, size_t size, ImportedMesh& mesh, LoadFailure* failure) {
  PlyHeader header;
  if (!readPlyHeader(reinterpret_cast<const char*>(bytes), size, header, failure)) return false;
  PlyValues values(bytes, size, header.dataOffset, header.format);
  // Results gather in read, and mesh is handed over only in the last statement, so a failure found
  // before that leaves the caller's mesh as it was.
  ImportedMesh read;
  std::vector<uint32_t> indices;
  bool vertexElementSeen = false;

  for (const PlyElement& element : header.elements) {
    // An empty vertex element is passed over before its axes are looked at, and it does not count
    // as seen, so a later one with records is still used.
    if (element.count == 0) continue;
    // A record takes at least a byte for each of its values, so the counts are bounded by the
    // bytes left; an element without properties has nothing to read.
    const uint64_t recordBytes = minimumRecordBytes(element, values.ascii());
    if (recordBytes == 0) continue;
    // Dividing avoids the overflow that count times recordBytes could give. With 120 bytes left
    // and 12 a record, 121 / 12 allows 10 records and 11 are refused. The bound is a loose one, as
    // lists may be longer, so each read still checks for the end itself.
    if (element.count > (values.remaining() + 1) / recordBytes) {
      return damaged(failure, values.offset());
    }
    const bool isVertex = element.name == "vertex" && !vertexElementSeen;
    const bool isFace = element.name == "face";
    const bool isStrips = element.name == "tristrips";
    // Property positions of x, y and z, found once so that the record loop compares numbers
    // instead of names. The first property of a name is kept if it occurs twice.
    int axisOf[3] = {-1, -1, -1};
    if (isVertex) {
      vertexElementSeen = true;
      for (size_t k = 0; k < element.properties.size(); ++k) {
        const PlyProperty& property = element.properties[k];
        if (property.list || property.name.size() != 1) continue;
        const char axis = property.name[0];
        if (axis >= 'x' && axis <= 'z' && axisOf[axis - 'x'] < 0) axisOf[axis - 'x'] = int(k);
      }
      if (axisOf[0] < 0 || axisOf[1] < 0 || axisOf[2] < 0) {
        return damaged(failure, element.headerOffset);
      }
      // Must come before reserve, which would otherwise ask for memory by the header's count.
      if (element.count > kMaxImportedElements) {
        noteLoadFailure(failure, LoadProblem::TooManyElements);
        return false;
      }
      read.positions.reserve(element.count);
    }
    // With -1 no property matches below, so the lists of other elements are read for their count
    // and skipped.
    const int indexList = isFace || isStrips ? indexListOf(element) : -1;

    for (uint64_t record = 0; record < element.count; ++record) {
      Vector3f p{};
      for (size_t k = 0; k < element.properties.size(); ++k) {
        const PlyProperty& property = element.properties[k];
        const size_t at = values.offset();
        if (!property.list) {
          bool ok = true;
          if (isVertex && int(k) == axisOf[0]) ok = values.readFloat(property.type, p.x);
          else if (isVertex && int(k) == axisOf[1]) ok = values.readFloat(property.type, p.y);
          else if (isVertex && int(k) == axisOf[2]) ok = values.readFloat(property.type, p.z);
          else ok = values.skip(property.type);
          if (!ok) return damaged(failure, at);
          continue;
        }
        int64_t count = 0;
        if (!values.readInteger(property.countType, count) || count < 0) {
          return damaged(failure, at);
        }
        // An unwanted list still has its count read, as nothing else tells where it ends. A count
        // larger than the data stops at the first item that cannot be skipped.
        if (int(k) != indexList) {
          for (int64_t item = 0; item < count; ++item) {
            if (!values.skip(property.type)) return damaged(failure, values.offset());
          }
          continue;
        }
        indices.clear();
        for (int64_t item = 0; item < count; ++item) {
          const size_t itemAt = values.offset();
          int64_t index = 0;
          if (!values.readInteger(property.type, index)) return damaged(failure, itemAt);
          // The index -1 closes the strip so far and starts the next: 0 1 2 3 -1 4 5 6 gives two
          // triangles, then one. It needs a signed item type; a Uint32 with all bits set reads as
          // 4294967295 and is refused below.
          if (isStrips && index == -1) {
            appendStrip(read.triangles, indices.data(), indices.size());
            indices.clear();
            continue;
          }
          if (index < 0 || index >= int64_t{UINT32_MAX}) return damaged(failure, itemAt);
          indices.push_back(static_cast<uint32_t>(index));
        }
        if (isStrips) appendStrip(read.triangles, indices.data(), indices.size());
        else appendFan(read.triangles, indices.data(), indices.size());
        if (read.overLimit()) {
          noteLoadFailure(failure, LoadProblem::TooManyElements);
          return false;
        }
      }
      if (isVertex) read.positions.push_back(p);
    }
  }

  // The places of single indices are not kept, so an index past the last vertex is reported at the
  // start of the data.
  if (!indicesInRange(read)) {
    noteLoadFailure(failure, LoadProblem::Damaged, header.dataOffset);
    return false;
  }
  return takeReadMesh(read, mesh, failure);
}

}  // namespace karvex
