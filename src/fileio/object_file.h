#pragma once
// An object file held whole in memory, and the rebuild of the mesh from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fileio/load_failure.h"
#include "mesh/mesh.h"

namespace karvex {

enum class ObjectKind : uint8_t { ThreeDS, Asc };

struct ObjectFileImage {
  std::vector<uint8_t> bytes;
  ObjectKind kind = ObjectKind::Asc;
};

// 3DS when the first 16-bit little-endian word is 0x4D4D, ASC otherwise.
ObjectKind classifyObjectFile(const uint8_t* bytes, size_t size);

struct MeshCounts {
  uint32_t vertices = 0;
  uint32_t faces = 0;
};

// Reads the image with the reader of its kind into a new mesh (counts, allocateMesh,
// positions and faces), which replaces the whole mesh (mergedCount 0), and runs
// refreshMesh. On rejection (or a failed allocation) the mesh is left exactly as it was,
// false is returned and *failure, when failure is not null, says why.
bool rebuildFromObjectFile(const ObjectFileImage& image, Mesh& mesh, TexMapping mapping,
                           LoadFailure* failure = nullptr);

}  // namespace karvex
