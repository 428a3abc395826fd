/*
 * Checks the 3DS reader, which takes an image in two passes: read3dsCounts gives the totals, the
 * caller sizes its arrays from them, and read3dsMesh fills those arrays. The images are built from
 * nested test chunks, some well formed and some broken in one chosen place. Good images are
 * compared with known data and with a simple second walk written here. Broken ones must be refused
 * by both passes, with nothing written, and damaged copies must be refused or give indices within
 * range.
 */
#include "fileio/reader_3ds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fileio/chunk_builder.h"

namespace karvex {
namespace {

using namespace karvex::test;

// The vectors are longer than the mesh by the slack; only the first counts.vertices and
// counts.faces elements belong to it.
struct ReadMesh {
  MeshCounts counts;
  std::vector<Vector3f> positions;
  std::vector<FaceIndices> faces;
};

// Comparing bits tells -0 from 0 and can match the end marker 0xFFFFFFFF, which as a float is a
// NaN and equals nothing, itself included.
uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Both passes into arrays sized as the mesh sizes them.
std::optional<ReadMesh> readBoth(const Bytes& image) {
  const std::optional<MeshCounts> counts = read3dsCounts(image.data(), image.size());
  if (!counts) return std::nullopt;
  // The mesh pass writes an end marker behind the last vertex, so the array needs room beyond the
  // count.
  ReadMesh mesh{*counts, std::vector<Vector3f>(counts->vertices + kVertexSlack),
                std::vector<FaceIndices>(counts->faces + kFaceSlack)};
  // The two passes have to agree. An image that passes the first and fails the second is reported
  // here, so that a test expecting a refusal cannot take it for a proper one.
  if (!read3dsMesh(image.data(), image.size(), mesh.positions.data(), mesh.faces.data())) {
    ADD_FAILURE() << "the mesh pass rejects an image the counts pass accepted";
    return std::nullopt;
  }
  return mesh;
}

// Looks only at as many vertices as are expected, since the actual array has slack behind them;
// the callers check the totals separately.
void expectSameVertices(const std::vector<Vector3f>& expected, const Vector3f* actual) {
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(bitsOf(expected[i].x), bitsOf(actual[i].x)) << "vertex " << i;
    EXPECT_EQ(bitsOf(expected[i].y), bitsOf(actual[i].y)) << "vertex " << i;
    EXPECT_EQ(bitsOf(expected[i].z), bitsOf(actual[i].z)) << "vertex " << i;
  }
}

void expectSameFaces(const std::vector<FaceIndices>& expected, const FaceIndices* actual) {
  for (size_t j = 0; j < expected.size(); ++j) {
    EXPECT_EQ(expected[j].a, actual[j].a) << "face " << j;
    EXPECT_EQ(expected[j].b, actual[j].b) << "face " << j;
    EXPECT_EQ(expected[j].c, actual[j].c) << "face " << j;
  }
}

// Turns indices local to an object into indices of the joined mesh: with offset 8, face (0, 1, 2)
// becomes (8, 9, 10). The sums are computed as int and cast back to 16 bits.
std::vector<FaceIndices> offsetFaces(std::vector<FaceIndices> faces, uint16_t offset) {
  for (FaceIndices& f : faces) {
    f = {static_cast<uint16_t>(f.a + offset), static_cast<uint16_t>(f.b + offset),
         static_cast<uint16_t>(f.c + offset)};
  }
  return faces;
}

template <typename T>
std::vector<T> concat(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The classic walk: no bound but the image, and after each face list it runs on through
// whatever chunks follow (the rest of the mesh and the object, then the next objects).
// Right for well-formed files only; at() turns a stray read into an exception.
ReadMesh unboundedWalk(const Bytes& b) {
  // Values are stored low byte first and put together byte by byte, so neither the alignment nor
  // the byte order of the machine matters.
  const auto u16 = [&](size_t p) { return static_cast<uint16_t>(b.at(p) | (b.at(p + 1) << 8)); };
  const auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p) | (u16(p + 2) << 16)); };
  const auto f32 = [&](size_t p) {
    const uint32_t bits = u32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  // A chunk starts with a 2-byte id and a 4-byte length that includes these six bytes. A length of
  // 0 would keep the walk on the same spot for ever, and 1 to 5 would land inside the header.
  const auto stepOver = [&](size_t& p) {
    if (u32(p + 2) < 6) throw std::runtime_error("chunk shorter than its header");
    p += u32(p + 2);
  };
  ReadMesh out;
  if (u16(0) != 0x4D4D) throw std::runtime_error("not a 3DS image");
  // The main chunk starts at offset 0, so its length is also the position of its end.
  const size_t end = u32(2);
  size_t p = 6;
  while (u16(p) != 0x3D3D) stepOver(p);
  // Adding 6 enters a chunk and goes on with its contents, while stepOver passes the whole chunk.
  p += 6;
  for (;;) {
    while (p < end && u16(p) != 0x4000) stepOver(p);
    if (p >= end) break;
    // An object's contents begin with its name, which ends in a 0 byte; its child chunks start
    // right behind that byte.
    p += 6;
    while (b.at(p) != 0) ++p;
    ++p;
    while (u16(p) != 0x4100) stepOver(p);
    p += 6;
    while (u16(p) != 0x4110) stepOver(p);
    // The count follows the six-byte header, so the records begin at p + 8.
    const uint16_t n = u16(p + 6);
    p += 8;
    // Taken before this object's vertices are appended, so it is the number of vertices of all
    // earlier objects and the offset for this object's faces.
    const uint16_t base = static_cast<uint16_t>(out.positions.size());
    for (int i = 0; i < n; ++i, p += 12) out.positions.push_back({f32(p), f32(p + 4), f32(p + 8)});
    while (u16(p) != 0x4120) stepOver(p);
    // A face record takes 8 bytes: three 16-bit indices and a fourth 16-bit word that is stepped
    // over.
    const uint16_t m = u16(p + 6);
    p += 8;
    for (int j = 0; j < m; ++j, p += 8) {
      out.faces.push_back({static_cast<uint16_t>(u16(p) + base),
                           static_cast<uint16_t>(u16(p + 2) + base),
                           static_cast<uint16_t>(u16(p + 4) + base)});
    }
  }
  out.counts = {static_cast<uint32_t>(out.positions.size()),
                static_cast<uint32_t>(out.faces.size())};
  return out;
}

