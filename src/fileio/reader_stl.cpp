// The STL reader: triangle corners, binary or text, welded by exact coordinates.

#include "fileio/reader_stl.h"

#include <cstring>
#include <vector>

#include "fileio/text_numbers.h"

namespace karvex {
namespace {

// Reads triangle corners from either STL form and merges equal ones, since the format stores each
// triangle with its own three points. readStlMesh tries the binary form by its exact size and
// falls back to text; both readers pass their corners in file order to a CornerWelder, which
// appends an index for each corner and a position only for a new one. Three corners must be added
// for each triangle, or the index list no longer divides into triples.
constexpr size_t kBinaryHeaderBytes = 84;  // 80 bytes of header, then the count
constexpr size_t kBinaryFacetBytes = 50;   // normal, three corners, attribute word

// Welds corners with identical coordinates into one vertex each, first-seen order: an
// open-addressing table of vertex indices keyed by the coordinates' bits (-0 taken as 0).
class CornerWelder {
 public:
  // The slot count must stay a power of two, because add and grow take slot numbers with a mask:
  // 3000 expected corners lead to 8192 slots. The expected number is a hint; grow makes up for a
  // low one.
  explicit CornerWelder(ImportedMesh& mesh, size_t expectedCorners) : mesh_(mesh) {
    size_t slots = 1024;
    while (slots < expectedCorners * 2) slots *= 2;
    table_.assign(slots, kEmpty);
    mesh_.positions.reserve(expectedCorners / 2);
    mesh_.triangles.reserve(expectedCorners);
  }

  void add(Vector3f p) {
    if (p.x == 0.0f) p.x = 0.0f;  // -0 and 0 are the same coordinate
    if (p.y == 0.0f) p.y = 0.0f;
    if (p.z == 0.0f) p.z = 0.0f;
    // Keeps the table at most half full, so the probe below meets a free slot and ends. 1024 slots
    // hold 512 vertices, and the next add doubles them. The mask has to be taken after this, since
    // grow changes the size.
    if ((mesh_.positions.size() + 1) * 2 > table_.size()) grow();
    const size_t mask = table_.size() - 1;
    for (size_t slot = hash(p) & mask;; slot = (slot + 1) & mask) {
      const uint32_t index = table_[slot];
      if (index == kEmpty) {
        table_[slot] = static_cast<uint32_t>(mesh_.positions.size());
        mesh_.triangles.push_back(table_[slot]);
        mesh_.positions.push_back(p);
        return;
      }
      if (sameBits(mesh_.positions[index], p)) {
        mesh_.triangles.push_back(index);
        return;
      }
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  // Bits are compared, not numbers, to agree with hash; a NaN therefore matches a NaN of the same
  // bits. This relies on Vector3f being three floats without padding.
  static bool sameBits(const Vector3f& a, const Vector3f& b) {
    return std::memcmp(&a, &b, sizeof(Vector3f)) == 0;
  }
  static size_t hash(const Vector3f& p) {
    uint32_t w[3];
    std::memcpy(w, &p, sizeof w);
    uint64_t h = w[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ w[1]) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 31) ^ w[2]) * 0x94D049BB133111EBull;
    return static_cast<size_t>(h ^ (h >> 32));
  }
  // Slots depend on the mask, so each vertex is placed anew. Stored positions are already
  // distinct, so no comparison is needed, and their indices stay the same, so the triangles remain
  // valid.
  void grow() {
    std::vector<uint32_t> old;
    old.swap(table_);
    table_.assign(old.size() * 2, kEmpty);
    const size_t mask = table_.size() - 1;
    for (uint32_t index = 0; index < mesh_.positions.size(); ++index) {
      size_t slot = hash(mesh_.positions[index]) & mask;
      while (table_[slot] != kEmpty) slot = (slot + 1) & mask;
      table_[slot] = index;
    }
  }

