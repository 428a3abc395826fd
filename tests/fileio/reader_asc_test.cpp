/*
 * Checks that ASC text meshes are read in two passes, first the counts and then the vertices and
 * faces, with exact values, end markers and refusals. The accept, reject and cut-text tests go
 * through readBoth, which runs readAscCounts, sizes the arrays from its result and only then runs
 * readAscMesh, so its outcome tells which pass refused. Their texts come from one fixed sample and
 * from small builders that vary a single part. The last two tests call the number parsers
 * directly, since their rules on digits decide the values expected from whole texts.
 */
#include "fileio/reader_asc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace karvex {
namespace {

struct ReadMesh {
  MeshCounts counts;
  std::vector<Vector3f> positions;
  std::vector<FaceIndices> faces;
};

// Copies the bits with memcpy because an end marker has to be compared as a raw word. As a float,
// all ones is a NaN, which compares unequal even to itself. The object behind p must hold at least
// four bytes.
uint32_t firstWord(const void* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Ordered by how far a text gets. After CountsRejected the caller's mesh is untouched, while after
// MeshRejected its counts and array sizes are set but the contents may be incomplete.
enum class Outcome { Read, CountsRejected, MeshRejected };

// Both passes, into arrays sized as the mesh sizes them; the text lives in a buffer of its
// exact size so that a read past its end is caught by the address sanitizer.
Outcome readBoth(const std::string& text, ReadMesh& mesh) {
  const std::vector<char> bytes(text.begin(), text.end());
  const std::optional<MeshCounts> counts = readAscCounts(bytes.data(), bytes.size());
  if (!counts) return Outcome::CountsRejected;
  // The slack leaves room for the end markers that the second pass puts behind the last vertex and
  // the last face.
  mesh = {*counts, std::vector<Vector3f>(counts->vertices + kVertexSlack),
          std::vector<FaceIndices>(counts->faces + kFaceSlack)};
  // readAscMesh gets pointers without array sizes, so the arrays must have been sized from the
  // counts of this same text.
  return readAscMesh(bytes.data(), bytes.size(), mesh.positions.data(), mesh.faces.data())
             ? Outcome::Read
             : Outcome::MeshRejected;
}

// A text laid out as the program's own writer does.
std::string writerText(const std::vector<Vector3f>& vertices,
                       const std::vector<FaceIndices>& faces) {
  // Prints the magnitude behind either a minus or a blank, so -1.5 gives "-1.5" and 2 gives " 2".
  // Only six significant digits survive, so a test that compares exactly needs values that fit in
  // them.
  const auto coordinate = [](float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%.6g", f < 0 ? '-' : ' ', f < 0 ? -f : f);
    return std::string(buffer);
  };
  std::string text = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n";
  text += "Named Object: \"Object01\"\r\n";
  text += "Tri-mesh, Vertices:  " + std::to_string(vertices.size()) + " Faces:  " +
          std::to_string(faces.size()) + " \r\n";
  text += "Vertex list: \r\n";
  for (size_t i = 0; i < vertices.size(); ++i) {
    text += "Vertex  " + std::to_string(i) + ":  X: " + coordinate(vertices[i].x) +
            " Y: " + coordinate(vertices[i].y) + " Z: " + coordinate(vertices[i].z) + "\r\n";
  }
  text += "Face list: \r\n";
  for (size_t j = 0; j < faces.size(); ++j) {
    text += "Face " + std::to_string(j) + ":    A: " + std::to_string(faces[j].a) +
            "  B:  " + std::to_string(faces[j].b) + " C: " + std::to_string(faces[j].c) +
            "  AB:1 BC:1 CA:1  \r\n";
    text += "Material:\"r0g0b255a255\"\r\n";
  }
  return text;
}

// Covers the number forms a plain writer would not produce: no digit before the point, seven
// fraction digits and an exponent. The cut-text test also relies on the single-digit counts and on
// C:2 being the last index.
const char* const kThreeVertices =
    "Tri-mesh, Vertices: 3 Faces: 1\n"
    "Vertex list:\n"
    "Vertex 0: X: -1.5 Y: 2 Z: .25\n"
    "Vertex 1: X: -.5 Y: 12.3456789 Z: 7e2\n"
    "Vertex 2: X: 0 Y: 1 Z: 0\n"
    "Face list:\n"
    "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n";

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<Vector3f> positions;
  std::vector<FaceIndices> faces;
};

std::vector<ReadCase> readCases() {
  // Fraction digits after the sixth are dropped, not rounded, so 12.3456789 gives 12.345678. An
  // exponent is not applied, so 7e2 gives 7.
  const std::vector<Vector3f> three = {{-1.5f, 2.0f, 0.25f}, {-0.5f, 12.345678f, 7.0f}, {0, 1, 0}};
  std::vector<Vector3f> grid;
  // Four columns by three rows; i = 5 gives (1, -0.5, 0.625). These values are exact in binary and
  // fit six significant digits, so they come back from writerText unchanged.
  for (int i = 0; i < 12; ++i) grid.push_back({float(i % 4), float(i / 4) - 1.5f, 0.125f * i});
  const std::vector<FaceIndices> gridFaces = {{0, 1, 4}, {5, 4, 1}, {10, 11, 7}, {6, 10, 11}};
  return {
      {"three vertex lines and a face line", kThreeVertices, three, {{0, 1, 2}}},
      {"the program's own text", writerText(grid, gridFaces), grid, gridFaces},
      {"mapping coordinates after z",
       "Tri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
       "Vertex 0: X: 1 Y: 2 Z: 3 U: 0.5 V: 0.25\n"
       "Vertex 1: X: 4 Y: 5 Z: 6 U: 1 V: 0\n"
       "Vertex 2: X: 7 Y: 8 Z: 9 U: 0 V: 1\n"
       "Face list:\nFace 0: A:2 B:1 C:0 AB:1 BC:1 CA:1\n",
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
       {{2, 1, 0}}},
      {"only the first of two objects",
       std::string(kThreeVertices) +
           "Named object: \"second\"\nTri-mesh, Vertices: 4 Faces: 2\nVertex list:\n"
           "Vertex 0: X: 9 Y: 9 Z: 9\nFace list:\nFace 0: A:3 B:2 C:1\n",
       three,
       {{0, 1, 2}}},
  };
}

// The sizes are checked with ASSERT because the loops index the mesh by the expected sizes and
// would run past its arrays on a mismatch.
TEST(ReaderAsc, ReadsVerticesAndFacesInFileOrder) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    ReadMesh mesh;
    ASSERT_EQ(readBoth(c.text, mesh), Outcome::Read);
    ASSERT_EQ(mesh.counts.vertices, c.positions.size());
    ASSERT_EQ(mesh.counts.faces, c.faces.size());
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(mesh.positions[i].x, c.positions[i].x) << "vertex " << i;
      EXPECT_EQ(mesh.positions[i].y, c.positions[i].y) << "vertex " << i;
      EXPECT_EQ(mesh.positions[i].z, c.positions[i].z) << "vertex " << i;
    }
    for (size_t j = 0; j < c.faces.size(); ++j) {
      EXPECT_EQ(mesh.faces[j].a, c.faces[j].a) << "face " << j;
      EXPECT_EQ(mesh.faces[j].b, c.faces[j].b) << "face " << j;
      EXPECT_EQ(mesh.faces[j].c, c.faces[j].c) << "face " << j;
    }
    // The all-ones end markers behind the last vertex and the last face.
    EXPECT_EQ(firstWord(&mesh.positions[c.positions.size()]), 0xFFFFFFFFu);
    EXPECT_EQ(firstWord(&mesh.faces[c.faces.size()]), 0xFFFFFFFFu);
  }
}

