#pragma once
// The body of the imported-mesh readers' libFuzzer targets: a mesh a reader accepts has a
// vertex, a triangle and only indices below its vertex count; a refusal always says why.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"

namespace karvex {

template <class Reader>
int fuzzImportedMeshReader(const uint8_t* data, size_t size, Reader read) {
  const std::vector<uint8_t> bytes(data, data + size);  // exact size: reads past it are reported
  ImportedMesh mesh;
  LoadFailure failure;
  if (read(bytes.data(), size, mesh, &failure)) {
    if (mesh.positions.empty() || mesh.triangles.empty() || mesh.triangles.size() % 3 != 0 ||
        !indicesInRange(mesh)) {
      std::abort();
    }
  } else if (failure.problem == LoadProblem::None) {
    std::abort();
  }
  return 0;
}

}  // namespace karvex
