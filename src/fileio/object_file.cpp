// Classifying an object file image, reading the imported kinds, and rebuilding the mesh.

#include "fileio/object_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>

#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"
#include "fileio/reader_gltf.h"
#include "fileio/reader_obj.h"
#include "fileio/reader_ply.h"
#include "fileio/reader_stl.h"

namespace karvex {
namespace {

// The size is tested first, so memcmp never reads past the end of a file shorter than the text.
bool startsWith(const uint8_t* bytes, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  return size >= n && std::memcmp(bytes, text, n) == 0;
}

// The extension of the path's last component in lower case, with its dot (".obj").
std::string lowerExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The dot is looked for only after the last slash, so a dot in a folder name does not count:
  // "v1.2/model" has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension;
  for (const char c : name.substr(dot)) {
    // Only ASCII capitals are changed, by adding 32, so the result does not depend on the locale.
    extension.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return extension;
}

// A new mesh from the kept imported arrays.
void fillFromImported(const ObjectFileImage& image, Mesh& fresh) {
  // The destination vectors must already have room for these arrays: rebuildFromObjectFile sets
  // the counts from them and calls allocateMesh first.
  std::copy(image.importedPositions.begin(), image.importedPositions.end(),
            fresh.positions.begin());
  std::copy(image.importedFaces.begin(), image.importedFaces.end(), fresh.faces.begin());
}

}  // namespace

// Leading bytes are tested before the extension, so a 3DS image named "part.obj" is still read as
// 3DS. Nothing is refused here: unrecognised content becomes Asc, and the ASC reader has to reject
// it.
ObjectKind classifyObjectFile(const uint8_t* bytes, size_t size, std::string_view path) {
  if (size >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D) return ObjectKind::ThreeDS;
  if (startsWith(bytes, size, "ply")) return ObjectKind::Ply;
  if (startsWith(bytes, size, "glTF")) return ObjectKind::Glb;
  const std::string extension = lowerExtension(path);
  if (extension == ".gltf") return ObjectKind::Gltf;
  if (extension == ".obj") return ObjectKind::Obj;
  if (extension == ".stl") return ObjectKind::Stl;
  return ObjectKind::Asc;
}

// Picks the reader by image.kind, which must have been set beforehand, and reads from image.bytes,
// so it has to run before keepImportedMesh empties them.
bool importObjectFile(const ObjectFileImage& image, const std::string& path, ImportedMesh& mesh,
                      LoadFailure* failure) {
  const uint8_t* bytes = image.bytes.data();
  const size_t size = image.bytes.size();
  try {
    switch (image.kind) {
      case ObjectKind::Obj: return readObjMesh(bytes, size, mesh, failure);
      case ObjectKind::Ply: return readPlyMesh(bytes, size, mesh, failure);
      case ObjectKind::Stl: return readStlMesh(bytes, size, mesh, failure);
      case ObjectKind::Gltf:
      case ObjectKind::Glb: {
        // No path, no neighbouring files; a bare file name has its own in ".".
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // "models/a.gltf" gives "models", and "a.gltf" has an empty parent and gives ".". The
        // empty string is kept for an empty path alone, so the two cases stay distinct.
        const GltfFiles files{path.empty()     ? std::string()
                              : parent.empty() ? std::string(".")
                                               : parent.string()};
        return readGltfMesh(bytes, size, image.kind == ObjectKind::Glb, files, mesh, failure);
      }
      // These kinds are read by rebuildFromObjectFile instead, so asking for them here ends in
      // NotAnObject below.
      case ObjectKind::ThreeDS:
      case ObjectKind::Asc: break;
    }
  } catch (const std::bad_alloc&) {
    noteLoadFailure(failure, LoadProblem::OutOfMemory);
    return false;
  }
  noteLoadFailure(failure, LoadProblem::NotAnObject);
  return false;
}

// The mesh must satisfy meshFits: its indices are narrowed to 16 bits unchecked, and with at most
// 65,534 vertices the highest valid index is 65,533. A larger index would silently wrap to another
// vertex.
void keepImportedMesh(ObjectFileImage& image, const ImportedMesh& mesh) {
  image.importedPositions = mesh.positions;
  image.importedFaces.resize(mesh.faceCount());
  for (size_t k = 0; k < image.importedFaces.size(); ++k) {
    image.importedFaces[k] = {static_cast<uint16_t>(mesh.triangles[3 * k]),
                              static_cast<uint16_t>(mesh.triangles[3 * k + 1]),
                              static_cast<uint16_t>(mesh.triangles[3 * k + 2])};
  }
  // Swapping with an empty temporary releases the buffer, whereas clear() would keep its capacity
  // allocated.
  std::vector<uint8_t>().swap(image.bytes);
}

// Works in three steps: get the counts, allocate and fill a separate mesh, then move it over the
// caller's. Every failure returns before the move.
bool rebuildFromObjectFile(const ObjectFileImage& image, Mesh& mesh, TexMapping mapping,
                           LoadFailure* failure) {
  const uint8_t* bytes = image.bytes.data();
  const size_t size = image.bytes.size();
  const char* text = reinterpret_cast<const char*>(bytes);
  const bool imported = isImportedKind(image.kind);

  std::optional<MeshCounts> counts;
  if (imported) {
    counts = MeshCounts{static_cast<uint32_t>(image.importedPositions.size()),
                        static_cast<uint32_t>(image.importedFaces.size())};
    if (counts->vertices == 0 || counts->faces == 0) {
      noteLoadFailure(failure, LoadProblem::EmptyObject);
      return false;
    }
    // Checked before the counts are narrowed to 16 bits below, where a larger value would wrap and
    // the mesh would be allocated too small for the copy.
    if (counts->vertices > kMaxMeshElements || counts->faces > kMaxMeshElements) {
      noteLoadFailure(failure, LoadProblem::TooManyElements);
      return false;
    }
  } else {
    counts = image.kind == ObjectKind::ThreeDS ? read3dsCounts(bytes, size, failure)
                                               : readAscCounts(text, size, failure);
  }
  if (!counts) return false;

  // Read and refreshed in a mesh of its own: the text reader can still reject after the
  // counts, an allocation can fail, and either must leave the current mesh as it was.
  Mesh fresh;
  fresh.vertexCount = static_cast<uint16_t>(counts->vertices);
  fresh.faceCount = static_cast<uint16_t>(counts->faces);
  try {
    // allocateMesh takes only the mesh, so both counts have to be set before this call.
    allocateMesh(fresh);
    bool read = true;
    if (imported) {
      fillFromImported(image, fresh);
    } else {
      // read3dsMesh takes no failure argument: read3dsCounts has already accepted these same
      // bytes, and read3dsMesh repeats that check before writing. The ASC reader can still refuse
      // at this point, so it is given failure.
      read = image.kind == ObjectKind::ThreeDS
                 ? read3dsMesh(bytes, size, fresh.positions.data(), fresh.faces.data())
                 : readAscMesh(text, size, fresh.positions.data(), fresh.faces.data(), failure);
    }
    if (!read) return false;
    // Done before the move, so running out of memory here also leaves the caller's mesh alone.
    refreshMesh(fresh, mapping);
  } catch (const std::bad_alloc&) {
    noteLoadFailure(failure, LoadProblem::OutOfMemory);
    return false;
  }
  mesh = std::move(fresh);  // a new object replaces the whole mesh; mergedCount is 0
  return true;
}

}  // namespace karvex
