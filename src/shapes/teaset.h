#pragma once
// The teaset objects of "bezier sr.": the teapot, teacup and teaspoon, each tessellated from
// its bicubic Bezier patches and welded along the patch seams.

#include <cstdint>
#include <vector>

#include "mesh/mesh.h"
#include "shapes/teaset_data.h"

namespace karvex {

// The objects by their "bezier sr." option ("off" is 0).
enum class TeasetObject : uint8_t { Teapot = 1, Teacup = 2, Teaspoon = 3 };

const TeasetObjectData& teasetData(TeasetObject object);

// The object last chosen: its control points, normalised into the unit box as the mesh was
// built from them, and its patches (indices into controlPoints). Empty until a teaset
// object is built.
struct TeasetSelection {
  std::vector<Vector3f> controlPoints;
  const TeasetPatch* patches = nullptr;
  uint16_t patchCount = 0;
};

// The grid each patch is tessellated into: 8 by 8 quads of two triangles.
constexpr int kPatchGrid = 8;
constexpr uint32_t kPatchVertices = (kPatchGrid + 1) * (kPatchGrid + 1);  // 81
constexpr uint32_t kPatchFaces = 2 * kPatchGrid * kPatchGrid;             // 128

struct PatchTessellation {
  uint32_t vertexCount, faceCount;
};

// Appends the (nu + 1) * (nv + 1) points of the patch over the 16 control points (row k,
// column m at 4k + m) at positions, row i (parameter s = i / nv, along the control grid's
// rows) by column j (t = j / nu, across them), and the 2 * nu * nv faces of its cells at
// faces, as indices local to the patch: cell (r, c) with b = r (nu + 1) + c gives
// (b, b + nu + 1, b + 1) and (b + nu + 1, b + nu + 2, b + 1). Parameters 0 and 1 give the
// border control points exactly, so neighbouring patches meet in coincident points.
PatchTessellation tessellatePatch(const Vector3f (&controlPoints)[16], int nu, int nv,
                                  Vector3f* positions, FaceIndices* faces);

// Replaces the mesh with the object (mergedCount 0): its control points are normalised into
// the unit box and kept in selection, every patch is tessellated in order (8 by 8, the
// indices of patch k offset by 81 k), the seams are welded with weldTolerance, and the face
// normals, vertex normals, texture coordinates and edge list are built without normalising
// again.
void buildTeaset(Mesh& mesh, TeasetSelection& selection, TeasetObject object, float weldTolerance,
                 TexMapping mapping);

}  // namespace karvex
