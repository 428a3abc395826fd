// libFuzzer target for the 3DS reader: counts, then (if accepted) the mesh pass into arrays
// of exactly the sizes the mesh gives them. Each input is also tried with its main chunk
// length set to the input size, so that mutations reach the walk behind that check.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/reader_3ds.h"

namespace {

void readBoth(const uint8_t* image, size_t size) {
  const std::optional<karvex::MeshCounts> counts = karvex::read3dsCounts(image, size);
  if (!counts) return;
  if (counts->vertices == 0 || counts->vertices > karvex::kMaxMeshElements ||
      counts->faces == 0 || counts->faces > karvex::kMaxMeshElements) {
    std::abort();
  }
  std::vector<karvex::Vector3f> positions(counts->vertices + karvex::kVertexSlack);
  std::vector<karvex::FaceIndices> faces(counts->faces + karvex::kFaceSlack);
  if (!karvex::read3dsMesh(image, size, positions.data(), faces.data())) std::abort();
  for (uint32_t j = 0; j < counts->faces; ++j) {
    const karvex::FaceIndices& f = faces[j];
    if (f.a >= counts->vertices || f.b >= counts->vertices || f.c >= counts->vertices) {
      std::abort();
    }
  }
  uint32_t marker;
  std::memcpy(&marker, &positions[counts->vertices].x, sizeof marker);
  if (marker != 0xFFFFFFFFu) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copies of exactly the input size, so that a read past the image is reported.
  std::vector<uint8_t> image(data, data + size);
  readBoth(image.data(), image.size());
  if (size >= 6) {
    image[0] = 0x4D;
    image[1] = 0x4D;
    for (int i = 0; i < 4; ++i) image[2 + i] = static_cast<uint8_t>(size >> (8 * i));
    readBoth(image.data(), image.size());
  }
  return 0;
}
