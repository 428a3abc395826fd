// Planar and spherical texture coordinates, rounding, saturation and signed zeros.

#include "mesh/tex_coords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

// Planar rows follow 256 + 256 * coordinate, so -1 gives 0 and 1 gives 512. Spherical rows follow
// 256 + 128 * angle / pi, with atan2(x, z) for u and the elevation towards y for v: x = 1 is a
// quarter turn and gives 320.
TEST(TexCoordFor, Projections) {
  struct Case {
    Vector3f p;
    TexMapping mapping;
    int16_t u, v;
  };
  // The point (0.5, -0.25, 0.9) shows which axes count: PlanarXZ expects u from y (192) and v from
  // z (486), PlanarYZ the same two swapped.
  const Case cases[] = {
      {{-1, 1, 0}, TexMapping::PlanarXY, 0, 512},
      {{0.5f, -0.25f, 0.9f}, TexMapping::PlanarXY, 384, 192},
      {{0.5f, -0.25f, 0.9f}, TexMapping::PlanarXZ, 192, 486},  // 486.4
      {{0.5f, -0.25f, 0.9f}, TexMapping::PlanarYZ, 486, 192},
      {{-0.5f / 256, 0, 0}, TexMapping::PlanarXY, 256, 256},     // 255.5 -> even 256
      {{-127.5f / 256, 0, 0}, TexMapping::PlanarXY, 128, 256},   // 128.5 -> even 128
      {{1.5f / 256, 0, 0}, TexMapping::PlanarXY, 258, 256},      // 257.5 -> even 258
      {{0, 0, 1}, TexMapping::Spherical, 256, 256},
      {{1, 0, 0}, TexMapping::Spherical, 320, 256},
      {{0, 1, 0}, TexMapping::Spherical, 256, 320},
      {{0, -1, 0}, TexMapping::Spherical, 256, 192},
      {{0, 0, -1}, TexMapping::Spherical, 384, 256},  // atan2(0, -1) = pi
      {{-1, 0, 0}, TexMapping::Spherical, 192, 256},
      {{0, 0, 0}, TexMapping::Spherical, 256, 256},  // origin: chosen middle row
      // Signed zeros: the angle stays in (-pi, pi] and atan2(0, 0) = 0 for either sign.
      {{-0.0f, 0, -1}, TexMapping::Spherical, 384, 256},
      {{-0.0f, 0, -0.5f}, TexMapping::Spherical, 384, 256},
      {{0, 1, -0.0f}, TexMapping::Spherical, 256, 320},
      {{-0.0f, -1, -0.0f}, TexMapping::Spherical, 256, 192},
      {{-0.0f, 0, 1}, TexMapping::Spherical, 256, 256},
      {{-0.0f, -0.0f, -0.0f}, TexMapping::Spherical, 256, 256},
      {{-1, 0, -0.0f}, TexMapping::Spherical, 192, 256},
      {{1, 0, -0.0f}, TexMapping::Spherical, 320, 256},
  };
  for (const Case& c : cases) {
    // The signed-zero rows fail with a bare atan2: atan2(-0, -1) is -pi and would give u = 128
    // instead of 384, atan2(0, -0) is pi and would give 384 instead of 256.
    const TexCoord t = texCoordFor(c.p, c.mapping);
    EXPECT_EQ(t.u, c.u) << c.p.x << " " << c.p.y << " " << c.p.z << " mapping "
                        << static_cast<int>(c.mapping);
    EXPECT_EQ(t.v, c.v) << c.p.x << " " << c.p.y << " " << c.p.z << " mapping "
                        << static_cast<int>(c.mapping);
  }
}

// NaN must end at the lower limit in every mapping, and finite values out of range at the limit on
// their own side.
TEST(TexCoordFor, NaNAndHugeValuesSaturate) {
  const float allOnes = std::bit_cast<float>(0xFFFFFFFFu);  // a NaN
  for (TexMapping m : {TexMapping::PlanarXY, TexMapping::PlanarXZ, TexMapping::PlanarYZ,
                       TexMapping::Spherical}) {
    const TexCoord t = texCoordFor({allOnes, allOnes, allOnes}, m);
    EXPECT_EQ(t.u, std::numeric_limits<int16_t>::min());
    EXPECT_EQ(t.v, std::numeric_limits<int16_t>::min());
  }
  // Converting an out-of-range float to an integer is undefined in C++, so these limits have to
  // come from a clamp before the cast.
  const TexCoord big = texCoordFor({1e30f, -1e30f, 0}, TexMapping::PlanarXY);
  EXPECT_EQ(big.u, std::numeric_limits<int16_t>::max());
  EXPECT_EQ(big.v, std::numeric_limits<int16_t>::min());
}

TEST(BuildTexCoords, OneEntryPerVertexPlusTheSlotBehind) {
  Mesh mesh = testing::makeMesh({{-1, 1, 0}, {0.5f, -0.25f, 0.9f}}, {{0, 1, 1}});
  // Index 2 equals vertexCount, so this write relies on makeMesh allocating one position more than
  // it counts.
  mesh.positions[2] = {0.25f, 0.5f, 0};  // the slot behind the last vertex
  buildTexCoords(mesh, TexMapping::PlanarXY);
  ASSERT_EQ(mesh.texCoords.size(), 3u);
  EXPECT_EQ(mesh.texCoords[0].u, 0);
  EXPECT_EQ(mesh.texCoords[0].v, 512);
  EXPECT_EQ(mesh.texCoords[1].u, 384);
  // 256 + 256 * 0.25 = 320: the extra slot is mapped like a vertex.
  EXPECT_EQ(mesh.texCoords[2].u, 320);
  EXPECT_EQ(mesh.texCoords[2].v, 384);

  const uint32_t allOnes = 0xFFFFFFFFu;  // what a reader leaves behind the last vertex
  // Only x becomes NaN; y and z keep 0.5 and 0, which is enough to push u to the lower limit.
  std::memcpy(&mesh.positions[2].x, &allOnes, sizeof allOnes);
  buildTexCoords(mesh, TexMapping::Spherical);
  EXPECT_EQ(mesh.texCoords[2].u, std::numeric_limits<int16_t>::min());
  EXPECT_EQ(mesh.texCoords[1].u, texCoordFor({0.5f, -0.25f, 0.9f}, TexMapping::Spherical).u);
}

}  // namespace
}  // namespace karvex