  ImportedMesh& mesh_;
  std::vector<uint32_t> table_;
};

bool readBinaryStl(const uint8_t* bytes, size_t count, ImportedMesh& read) {
  CornerWelder welder(read, count * 3);
  const uint8_t* facet = bytes + kBinaryHeaderBytes;
  for (size_t k = 0; k < count; ++k, facet += kBinaryFacetBytes) {
    for (int corner = 0; corner < 3; ++corner) {
      Vector3f p;
      // The 12 bytes of normal are passed over: the corners start at 12, 24 and 36 of the facet
      // and end at 48, before the attribute word.
      std::memcpy(&p, facet + 12 + 12 * corner, sizeof p);  // little-endian floats
      welder.add(p);
    }
  }
  return true;
}

bool readAsciiStl(const uint8_t* bytes, size_t size, ImportedMesh& read, LoadFailure* failure) {
  const char* begin = reinterpret_cast<const char*>(bytes);
  TextCursor text{begin, begin + size};
  CornerWelder welder(read, size / 64);
  int cornersInLoop = -1;  // -1: outside a loop
  size_t loopAt = 0;
  for (;;) {
    const size_t at = static_cast<size_t>(text.at - begin);
    const std::string_view token = text.token();
    if (token.empty()) break;
    if (token == "vertex") {
      Vector3f p{};
      for (float* axis : {&p.x, &p.y, &p.z}) {
        text.skipSpace();
        const size_t numberAt = static_cast<size_t>(text.at - begin);
        if (!parseFloatToken(text.token(), *axis)) {
          noteLoadFailure(failure, LoadProblem::Damaged, numberAt);
          return false;
        }
      }
      if (cornersInLoop < 0 || cornersInLoop >= 3) {
        noteLoadFailure(failure, LoadProblem::Damaged, at);
        return false;
      }
      welder.add(p);
      ++cornersInLoop;
    } else if (token == "loop") {
      if (cornersInLoop >= 0) break;  // a loop inside a loop: reported below
      cornersInLoop = 0;
      loopAt = at;
    } else if (token == "endloop") {
      if (cornersInLoop != 3) {
        noteLoadFailure(failure, LoadProblem::Damaged, cornersInLoop < 0 ? at : loopAt);
        return false;
      }
      cornersInLoop = -1;
    }
  }
  // Still being inside a loop here means that the text ended early or that a second loop began;
  // both are reported at the open loop.
  if (cornersInLoop >= 0) {
    noteLoadFailure(failure, LoadProblem::Damaged, loopAt);
    return false;
  }
  return true;
}

}  // namespace

bool readStlMesh(const uint8_t* bytes, size_t size, ImportedMesh& mesh, LoadFailure* failure) {
  ImportedMesh read;
  bool readOk = false;
  if (size >= kBinaryHeaderBytes) {
    const uint64_t count = bytes[80] | (bytes[81] << 8) | (bytes[82] << 16) |
                           (static_cast<uint64_t>(bytes[83]) << 24);
    // Tested first, so a binary file whose header begins with "solid" is still read as binary.
    // Twelve facets need 684 bytes: 684 - 84 = 12 * 50. The 64-bit product cannot overflow for a
    // 32-bit count.
    if (count * kBinaryFacetBytes == size - kBinaryHeaderBytes) {
      readOk = readBinaryStl(bytes, static_cast<size_t>(count), read);
    }
  }
  if (!readOk) {
    // Text never holds a 0 byte: a binary file of the wrong size that starts with "solid"
    // is not taken for text.
    if (size < 5 || std::memcmp(bytes, "solid", 5) != 0 || std::memchr(bytes, 0, size) != nullptr) {
      if (failure != nullptr) {
        *failure = {LoadProblem::Invalid, 0,
                    "neither binary STL of its size nor text STL starting with \"solid\""};
      }
      return false;
    }
    if (!readAsciiStl(bytes, size, read, failure)) return false;
  }
  return takeReadMesh(read, mesh, failure);  // a triangle brings its vertices
}

}  // namespace karvex