struct RejectCase {
  const char* name;
  std::string text;
  Outcome outcome;
};

// Takes the counts as strings so that a case can pass leading zeros or too many digits.
std::string header(const std::string& vertices, const std::string& faces) {
  return "Tri-mesh, Vertices: " + vertices + " Faces: " + faces + "\n";
}

const std::string kVertexLines =
    "Vertex list:\nVertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\n";

// Everything before faceLine is valid, so a refusal can only come from that line. No newline is
// added, which lets the text end directly behind the last index.
std::string triangleWithFaceLine(const std::string& faceLine) {
  return header("3", "1") + kVertexLines + "Face list:\n" + faceLine;
}

// The oversized numbers are chosen to look valid once narrowed: 70000 - 65536 = 4464, and index
// 65536 becomes 0, which is below the vertex count of 3. Range checks must therefore see the wide
// value. The ten-digit numbers have small values and are refused for their length alone.
std::vector<RejectCase> rejectCases() {
  const Outcome counts = Outcome::CountsRejected;
  const Outcome mesh = Outcome::MeshRejected;
  return {
      {"no \"Vertices\"", "Tri-mesh, Verts: 3 Faces: 1\n", counts},
      {"no \"Face\" after the vertex count", "Tri-mesh, Vertices: 3 Polygons: 1\n", counts},
      {"\"Face\" only before \"Vertices\"", "Faces: 1 Vertices: 3\n", counts},
      {"vertex count 0", header("0", "1") + kVertexLines, counts},
      {"face count 0", header("3", "0") + kVertexLines, counts},
      {"vertex count 65535", header("65535", "1"), counts},
      {"face count 65535", header("3", "65535"), counts},
      {"vertex count 65536 (0 in 16 bits)", header("65536", "1"), counts},
      {"vertex count 70000 (4464 in 16 bits)", header("70000", "1"), counts},
      {"vertex count of ten digits", header("0000000003", "1"), counts},
      {"no digit after \"Vertices\"", "Tri-mesh, Vertices: ", counts},
      {"no digit after \"Faces\"", "Tri-mesh, Vertices: 3 Faces: ", counts},
      {"no vertex-list header", header("3", "1"), mesh},
      {"a vertex line missing",
       header("3", "1") + "Vertex list:\nVertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\n",
       mesh},
      {"no \"Z\" in the last vertex line",
       header("3", "1") +
           "Vertex list:\nVertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1\n",
       mesh},
      {"text ends before the last coordinate",
       header("3", "1") +
           "Vertex list:\nVertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z:",
       mesh},
      {"no face-list header", header("3", "1") + kVertexLines, mesh},
      {"no face line", triangleWithFaceLine(""), mesh},
      {"face line with two indices", triangleWithFaceLine("Face 0: A:0 B:1"), mesh},
      {"index equal to the vertex count", triangleWithFaceLine("Face 0: A:0 B:1 C:3"), mesh},
      {"index 65536 (0 in 16 bits)", triangleWithFaceLine("Face 0: A:0 B:1 C:65536"), mesh},
      {"index of ten digits", triangleWithFaceLine("Face 0: A:0 B:1 C:0000000002"), mesh},
  };
}

