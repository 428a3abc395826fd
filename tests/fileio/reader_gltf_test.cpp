// The glTF reader: buffers of every kind, the scene walk and its transforms, and refusals.

#include "fileio/reader_gltf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fileio/mesh_fixtures.h"

namespace karvex {
namespace {

using namespace karvex::test;

// A folder of its own for the files a test writes, removed afterwards.
class GltfFolder {
 public:
  // Must run inside a test body, because current_test_info() is null when no test is running. The
  // test name keeps the folders of different tests apart.
  GltfFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("karvex_gltf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the folder itself along with "inner", so write can use names in either.
    std::filesystem::create_directories(path_ / "inner");
  }
  // Also runs when a failed ASSERT leaves the test early. The object must outlive every read that
  // uses its files.
  ~GltfFolder() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }
  // Binary mode keeps the bytes unchanged on platforms that translate line ends. A name may start
  // with "inner/", but no other subfolder is created.
  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

// With an empty folder no neighbouring file is read, so only embedded or binary buffers can
// succeed.
bool readGltf(const Bytes& bytes, bool binary, const std::string& folder, ImportedMesh& mesh,
              LoadFailure* failure = nullptr) {
  return readGltfMesh(bytes.data(), bytes.size(), binary, GltfFiles{folder}, mesh, failure);
}

// The default scene of the fixture: node 1 (scale 2 under translation 10, 0, 0) with the
// indexed triangles, then node 2 (moved by 0, 0, 5) with the strip and the fan.
void expectPyramidScene(const ImportedMesh& mesh) {
  // Each of the three primitives brings its own five vertices, 3 * 5 = 15. The faces are 6 from
  // the triangles, 3 from the strip and 16 from the fan. A failed ASSERT leaves only this helper,
  // not the calling test.
  ASSERT_EQ(mesh.positions.size(), 15u);
  ASSERT_EQ(mesh.faceCount(), 25u);
  const std::vector<Vector3f> base = pyramidPositions();
  for (size_t k = 0; k < 5; ++k) {
    // The scale applies before the translation; the other order would give 20 + 2 * x.
    EXPECT_EQ(mesh.positions[k].x, 10 + 2 * base[k].x) << k;
    EXPECT_EQ(mesh.positions[k].y, 2 * base[k].y) << k;
    EXPECT_EQ(mesh.positions[k].z, 2 * base[k].z) << k;
    // The strip's vertices start at 5 and the fan's at 10, both moved only along z.
    for (const size_t copy : {size_t{5}, size_t{10}}) {
      EXPECT_EQ(mesh.positions[copy + k].x, base[k].x) << k;
      EXPECT_EQ(mesh.positions[copy + k].z, base[k].z + 5) << k;
    }
  }
  // The first 27 indices are 18 of the triangles and 9 of the strip; the fan follows.
  const std::vector<uint32_t> triangles(mesh.triangles.begin(), mesh.triangles.begin() + 27);
  // The strip's middle triangle has its last two corners swapped so that all three turn the same
  // way. With the offset of 5, (1, 3, 2) becomes 6, 8, 7.
  std::vector<uint32_t> expected = pyramidTriangles();
  // The strip of five: (0, 1, 2), (1, 3, 2), (2, 3, 4), after the first primitive's vertices.
  for (const uint32_t index : {5, 6, 7, 6, 8, 7, 7, 8, 9}) expected.push_back(index);
  EXPECT_EQ(triangles, expected);
  // The fan's first triangle turns about the first index: (c1, c2, c0) = (3, 2, 0).
  EXPECT_EQ(mesh.triangles[27], 13u);
  // The fan's indices carry an offset of 10, so 2 becomes 12 and 0 becomes 10.
  EXPECT_EQ(mesh.triangles[28], 12u);
  EXPECT_EQ(mesh.triangles[29], 10u);
}

// Every case describes the same scene and must give the same mesh; what differs is mainly how the
// buffer reaches the reader. %61 is an escaped "a", so the name has to be decoded before the file
// is opened. An extension that is only used, not required, does not stop the read.
TEST(ReaderGltf, ReadsEmbeddedNeighbouringAndBinaryBuffers) {
  GltfFolder folder;
  folder.write("pyramid.bin", pyramidGltfBuffer());
  folder.write("inner/pyramid.bin", pyramidGltfBuffer());
  struct Case {
    const char* what;
    Bytes bytes;
    bool binary;
  };
  for (const Case& c : {
           Case{"data URI", bytesOf(pyramidGltfEmbedded()), false},
           Case{"extension used, not required",
                bytesOf(pyramidGltfJson("pyramid.bin",
                                        "  \"extensionsUsed\": [\"KHR_materials_unlit\"],\n")),
                false},
           Case{"neighbouring file", bytesOf(pyramidGltfJson("pyramid.bin")), false},
           Case{"file in a subfolder", bytesOf(pyramidGltfJson("inner/pyramid.bin")), false},
           Case{"escaped name", bytesOf(pyramidGltfJson("pyr%61mid.bin")), false},
           Case{"glb", pyramidGlb(), true},
       }) {
    SCOPED_TRACE(c.what);
    ImportedMesh mesh;
    LoadFailure failure;
    ASSERT_TRUE(readGltf(c.bytes, c.binary, folder.path(), mesh, &failure))
        << describeLoadFailure(failure);
    expectPyramidScene(mesh);
  }
}

TEST(ReaderGltf, RefusesWhatItCannotTakeWhole) {
  GltfFolder folder;
  folder.write("pyramid.bin", pyramidGltfBuffer());
  const Bytes buffer = pyramidGltfBuffer();
  // Dropping 6 of the 96 bytes removes the last three 16-bit indices.
  Bytes shortBuffer(buffer.begin(), buffer.end() - 6);
  folder.write("short.bin", shortBuffer);
  Bytes badIndex = buffer;
  // Five positions of three floats take 60 bytes, and index 17 starts at 60 + 34 = 94. This sets
  // its low byte, as glTF stores numbers little-endian; 5 is the first value out of range.
  badIndex[60 + 2 * 17] = 5;  // the last index: past the five vertices
  const std::string embedded = "data:application/octet-stream;base64,";
  struct Case {
    const char* what;
    std::string json;
  };
  // This file exists, so the absolute path and the file URI are refused for their form and not
  // because nothing is there. The parent-folder case also leads back to an existing file.
  const std::string outside = (std::filesystem::path(folder.path()) / "pyramid.bin").string();
  // The two short embedded cases differ in the length passed last: 96 claims more than the 90
  // bytes present, while 90 matches them but leaves a view reaching past the end. The deep JSON
  // nests 100000 arrays, which could exhaust the stack of a parser that recurses without a limit,
  // and must end in an ordinary failure.
  for (const Case& c : {
           Case{"required material extension",
                pyramidGltfJson("pyramid.bin",
                                "  \"extensionsRequired\": [\"KHR_materials_unlit\"],\n"
                                "  \"extensionsUsed\": [\"KHR_materials_unlit\"],\n")},
           Case{"missing buffer", pyramidGltfJson("missing.bin")},
           Case{"short buffer", pyramidGltfJson("short.bin")},
           Case{"short embedded buffer",
                pyramidGltfJson(embedded + base64(shortBuffer), "", "", 96)},
           Case{"view past its buffer",
                pyramidGltfJson(embedded + base64(shortBuffer), "", "", 90)},
           Case{"index out of range", pyramidGltfJson(embedded + base64(badIndex))},
           Case{"node cycle", pyramidGltfJson("pyramid.bin", "", ", \"children\": [0]")},
           Case{"node with two parents", pyramidGltfJson("pyramid.bin", "", ", \"children\": [2]")},
           Case{"Draco",
                pyramidGltfJson("pyramid.bin",
                                "  \"extensionsRequired\": [\"KHR_draco_mesh_compression\"],\n"
                                "  \"extensionsUsed\": [\"KHR_draco_mesh_compression\"],\n")},
           Case{"meshopt",
                pyramidGltfJson("pyramid.bin",
                                "  \"extensionsRequired\": [\"EXT_meshopt_compression\"],\n"
                                "  \"extensionsUsed\": [\"EXT_meshopt_compression\"],\n")},
           Case{"parent folder",
                pyramidGltfJson("../" + std::filesystem::path(folder.path()).filename().string() +
                                "/pyramid.bin")},
           Case{"escaped parent folder", pyramidGltfJson("%2e%2e/x/pyramid.bin")},
           Case{"absolute path", pyramidGltfJson(outside)},
           Case{"file URI", pyramidGltfJson("file://" + outside)},
           Case{"http URI", pyramidGltfJson("http://localhost/pyramid.bin")},
           Case{"not JSON", "{\"asset\": "},
           Case{"deep JSON", "{\"asset\": {\"version\": \"2.0\"}, \"extras\": " +
                                 std::string(100000, '[') + std::string(100000, ']') + "}"},
       }) {
    ImportedMesh mesh;
    LoadFailure failure;
    EXPECT_FALSE(readGltf(bytesOf(c.json), false, folder.path(), mesh, &failure)) << c.what;
    // A refusal must also carry a reason, and its description must fit on one line.
    EXPECT_NE(failure.problem, LoadProblem::None) << c.what;
    EXPECT_EQ(describeLoadFailure(failure).find('\n'), std::string::npos) << c.what;
  }
}

TEST(ReaderGltf, RefusesBinaryFilesWhoseChunksDoNotFit) {
  const Bytes good = pyramidGlb();
  // The BIN chunk comes last: an 8-byte header, whose first four bytes are the length, and 96
  // bytes of data.
  const size_t binAt = good.size() - 8 - 96;  // the BIN chunk's header
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Each case overwrites one length field and leaves the rest valid. Offset 8 holds the total
  // length and offset 12 the JSON chunk's length.
  for (const Case& c : {
           Case{"total length past the file", 8, static_cast<uint32_t>(good.size() + 4)},
           Case{"JSON chunk past the total", 12, static_cast<uint32_t>(good.size())},
           // The BIN data would end 8 bytes past the file, the length of its own header.
           Case{"BIN chunk past the total by its header", binAt, 96 + 8},
           Case{"BIN chunk past the total", binAt, 1000},
       }) {
    Bytes bytes = good;
    // Writes the value little-endian on any host: 1000 is 0x3E8 and becomes E8 03 00 00.
    for (int k = 0; k < 4; ++k) bytes[c.at + k] = static_cast<uint8_t>(c.value >> (8 * k));
    ImportedMesh mesh;
    LoadFailure failure;
    EXPECT_FALSE(readGltf(bytes, true, "", mesh, &failure)) << c.what;
    EXPECT_EQ(failure.problem, LoadProblem::Invalid) << c.what;
  }
  // The file header takes 12 bytes and a chunk header 8, so 19 bytes end one short of a complete
  // first chunk header.
  Bytes truncated(good.begin(), good.begin() + 19);
  ImportedMesh mesh;
  EXPECT_FALSE(readGltf(truncated, true, "", mesh));
}

// The first glTF test reads this same JSON when given the folder, so the empty folder is what
// causes the refusal here.
TEST(ReaderGltf, NoFolderReadsNoFile) {
  GltfFolder folder;
  folder.write("pyramid.bin", pyramidGltfBuffer());
  ImportedMesh mesh;
  EXPECT_FALSE(readGltf(bytesOf(pyramidGltfJson("pyramid.bin")), false, "", mesh));
}

// ".." is refused only as a whole path segment, so "a..b.bin" and "sub/..a/b" pass, while "sub/.."
// fails although it stays inside. A colon before the first slash marks a scheme or a drive; behind
// a slash, as in "sub/x:y.bin", it is part of a name.
TEST(ReaderGltf, SafeRelativeUris) {
  struct Case {
    const char* uri;
    bool safe;
  };
  for (const Case& c :
       {Case{"a.bin", true}, Case{"sub/a.bin", true}, Case{"./a.bin", true}, Case{"a..b.bin", true},
        Case{"sub/..a/b", true}, Case{"", false}, Case{"/a.bin", false}, Case{"..", false},
        Case{"../a.bin", false}, Case{"sub/../../a.bin", false}, Case{"sub/..", false},
        Case{"file:a.bin", false}, Case{"C:/a.bin", false},
        Case{"data:application/octet-stream;base64,AAAA", false}, Case{"sub/x:y.bin", true}}) {
    EXPECT_EQ(isSafeRelativeUri(c.uri), c.safe) << c.uri;
  }
}

}  // namespace
}  // namespace karvex
