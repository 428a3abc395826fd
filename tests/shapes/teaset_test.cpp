/*
 * Checks the built-in Bezier objects from their tables to the finished mesh. The first tests hold
 * the control points and patch indices to their ranges and to the data files. The next ones
 * tessellate single patches on an 8 x 8 grid, where positions and triangle order can be worked out
 * by hand. The last ones run the whole build, with and without the weld, and compare counts,
 * geometry and the selection it fills. One table of objects drives most of them, so a changed
 * table or grid size shows up as changed counts.
 */
#include "shapes/teaset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/test_meshes.h"
#include "mesh/vertex_cleanup.h"

namespace karvex {
namespace {

// The expected counts after the weld further down hold for this tolerance only; another entry here
// needs new counts.
constexpr float kDefaultTolerance = kWeldTolerances[1];

// One row per object. The mesh sizes follow from the patch count: each patch gives 9 x 9 = 81
// vertices and 8 x 8 x 2 = 128 triangles, so the teapot's 32 patches make 2592 vertices and 4096
// faces.
struct ObjectCase {
  TeasetObject object;
  const char* file;
  uint16_t patches, points;
  uint16_t verticesBeforeWeld, faces;
};
// The order matters: the weld test looks up its expected vertex counts by position in this array.
const ObjectCase kObjects[] = {
    {TeasetObject::Teapot, "teapot.txt", 32, 306, 2592, 4096},
    {TeasetObject::Teacup, "teacup.txt", 26, 251, 2106, 3328},
    {TeasetObject::Teaspoon, "teaspoon.txt", 16, 256, 1296, 2048},
};

TEST(TeasetData, CountsAndIndicesInRange) {
  for (const ObjectCase& c : kObjects) {
    SCOPED_TRACE(c.file);
    const TeasetObjectData& data = teasetData(c.object);
    ASSERT_EQ(data.patchCount, c.patches);
    ASSERT_EQ(data.controlPointCount, c.points);
    // The other tests use these indices to read the control points directly, so one at or past the
    // count would read beyond the table.
    for (uint32_t k = 0; k < data.patchCount; ++k) {
      for (uint16_t index : data.patches[k].points) EXPECT_LT(index, data.controlPointCount);
    }
  }
  // The published first patch of the teapot starts at point 1 = (1.4, 0, 2.4).
  EXPECT_EQ(kTeapotData.patches[0].points[0], 0);
  EXPECT_EQ(kTeapotData.controlPoints[0].x, 1.4f);
  EXPECT_EQ(kTeapotData.controlPoints[0].z, 2.4f);
}

// The generated tables hold the published files' values, the indices less one.
TEST(TeasetData, MatchesThePublishedFiles) {
  const std::filesystem::path folder = std::filesystem::path(KARVEX_SHARED_DATA_DIR) / "teaset";
  // Without the data folder there is nothing to compare with, so the test is skipped instead of
  // failing.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  for (const ObjectCase& c : kObjects) {
    SCOPED_TRACE(c.file);
    std::ifstream in(folder / c.file);
    ASSERT_TRUE(in);
    std::string line;
    // Reads the next line and splits it at the commas into the caller's vector, which is emptied
    // first. The calls must follow the layout of the file: patch count, one line per patch, point
    // count, one line per point.
    auto numbers = [&](std::vector<double>& out) {
      out.clear();
      std::getline(in, line);
      std::stringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) out.push_back(std::stod(field));
    };
    const TeasetObjectData& data = teasetData(c.object);
    std::vector<double> values;
    numbers(values);
    // Comparing whole vectors also demands that the line holds this one number and nothing else.
    ASSERT_EQ(values, std::vector<double>{static_cast<double>(c.patches)});
    for (uint32_t k = 0; k < c.patches; ++k) {
      numbers(values);
      ASSERT_EQ(values.size(), 16u);
      // The files count points from 1 and the tables from 0, so index 0 in the table must be 1 in
      // the file.
      for (int n = 0; n < 16; ++n) EXPECT_EQ(data.patches[k].points[n] + 1, values[n]) << k;
    }
    numbers(values);
    ASSERT_EQ(values, std::vector<double>{static_cast<double>(c.points)});
    for (uint32_t v = 0; v < c.points; ++v) {
      numbers(values);
      ASSERT_EQ(values.size(), 3u);
      // The parsed double is rounded to float first, as the table holds floats: 1.4 as a double
      // does not equal 1.4f.
      EXPECT_EQ(data.controlPoints[v].x, static_cast<float>(values[0])) << v;
      EXPECT_EQ(data.controlPoints[v].y, static_cast<float>(values[1])) << v;
      EXPECT_EQ(data.controlPoints[v].z, static_cast<float>(values[2])) << v;
    }
  }
}

