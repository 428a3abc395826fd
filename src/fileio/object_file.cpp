#include "fileio/object_file.h"

#include <optional>
#include <utility>

#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"

namespace karvex {

ObjectKind classifyObjectFile(const uint8_t* bytes, size_t size) {
  const bool threeDs = size >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D;
  return threeDs ? ObjectKind::ThreeDS : ObjectKind::Asc;
}

bool rebuildFromObjectFile(const ObjectFileImage& image, Mesh& mesh, TexMapping mapping) {
  const uint8_t* bytes = image.bytes.data();
  const size_t size = image.bytes.size();
  const char* text = reinterpret_cast<const char*>(bytes);

  const std::optional<MeshCounts> counts =
      image.kind == ObjectKind::ThreeDS ? read3dsCounts(bytes, size) : readAscCounts(text, size);
  if (!counts) return false;

  // Read into a mesh of its own: the text reader can still reject after the counts, and
  // a rejected file must leave the current mesh as it was.
  Mesh fresh;
  fresh.vertexCount = static_cast<uint16_t>(counts->vertices);
  fresh.faceCount = static_cast<uint16_t>(counts->faces);
  allocateMesh(fresh);
  const bool read = image.kind == ObjectKind::ThreeDS
                        ? read3dsMesh(bytes, size, fresh.positions.data(), fresh.faces.data())
                        : readAscMesh(text, size, fresh.positions.data(), fresh.faces.data());
  if (!read) return false;

  mesh = std::move(fresh);  // a new object replaces the whole mesh; mergedCount is 0
  refreshMesh(mesh, mapping);
  return true;
}

}  // namespace karvex