// One triangle laid out as the program's own writer does (empty name, 85 bytes).
Bytes writerTriangle() {
  return file3ds({meshObject("", {{1.0f, -2.5f, 0.1f}, {100.25f, 0.0f, -0.5f}, {0, 1, 2}},
                             {{0, 1, 2}})});
}

// Two boxes inside everything a modelling tool writes around them.
Bytes exportedTwoBoxes() {
  // The material chunk is serialized into plain bytes because it becomes the leading data of its
  // parent below, in front of that parent's child chunk.
  Bytes material;
  serialize(chunk(0xA000, {'R', 'e', 'd', 0}), material);
  Bytes materialGroup = {'R', 'e', 'd', 0};
  putU16(materialGroup, 2);
  putU16(materialGroup, 0);
  putU16(materialGroup, 1);
  // The first box has extra chunks before, between, inside and after its lists, the second has
  // none, and a further chunk follows the editor data. The reader must find both meshes by
  // stepping over all the rest.
  return mainChunk({
      filler(0x0002, 4),  // file version
      editorData({
          filler(0x3D3E, 4),  // mesh version
          chunk(0xAFFF, material, {chunk(0xA010, {}, {filler(0x0011, 3)})}),
          filler(0x0100, 4),  // master scale
          namedObject("Box01",
                      {filler(0x4010, 0),  // object flags between name and mesh
                       triangleMesh({vertexList(cubeVertices()), filler(0x4140, 2 + 8 * 8),
                                     filler(0x4111, 2 + 8),
                                     faceList(cubeFaces(), {chunk(0x4130, materialGroup),
                                                            filler(0x4150, 4 * 12)}),
                                     filler(0x4160, 48)})}),
          meshObject("Box02", cubeVertices(2.0f), cubeFaces()),
      }),
      chunk(0xB000, {}, {filler(0xB00A, 10), chunk(0xB002, {}, {filler(0xB010, 12)})}),
  });
}

TEST(Reader3ds, ReadsTheWritersTriangleExactly) {
  const Bytes image = writerTriangle();
  // Headers and data add up to 85: main 6, editor data 6, object 6 + 1 for the empty name, mesh 6,
  // vertex list 8 + 3 x 12 = 44, face list 8 + 8 = 16.
  ASSERT_EQ(image.size(), 85u);
  const std::optional<ReadMesh> mesh = readBoth(image);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->counts.vertices, 3u);
  EXPECT_EQ(mesh->counts.faces, 1u);
  expectSameVertices({{1.0f, -2.5f, 0.1f}, {100.25f, 0.0f, -0.5f}, {0, 1, 2}},
                     mesh->positions.data());
  expectSameFaces({{0, 1, 2}}, mesh->faces.data());
  EXPECT_EQ(bitsOf(mesh->positions[3].x), 0xFFFFFFFFu);  // end marker behind the last vertex
}

