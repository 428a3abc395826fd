// Chunk layout (offsets in bytes, V vertices, F faces, S = 41 + 12 V + 8 F):
//   0 main 0x4D4D (S) > 6 editor 0x3D3D (S - 6) > 12 object 0x4000 (S - 12), empty name
//   > 19 triangle mesh 0x4100 (S - 19) > 25 vertex list 0x4110 (8 + 12 V): V, x y z floats
//   and 33 + 12 V face list 0x4120 (8 + 8 F): F, then a b c and a zero flags word.

#include "fileio/writer_3ds.h"

#include <bit>

#include "fileio/chunks_3ds.h"
#include "fileio/writer_file.h"

namespace karvex {
namespace {

using namespace chunk3ds;

// Appends little-endian values to a byte vector.
struct ByteWriter {
  std::vector<uint8_t>& out;

  void u8(uint8_t v) { out.push_back(v); }
  void u16(uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
  }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void chunkHeader(uint16_t id, uint32_t length) {
    u16(id);
    u32(length);
  }
};

}  // namespace

std::vector<uint8_t> buildObject3ds(const Mesh& mesh) {
  const uint32_t vertexCount = mesh.vertexCount;
  const uint32_t faceCount = mesh.faceCount;
  const uint32_t size = 41 + 12 * vertexCount + 8 * faceCount;

  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  ByteWriter w{bytes};
  w.chunkHeader(kMainChunk, size);
  w.chunkHeader(kEditorChunk, size - 6);
  w.chunkHeader(kObjectChunk, size - 12);
  w.u8(0);  // empty object name
  w.chunkHeader(kTriangleMeshChunk, size - 19);

  w.chunkHeader(kVertexListChunk, 8 + 12 * vertexCount);
  w.u16(mesh.vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const Vector3f& v = mesh.screenVertices[i];
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
  }

  w.chunkHeader(kFaceListChunk, 8 + 8 * faceCount);
  w.u16(mesh.faceCount);
  for (uint32_t j = 0; j < faceCount; ++j) {
    const FaceIndices& f = mesh.faces[j];
    w.u16(f.a);
    w.u16(f.b);
    w.u16(f.c);
    w.u16(0);  // flags
  }
  return bytes;
}

bool writeObject3ds(const Mesh& mesh, const std::filesystem::path& directory,
                    std::error_code* error) {
  if (mesh.screenVertices.size() < mesh.vertexCount || mesh.faces.size() < mesh.faceCount) {
    if (error != nullptr) *error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  const std::vector<uint8_t> bytes = buildObject3ds(mesh);
  const std::error_code result =
      replaceFileContents(directory / "object.3ds", bytes.data(), bytes.size());
  if (error != nullptr) *error = result;
  return !result;
}

}  // namespace karvex
