// The import fuzzers' seed corpora are this file's fixtures, so that mutation starts from
// files every reader takes. KARVEX_UPDATE_FUZZ_SEEDS=1 writes them into fuzz/corpus.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/mesh_fixtures.h"
#include "fileio/object_file.h"
#include "fileio/reader_gltf.h"
#include "fileio/reader_obj.h"
#include "fileio/reader_ply.h"
#include "fileio/reader_stl.h"

namespace karvex {
namespace {

using namespace karvex::test;

// The folder does two jobs: it is the directory below fuzz/corpus and the key by which readsSeed
// picks the reader.
struct Seed {
  const char* folder;
  const char* name;
  Bytes bytes;
};

// The little-endian PLY and the GLB appear twice: once for their own reader and once for
// load_path_fuzz, where the kind is first worked out from the bytes.
std::vector<Seed> importSeeds() {
  return {
      {"reader_obj_fuzz", "pyramid.obj", bytesOf(pyramidObj())},
      {"reader_obj_fuzz", "polygon.obj", bytesOf(polygonObj(12))},
      {"reader_ply_fuzz", "ascii.ply", pyramidPly(PlyForm::Ascii)},
      {"reader_ply_fuzz", "little.ply", pyramidPly(PlyForm::Little)},
      {"reader_ply_fuzz", "big.ply", pyramidPly(PlyForm::Big)},
      {"reader_ply_fuzz", "strips.ply", pyramidPly(PlyForm::Ascii, true)},
      {"reader_ply_fuzz", "strips_big.ply", pyramidPly(PlyForm::Big, true)},
      {"reader_stl_fuzz", "binary.stl", pyramidStlBinary()},
      {"reader_stl_fuzz", "text.stl", bytesOf(pyramidStlText())},
      {"reader_gltf_fuzz", "embedded.gltf", bytesOf(pyramidGltfEmbedded())},
      {"reader_gltf_fuzz", "pyramid.glb", pyramidGlb()},
      {"load_path_fuzz", "pyramid.ply", pyramidPly(PlyForm::Little)},
      {"load_path_fuzz", "pyramid.glb", pyramidGlb()},
  };
}

// Runs a seed through the reader its folder stands for. A folder without a branch of its own ends
// up at the glTF reader, so a new corpus for another format needs a branch here.
bool readsSeed(const Seed& seed) {
  ImportedMesh mesh;
  const std::string folder = seed.folder;
  const uint8_t* bytes = seed.bytes.data();
  const size_t size = seed.bytes.size();
  if (folder == "reader_obj_fuzz") return readObjMesh(bytes, size, mesh);
  if (folder == "reader_ply_fuzz") return readPlyMesh(bytes, size, mesh);
  if (folder == "reader_stl_fuzz") return readStlMesh(bytes, size, mesh);
  if (folder == "load_path_fuzz") {
    ObjectFileImage image{seed.bytes, classifyObjectFile(bytes, size)};
    return importObjectFile(image, "", mesh);
  }
  // A binary glTF begins with these four characters. The size test comes first so that a shorter
  // seed is not read past its end.
  const bool binary = size >= 4 && std::string(bytes, bytes + 4) == "glTF";
  return readGltfMesh(bytes, size, binary, GltfFiles{}, mesh);
}

// Every seed must be readable in both modes; then it is either written out or compared byte for
// byte with the stored file.
TEST(FuzzSeeds, TheImportCorporaAreTheFixtures) {
  const std::filesystem::path corpus = std::filesystem::path(KARVEX_SOURCE_DIR) / "fuzz/corpus";
  // Only the presence of the variable counts, so setting it to 0 also rewrites the files.
  const bool update = std::getenv("KARVEX_UPDATE_FUZZ_SEEDS") != nullptr;
  for (const Seed& seed : importSeeds()) {
    const std::filesystem::path path = corpus / seed.folder / seed.name;
    SCOPED_TRACE(path.string());
    EXPECT_TRUE(readsSeed(seed));
    if (update) {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                static_cast<std::streamsize>(seed.bytes.size()));
      // A seed just written is not compared in the same run.
      continue;
    }
    // A file that cannot be opened yields no bytes, so a missing seed shows up as a mismatch, with
    // the hint below.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. Stream buffer iterators also keep whitespace bytes.
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, seed.bytes) << "rewrite with KARVEX_UPDATE_FUZZ_SEEDS=1";
  }
}

}  // namespace
}  // namespace karvex