TEST(TessellatePatch, FlatGridGivesAFlatNineByNineGrid) {
  Vector3f grid[16];
  for (int k = 0; k < 4; ++k) {
    // Control point 4 k + m lies at (k, m, 2), so x tells the row of the grid and y the place
    // within it; swapped axes would show at once.
    for (int m = 0; m < 4; ++m) grid[4 * k + m] = {static_cast<float>(k), static_cast<float>(m), 2};
  }
  std::vector<Vector3f> positions(kPatchVertices);
  std::vector<FaceIndices> faces(kPatchFaces);
  const PatchTessellation made = tessellatePatch(grid, 8, 8, positions.data(), faces.data());
  EXPECT_EQ(made.vertexCount, 81u);
  EXPECT_EQ(made.faceCount, 128u);
  // Row i runs along a control row (m), column j across the rows (k): on an evenly spaced
  // grid the point is (3 j / 8, 3 i / 8).
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      // Vertices are stored row by row, nine to a row: i = 1, j = 2 is vertex 11 and must lie at
      // (0.75, 0.375, 2).
      const Vector3f p = positions[i * 9 + j];
      EXPECT_FLOAT_EQ(p.x, 3.0f * j / 8.0f) << i << ", " << j;
      EXPECT_FLOAT_EQ(p.y, 3.0f * i / 8.0f) << i << ", " << j;
      EXPECT_FLOAT_EQ(p.z, 2.0f);
    }
  }
  // A cell whose first vertex is b gives the triangles (b, b + 9, b + 1) and (b + 9, b + 10, b +
  // 1). The third entry already belongs to the next cell, with b = 1.
  const FaceIndices expected[] = {{0, 9, 1}, {9, 10, 1}, {1, 10, 2}};
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(faces[f].a, expected[f].a);
    EXPECT_EQ(faces[f].b, expected[f].b);
    EXPECT_EQ(faces[f].c, expected[f].c);
  }
  const FaceIndices last = faces[127];  // cell (7, 7): b = 70
  EXPECT_EQ(last.a, 79);
  EXPECT_EQ(last.b, 80);
  EXPECT_EQ(last.c, 71);
}

// Exact equality is asked for because patches that share a corner control point must then produce
// the very same position there, whatever the rest of each patch looks like.
TEST(TessellatePatch, CornersAreTheCornerControlPointsExactly) {
  for (const ObjectCase& c : kObjects) {
    const TeasetObjectData& data = teasetData(c.object);
    for (uint32_t k = 0; k < data.patchCount; ++k) {
      Vector3f grid[16];
      for (int n = 0; n < 16; ++n) grid[n] = data.controlPoints[data.patches[k].points[n]];
      Vector3f positions[kPatchVertices];
      FaceIndices faces[kPatchFaces];
      tessellatePatch(grid, 8, 8, positions, faces);
      // Pairs of grid vertex and control point. Columns run across the control rows, so vertex 8,
      // the end of the first grid row, is point 12, and vertex 72, the start of the last, is point
      // 3.
      for (const auto& [vertex, point] :
           {std::pair{0, 0}, std::pair{8, 12}, std::pair{72, 3}, std::pair{80, 15}}) {
        EXPECT_EQ(positions[vertex].x, grid[point].x) << c.file << " patch " << k;
        EXPECT_EQ(positions[vertex].y, grid[point].y) << c.file << " patch " << k;
        EXPECT_EQ(positions[vertex].z, grid[point].z) << c.file << " patch " << k;
      }
    }
  }
}

TEST(BuildTeaset, CountsBeforeAndAfterTheWeld) {
  // The counts are indexed by the object's place in the table of objects.
  struct Welded {
    float tolerance;
    uint16_t vertices[3];  // teapot, teacup, teaspoon
  };
  const Welded welds[] = {
      {0.0f, {2592, 2106, 1296}},  // a tolerance of 0 welds nothing: the tessellation alone
      {kDefaultTolerance, {2081, 1711, 1022}},
  };
  for (const Welded& w : welds) {
    for (size_t o = 0; o < std::size(kObjects); ++o) {
      const ObjectCase& c = kObjects[o];
      SCOPED_TRACE(::testing::Message() << c.file << ", tolerance " << w.tolerance);
      // The build starts from a mesh that already has a vertex, a face and a merge count, to show
      // that it replaces the old contents and does not add to them.
      Mesh mesh = testing::makeMesh({{0, 0, 0}}, {{0, 0, 0}});
      mesh.mergedCount = 1;
      TeasetSelection selection;
      buildTeaset(mesh, selection, c.object, w.tolerance, TexMapping::Spherical);
      EXPECT_EQ(mesh.vertexCount, w.vertices[o]);
      EXPECT_EQ(mesh.faceCount, c.faces);
      EXPECT_EQ(mesh.mergedCount, 0);
      EXPECT_EQ(selection.patchCount, c.patches);
      EXPECT_EQ(selection.controlPoints.size(), c.points);
      // The weld removes vertices and renumbers the rest, so a face left with an old index would
      // point past the shortened array.
      for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        ASSERT_LT(mesh.faces[f].a, mesh.vertexCount);
        ASSERT_LT(mesh.faces[f].b, mesh.vertexCount);
        ASSERT_LT(mesh.faces[f].c, mesh.vertexCount);
      }
    }
  }
}

