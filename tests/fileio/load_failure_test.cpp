// Why a file cannot be loaded: the reasons of the file reads and of both readers, with the
// damaged byte, and their phrases.

#include "fileio/load_failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fileio/chunk_builder.h"
#include "fileio/file_bytes.h"
#include "fileio/object_file.h"
#include "fileio/raw_texture.h"
#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"

namespace karvex {
namespace {

namespace fs = std::filesystem;
using namespace karvex::test;

// The second member of a failure is a number whose meaning depends on the problem: a size limit
// for TooLarge and TooSmall, a byte position for Damaged. The third is a detail text, put in
// parentheses for Unreadable and Invalid but used as the whole phrase for TooManyElements. The
// cases with and without a detail cover both forms.
TEST(DescribeLoadFailure, OnePhrasePerReason) {
  struct Case {
    LoadFailure failure;
    const char* text;
  };
  const Case cases[] = {
      {{LoadProblem::Missing, 0, {}}, "no such file"},
      {{LoadProblem::Unreadable, 0, "Permission denied"}, "cannot be read (Permission denied)"},
      {{LoadProblem::Unreadable, 0, {}}, "cannot be read"},
      {{LoadProblem::Directory, 0, {}}, "is a directory"},
      {{LoadProblem::NotRegularFile, 0, {}}, "not a regular file"},
      {{LoadProblem::TooLarge, kMaxObjectFileBytes, {}}, "larger than 256 MiB"},
      {{LoadProblem::TooSmall, kRawTextureBytes, {}}, "smaller than 786,432 bytes"},
      {{LoadProblem::TooSmall, 12, {}}, "smaller than 12 bytes"},
      {{LoadProblem::NotAnObject, 0, {}}, "not a 3DS or ASC object"},
      {{LoadProblem::NotA3dsObject, 0, {}}, "not a 3DS object"},
      {{LoadProblem::EmptyObject, 0, {}}, "holds no vertices or no faces"},
      {{LoadProblem::TooManyElements, 0, {}}, "more than 65,534 vertices or faces"},
      {{LoadProblem::TooManyElements, 0, "70,000 vertices and 1 faces, more than 65,534"},
       "70,000 vertices and 1 faces, more than 65,534"},
      {{LoadProblem::Invalid, 0, "a node cycle"}, "not a valid file of its kind (a node cycle)"},
      {{LoadProblem::Damaged, 142, {}}, "damaged at byte 142"},
      {{LoadProblem::OutOfMemory, 0, {}}, "not enough memory"},
  };
  for (const Case& c : cases) EXPECT_EQ(describeLoadFailure(c.failure), c.text);
}

// One input that a reader must refuse, with the reason expected; shared by the 3DS and the ASC
// test.
struct ReaderCase {
  const char* name;
  Bytes image;
  LoadProblem problem;
  uint64_t byte;  // Damaged only
};

// No 0 is appended, so a reader has to stop at the size it is given.
Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A cube in a one-object 3DS file lays out as: main 0, editor 6, object 12, its name "a"
// at 18, triangle mesh 20, vertex list 26 (count at 32, records from 34), face list 130
// (count at 136, face 0 from 138).
std::vector<ReaderCase> reader3dsCases() {
  std::vector<FaceIndices> badIndex = cubeFaces();
  // The cube's indices run from 0 to 7, so 8 is the first one out of range. Each index takes 2
  // bytes, which puts c of face 0 at 138 + 4 = 142.
  badIndex[0].c = 8;
  Bytes longer = file3ds({meshObject("a", cubeVertices(), cubeFaces())});
  // The main chunk's length is now one less than the image size. The damage is expected at that
  // length field, at byte 2 behind the id.
  longer.push_back(0);
  // Each half fits a 16-bit count and stays below the limit of 65,534; only the sum of both
  // objects, 66,000, goes over it.
  const std::vector<Vector3f> many(33000, Vector3f{1, 2, 3});
  const TestChunk half = meshObject("h", many, {{0, 1, 2}});
  // Damage is expected at the start of the faulty field or chunk. The forced count of 9 over 8
  // records is reported at the count, byte 32. The chunk of length 0, shorter than its own header,
  // stands where the object would, at byte 12. The name "ab" fills its chunk without an ending 0
  // and is reported where it begins, at byte 18.
  return {
      {"shorter than a header", {0x4D, 0x4D}, LoadProblem::NotA3dsObject, 0},
      {"ASC text", textBytes("Tri-mesh, Vertices: 3"), LoadProblem::NotA3dsObject, 0},
      {"main length other than the size", longer, LoadProblem::Damaged, 2},
      {"face index not below the vertex count",
       file3ds({meshObject("a", cubeVertices(), badIndex)}), LoadProblem::Damaged, 142},
      {"vertex count beyond its list",
       file3ds({namedObject("a", {triangleMesh({vertexList(cubeVertices(), 9),
                                                faceList(cubeFaces())})})}),
       LoadProblem::Damaged, 32},
      {"chunk of length 0 before the object",
       mainChunk({editorData({TestChunk{0x4010, {}, {}, 0u},
                              meshObject("a", cubeVertices(), cubeFaces())})}),
       LoadProblem::Damaged, 12},
      {"name without its 0", file3ds({chunk(0x4000, {'a', 'b'})}), LoadProblem::Damaged, 18},
      {"no object", file3ds({}), LoadProblem::EmptyObject, 0},
      {"66,000 vertices", file3ds({half, half}), LoadProblem::TooManyElements, 0},
  };
}

// The counting pass alone has to find all of these, a bad face index included, before any mesh
// data is asked for.
TEST(LoadFailure, Reader3dsNamesTheReasonAndTheDamagedByte) {
  for (const ReaderCase& c : reader3dsCases()) {
    SCOPED_TRACE(c.name);
    LoadFailure failure;
    EXPECT_FALSE(read3dsCounts(c.image.data(), c.image.size(), &failure));
    EXPECT_EQ(failure.problem, c.problem);
    // The amount is compared only for Damaged; for the other reasons the byte in the table is just
    // a filler.
    if (c.problem == LoadProblem::Damaged) {
      EXPECT_EQ(failure.amount, c.byte);
    }
  }
}

// Expected positions are searched for in the text instead of being written as numbers, so they
// stay right when the wording of a sample changes.
TEST(LoadFailure, ReaderAscNamesTheReasonAndTheDamagedByte) {
  const std::string header = "Tri-mesh, Vertices: 3 Faces: 1\n";
  const std::string vertices =
      "Vertex list:\nVertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\n";
  // Three vertices allow the indices 0 to 2, so C:3 is the first one too large. It is also the
  // last 3 in the text, which is what rfind relies on.
  const std::string badIndex = header + vertices + "Face list:\nFace 0: A:0 B:1 C:3\n";
  // The text stops right after the Z label, so the last colon is its final byte, and the damage is
  // expected there.
  const std::string cut = header + "Vertex list:\nVertex 0: X: 0 Y: 0 Z:";
  const std::string longNumber = "Tri-mesh, Vertices: 1234567890 Faces: 1\n";
  // The second and third names differ by more than a capital: one text lacks the word Vertices,
  // the other has it with a count of 0. 65,535 is one above the largest count accepted.
  const std::vector<ReaderCase> cases = {
      {"empty text", {}, LoadProblem::NotAnObject, 0},
      {"no Vertices", textBytes("no object here\n"), LoadProblem::NotAnObject, 0},
      {"no vertices", textBytes("Vertices: 0 Faces: 1\n"), LoadProblem::EmptyObject, 0},
      {"no faces", textBytes("Vertices: 3 Faces: 0\n"), LoadProblem::EmptyObject, 0},
      {"65,535 vertices", textBytes("Vertices: 65535 Faces: 1\n"),
       LoadProblem::TooManyElements, 0},
      {"count of ten digits", textBytes(longNumber), LoadProblem::Damaged,
       longNumber.find('1')},
      {"index equal to the vertex count", textBytes(badIndex), LoadProblem::Damaged,
       badIndex.rfind('3')},
      {"text ends inside a vertex line", textBytes(cut), LoadProblem::Damaged, cut.rfind(':')},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* text = reinterpret_cast<const char*>(c.image.data());
    LoadFailure failure;
    // readAscMesh is given no capacity. 70,000 entries are more than the limit of 65,534, so a
    // count that passes the check has room.
    std::vector<Vector3f> positions(70000);
    std::vector<FaceIndices> faces(70000);
    EXPECT_FALSE(readAscMesh(text, c.image.size(), positions.data(), faces.data(), &failure));
    EXPECT_EQ(failure.problem, c.problem);
    if (c.problem == LoadProblem::Damaged) {
      EXPECT_EQ(failure.amount, c.byte);
    }
  }
}

// The image is well formed but has no objects, so the failure comes from the reader. The vertex
// count of 3 is a marker that a failed rebuild must leave as it was.
TEST(LoadFailure, RebuildPassesTheReaderReasonOnAndKeepsTheMesh) {
  const Bytes empty = file3ds({});
  const ObjectFileImage image{empty, ObjectKind::ThreeDS};
  Mesh mesh;
  mesh.vertexCount = 3;
  LoadFailure failure;
  EXPECT_FALSE(rebuildFromObjectFile(image, mesh, TexMapping::PlanarXY, &failure));
  EXPECT_EQ(failure.problem, LoadProblem::EmptyObject);
  EXPECT_EQ(mesh.vertexCount, 3);
}

// Gives each test a fresh directory below the system's temporary one and removes it afterwards
// with all it holds.
class FileReads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("karvex_reads_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Only one test creates "locked". The error code overload keeps the others from failing with
    // an exception here.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(dir_);
  }
  // Makes a file of the given size and returns its path. Byte k holds k * 7 cut to 8 bits, so byte
  // 37 is 259 - 256 = 3. The stream closes on return, so the caller finds the file complete.
  std::string put(const std::string& name, size_t size) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    for (size_t k = 0; k < size; ++k) out.put(static_cast<char>(k * 7));
    return path.string();
  }
  fs::path dir_;
};

