// Classifying an object file image and rebuilding the mesh from it.

#include "fileio/object_file.h"

#include <new>
#include <optional>
#include <utility>

#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"

namespace karvex {

ObjectKind classifyObjectFile(const uint8_t* bytes, size_t size) {
  const bool threeDs = size >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D;
  return threeDs ? ObjectKind::ThreeDS : ObjectKind::Asc;
}

bool rebuildFromObjectFile(const ObjectFileImage& image, Mesh& mesh, TexMapping mapping,
                           LoadFailure* failure) {
  const uint8_t* bytes = image.bytes.data();
  const size_t size = image.bytes.size();
  const char* text = reinterpret_cast<const char*>(bytes);

  const std::optional<MeshCounts> counts = image.kind == ObjectKind::ThreeDS
                                               ? read3dsCounts(bytes, size, failure)
                                               : readAscCounts(text, size, failure);
  if (!counts) return false;

  // Read and refreshed in a mesh of its own: the text reader can still reject after the
  // counts, an allocation can fail, and either must leave the current mesh as it was.
  Mesh fresh;
  fresh.vertexCount = static_cast<uint16_t>(counts->vertices);
  fresh.faceCount = static_cast<uint16_t>(counts->faces);
  try {
    allocateMesh(fresh);
    const bool read =
        image.kind == ObjectKind::ThreeDS
            ? read3dsMesh(bytes, size, fresh.positions.data(), fresh.faces.data())
            : readAscMesh(text, size, fresh.positions.data(), fresh.faces.data(), failure);
    if (!read) return false;
    refreshMesh(fresh, mapping);
  } catch (const std::bad_alloc&) {
    noteLoadFailure(failure, LoadProblem::OutOfMemory);
    return false;
  }
  mesh = std::move(fresh);  // a new object replaces the whole mesh; mergedCount is 0
  return true;
}

}  // namespace karvex
