#pragma once
// The 3D Studio binary chunk reader. Two passes over the image: the counts, then the data.
// Every read is bounded by the enclosing chunk and the image.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fileio/load_failure.h"
#include "fileio/object_file.h"
#include "mesh/mesh.h"

namespace karvex {

// Totals over all named objects whose first triangle mesh holds a vertex list and, after
// it, a face list (lights, cameras and meshes lacking a list are skipped), or nothing when
// the image is rejected: main chunk length other than the image size, a malformed chunk, a
// name without its 0, list records past their chunk, a face index not below its object's
// vertex count, or a total of 0 or above 65,534. A rejection is described in *failure when
// failure is not null: not a 3DS image, damaged at the offset of the bad header, length,
// count, name or face index, more than 65,534 vertices or faces, or no vertices or faces.
std::optional<MeshCounts> read3dsCounts(const uint8_t* image, size_t size,
                                        LoadFailure* failure = nullptr);

// Copies all objects; positions and faces must have room for the totals of read3dsCounts
// plus one slot each for the end marker. Face indices are offset by the vertices of the
// earlier objects. Returns false for an image that read3dsCounts rejects.
bool read3dsMesh(const uint8_t* image, size_t size, Vector3f* positions, FaceIndices* faces);

}  // namespace karvex
