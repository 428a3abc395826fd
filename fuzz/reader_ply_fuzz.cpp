// libFuzzer target for the PLY reader.

#include <cstdint>

#include "fileio/reader_ply.h"
#include "imported_mesh_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return karvex::fuzzImportedMeshReader(data, size, karvex::readPlyMesh);
}
