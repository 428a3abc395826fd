// The 3D Studio chunk walk. Both passes run the same walk; only what is done with each
// mesh differs (checking and summing, or copying).
//
// The walk enters exactly these chunks: the main chunk, the first editor chunk inside it,
// every named object inside that, the first triangle mesh of an object, and inside the mesh
// the first vertex list and the first face list after it. Every other chunk is stepped
// over by its length. A chunk sequence is always walked to the end of its parent, and each
// header it meets must lie inside the parent with a length of at least 6 that stays inside
// the parent; anything else rejects the image. Each step advances by at least 6 bytes, so
// the walk ends on every input and never reads outside the image.
//
// For a well-formed file this visits the same chunks in the same order as a walk that
// runs on from the end of each face list through whatever chunks follow it: the chunks
// after a face list are nested face-list chunks, the rest of the mesh and of the object,
// none of them a named object. Continuing at the end of the object chunk gives the same
// objects, offsets and totals.

#include "fileio/reader_3ds.h"

#include <bit>
#include <cstring>

#include "fileio/chunks_3ds.h"

namespace karvex {
namespace {

using namespace chunk3ds;

constexpr size_t kHeaderSize = 6;
constexpr size_t kVertexBytes = 12;  // x, y, z
constexpr size_t kFaceBytes = 8;     // a, b, c, flags

uint16_t readU16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t readU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

struct Chunk {
  uint16_t id = 0;
  size_t begin = 0;  // offset of the header
  size_t end = 0;    // one past the last byte of the chunk
};

// Steps through the chunks of [begin, end). next() yields each chunk in turn, or nothing
// at the end of the range; a malformed header ends the range and sets failed, with the
// header's offset in failedAt.
class ChunkSequence {
 public:
  ChunkSequence(const uint8_t* image, size_t begin, size_t end)
      : image_(image), at_(begin), end_(end) {}

  bool next(Chunk& chunk) {
    if (at_ >= end_ || failed_) return false;
    if (end_ - at_ < kHeaderSize) return fail();
    const uint32_t length = readU32(image_ + at_ + 2);
    if (length < kHeaderSize || length > end_ - at_) return fail();
    chunk = {readU16(image_ + at_), at_, at_ + length};
    at_ += length;
    return true;
  }
  bool failed() const { return failed_; }
  size_t failedAt() const { return at_; }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }

  const uint8_t* image_;
  size_t at_;
  size_t end_;
  bool failed_ = false;
};

// A rejected image: the failure (when asked for) and false.
bool damagedAt(LoadFailure* failure, size_t offset) {
  noteLoadFailure(failure, LoadProblem::Damaged, offset);
  return false;
}

// Whether the sequence ended cleanly; a malformed header is reported where it stands.
bool endedCleanly(const ChunkSequence& chunks, LoadFailure* failure) {
  return !chunks.failed() || damagedAt(failure, chunks.failedAt());
}

// Every chunk of [begin, end) is well formed.
bool isChunkSequence(const uint8_t* image, size_t begin, size_t end, LoadFailure* failure) {
  ChunkSequence chunks(image, begin, end);
  Chunk chunk;
  while (chunks.next(chunk)) {
  }
  return endedCleanly(chunks, failure);
}

// A vertex or face list: a 16-bit count, count records of recordBytes, then nested chunks.
struct ElementList {
  const uint8_t* records = nullptr;
  uint16_t count = 0;
};

bool readElementList(const uint8_t* image, const Chunk& chunk, size_t recordBytes,
                     ElementList& list, LoadFailure* failure) {
  const size_t data = chunk.begin + kHeaderSize;
  if (chunk.end - data < 2) return damagedAt(failure, chunk.begin);
  list.count = readU16(image + data);
  const size_t recordsEnd = data + 2 + recordBytes * list.count;
  if (recordsEnd > chunk.end) return damagedAt(failure, data);  // the count
  list.records = image + data + 2;
  return isChunkSequence(image, recordsEnd, chunk.end, failure);
}

// One triangle mesh with both lists, as found in the image.
struct MeshLists {
  ElementList vertices;
  ElementList faces;
};

// Walks a triangle-mesh chunk. found is false for a mesh without a vertex list or without
// a face list after it; such a mesh holds nothing to read.
bool walkTriangleMesh(const uint8_t* image, const Chunk& mesh, MeshLists& lists, bool& found,
                      LoadFailure* failure) {
  bool haveVertices = false;
  bool haveFaces = false;
  ChunkSequence chunks(image, mesh.begin + kHeaderSize, mesh.end);
  Chunk chunk;
  while (chunks.next(chunk)) {
    if (!haveVertices && chunk.id == kVertexListChunk) {
      if (!readElementList(image, chunk, kVertexBytes, lists.vertices, failure)) return false;
      haveVertices = true;
    } else if (haveVertices && !haveFaces && chunk.id == kFaceListChunk) {
      if (!readElementList(image, chunk, kFaceBytes, lists.faces, failure)) return false;
      haveFaces = true;
    }
  }
  found = haveVertices && haveFaces;
  return endedCleanly(chunks, failure);
}

// Calls onMesh(lists) for the triangle mesh of every named object, in file order. onMesh
// returns false to reject the image (having noted why). A rejection is noted in *failure
// when failure is not null.
template <typename OnMesh>
bool walkObjects(const uint8_t* image, size_t size, LoadFailure* failure, OnMesh&& onMesh) {
  if (size < kHeaderSize || readU16(image) != kMainChunk) {
    noteLoadFailure(failure, LoadProblem::NotA3dsObject);
    return false;
  }
  if (readU32(image + 2) != size) return damagedAt(failure, 2);  // the main chunk's length
  ChunkSequence top(image, kHeaderSize, size);
  Chunk editor;
  bool haveEditor = false;
  while (!haveEditor && top.next(editor)) haveEditor = editor.id == kEditorChunk;
  if (!haveEditor) return endedCleanly(top, failure);

  ChunkSequence objects(image, editor.begin + kHeaderSize, editor.end);
  Chunk object;
  while (objects.next(object)) {
    if (object.id != kObjectChunk) continue;
    const size_t name = object.begin + kHeaderSize;
    const void* nameEnd = std::memchr(image + name, 0, object.end - name);
    if (nameEnd == nullptr) return damagedAt(failure, name);

    const size_t children = static_cast<size_t>(static_cast<const uint8_t*>(nameEnd) - image) + 1;
    ChunkSequence parts(image, children, object.end);
    Chunk part;
    bool haveMesh = false;
    while (parts.next(part)) {
      if (haveMesh || part.id != kTriangleMeshChunk) continue;
      haveMesh = true;
      MeshLists lists;
      bool found = false;
      if (!walkTriangleMesh(image, part, lists, found, failure)) return false;
      if (found && !onMesh(lists)) return false;
    }
    if (!endedCleanly(parts, failure)) return false;
  }
  if (!endedCleanly(objects, failure)) return false;

  // The chunks after the editor data (keyframer and the like) are stepped over.
  Chunk rest;
  while (top.next(rest)) {
  }
  return endedCleanly(top, failure);
}

}  // namespace

