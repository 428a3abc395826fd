#pragma once
// Chunk ids of the 3D Studio binary format that the reader looks for and the writer writes.

#include <cstdint>

namespace karvex::chunk3ds {

constexpr uint16_t kMainChunk = 0x4D4D;
constexpr uint16_t kEditorChunk = 0x3D3D;
constexpr uint16_t kObjectChunk = 0x4000;
constexpr uint16_t kTriangleMeshChunk = 0x4100;
constexpr uint16_t kVertexListChunk = 0x4110;
constexpr uint16_t kFaceListChunk = 0x4120;

}  // namespace karvex::chunk3ds
