// The teaset objects: patch tessellation with cubic Bernstein weights, then the seam weld.

#include "shapes/teaset.h"

#include "mesh/vertex_cleanup.h"

namespace karvex {

namespace {

// Cubic Bernstein weights of w: (1 - w)^3, 3w(1 - w)^2, 3w^2(1 - w), w^3, in float.
void bernsteinWeights(float w, float (&b)[4]) {
  // The four weights add up to 1. At w = 0 they are 1, 0, 0, 0 and at w = 1 they are 0, 0, 0, 1,
  // so a patch's border depends on its border control points alone. Patches that share those
  // points can therefore meet along a seam.
  const float u = 1.0f - w;
  b[0] = u * u * u;
  b[1] = 3.0f * w * u * u;
  b[2] = 3.0f * w * w * u;
  b[3] = w * w * w;
}

}  // namespace

// Any value other than Teacup or Teaspoon yields the teapot.
const TeasetObjectData& teasetData(TeasetObject object) {
  switch (object) {
    case TeasetObject::Teacup: return kTeacupData;
    case TeasetObject::Teaspoon: return kTeaspoonData;
    default: return kTeapotData;
  }
}

// Needs nu and nv of at least 1, since both are divisors, and room for (nu + 1)(nv + 1) positions
// and 2 nu nv faces. Face indices count from 0 within the patch; buildTeaset shifts them.
PatchTessellation tessellatePatch(const Vector3f (&controlPoints)[16], int nu, int nv,
                                  Vector3f* positions, FaceIndices* faces) {
  const Vector3f* p = controlPoints;
  uint32_t vertex = 0;
  for (int i = 0; i <= nv; ++i) {
    float bs[4];
    bernsteinWeights(static_cast<float>(i) / static_cast<float>(nv), bs);
    for (int j = 0; j <= nu; ++j) {
      float bt[4];
      bernsteinWeights(static_cast<float>(j) / static_cast<float>(nu), bt);
      // Each row k of the control grid at s first, then the four rows at t.
      Vector3f sum{0.0f, 0.0f, 0.0f};
      // s runs along a row and t across the rows: i = 0, j = 0 gives p[0], i = nv, j = 0 gives
      // p[3], and i = 0, j = nu gives p[12].
      for (int k = 0; k < 4; ++k) {
        const Vector3f* row = p + 4 * k;
        const Vector3f r{bs[0] * row[0].x + bs[1] * row[1].x + bs[2] * row[2].x + bs[3] * row[3].x,
                         bs[0] * row[0].y + bs[1] * row[1].y + bs[2] * row[2].y + bs[3] * row[3].y,
                         bs[0] * row[0].z + bs[1] * row[1].z + bs[2] * row[2].z + bs[3] * row[3].z};
        sum = {sum.x + bt[k] * r.x, sum.y + bt[k] * r.y, sum.z + bt[k] * r.z};
      }
      positions[vertex++] = sum;
    }
  }
  uint32_t face = 0;
  const int stride = nu + 1;
  for (int r = 0; r < nv; ++r) {
    for (int c = 0; c < nu; ++c) {
      // With nu = 3 the stride is 4, so r = 1, c = 2 gives b = 6, below = 10 and the faces (6, 10,
      // 7) and (10, 11, 7), which wind the same way.
      const auto b = static_cast<uint16_t>(r * stride + c);
      const auto below = static_cast<uint16_t>(b + stride);
      faces[face++] = {b, below, static_cast<uint16_t>(b + 1)};
      faces[face++] = {below, static_cast<uint16_t>(below + 1), static_cast<uint16_t>(b + 1)};
    }
  }
  return {vertex, face};
}

void buildTeaset(Mesh& mesh, TeasetSelection& selection, TeasetObject object, float weldTolerance,
                 TexMapping mapping) {
  const TeasetObjectData& data = teasetData(object);
  // The normalisation below rewrites points in place, so it works on this copy and leaves the
  // constant table alone.
  selection.controlPoints.assign(data.controlPoints, data.controlPoints + data.controlPointCount);
  selection.patches = data.patches;
  selection.patchCount = data.patchCount;
  normalizeToUnitBox(selection.controlPoints.data(), data.controlPointCount);

  // Room for every patch's own points before the weld.
  mesh.vertexCount = static_cast<uint16_t>(kPatchVertices * data.patchCount);
  mesh.faceCount = static_cast<uint16_t>(kPatchFaces * data.patchCount);
  mesh.mergedCount = 0;
  allocateMesh(mesh);
  for (uint32_t k = 0; k < data.patchCount; ++k) {
    Vector3f grid[16];
    for (int n = 0; n < 16; ++n) grid[n] = selection.controlPoints[data.patches[k].points[n]];
    FaceIndices* faces = mesh.faces.data() + kPatchFaces * k;
    tessellatePatch(grid, kPatchGrid, kPatchGrid, mesh.positions.data() + kPatchVertices * k,
                    faces);
    // Indices are 16 bits wide, so the vertices of all patches together must fit that range.
    const auto offset = static_cast<uint16_t>(kPatchVertices * k);
    for (uint32_t f = 0; f < kPatchFaces; ++f) {
      faces[f].a = static_cast<uint16_t>(faces[f].a + offset);
      faces[f].b = static_cast<uint16_t>(faces[f].b + offset);
      faces[f].c = static_cast<uint16_t>(faces[f].c + offset);
    }
  }
  // Welding across patches needs mesh-wide indices, hence after the loop; the refresh then sees
  // the welded mesh.
  weldVertices(mesh, weldTolerance);
  refreshMeshWithoutNormalizing(mesh, mapping);
}

}  // namespace karvex
