// Displacement along the vertex normals: the amounts, the skipped colour, the front-facing
// rule, the texel looked up at coordinate 512, and a mesh without faces.

#include "mesh/displace.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::makeMesh;

// One vertex at (0.5, 0.25, -0.5) with the normal (0, 0.6, 0.8), facing the viewer, whose
// texture coordinate names texel (3, 7).
Mesh oneVertex() {
  Mesh mesh = makeMesh({{0.5f, 0.25f, -0.5f}}, {});
  mesh.vertexNormals[0] = {0.0f, 0.6f, 0.8f};
  mesh.viewNormals[0] = {0.0f, 0.0f, -1.0f};
  mesh.texCoords[0] = {3, 7};
  return mesh;
}

TEST(DisplaceMesh, MovesAlongTheNormalByTheTexelSumOverTheDivisor) {
  const struct {
    uint32_t texel, skip;
    float divisor;
    uint32_t sum;  // blue + green + red; 0 when the vertex is skipped
  } cases[] = {
      {0x00FFFFFF, 0, 6800, 765},          // the largest step, 765 / 6800 of the normal
      {0x00102030, 0x00FFFFFF, 5800, 96},  // 0x10 + 0x20 + 0x30
      {0xFF010203, 0x00FFFFFF, 60000, 6},  // the fourth byte is no part of the sum
      {0xAAFFFFFF, 0x00FFFFFF, 6800, 0},   // white in the low 24 bits: skipped
      {0x12000000, 0, 6800, 0},            // black in the low 24 bits: skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texel);
    Mesh mesh = oneVertex();
    std::vector<uint32_t> texture(512 * 512, 0x00808080);
    texture[7 * 512 + 3] = c.texel;
    displaceMesh(mesh, texture.data(), c.skip, c.divisor, false);
    const float amount = static_cast<float>(c.sum) / c.divisor;
    EXPECT_EQ(mesh.positions[0].x, 0.5f);
    EXPECT_EQ(mesh.positions[0].y, 0.25f + 0.6f * amount);
    EXPECT_EQ(mesh.positions[0].z, -0.5f + 0.8f * amount);
  }
}

TEST(DisplaceMesh, FrontFacingOnlyMovesVerticesWhoseViewNormalZHasItsSignBit) {
  const struct {
    float viewZ;
    bool moves;
  } cases[] = {{-1.0f, true}, {-0.0f, true}, {0.0f, false}, {0.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewZ);
    for (const bool frontFacingOnly : {false, true}) {
      Mesh mesh = oneVertex();
      mesh.viewNormals[0].z = c.viewZ;
      std::vector<uint32_t> texture(512 * 512, 0x00404040);
      displaceMesh(mesh, texture.data(), 0x00FFFFFF, 6800, frontFacingOnly);
      EXPECT_EQ(mesh.positions[0].z != -0.5f, c.moves || !frontFacingOnly);
    }
  }
}

TEST(DisplaceMesh, CoordinateFiveHundredTwelveReadsTheTexelTheTexturedModesDrawThere) {
  // u = 512 continues into column 0 of the next row; v = 512 wraps to row 0 (and with
  // u = 512 to column 0 of row 1).
  const struct {
    int16_t u, v;
    uint32_t index;
  } cases[] = {{512, 10, 11 * 512}, {5, 512, 5}, {512, 512, 512}, {511, 511, 512 * 512 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(displaceTexelIndex({c.u, c.v}), c.index);
    Mesh mesh = oneVertex();
    mesh.texCoords[0] = {c.u, c.v};
    std::vector<uint32_t> texture(512 * 512, 0x00FFFFFF);  // skipped everywhere but there
    texture[c.index] = 0x00000003;
    displaceMesh(mesh, texture.data(), 0x00FFFFFF, 6000, false);
    EXPECT_EQ(mesh.positions[0].z, -0.5f + 0.8f * (3.0f / 6000.0f));
  }
}

TEST(DisplaceMesh, WithoutFacesNoVertexHasANormalToMoveAlong) {
  Mesh mesh = makeMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {});
  refreshMesh(mesh, TexMapping::PlanarXY);
  const std::vector<Vector3f> before = mesh.positions;
  std::vector<uint32_t> texture(512 * 512, 0x00808080);
  displaceMesh(mesh, texture.data(), 0x00FFFFFF, 6800, false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mesh.positions[i].x, before[i].x);
    EXPECT_EQ(mesh.positions[i].y, before[i].y);
    EXPECT_EQ(mesh.positions[i].z, before[i].z);
  }
}

}  // namespace
}  // namespace karvex
