#pragma once
// An object file held whole in memory, its kind, and the rebuild of the mesh from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"
#include "mesh/mesh.h"

namespace karvex {

// 3DS and ASC are read from the image at every rebuild; the imported kinds are read once
// into an ImportedMesh that is fitted and kept.
enum class ObjectKind : uint8_t { ThreeDS, Asc, Obj, Ply, Stl, Gltf, Glb };

inline bool isImportedKind(ObjectKind kind) {
  return kind != ObjectKind::ThreeDS && kind != ObjectKind::Asc;
}

struct ObjectFileImage {
  std::vector<uint8_t> bytes;  // 3DS and ASC; emptied once an imported mesh is kept
  ObjectKind kind = ObjectKind::Asc;
  // Imported kinds: the mesh as it was taken and fitted into the limits. A rebuild starts
  // from it, so it reads no neighbouring file and asks nothing again.
  std::vector<Vector3f> importedPositions{};
  std::vector<FaceIndices> importedFaces{};
};

// 3DS when the first 16-bit little-endian word is 0x4D4D; then PLY when the image starts
// with "ply", binary glTF when it starts with "glTF"; then by the extension of path, in any
// case: .gltf, .obj, .stl; ASC otherwise.
ObjectKind classifyObjectFile(const uint8_t* bytes, size_t size, std::string_view path = {});

struct MeshCounts {
  uint32_t vertices = 0;
  uint32_t faces = 0;
};

// Reads an image of an imported kind with the reader of that kind; path is the file's own
// (a .gltf file's buffers are looked for in its folder; without a path no other file is
// read). False with *failure saying why.
bool importObjectFile(const ObjectFileImage& image, const std::string& path, ImportedMesh& mesh,
                      LoadFailure* failure = nullptr);

// Keeps a mesh that fits (meshFits) in the image as its imported mesh, and drops the
// image's bytes.
void keepImportedMesh(ObjectFileImage& image, const ImportedMesh& mesh);

// Reads the image with the reader of its kind (or takes its kept imported mesh) into a new
// mesh (counts, allocateMesh, positions and faces), which replaces the whole mesh
// (mergedCount 0), and runs refreshMesh. On rejection (or a failed allocation) the mesh is
// left exactly as it was, false is returned and *failure, when failure is not null, says
// why.
bool rebuildFromObjectFile(const ObjectFileImage& image, Mesh& mesh, TexMapping mapping,
                           LoadFailure* failure = nullptr);

}  // namespace karvex
