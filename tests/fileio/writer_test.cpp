/*
 * Checks the ASC and 3DS writers at three levels: the number formatting, the bytes built in
 * memory, and the files put on disk. The build functions are first pinned against hand-written
 * expectations, and the file tests then use them as the reference for what must be on disk. A
 * round trip through the two readers confirms that the output can be loaded again. The file tests
 * share a fixture that gives each one its own directory, so a listing of it shows the results as
 * well as a temporary file left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fileio/file_bytes.h"
#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"
#include "fileio/writer_3ds.h"
#include "fileio/writer_asc.h"
#include "fileio/writer_file.h"

namespace karvex {
namespace {

namespace fs = std::filesystem;

// The three-vertex example: a mesh as the writers see it after a frame.
Mesh exampleMesh() {
  Mesh mesh;
  mesh.vertexCount = 3;
  mesh.faceCount = 1;
  // The arrays hold two spare entries beyond the counts, so a writer that went by array size
  // instead of vertexCount and faceCount would fail the exact comparisons.
  mesh.screenVertices = {{1.0f, -2.5f, 0.1f}, {100.25f, 0.0f, -0.5f}, {0.0f, 1.0f, 2.0f}, {}, {}};
  mesh.faces = {{0, 1, 2}, {}, {}};
  return mesh;
}

// A larger mesh of screen-like coordinates (columns, rows, depths) and random faces.
Mesh randomMesh(uint16_t vertices, uint16_t faces, uint32_t seed) {
  // The seed alone fixes the values, so a failure repeats. At least one vertex is needed, since
  // entry 0 is overwritten below and the index range ends at vertices - 1.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
  std::uniform_int_distribution<int> vertex(0, vertices - 1);
  Mesh mesh;
  mesh.vertexCount = vertices;
  mesh.faceCount = faces;
  for (uint16_t i = 0; i < vertices; ++i) {
    mesh.screenVertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
  }
  // Puts the awkward values in for certain: a negative zero, a fraction cut off after six digits,
  // and a value whose six digits are all 0.
  mesh.screenVertices[0] = {-0.0f, 0.1f, 1e-7f};
  for (uint16_t j = 0; j < faces; ++j) {
    mesh.faces.push_back({static_cast<uint16_t>(vertex(random)),
                          static_cast<uint16_t>(vertex(random)),
                          static_cast<uint16_t>(vertex(random))});
  }
  return mesh;
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // After the loop, start lies just past the last CR LF, which is the end of the text only if
  // nothing follows it. A lone LF does not split, so it stays inside a line and spoils the
  // comparison.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
  return lines;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  // The bytes promote to signed int, so the top one is made unsigned first; a byte of 0x80 or more
  // would otherwise be shifted into the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t u16At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// A fresh empty directory per test, removed afterwards.
class WriterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The random number keeps simultaneous runs of the same test out of each other's directory.
    dir_ = fs::temp_directory_path() /
           (std::string("karvex_writer_") + info->name() + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Everything in the directory, to show that no temporary file stays behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The first character is the sign place, a space or a minus. Fraction digits are then taken one at
// a time until the rest is 0 or six are written, with at least one: 100.25 gives 2 with 0.5 left,
// then 5 with nothing left, and stops.
TEST(FormatFloat, SignTruncatedDigitsAndEarlyStop) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1.0f, " 1.0"},
      {-2.5f, "-2.5"},
      {100.25f, " 100.25"},
      {0.1f, " 0.100000"},  // 0.100000001490116...: six digits, the rest is not 0
      {0.0f, " 0.0"},
      {-0.0f, "-0.0"},  // the sign bit decides
      {0.5f, " 0.5"},
      {2.0f / 3.0f, " 0.666666"},   // truncated, not rounded up to 0.666667
      {0.99999994f, " 0.999999"},   // largest float below 1
      {1e-7f, " 0.000000"},         // all six digits are written, all 0
      {-1234.5678f, "-1234.567749"},  // the float is 1234.5677490234375
      {0.375f, " 0.375"},
      {16777216.0f, " 16777216.0"},
      {3.0e9f, " 3000000000.0"},  // beyond 32 bits
      {1e20f, " 100000002004087734272.0"},  // beyond 64 bits: the float's exact value
      {std::numeric_limits<float>::max(), " 340282346638528859811704183484516925440.0"},
      {-std::numeric_limits<float>::denorm_min(), "-0.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFloat(c.value), c.text) << c.value;
}

TEST(FormatFloat, NonFiniteValuesKeepTheirSignAndReadAsZero) {
  EXPECT_EQ(formatFloat(std::numeric_limits<float>::infinity()), " 0.0");
  EXPECT_EQ(formatFloat(-std::numeric_limits<float>::infinity()), "-0.0");
  EXPECT_EQ(formatFloat(std::numeric_limits<float>::quiet_NaN()), " 0.0");
}

TEST(FormatUnsigned, DecimalWithoutLeadingZeros) {
  EXPECT_EQ(formatUnsigned(0), "0");
  EXPECT_EQ(formatUnsigned(7), "7");
  EXPECT_EQ(formatUnsigned(10), "10");
  EXPECT_EQ(formatUnsigned(65534), "65534");
  EXPECT_EQ(formatUnsigned(4294967296ull), "4294967296");
  EXPECT_EQ(formatUnsigned(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
}

TEST(BuildObjectAsc, ThreeVertexExampleLinesExactly) {
  // A label is followed by one space and then formatFloat's sign place, which is why two spaces
  // stand before 1.0 and one before -2.5. The trailing spaces in the expected lines count as well.
  const std::vector<std::string> lines = crlfLines(buildObjectAsc(exampleMesh()));
  const std::vector<std::string> expected = {
      "Ambient light color: Red=0.3 Green=0.3 Blue=0.3",
      "Named Object: \"Object01\"",
      "Tri-mesh, Vertices:  3 Faces:  1 ",
      "Vertex list: ",
      "Vertex  0:  X:  1.0 Y: -2.5 Z:  0.100000",
      "Vertex  1:  X:  100.25 Y:  0.0 Z: -0.5",
      "Vertex  2:  X:  0.0 Y:  1.0 Z:  2.0",
      "Face list: ",
      "Face 0:    A: 0  B:  1 C: 2  AB:1 BC:1 CA:1  ",
      "Material:\"r0g0b255a255\"",
  };
  EXPECT_EQ(lines, expected);
}

TEST(BuildObject3ds, ThreeVertexExampleLayout) {
  const std::vector<uint8_t> b = buildObject3ds(exampleMesh());
  // Asserted because the reads below go by fixed offsets up to byte 84.
  ASSERT_EQ(b.size(), 85u);  // 41 + 12 * 3 + 8 * 1

  struct Field {
    size_t offset;
    int bytes;
    uint32_t value;
  };
  // A chunk is a 2-byte id and a 4-byte length that counts these 6 bytes and all it contains, so
  // the nested lengths shrink with their offset: 79 = 85 - 6, 73 = 85 - 12, 66 = 85 - 19. The name
  // takes the single zero byte at 18. The vertex chunk has 6 + 2 + 3 * 12 = 44 bytes, the face
  // chunk 6 + 2 + 8 = 16, and a face is three indices and a word of 0.
  const Field fields[] = {
      {0, 2, 0x4D4D},  {2, 4, 85},      {6, 2, 0x3D3D}, {8, 4, 79},      {12, 2, 0x4000},
      {14, 4, 73},     {18, 1, 0},      {19, 2, 0x4100}, {21, 4, 66},     {25, 2, 0x4110},
      {27, 4, 44},     {31, 2, 3},      {69, 2, 0x4120}, {71, 4, 16},     {75, 2, 1},
      {77, 2, 0},      {79, 2, 1},      {81, 2, 2},     {83, 2, 0},
  };
  for (const Field& f : fields) {
    const uint32_t got = f.bytes == 4 ? u32At(b, f.offset) : f.bytes == 2 ? u16At(b, f.offset) : b[f.offset];
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
  // The vertices as little-endian floats, in order.
  const float expected[9] = {1.0f, -2.5f, 0.1f, 100.25f, 0.0f, -0.5f, 0.0f, 1.0f, 2.0f};
  for (int k = 0; k < 9; ++k) {
    // The floats start at 33, after the vertex count at 31, and the ninth ends at 68, just before
    // the face chunk.
    EXPECT_EQ(std::bit_cast<float>(u32At(b, 33 + 4 * k)), expected[k]) << k;
  }
}

// Both formats read back into the same faces; the 3DS vertices exactly, the ASC ones up
// to the six truncated fraction digits.
TEST_F(WriterFiles, BothFilesReadBackIntoTheSameMesh) {
  const Mesh mesh = randomMesh(500, 900, 7);
  ASSERT_TRUE(writeObjectAsc(mesh, dir_));
  ASSERT_TRUE(writeObject3ds(mesh, dir_));
  EXPECT_EQ(entries(), (std::vector<std::string>{"object.3ds", "object.asc"}));

  std::vector<uint8_t> bin;
  ASSERT_TRUE(readWholeFile((dir_ / "object.3ds").string(), bin));
  EXPECT_EQ(bin, buildObject3ds(mesh));
  const auto binCounts = read3dsCounts(bin.data(), bin.size());
  ASSERT_TRUE(binCounts);
  EXPECT_EQ(binCounts->vertices, 500u);
  EXPECT_EQ(binCounts->faces, 900u);
  std::vector<Vector3f> binPositions(500 + kVertexSlack);
  std::vector<FaceIndices> binFaces(900 + kFaceSlack);
  ASSERT_TRUE(read3dsMesh(bin.data(), bin.size(), binPositions.data(), binFaces.data()));

  std::vector<uint8_t> text;
  ASSERT_TRUE(readWholeFile((dir_ / "object.asc").string(), text));
  const std::string expectedText = buildObjectAsc(mesh);
  EXPECT_EQ(std::string(text.begin(), text.end()), expectedText);
  const char* chars = reinterpret_cast<const char*>(text.data());
  const auto ascCounts = readAscCounts(chars, text.size());
  ASSERT_TRUE(ascCounts);
  EXPECT_EQ(ascCounts->vertices, 500u);
  EXPECT_EQ(ascCounts->faces, 900u);
  std::vector<Vector3f> ascPositions(500 + kVertexSlack);
  std::vector<FaceIndices> ascFaces(900 + kFaceSlack);
  ASSERT_TRUE(readAscMesh(chars, text.size(), ascPositions.data(), ascFaces.data()));

  for (uint32_t j = 0; j < mesh.faceCount; ++j) {
    const FaceIndices& f = mesh.faces[j];
    for (const FaceIndices* got : {&binFaces[j], &ascFaces[j]}) {
      EXPECT_EQ(got->a, f.a) << j;
      EXPECT_EQ(got->b, f.b) << j;
      EXPECT_EQ(got->c, f.c) << j;
    }
  }
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const float* want = &mesh.screenVertices[i].x;
    const float* bin3 = &binPositions[i].x;
    const float* asc3 = &ascPositions[i].x;
    for (int axis = 0; axis < 3; ++axis) {
      // Bits, not values, are compared, because -0.0f == 0.0f would hide a lost sign; vertex 0 has
      // a negative zero as x.
      EXPECT_EQ(std::bit_cast<uint32_t>(bin3[axis]), std::bit_cast<uint32_t>(want[axis])) << i;
      // Truncation moves the value toward 0 by less than 1e-6; the text's value is then
      // rounded to a float.
      const float w = want[axis];
      // The second term is two float steps at this size and dominates for large coordinates: near
      // 2000 a step is 2^-13, about 0.000122, far more than the 1e-6 lost by truncation.
      const float slack = 1e-6f + 2.0f * (std::nextafter(std::fabs(w), INFINITY) - std::fabs(w));
      EXPECT_LE(std::fabs(asc3[axis] - w), slack) << i << " axis " << axis;
      EXPECT_LE(std::fabs(asc3[axis]), std::fabs(w) + slack) << i;
    }
  }
}

TEST_F(WriterFiles, ReplacesAnExistingFileAndLeavesNoTemporary) {
  put(dir_ / "object.asc", "old text");
  put(dir_ / "object.3ds", "old bytes");
  const Mesh mesh = exampleMesh();
  ASSERT_TRUE(writeObjectAsc(mesh, dir_));
  ASSERT_TRUE(writeObject3ds(mesh, dir_));
  EXPECT_EQ(contents(dir_ / "object.asc"), buildObjectAsc(mesh));
  const std::vector<uint8_t> bytes = buildObject3ds(mesh);
  EXPECT_EQ(contents(dir_ / "object.3ds"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(entries(), (std::vector<std::string>{"object.3ds", "object.asc"}));
}

TEST_F(WriterFiles, DefaultDirectoryIsTheCurrentOne) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  // The results are kept for later because the current directory belongs to the whole process: it
  // has to be set back before TearDown deletes dir_, whatever the writers return.
  const bool asc = writeObjectAsc(exampleMesh());
  const bool bin = writeObject3ds(exampleMesh());
  fs::current_path(previous);
  EXPECT_TRUE(asc);
  EXPECT_TRUE(bin);
  EXPECT_EQ(entries(), (std::vector<std::string>{"object.3ds", "object.asc"}));
}

TEST_F(WriterFiles, FailedWriteReturnsFalseAndKeepsWhatWasThere) {
  const Mesh mesh = exampleMesh();
  // A missing directory: nothing can be created.
  EXPECT_FALSE(writeObjectAsc(mesh, dir_ / "missing"));
  EXPECT_FALSE(writeObject3ds(mesh, dir_ / "missing"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // Targets that are non-empty directories cannot be replaced by a file.
  fs::create_directories(dir_ / "object.asc");
  fs::create_directories(dir_ / "object.3ds");
  put(dir_ / "object.asc" / "keep", "a");
  put(dir_ / "object.3ds" / "keep", "b");
  EXPECT_FALSE(writeObjectAsc(mesh, dir_));
  EXPECT_FALSE(writeObject3ds(mesh, dir_));
  EXPECT_EQ(contents(dir_ / "object.asc" / "keep"), "a");
  EXPECT_EQ(contents(dir_ / "object.3ds" / "keep"), "b");
  EXPECT_EQ(entries(), (std::vector<std::string>{"object.3ds", "object.asc"}));

  // A mesh whose arrays are shorter than its counts is not written at all.
  fs::create_directories(dir_ / "sub");
  put(dir_ / "sub" / "object.asc", "old text");
  Mesh broken = mesh;
  // Leaves two entries against a vertexCount of 3. The old text must survive, so the writer has to
  // notice this before it touches the target.
  broken.screenVertices.resize(2);
  EXPECT_FALSE(writeObjectAsc(broken, dir_ / "sub"));
  EXPECT_FALSE(writeObject3ds(broken, dir_ / "sub"));
  EXPECT_EQ(contents(dir_ / "sub" / "object.asc"), "old text");
  EXPECT_FALSE(fs::exists(dir_ / "sub" / "object.3ds"));
}

TEST_F(WriterFiles, KeepsThePermissionBitsOfTheReplacedFile) {
  const fs::perms cases[] = {
      fs::perms::owner_read | fs::perms::owner_write,  // 600
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,  // 640
      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read,   // 744
  };
  const Mesh mesh = exampleMesh();
  for (const fs::perms mode : cases) {
    for (const char* name : {"object.asc", "object.3ds"}) {
      // From the second round on this rewrites the file left by the one before, which works
      // because each mode lets the owner write.
      put(dir_ / name, "old");
      fs::permissions(dir_ / name, mode);
    }
    ASSERT_TRUE(writeObjectAsc(mesh, dir_));
    ASSERT_TRUE(writeObject3ds(mesh, dir_));
    for (const char* name : {"object.asc", "object.3ds"}) {
      EXPECT_EQ(fs::status(dir_ / name).permissions() & fs::perms::all, mode) << name;
      EXPECT_NE(contents(dir_ / name), "old") << name;
    }
  }
}

TEST_F(WriterFiles, ReplacesASymbolicLinkInsteadOfFollowingIt) {
  fs::create_directories(dir_ / "elsewhere");
  const fs::path linked = dir_ / "elsewhere" / "precious.txt";
  put(linked, "keep me");
  fs::permissions(linked, fs::perms::owner_read | fs::perms::owner_write);
  // One link leads to a real file, the other to nothing. Followed, the first would overwrite
  // precious.txt and the second would create dangling; both are checked at the end.
  fs::create_symlink(linked, dir_ / "object.3ds");
  fs::create_symlink(dir_ / "elsewhere" / "dangling", dir_ / "object.asc");

  const Mesh mesh = exampleMesh();
  ASSERT_TRUE(writeObject3ds(mesh, dir_));
  ASSERT_TRUE(writeObjectAsc(mesh, dir_));
  for (const char* name : {"object.asc", "object.3ds"}) {
    // symlink_status looks at the entry itself; status would follow a link and report its target
    // as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
  }
  const std::vector<uint8_t> bytes = buildObject3ds(mesh);
  EXPECT_EQ(contents(dir_ / "object.3ds"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(contents(linked), "keep me");
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "dangling"));
}

TEST_F(WriterFiles, FailuresSayWhyAndKeepTheOldFiles) {
  const Mesh mesh = exampleMesh();
  // A directory where the file should go (this fails for root too).
  fs::create_directories(dir_ / "object.3ds");
  put(dir_ / "object.3ds" / "keep", "b");
  std::error_code error;
  EXPECT_FALSE(writeObject3ds(mesh, dir_, &error));
  EXPECT_EQ(error, std::errc::is_a_directory) << error.message();
  EXPECT_EQ(contents(dir_ / "object.3ds" / "keep"), "b");

  // The same error object is used again, so this failure has to store its own code over
  // is_a_directory.
  EXPECT_FALSE(writeObjectAsc(mesh, dir_ / "missing", &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();
  // Only the directory made above remains: neither failed write left a temporary.
  EXPECT_EQ(entries(), (std::vector<std::string>{"object.3ds"}));

  // A read-only directory; root writes into it regardless.
  fs::create_directories(dir_ / "locked");
  put(dir_ / "locked" / "object.asc", "old text");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const bool wrote = writeObjectAsc(mesh, dir_ / "locked", &error);
  // The rights come back before the checks so that TearDown can delete the directory.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  if (!wrote) {
    EXPECT_EQ(error, std::errc::permission_denied) << error.message();
    EXPECT_EQ(contents(dir_ / "locked" / "object.asc"), "old text");
  }
}

TEST(WriteAllAndClose, AFullDiskIsReported) {
  // Opening /dev/full works, but writing to it fails with no space left. A stream buffers, so such
  // an error may surface only when it is flushed or closed, and the result has to cover that step
  // too.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  const std::vector<char> data(1 << 16, 'x');
  EXPECT_EQ(writeAllAndClose(full, data.data(), data.size()), std::errc::no_space_on_device);
}

}  // namespace
}  // namespace karvex
