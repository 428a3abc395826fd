// The STL reader: both forms, welding in first-seen order, and refusals.

#include "fileio/reader_stl.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/mesh_fixtures.h"

namespace karvex {
namespace {

using namespace karvex::test;

bool readStl(const Bytes& bytes, ImportedMesh& mesh, LoadFailure* failure = nullptr) {
  return readStlMesh(bytes.data(), bytes.size(), mesh, failure);
}

// STL repeats the coordinates of each corner, so six facets bring 18 corners that must weld into 5
// vertices. A new position gets the next free index: the second facet reuses 0 and 2 and adds
// (2,0,0) as 3, giving 0 2 3.
TEST(ReaderStl, WeldsIdenticalCornersInFirstSeenOrder) {
  for (const Bytes& bytes : {pyramidStlBinary(), bytesOf(pyramidStlText())}) {
    ImportedMesh mesh;
    ASSERT_TRUE(readStl(bytes, mesh));
    // The corners first show (0,0,0) (0,2,0) (2,2,0), then (2,0,0), then the apex.
    const std::vector<Vector3f> order = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {1, 1, 2}};
    ASSERT_EQ(mesh.positions.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k) {
      EXPECT_EQ(mesh.positions[k].x, order[k].x) << k;
      EXPECT_EQ(mesh.positions[k].y, order[k].y) << k;
      EXPECT_EQ(mesh.positions[k].z, order[k].z) << k;
    }
    EXPECT_EQ(mesh.triangles,
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 3, 2, 4, 2, 1, 4, 1, 0, 4}));
  }
}

TEST(ReaderStl, RefusesWhatIsNeitherForm) {
  // Opens a loop and gives it two of its three vertices. The cases that append to it close the
  // loop at two, give it four, use a coordinate that is no number, or stop before endloop.
  const std::string facet = "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n";
  struct Case {
    Bytes bytes;
    LoadProblem problem;
  };
  // Six facets take 84 + 6 * 50 = 384 bytes; with 383 the size no longer fits the count.
  Bytes binaryShort = pyramidStlBinary();
  binaryShort.pop_back();  // neither the size of its count nor text
  // Invalid means neither form was recognised; Damaged means the text form was, and its content
  // then broke the rules.
  for (const Case& c : {
           Case{binaryShort, LoadProblem::Invalid},
           Case{bytesOf("not an stl file"), LoadProblem::Invalid},
           Case{bytesOf(facet + "endloop\nendfacet\n"), LoadProblem::Damaged},
           Case{bytesOf(facet + "vertex 0 1 0\nvertex 1 1 0\nendloop\n"), LoadProblem::Damaged},
           Case{bytesOf(facet + "vertex 0 1 nope\nendloop\n"), LoadProblem::Damaged},
           Case{bytesOf(facet + "vertex 0 1 0\n"), LoadProblem::Damaged},
           Case{bytesOf("solid empty\nendsolid empty\n"), LoadProblem::EmptyObject},
       }) {
    ImportedMesh mesh;
    LoadFailure failure;
    EXPECT_FALSE(readStl(c.bytes, mesh, &failure));
    EXPECT_EQ(failure.problem, c.problem) << std::string(c.bytes.begin(), c.bytes.end());
  }
}

}  // namespace
}  // namespace karvex
