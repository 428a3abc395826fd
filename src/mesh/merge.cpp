// The merge of key "M": combined arrays, offset indices, the dropped faces, mergedCount and
// the refresh, built in a mesh of its own that replaces the current one only when complete.

#include "mesh/merge.h"

#include <algorithm>
#include <new>
#include <utility>

namespace karvex {

MergeOutcome mergeMesh(Mesh& mesh, const Mesh& second, TexMapping mapping) {
  const uint32_t oldVertices = mesh.vertexCount;
  const uint32_t oldFaces = mesh.faceCount;
  const uint32_t newVertices = second.vertexCount;
  const uint32_t newFaces = second.faceCount;
  if (oldVertices + newVertices > kMaxMeshElements || oldFaces + newFaces > kMaxMeshElements) {
    return MergeOutcome::TooLarge;
  }

  try {
    Mesh merged;
    merged.vertexCount = static_cast<uint16_t>(oldVertices + newVertices);
    merged.faceCount = static_cast<uint16_t>(oldFaces + newFaces);
    merged.positions.assign(size_t{merged.vertexCount} + kVertexSlack, Vector3f{});
    merged.faces.assign(size_t{merged.faceCount} + kFaceSlack, FaceIndices{});

    // The current object, normalised on its own.
    std::copy_n(mesh.faces.begin(), oldFaces, merged.faces.begin());
    std::copy_n(mesh.positions.begin(), oldVertices, merged.positions.begin());
    normalizeToUnitBox(merged.positions.data(), oldVertices);

    // The second object behind it, with the slot behind its last vertex (the reader's end
    // marker, from which the extra texture coordinate is made), normalised on its own.
    const size_t copied = std::min<size_t>(second.positions.size(), size_t{newVertices} + 1);
    std::copy_n(second.positions.begin(), copied, merged.positions.begin() + oldVertices);
    normalizeToUnitBox(merged.positions.data() + oldVertices, newVertices);
    for (uint32_t f = 0; f < newFaces; ++f) {
      const FaceIndices face = second.faces[f];
      merged.faces[oldFaces + f] = {static_cast<uint16_t>(face.a + oldVertices),
                                    static_cast<uint16_t>(face.b + oldVertices),
                                    static_cast<uint16_t>(face.c + oldVertices)};
    }
    allocateDerived(merged);

    // The last faces of the combined list go; a list of no more than that many faces
    // leaves an empty mesh (which draws nothing) rather than wrapping the 16-bit count.
    merged.faceCount = static_cast<uint16_t>(
        merged.faceCount > kMergeDroppedFaces ? merged.faceCount - kMergeDroppedFaces : 0);
    merged.mergedCount = static_cast<uint16_t>(newVertices);
    refreshMesh(merged, mapping);
    mesh = std::move(merged);
  } catch (const std::bad_alloc&) {
    return MergeOutcome::OutOfMemory;
  }
  return MergeOutcome::Merged;
}

}  // namespace karvex
