// The sample objects: counts, valid faces, object offsets and their texture coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fileio/file_bytes.h"
#include "fileio/object_file.h"
#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"
#include "mesh/tex_coords.h"

namespace karvex {
namespace {

namespace fs = std::filesystem;

// Totals over all objects of each sample (made by tools/make_samples).
const std::map<std::string, MeshCounts> kExpected = {
    {"torus_knot.3ds", {1600, 3200}},
    {"spheres.3ds", {362 + 8, 720 + 12}},  // sphere and cube
    {"ring.asc", {384, 768}},
};

bool isObjectFile(const fs::path& path) {
  return path.extension() == ".3ds" || path.extension() == ".asc";
}

TEST(Samples, EverySampleReadsWithItsCountsAndValidFaces) {
  const fs::path directory = fs::path(KARVEX_SOURCE_DIR) / "samples";
  std::vector<std::string> seen;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (!isObjectFile(entry.path())) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    seen.push_back(name);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readWholeFile(entry.path().string(), bytes));
    EXPECT_LT(bytes.size(), 200u * 1024u);
    const bool binary = entry.path().extension() == ".3ds";
    EXPECT_EQ(classifyObjectFile(bytes.data(), bytes.size()),
              binary ? ObjectKind::ThreeDS : ObjectKind::Asc);

    const char* text = reinterpret_cast<const char*>(bytes.data());
    const auto counts = binary ? read3dsCounts(bytes.data(), bytes.size())
                               : readAscCounts(text, bytes.size());
    ASSERT_TRUE(counts);
    ASSERT_TRUE(kExpected.count(name)) << "no expected counts for this sample";
    EXPECT_EQ(counts->vertices, kExpected.at(name).vertices);
    EXPECT_EQ(counts->faces, kExpected.at(name).faces);

    std::vector<Vector3f> positions(counts->vertices + kVertexSlack);
    std::vector<FaceIndices> faces(counts->faces + kFaceSlack);
    ASSERT_TRUE(binary ? read3dsMesh(bytes.data(), bytes.size(), positions.data(), faces.data())
                       : readAscMesh(text, bytes.size(), positions.data(), faces.data()));
    double volume = 0.0;  // signed: positive when the faces wind counter-clockwise outside
    for (uint32_t j = 0; j < counts->faces; ++j) {
      const FaceIndices& f = faces[j];
      ASSERT_TRUE(f.a < counts->vertices && f.b < counts->vertices && f.c < counts->vertices)
          << "face " << j;
      EXPECT_TRUE(f.a != f.b && f.b != f.c && f.c != f.a) << "degenerate face " << j;
      volume += dot(positions[f.a], cross(positions[f.b], positions[f.c])) / 6.0;
    }
    EXPECT_GT(volume, 0.0);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"ring.asc", "spheres.3ds", "torus_knot.3ds"}));
}

// The second object's faces point at its own vertices: the cube's corners follow the
// sphere's 362 vertices.
TEST(Samples, SecondObjectOfSpheresIsOffset) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile(std::string(KARVEX_SOURCE_DIR) + "/samples/spheres.3ds", bytes));
  const auto counts = read3dsCounts(bytes.data(), bytes.size());
  ASSERT_TRUE(counts);
  std::vector<Vector3f> positions(counts->vertices + kVertexSlack);
  std::vector<FaceIndices> faces(counts->faces + kFaceSlack);
  ASSERT_TRUE(read3dsMesh(bytes.data(), bytes.size(), positions.data(), faces.data()));
  for (uint32_t j = 720; j < counts->faces; ++j) {
    EXPECT_GE(faces[j].a, 362);
    EXPECT_GE(faces[j].b, 362);
    EXPECT_GE(faces[j].c, 362);
  }
}

// The ring lies in the plane x = 0, written partly as -0.000000: every vertex gets the
// spherical u of its angle with zeros taken as +0, so the vertices on the far side of the
// seam (z < 0) get 384, not 128, and those on the y axis the middle column 256.
TEST(Samples, SphericalCoordinatesOfTheRingIgnoreTheSignOfZero) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile(std::string(KARVEX_SOURCE_DIR) + "/samples/ring.asc", bytes));
  ObjectFileImage image{bytes, classifyObjectFile(bytes.data(), bytes.size())};
  Mesh mesh;
  ASSERT_TRUE(rebuildFromObjectFile(image, mesh, TexMapping::Spherical));
  int negativeZeros = 0;
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vector3f p = mesh.positions[i];
    negativeZeros += std::signbit(p.x) && p.x == 0.0f;
    const double x = p.x == 0.0f ? 0.0 : p.x;  // +0 for either zero
    const double z = p.z == 0.0f ? 0.0 : p.z;
    const double u = 256.0 * std::atan2(x, z) / (2.0 * std::numbers::pi) + 256.0;
    EXPECT_EQ(mesh.texCoords[i].u, static_cast<int16_t>(std::nearbyint(u)))
        << "vertex " << i << " (" << p.x << ", " << p.y << ", " << p.z << ")";
  }
  EXPECT_GT(negativeZeros, 0);  // the sample does hold the case
}

}  // namespace
}  // namespace karvex