TEST(ReaderAsc, RejectsTextsWithoutWhatTheSearchesNeed) {
  for (const RejectCase& c : rejectCases()) {
    SCOPED_TRACE(c.name);
    ReadMesh mesh;
    EXPECT_EQ(readBoth(c.text, mesh), c.outcome);
    // Every rejection has a reason; a damaged byte lies inside the text or at its end.
    LoadFailure failure;
    // Larger than the greatest accepted count, 65534, because the direct call below does not size
    // its arrays from the text.
    std::vector<Vector3f> positions(70000);
    std::vector<FaceIndices> faces(70000);
    // Called without the first pass, so readAscMesh has to refuse bad counts by itself.
    EXPECT_FALSE(readAscMesh(c.text.data(), c.text.size(), positions.data(), faces.data(),
                             &failure));
    EXPECT_NE(failure.problem, LoadProblem::None);
    if (failure.problem == LoadProblem::Damaged) {
      EXPECT_LE(failure.amount, c.text.size());
    }
  }
}

TEST(ReaderAsc, AcceptsNineDigitsAndTheLimit) {
  ReadMesh mesh;
  EXPECT_EQ(readBoth(triangleWithFaceLine("Face 0: A:000000000 B:1 C:000000002"), mesh),
            Outcome::Read);
  EXPECT_EQ(mesh.faces[0].a, 0);
  EXPECT_EQ(mesh.faces[0].c, 2);
  // Only the counts are read here, so no vertex or face lines are needed. 65534 is the greatest
  // count, one below the refused 65535, and its zero-padded form has the full nine digits.
  const std::string limit = header("65534", "000065534");
  const std::optional<MeshCounts> counts = readAscCounts(limit.data(), limit.size());
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->vertices, 65534u);
  EXPECT_EQ(counts->faces, 65534u);
}

