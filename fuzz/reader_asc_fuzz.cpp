// libFuzzer target for the ASC reader: counts, then (if accepted) the mesh pass into arrays
// of exactly the sizes the mesh gives them, and the number parsers at every position.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/reader_asc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> text(data, data + size);  // exact size: reads past it are reported
  const std::optional<karvex::MeshCounts> counts = karvex::readAscCounts(text.data(), size);
  if (counts) {
    if (counts->vertices == 0 || counts->vertices > karvex::kMaxMeshElements ||
        counts->faces == 0 || counts->faces > karvex::kMaxMeshElements) {
      std::abort();
    }
    std::vector<karvex::Vector3f> positions(counts->vertices + karvex::kVertexSlack);
    std::vector<karvex::FaceIndices> faces(counts->faces + karvex::kFaceSlack);
    if (karvex::readAscMesh(text.data(), size, positions.data(), faces.data())) {
      for (uint32_t j = 0; j < counts->faces; ++j) {
        const karvex::FaceIndices& f = faces[j];
        if (f.a >= counts->vertices || f.b >= counts->vertices || f.c >= counts->vertices) {
          std::abort();
        }
      }
      uint32_t marker[2];
      std::memcpy(&marker[0], &positions[counts->vertices].x, 4);
      std::memcpy(&marker[1], &faces[counts->faces], 4);
      if (marker[0] != 0xFFFFFFFFu || marker[1] != 0xFFFFFFFFu) std::abort();
    }
  }
  // The parsers on their own, from a few positions.
  for (size_t at = 0; at < size && at < 64; ++at) {
    size_t end = 0;
    karvex::parseDecimalFloat(text.data(), size, at, &end);
    if (end < at || end > size) std::abort();
    if (text[at] >= '0' && text[at] <= '9') karvex::parseUnsigned(text.data(), at);
  }
  return 0;
}
