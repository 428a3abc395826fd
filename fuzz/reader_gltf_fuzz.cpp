// libFuzzer target for the glTF reader: an input that starts with "glTF" is read as a .glb,
// any other as .gltf JSON; no file is read beside it (buffers come from data: URIs or the
// BIN chunk). A mesh it accepts has a vertex, a triangle and only indices below its vertex
// count, and a refusal says why on one line.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/reader_gltf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);  // exact size: reads past it are reported
  const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  karvex::ImportedMesh mesh;
  karvex::LoadFailure failure;
  if (karvex::readGltfMesh(bytes.data(), size, binary, karvex::GltfFiles{}, mesh, &failure)) {
    if (mesh.positions.empty() || mesh.triangles.empty() || mesh.triangles.size() % 3 != 0 ||
        !karvex::indicesInRange(mesh)) {
      std::abort();
    }
  } else if (failure.problem == karvex::LoadProblem::None ||
             karvex::describeLoadFailure(failure).find('\n') != std::string::npos) {
    std::abort();
  }
  return 0;
}
