// libFuzzer target for the OBJ reader: a mesh it accepts has a vertex, a triangle and
// only indices below its vertex count.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fileio/reader_obj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);  // exact size: reads past it are reported
  karvex::ImportedMesh mesh;
  karvex::LoadFailure failure;
  if (karvex::readObjMesh(bytes.data(), size, mesh, &failure)) {
    if (mesh.positions.empty() || mesh.triangles.empty() || mesh.triangles.size() % 3 != 0 ||
        !karvex::indicesInRange(mesh)) {
      std::abort();
    }
  } else if (failure.problem == karvex::LoadProblem::None) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