TEST_F(FileReads, EachFailureHasItsReasonAndLeavesTheBufferAlone) {
  // Sparse: refused from its size, which would take a while to read.
  const fs::path huge = dir_ / "huge.3ds";
  // The temporary stream closes at the end of this statement, before the file is resized.
  std::ofstream(huge).put('M');
  fs::resize_file(huge, kMaxObjectFileBytes + 1);
  fs::create_directories(dir_ / "folder.3ds");
  const std::string limit = put("limit.3ds", 100);

  struct Case {
    std::string path;
    uint64_t maxBytes;
    LoadProblem problem;
  };
  // An empty path counts as missing. The last case has 100 bytes against a limit of 99, so the
  // limit passed in is what decides, not the default one.
  const Case cases[] = {
      {(dir_ / "missing.3ds").string(), kMaxObjectFileBytes, LoadProblem::Missing},
      {"", kMaxObjectFileBytes, LoadProblem::Missing},
      {(dir_ / "folder.3ds").string(), kMaxObjectFileBytes, LoadProblem::Directory},
      {"/dev/null", kMaxObjectFileBytes, LoadProblem::NotRegularFile},
      {huge.string(), kMaxObjectFileBytes, LoadProblem::TooLarge},
      {limit, 99, LoadProblem::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Filled beforehand, so that a read which clears or resizes the buffer before it fails is
    // noticed.
    std::vector<uint8_t> out = {1, 2, 3};
    LoadFailure failure;
    EXPECT_FALSE(readWholeFile(c.path, out, &failure, c.maxBytes));
    EXPECT_EQ(failure.problem, c.problem);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
  }
  std::vector<uint8_t> out;
  // The limit is inclusive: 100 bytes pass with a limit of 100. The call also shows that the
  // failure pointer may be null.
  EXPECT_TRUE(readWholeFile(limit, out, nullptr, 100));
  EXPECT_EQ(out.size(), 100u);
}

TEST_F(FileReads, UnreadableFileSaysWhy) {
  const std::string path = put("locked", 10);
  fs::permissions(path, fs::perms::none);
  std::ifstream probe(path);
  // Root can open the file whatever its permission bits say, so the refusal cannot be produced and
  // the test is skipped.
  if (probe) GTEST_SKIP() << "this user reads files without read permission (root)";
  std::vector<uint8_t> out;
  LoadFailure failure;
  EXPECT_FALSE(readWholeFile(path, out, &failure));
  EXPECT_EQ(failure.problem, LoadProblem::Unreadable);
  // The text in parentheses is the system's own message for the refused open.
  EXPECT_EQ(describeLoadFailure(failure), "cannot be read (Permission denied)");
}

// A prefix read is judged by the bytes it needs, not by the file's size: 2 GiB is no obstacle, one
// byte too few is.
TEST_F(FileReads, PrefixReadsOnlyWhatItNeeds) {
  const fs::path huge = dir_ / "huge.raw";
  {
    // The inner block closes the stream, so the three bytes are in the file before it is extended.
    std::ofstream out(huge, std::ios::binary);
    out.write("\x0A\x14\x1E", 3);
  }
  fs::resize_file(huge, uint64_t{2} << 30);  // 2 GiB, sparse
  std::vector<uint8_t> out;
  ASSERT_TRUE(readFilePrefix(huge.string(), kRawTextureBytes, out));
  // Asserted, not just expected, since the lines below index into the buffer.
  ASSERT_EQ(out.size(), kRawTextureBytes);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[2], 0x1E);
  // Byte 3 lies in the part added by the resize, which reads as zeros.
  EXPECT_EQ(out[3], 0);

  const std::string shortFile = put("short.raw", kRawTextureBytes - 1);
  LoadFailure failure;
  std::vector<uint8_t> kept = {5};
  EXPECT_FALSE(readFilePrefix(shortFile, kRawTextureBytes, kept, &failure));
  EXPECT_EQ(failure.problem, LoadProblem::TooSmall);
  // The amount is the size that was needed, not the one found; the phrase "smaller than 786,432
  // bytes" is built from it.
  EXPECT_EQ(failure.amount, kRawTextureBytes);
  EXPECT_EQ(kept, std::vector<uint8_t>{5});
  // The same failure object is used again, so the new reason has to replace TooSmall.
  EXPECT_FALSE(readFilePrefix((dir_ / "nothing.raw").string(), 3, kept, &failure));
  EXPECT_EQ(failure.problem, LoadProblem::Missing);
}

}  // namespace
}  // namespace karvex
