#pragma once
// The glTF 2.0 reader (.gltf text with embedded or neighbouring buffers, .glb binary): the
// triangle primitives of the default scene with their node transforms applied.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"

namespace karvex {

// Where a .gltf file's buffers may come from besides data: URIs: files in folder, named by
// a relative URI without "..", without a scheme and without a leading "/". An empty folder
// reads no file at all (every such buffer is missing).
struct GltfFiles {
  std::string folder;
};

// Fills mesh (replaced whole) from the image, the JSON text of a .gltf file or a whole .glb
// file. Takes every triangle primitive (triangles, strips and fans, indexed or not) of the
// default scene (scene 0 when none is named) in the order the scene's node trees are
// walked, transformed by its node's world matrix; a mesh used by several nodes is taken
// once per node. False when the image is refused, with *failure (when given) saying why:
// malformed JSON or GLB, a missing or short buffer, an accessor or view outside its buffer,
// positions that are not three floats, an index outside its primitive's vertices, a node
// reached twice (a cycle or a node with two parents), a required extension (none is read:
// Draco or meshopt compression, quantized positions, ...), or no triangles.
bool readGltfMesh(const uint8_t* bytes, size_t size, bool binary, const GltfFiles& files,
                  ImportedMesh& mesh, LoadFailure* failure = nullptr);

// True for a buffer URI that readGltfMesh may read from its folder: not empty, no scheme
// ("http:", "file:", "C:"), not absolute, no ".." part.
bool isSafeRelativeUri(const std::string& uri);

}  // namespace karvex