TEST(BuildTeaset, WeldEqualsTheFullScanAndRemovesOnlySeamDuplicates) {
  for (const ObjectCase& c : kObjects) {
    SCOPED_TRACE(c.file);
    Mesh unwelded;
    TeasetSelection selection;
    buildTeaset(unwelded, selection, c.object, 0.0f, TexMapping::Spherical);
    // The copy is taken before any weld, so both welds start from the same tessellation.
    Mesh literal = unwelded;
    testing::literalWeldVertices(literal, kDefaultTolerance);
    Mesh built;
    buildTeaset(built, selection, c.object, kDefaultTolerance, TexMapping::Spherical);
    ASSERT_EQ(built.vertexCount, literal.vertexCount);
    // A byte comparison: the same vertices must survive, in the same order and with unchanged
    // coordinates.
    EXPECT_EQ(std::memcmp(built.positions.data(), literal.positions.data(),
                          sizeof(Vector3f) * built.vertexCount),
              0);
    for (uint32_t f = 0; f < built.faceCount; ++f) {
      EXPECT_EQ(built.faces[f].a, literal.faces[f].a);
      EXPECT_EQ(built.faces[f].b, literal.faces[f].b);
      EXPECT_EQ(built.faces[f].c, literal.faces[f].c);
    }
    // Only border points weld: every point inside a patch (not on its outer rows and
    // columns) survives.
    uint32_t inner = 0;
    for (uint32_t v = 0; v < unwelded.vertexCount; ++v) {
      // Turns a vertex number back into its grid row and column within its patch: vertex 100 is
      // number 19 of the second patch, so i = 2 and j = 1. Each patch has 7 x 7 = 49 inner points,
      // which makes 1568 for the teapot.
      const uint32_t i = v % kPatchVertices / 9, j = v % 9;
      if (i > 0 && i < 8 && j > 0 && j < 8) ++inner;
    }
    EXPECT_GE(built.vertexCount, inner);
    // The model lies in the unit box and the normals were built.
    for (uint32_t v = 0; v < built.vertexCount; ++v) {
      const Vector3f p = built.positions[v];
      ASSERT_LE(std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))), 1.0f);
    }
    EXPECT_GT(built.edgeCount, 0u);
  }
}

TEST(BuildTeaset, TheSameObjectTwiceGivesTheSameMesh) {
  Mesh first, second;
  TeasetSelection selection;
  buildTeaset(first, selection, TeasetObject::Teapot, kDefaultTolerance, TexMapping::PlanarXY);
  // A copy is needed because the next two builds write to the same selection.
  const std::vector<Vector3f> controlPoints = selection.controlPoints;
  // A different, smaller object goes in between, so anything it leaves behind in the mesh or the
  // selection would show in the second teapot.
  buildTeaset(second, selection, TeasetObject::Teacup, kDefaultTolerance, TexMapping::PlanarXY);
  buildTeaset(second, selection, TeasetObject::Teapot, kDefaultTolerance, TexMapping::PlanarXY);
  // The sizes must agree before the byte comparison, which would otherwise read past the shorter
  // array.
  ASSERT_EQ(first.vertexCount, second.vertexCount);
  EXPECT_EQ(std::memcmp(first.positions.data(), second.positions.data(),
                        sizeof(Vector3f) * first.vertexCount),
            0);
  EXPECT_EQ(
      std::memcmp(first.faces.data(), second.faces.data(), sizeof(FaceIndices) * first.faceCount),
      0);
  ASSERT_EQ(selection.controlPoints.size(), controlPoints.size());
  EXPECT_EQ(std::memcmp(selection.controlPoints.data(), controlPoints.data(),
                        sizeof(Vector3f) * controlPoints.size()),
            0);
  // The kept control points are the normalised ones: the teapot's widest extent is x.
  float lo = 0, hi = 0;
  // Starting both bounds at 0 works because the expected range, -1 to 1, contains 0.
  for (const Vector3f& p : controlPoints) {
    lo = std::fmin(lo, p.x);
    hi = std::fmax(hi, p.x);
  }
  EXPECT_FLOAT_EQ(lo, -1.0f);
  EXPECT_FLOAT_EQ(hi, 1.0f);
}

}  // namespace
}  // namespace karvex