// Every prefix of a valid text is read whole or rejected, and never read past its end.
TEST(ReaderAsc, CutTextsAreReadWholeOrRejected) {
  const std::string text = kThreeVertices;
  // The last round takes the uncut text. A cut right behind "Faces: 1" passes the counts and fails
  // in the second pass; a cut behind "C:2" is already complete, as the edge flags are not needed.
  for (size_t size = 0; size <= text.size(); ++size) {
    ReadMesh mesh;
    const Outcome outcome = readBoth(text.substr(0, size), mesh);
    if (outcome != Outcome::Read) continue;
    // Both counts have one digit, so a cut can remove them but never turn them into a smaller
    // number.
    EXPECT_EQ(mesh.counts.vertices, 3u);
    EXPECT_EQ(mesh.faces[0].c, 2) << size;  // only the last digit of the text may be cut
  }
}

TEST(ParseDecimalFloat, ReadsSignDigitsAndSixFractionDigits) {
  struct Case {
    const char* text;
    float value;
    size_t end;
  };
  // end is the index of the first byte not consumed: in "12.3456789" three bytes up to the point
  // and six fraction digits give 9. A lone sign or point is consumed and yields 0. 16777217 is
  // 2^24 + 1, which a float cannot hold, so 16777216 is expected.
  for (const Case& c : {Case{"-.5", -0.5f, 3}, Case{"12.3456789", 12.345678f, 9}, Case{"0.1234567", 0.123456f, 8},
                        Case{"7e2", 7.0f, 1}, Case{"1.5e-3", 1.5f, 3}, Case{"-", 0.0f, 1},
                        Case{".", 0.0f, 1}, Case{"-2.5 Y", -2.5f, 4}, Case{"100.25", 100.25f, 6},
                        Case{"0.100000", 0.1f, 8}, Case{"2.", 2.0f, 2}, Case{"3.1.4", 3.1f, 3},
                        Case{"16777217", 16777216.0f, 8}, Case{"0.333333", 0.333333f, 8},
                        Case{"x", 0.0f, 0}}) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    // No case expects 99, so an end that is never written fails the check.
    size_t end = 99;
    EXPECT_EQ(parseDecimalFloat(text.data(), text.size(), 0, &end), c.value);
    EXPECT_EQ(end, c.end);
  }
  // A number is never read past the end of the text.
  const char digits[] = {'4', '.', '5', '6'};
  // The array has no terminating zero, so only the size can stop the parser. Size 3 leaves out the
  // 6, and a start equal to the size finds no digit.
  EXPECT_EQ(parseDecimalFloat(digits, 3, 0), 4.5f);
  EXPECT_EQ(parseDecimalFloat(digits, 4, 4), 0.0f);
}

// The second argument is the index of the last digit, and reading runs towards the front until a
// non-digit, the start of the text or nine digits. The result wraps at 65536: 70000 gives 4464. It
// cannot tell 65536 from 0, so range checks cannot rest on it.
TEST(ParseUnsigned, ReadsAtMostNineDigitsBackwardsInto16Bits) {
  struct Case {
    const char* text;
    uint16_t value;
  };
  for (const Case& c : {Case{"0", 0}, Case{"A:123", 123}, Case{"65535", 65535},
                        Case{"65536", 0}, Case{"x70000", static_cast<uint16_t>(70000u)},
                        Case{"1234567890", static_cast<uint16_t>(234567890u)}}) {
    SCOPED_TRACE(c.text);
    // Each text needs at least one character, since strlen - 1 would wrap on an empty one.
    EXPECT_EQ(parseUnsigned(c.text, std::strlen(c.text) - 1), c.value);
  }
}

}  // namespace
}  // namespace karvex
