// The PLY reader: ASCII and both binary orders, strips, skipped properties, and refusals.

#include "fileio/reader_ply.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/mesh_fixtures.h"

namespace karvex {
namespace {

using namespace karvex::test;

bool readPly(const Bytes& bytes, ImportedMesh& mesh, LoadFailure* failure = nullptr) {
  return readPlyMesh(bytes.data(), bytes.size(), mesh, failure);
}

// One mesh in three encodings must give the same positions and triangles, so a mistake in the byte
// order shows against the ASCII run.
TEST(ReaderPly, ReadsAsciiAndBothBinaryOrders) {
  for (const PlyForm form : {PlyForm::Ascii, PlyForm::Little, PlyForm::Big}) {
    SCOPED_TRACE(static_cast<int>(form));
    ImportedMesh mesh;
    ASSERT_TRUE(readPly(pyramidPly(form), mesh));
    // Asserted, not just expected: the loop below reads entries 0 to 4.
    ASSERT_EQ(mesh.positions.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(mesh.positions[k].x, pyramidPositions()[k].x) << k;
      EXPECT_EQ(mesh.positions[k].y, pyramidPositions()[k].y) << k;
      EXPECT_EQ(mesh.positions[k].z, pyramidPositions()[k].z) << k;
    }
    EXPECT_EQ(mesh.triangles, pyramidTriangles());
  }
}

// Strip corners wind alternately, so the second window 1 3 2 comes out as (1, 2, 3) to face the
// same way as (0, 1, 3). The -1 ends the strip: no triangle joins 3 2 to the 0 that follows, and 0
// 1 4 starts over unswapped.
TEST(ReaderPly, SplitsStripsAtMinusOne) {
  for (const PlyForm form : {PlyForm::Ascii, PlyForm::Little, PlyForm::Big}) {
    ImportedMesh mesh;
    ASSERT_TRUE(readPly(pyramidPly(form, true), mesh)) << static_cast<int>(form);
    // 0 1 3 2 gives (0, 1, 3) and (1, 2, 3); 0 1 4 gives (0, 1, 4).
    EXPECT_EQ(mesh.triangles, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3, 0, 1, 4}));
  }
}

TEST(ReaderPly, RefusesBrokenHeadersAndData) {
  // The valid beginning for the data cases. It promises three vertex rows and one face row, so
  // leaving out the face row or its last index is damage, while a row of two corners is complete
  // but yields no triangle.
  const std::string head = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                           "property float y\nproperty float z\nelement face 1\n"
                           "property list uchar int vertex_indices\nend_header\n";
  const std::string points = "0 0 0\n1 0 0\n0 1 0\n";
  struct Case {
    std::string text;
    LoadProblem problem;
  };
  // Indices run from 0 to 2 here, so 3 is refused, and so is -1, which ends a strip but names no
  // corner in a face list. A count of 99999999999999 vertices is damage because one row follows;
  // the same count of an element without properties needs no data, and the file merely has no
  // triangles.
  for (const Case& c : {
           Case{head + points + "3 0 1 2\n", LoadProblem::None},
           Case{head + points + "3 0 1 3\n", LoadProblem::Damaged},
           Case{head + points + "3 0 1 -1\n", LoadProblem::Damaged},
           Case{head + points + "3 0 1\n", LoadProblem::Damaged},
           Case{head + points, LoadProblem::Damaged},
           Case{head + points + "2 0 1\n", LoadProblem::EmptyObject},
           Case{"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n0\n",
                LoadProblem::Damaged},
           Case{"ply\nformat binary_middle_endian 1.0\nend_header\n", LoadProblem::Damaged},
           Case{"ply\nformat ascii 1.0\nproperty float x\nend_header\n", LoadProblem::Damaged},
           Case{"ply\nformat ascii 1.0\nelement vertex 3\nproperty quad x\nend_header\n",
                LoadProblem::Damaged},
           Case{"ply\nformat ascii 1.0\nelement vertex 3\n", LoadProblem::Damaged},
           Case{"ply\nformat ascii 1.0\nelement vertex 99999999999999\nproperty float x\n"
                "end_header\n0 0 0\n",
                LoadProblem::Damaged},
           Case{"ply\nformat ascii 1.0\nelement nothing 99999999999999\nend_header\n",
                LoadProblem::EmptyObject},
       }) {
    ImportedMesh mesh;
    LoadFailure failure;
    EXPECT_EQ(readPly(bytesOf(c.text), mesh, &failure), c.problem == LoadProblem::None)
        << c.text;
    EXPECT_EQ(failure.problem, c.problem) << c.text;
  }
}

TEST(ReaderPly, BinaryDataEndingEarlyIsDamagedWhereItEnds) {
  Bytes bytes = pyramidPly(PlyForm::Little);
  for (const size_t cut : {size_t{1}, size_t{5}, size_t{30}}) {
    const Bytes shortened(bytes.begin(), bytes.end() - static_cast<long>(cut));
    ImportedMesh mesh;
    LoadFailure failure;
    EXPECT_FALSE(readPly(shortened, mesh, &failure)) << cut;
    EXPECT_EQ(failure.problem, LoadProblem::Damaged) << cut;
    // The exact byte is left open, but it has to lie inside the shortened data or at its end.
    EXPECT_LE(failure.amount, shortened.size()) << cut;
  }
}

}  // namespace
}  // namespace karvex