TEST(Reader3ds, LaterObjectsIndexTheirOwnVertices) {
  for (const Bytes& image : {file3ds({meshObject("a", cubeVertices(), cubeFaces()),
                                      meshObject("b", cubeVertices(2.0f), cubeFaces())}),
                             exportedTwoBoxes()}) {
    const std::optional<ReadMesh> mesh = readBoth(image);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->counts.vertices, 16u);
    EXPECT_EQ(mesh->counts.faces, 24u);
    // Each box has 12 faces and 8 vertices, so face 12 is the first of the second box and its
    // local indices 0, 1, 2 are raised by 8.
    EXPECT_EQ(mesh->faces[12].a, 8);
    EXPECT_EQ(mesh->faces[12].b, 9);
    EXPECT_EQ(mesh->faces[12].c, 10);
    expectSameVertices(concat(cubeVertices(), cubeVertices(2.0f)), mesh->positions.data());
    expectSameFaces(concat(cubeFaces(), offsetFaces(cubeFaces(), 8)), mesh->faces.data());
    // The first object's marker was overwritten; one marker stands behind vertex 15.
    EXPECT_EQ(bitsOf(mesh->positions[16].x), 0xFFFFFFFFu);
  }
}

TEST(Reader3ds, MatchesTheUnboundedWalkOnWellFormedFiles) {
  // The empty object adds no vertices, so the object after it still starts at 8 and its face (7,
  // 6, 5) becomes (15, 14, 13).
  const std::vector<Bytes> images = {
      writerTriangle(),
      exportedTwoBoxes(),
      file3ds({meshObject("a", cubeVertices(), cubeFaces()),
               meshObject("empty", {}, {}),
               meshObject("c", cubeVertices(5.0f), {{7, 6, 5}})}),
  };
  for (const Bytes& image : images) {
    ReadMesh reference;
    // An exception here would mean that the image does not suit the simple walk, not that the
    // reader is at fault.
    ASSERT_NO_THROW(reference = unboundedWalk(image));
    const std::optional<ReadMesh> mesh = readBoth(image);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->counts.vertices, reference.counts.vertices);
    EXPECT_EQ(mesh->counts.faces, reference.counts.faces);
    expectSameVertices(reference.positions, mesh->positions.data());
    expectSameFaces(reference.faces, mesh->faces.data());
  }
}

// Objects that hold no readable mesh are skipped; the walk goes on with the next object.
TEST(Reader3ds, SkipsObjectsWithoutAReadableMesh) {
  const TestChunk box = meshObject("box", cubeVertices(), cubeFaces());
  const TestChunk light = namedObject("Omni01", {chunk(0x4600, Bytes(12, 0), {filler(0x0010, 12)})});
  const TestChunk camera = namedObject("Camera01", {filler(0x4700, 32)});
  const TestChunk noVertices = namedObject("nv", {triangleMesh({faceList({{0, 1, 2}})})});
  const TestChunk noFaces = namedObject("nf", {triangleMesh({vertexList(cubeVertices())})});
  // Both lists are present, but the faces come before the vertices they refer to; such an object
  // counts as unreadable.
  const TestChunk facesFirst = namedObject(
      "ff", {triangleMesh({faceList({{0, 1, 2}}), vertexList(cubeVertices())})});
  const TestChunk noMesh = namedObject("", {filler(0x4010, 0)});
  for (const TestChunk& skipped : {light, camera, noVertices, noFaces, facesFirst, noMesh}) {
    // The skipped object stands before, between and behind the boxes. The totals stay at 16 and 24
    // and the second box is still offset by 8, so even the eight vertices of the object without
    // faces must not be counted.
    const std::optional<ReadMesh> mesh = readBoth(file3ds({skipped, box, skipped, box, skipped}));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->counts.vertices, 16u);
    EXPECT_EQ(mesh->counts.faces, 24u);
    expectSameFaces(concat(cubeFaces(), offsetFaces(cubeFaces(), 8)), mesh->faces.data());
    // A file of nothing but such objects holds no mesh.
    const Bytes alone = file3ds({skipped});
    EXPECT_FALSE(read3dsCounts(alone.data(), alone.size()));
  }
}

// One object of n vertices (all at the origin) and m faces (0, 0, 0).
TestChunk bigObject(uint16_t n, uint16_t m) {
  return meshObject("big", std::vector<Vector3f>(n, Vector3f{0, 0, 0}),
                    std::vector<FaceIndices>(m, FaceIndices{0, 0, 0}));
}

