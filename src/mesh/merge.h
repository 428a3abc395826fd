#pragma once
// Merging a second object into the mesh (key "M"): both objects in one set of arrays, the
// second one's vertices last.

#include <cstdint>

#include "mesh/mesh.h"

namespace karvex {

// Faces taken off the end of the combined face list by a merge; they are no longer drawn
// or edited.
constexpr uint32_t kMergeDroppedFaces = 4;

enum class MergeOutcome : uint8_t {
  Merged,
  TooLarge,     // the combined object would exceed 65,534 vertices or faces
  OutOfMemory,  // an allocation failed
};

// Appends the object in second (its vertexCount positions, faceCount faces indexing its own
// vertices, and the slot behind its last vertex when it has one) to mesh. The new arrays
// hold the mesh's faces and positions first, each object is normalised into the unit box on
// its own, and the second object's indices are offset by the mesh's vertex count. Then the
// last kMergeDroppedFaces faces of the combined list are dropped (all of them when there
// are no more than that), mergedCount becomes second.vertexCount and refreshMesh runs.
// Unless the outcome is Merged, mesh is left exactly as it was.
MergeOutcome mergeMesh(Mesh& mesh, const Mesh& second, TexMapping mapping);

}  // namespace karvex