std::optional<MeshCounts> read3dsCounts(const uint8_t* image, size_t size,
                                        LoadFailure* failure) {
  MeshCounts totals;
  const bool accepted = walkObjects(image, size, failure, [&](const MeshLists& lists) {
    const uint16_t vertexCount = lists.vertices.count;
    for (uint32_t i = 0; i < lists.faces.count; ++i) {
      const uint8_t* face = lists.faces.records + kFaceBytes * i;
      for (int k = 0; k < 3; ++k) {
        if (readU16(face + 2 * k) >= vertexCount) {
          return damagedAt(failure, static_cast<size_t>(face + 2 * k - image));
        }
      }
    }
    totals.vertices += vertexCount;
    totals.faces += lists.faces.count;
    if (totals.vertices > kMaxMeshElements || totals.faces > kMaxMeshElements) {
      noteLoadFailure(failure, LoadProblem::TooManyElements);
      return false;
    }
    return true;
  });
  if (!accepted) return std::nullopt;
  if (totals.vertices == 0 || totals.faces == 0) {
    noteLoadFailure(failure, LoadProblem::EmptyObject);
    return std::nullopt;
  }
  return totals;
}

bool read3dsMesh(const uint8_t* image, size_t size, Vector3f* positions, FaceIndices* faces) {
  // The destinations are sized for the totals of an accepted image: check first, so that
  // nothing is written for an image that would be rejected half-way.
  if (!read3dsCounts(image, size)) return false;

  uint32_t vertexOffset = 0;
  uint32_t faceOffset = 0;
  return walkObjects(image, size, nullptr, [&](const MeshLists& lists) {
    const uint8_t* vertex = lists.vertices.records;
    for (uint32_t i = 0; i < lists.vertices.count; ++i, vertex += kVertexBytes) {
      positions[vertexOffset + i] = {std::bit_cast<float>(readU32(vertex)),
                                     std::bit_cast<float>(readU32(vertex + 4)),
                                     std::bit_cast<float>(readU32(vertex + 8))};
    }
    const uint16_t base = static_cast<uint16_t>(vertexOffset);
    const uint8_t* face = lists.faces.records;
    for (uint32_t j = 0; j < lists.faces.count; ++j, face += kFaceBytes) {
      faces[faceOffset + j] = {static_cast<uint16_t>(readU16(face) + base),
                               static_cast<uint16_t>(readU16(face + 2) + base),
                               static_cast<uint16_t>(readU16(face + 4) + base)};
    }
    vertexOffset += lists.vertices.count;
    faceOffset += lists.faces.count;
    // The end marker behind the vertices read so far; the next object overwrites it.
    const uint32_t marker = 0xFFFFFFFFu;
    std::memcpy(&positions[vertexOffset].x, &marker, sizeof marker);
    return true;
  });
}

}  // namespace karvex