TEST(Reader3ds, AcceptsTotalsUpTo65534) {
  // Both totals land exactly on the limit: 40,000 + 25,534 vertices and 30,000 + 35,534 faces.
  const Bytes image = file3ds({bigObject(40000, 30000), bigObject(25534, 35534)});
  const std::optional<ReadMesh> mesh = readBoth(image);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->counts.vertices, 65534u);
  EXPECT_EQ(mesh->counts.faces, 65534u);
  // The last face belongs to the second object, so its index 0 is raised by the 40,000 vertices of
  // the first.
  EXPECT_EQ(mesh->faces[65533].a, 40000);
}

struct RejectedImage {
  const char* name;
  Bytes image;
};

// Overwrites the main chunk's length, low byte first, in bytes 2 to 5; the image must hold at
// least six bytes.
Bytes withMainLength(Bytes image, uint32_t length) {
  for (int i = 0; i < 4; ++i) image[2 + i] = static_cast<uint8_t>(length >> (8 * i));
  return image;
}

// Sets a length that need not match the chunk's contents, which is how the broken chunks below are
// made.
TestChunk withLength(TestChunk c, uint32_t length) {
  c.length = length;
  return c;
}

std::vector<RejectedImage> rejectedImages() {
  // A readable box, placed beside many of the faults below. Unlike an object without a mesh, a
  // broken chunk rejects the whole image even when a good object stands next to it.
  const TestChunk box = meshObject("box", cubeVertices(), cubeFaces());
  const Bytes plain = file3ds({box});
  Bytes longer = plain;
  longer.push_back(0);
  Bytes wrongId = plain;
  wrongId[0] = 0x4C;
  // Three bytes are too few for a chunk header, so the walk meets the end of the parent in the
  // middle of one.
  Bytes boxThenJunk = serialize(box);
  boxThenJunk.insert(boxThenJunk.end(), {1, 2, 3});
  // Two bytes more than the count accounts for; the vertex list has to end exactly with its last
  // record.
  TestChunk paddedVertexList = vertexList(cubeVertices());
  paddedVertexList.data.insert(paddedVertexList.data.end(), {0, 0});
  const TestChunk unterminatedName = chunk(0x4000, {'a', 'b', 'c'});

  // The totals must be summed in more than 16 bits: 40,000 + 30,000 = 70,000 would wrap to 4,464
  // and look acceptable, while 40,000 + 25,535 is just one too many. The record counts 9 and 13
  // claim one more than the 8 vertices and 12 faces present.
  return {
      {"first id is not the main chunk", wrongId},
      {"main length below the image size", withMainLength(longer, plain.size())},
      {"main length above the image size", withMainLength(plain, plain.size() + 1)},
      {"image shorter than a header", {0x4D, 0x4D, 4, 0}},
      {"no editor data", mainChunk({filler(0x0002, 4)})},
      {"no object", file3ds({})},
      {"no face at all", file3ds({meshObject("v", cubeVertices(), {})})},
      {"vertex total 65535", file3ds({bigObject(40000, 1), bigObject(25535, 1)})},
      {"vertex total wraps in 16 bits", file3ds({bigObject(40000, 1), bigObject(30000, 1)})},
      {"face total 65535", file3ds({bigObject(3, 40000), bigObject(3, 25535)})},
      {"face index not below its object's vertex count",
       file3ds({box, meshObject("t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}})})},
      {"chunk length 0", file3ds({withLength(filler(0x4010, 0), 0), box})},
      {"chunk length 5", file3ds({box, withLength(filler(0x4010, 0), 5)})},
      {"chunk past its parent's end",
       file3ds({namedObject("a", {triangleMesh({vertexList(cubeVertices()),
                                                faceList(cubeFaces())}),
                                  withLength(filler(0x4010, 0), 100)}),
                box})},
      {"header cut off by its parent's end", mainChunk({chunk(0x3D3D, boxThenJunk)})},
      {"vertex records past the list",
       file3ds({namedObject("a", {triangleMesh({vertexList(cubeVertices(), 9),
                                                faceList(cubeFaces())})})})},
      {"face records past the list",
       file3ds({namedObject("a", {triangleMesh({vertexList(cubeVertices()),
                                                faceList(cubeFaces(), {}, 13)})})})},
      {"vertex list without its count",
       file3ds({namedObject("a", {triangleMesh({chunk(0x4110, {8}), faceList(cubeFaces())})})})},
      {"junk behind the vertex records",
       file3ds({namedObject("a", {triangleMesh({paddedVertexList, faceList(cubeFaces())})})})},
      {"broken chunk nested in a face list",
       file3ds({namedObject("a", {triangleMesh({vertexList(cubeVertices()),
                                                faceList(cubeFaces(),
                                                         {withLength(filler(0x4130, 4), 3)})})})})},
      {"broken chunk after the face list",
       file3ds({namedObject("a", {triangleMesh({vertexList(cubeVertices()), faceList(cubeFaces()),
                                                withLength(filler(0x4160, 48), 0)})})})},
      {"object name without its terminating 0", file3ds({unterminatedName, box})},
      {"broken chunk before the editor data",
       mainChunk({withLength(filler(0x0002, 4), 0), editorData({box})})},
      {"broken keyframer chunk after the editor data",
       mainChunk({editorData({box}), withLength(filler(0xB000, 8), 2)})},
  };
}

TEST(Reader3ds, RejectsMalformedImagesWithoutWriting) {
  for (const RejectedImage& c : rejectedImages()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read3dsCounts(c.image.data(), c.image.size()));
    // Every rejection has a reason; a damaged byte lies inside the image.
    LoadFailure failure;
    // The failure argument is optional; the result has to be the same with it and without it.
    EXPECT_FALSE(read3dsCounts(c.image.data(), c.image.size(), &failure));
    EXPECT_NE(failure.problem, LoadProblem::None);
    if (failure.problem == LoadProblem::Damaged) {
      // For a damaged image the amount is the offset of a byte, so it has to be below the size.
      EXPECT_LT(failure.amount, c.image.size());
    }
    // The arrays are filled with 7 to make a write visible. The mesh pass is called without a
    // successful counts pass, so it has to find the fault by itself before it stores its first
    // vertex or face.
    std::vector<Vector3f> positions(70000, Vector3f{7, 7, 7});
    std::vector<FaceIndices> faces(70000, FaceIndices{7, 7, 7});
    EXPECT_FALSE(read3dsMesh(c.image.data(), c.image.size(), positions.data(), faces.data()));
    EXPECT_EQ(positions[0].x, 7.0f);
    EXPECT_EQ(faces[0].a, 7);
  }
}

// Every prefix (with the main length made to fit) and every single-byte change of an
// exported file: each is read whole or rejected, and never outside the image.
TEST(Reader3ds, DamagedImagesAreReadWholeOrRejected) {
  const Bytes good = exportedTwoBoxes();
  // The lambda returns nothing, as the fatal assertions require; a failed one leaves only the
  // check of the current image.
  const auto check = [](const Bytes& image) {
    const std::optional<ReadMesh> mesh = readBoth(image);
    // A refusal is a valid outcome here. Only an accepted image has to prove that its indices lie
    // below the vertex total and that the end marker is in place.
    if (!mesh) return;
    for (uint32_t j = 0; j < mesh->counts.faces; ++j) {
      ASSERT_LT(mesh->faces[j].a, mesh->counts.vertices);
      ASSERT_LT(mesh->faces[j].b, mesh->counts.vertices);
      ASSERT_LT(mesh->faces[j].c, mesh->counts.vertices);
    }
    ASSERT_EQ(bitsOf(mesh->positions[mesh->counts.vertices].x), 0xFFFFFFFFu);
  };
  for (size_t size = 0; size <= good.size(); ++size) {
    Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    // Without the adjusted length a cut image would be refused at once for not matching its size,
    // and the deeper checks would not be reached. Below six bytes there is no complete length
    // field to change.
    if (size >= 6) prefix = withMainLength(prefix, static_cast<uint32_t>(size));
    check(prefix);
  }
  for (size_t at = 0; at < good.size(); ++at) {
    // Flips the lowest bit, the highest bit or all bits of one byte, so that lengths and counts
    // change by a little as well as by a lot.
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      Bytes damaged = good;
      damaged[at] ^= flip;
      check(damaged);
    }
  }
}

// Files written by real modelling tools, when this machine has them.
TEST(Reader3ds, ReadsRealExportedFiles) {
  const std::filesystem::path folder = std::filesystem::path(KARVEX_SHARED_DATA_DIR) / "models";
  // A missing folder skips the test, but once it exists each listed file must open and read.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  struct Expected {
    const char* file;
    uint32_t vertices, faces;
  };
  // The numbers are totals over all objects of a file.
  for (const Expected& e : {Expected{"CameraRollAnimWithChildObject.3ds", 52, 24},
                            Expected{"test1.3ds", 288, 108}, Expected{"fels.3ds", 386, 768},
                            Expected{"cubes_with_alpha.3DS", 130, 60}}) {
    SCOPED_TRACE(e.file);
    std::ifstream in(folder / e.file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot open";
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<ReadMesh> mesh = readBoth(image);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->counts.vertices, e.vertices);
    EXPECT_EQ(mesh->counts.faces, e.faces);
  }
}

}  // namespace
}  // namespace karvex
