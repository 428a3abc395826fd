/*
 * Builds 3DS byte images in memory from a tree of TestChunk values. The helpers from vertexList up
 * to editorData each return one node, and the caller nests them; mainChunk and file3ds add the
 * outer levels and turn the tree into bytes. serialize walks the tree depth first, so a parent's
 * header and data come before its children. Counts and lengths follow from the contents unless a
 * test forces another value.
 */
#pragma once
// Assembles small 3DS images for the reader tests: a chunk is an id, its own data and its
// nested chunks; serialising fills in every length (or a forced one, for broken images).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "mesh/mesh.h"

namespace karvex::test {

using Bytes = std::vector<uint8_t>;

struct TestChunk {
  uint16_t id = 0;
  Bytes data;
  std::vector<TestChunk> children;
  std::optional<uint32_t> length;  // written instead of the true length when set
};

inline void putU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low byte first, as in putU16: 0x4D4D0006 is written as 06 00 4D 4D.
inline void putU32(Bytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void putFloat(Bytes& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putU32(out, bits);
}

// Appends to out, so a nested call writes straight into its parent's range. The length is unknown
// until the children are written, so a 0 holds its place.
inline void serialize(const TestChunk& chunk, Bytes& out) {
  const size_t start = out.size();
  putU16(out, chunk.id);
  putU32(out, 0);
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  for (const TestChunk& child : chunk.children) serialize(child, out);
  // The length covers the 6-byte header, the data and all nested chunks: a list of 8 vertices
  // takes 6 + 2 + 8 * 12 = 104 bytes.
  const uint32_t length = chunk.length.value_or(static_cast<uint32_t>(out.size() - start));
  // Overwrites the placeholder behind the 2-byte id. It goes by index, since the vector may have
  // moved its storage while growing.
  for (int i = 0; i < 4; ++i) out[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

inline Bytes serialize(const TestChunk& chunk) {
  Bytes out;
  serialize(chunk, out);
  return out;
}

inline TestChunk chunk(uint16_t id, Bytes data = {}, std::vector<TestChunk> children = {}) {
  return {id, std::move(data), std::move(children), std::nullopt};
}

// A forced count changes only the 16-bit count field; the records written stay those of vertices.
inline TestChunk vertexList(const std::vector<Vector3f>& vertices,
                            std::optional<uint16_t> count = std::nullopt) {
  Bytes data;
  putU16(data, count.value_or(static_cast<uint16_t>(vertices.size())));
  for (const Vector3f& v : vertices) {
    putFloat(data, v.x);
    putFloat(data, v.y);
    putFloat(data, v.z);
  }
  return chunk(0x4110, std::move(data));
}

// Nested chunks come after the face records and count towards this chunk's length.
inline TestChunk faceList(const std::vector<FaceIndices>& faces,
                          std::vector<TestChunk> nested = {},
                          std::optional<uint16_t> count = std::nullopt) {
  Bytes data;
  putU16(data, count.value_or(static_cast<uint16_t>(faces.size())));
  for (const FaceIndices& f : faces) {
    putU16(data, f.a);
    putU16(data, f.b);
    putU16(data, f.c);
    putU16(data, 0x0007);  // edge-visibility flags, not read
  }
  return chunk(0x4120, std::move(data), std::move(nested));
}

inline TestChunk triangleMesh(std::vector<TestChunk> children) {
  return chunk(0x4100, {}, std::move(children));
}

// The name ends with a 0 byte, and the children begin right behind it.
inline TestChunk namedObject(const std::string& name, std::vector<TestChunk> children) {
  Bytes data(name.begin(), name.end());
  data.push_back(0);
  return chunk(0x4000, std::move(data), std::move(children));
}

inline TestChunk meshObject(const std::string& name, const std::vector<Vector3f>& vertices,
                            const std::vector<FaceIndices>& faces) {
  return namedObject(name, {triangleMesh({vertexList(vertices), faceList(faces)})});
}

inline TestChunk editorData(std::vector<TestChunk> children) {
  return chunk(0x3D3D, {}, std::move(children));
}

inline Bytes mainChunk(std::vector<TestChunk> children) {
  return serialize(chunk(0x4D4D, {}, std::move(children)));
}

inline Bytes file3ds(std::vector<TestChunk> objects) {
  return mainChunk({editorData(std::move(objects))});
}

// An opaque chunk of n data bytes, for the chunks the reader steps over.
inline TestChunk filler(uint16_t id, size_t n) { return chunk(id, Bytes(n, 0xAB)); }

// The eight corners of a box and its twelve triangles.
inline std::vector<Vector3f> cubeVertices(float offset = 0.0f) {
  std::vector<Vector3f> v;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: bit 0 is x, bit 1 y, bit 2 z. Corner 5 is (offset + 1, 0,
    // 1).
    v.push_back({offset + float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  }
  return v;
}

inline std::vector<FaceIndices> cubeFaces() {
  // Each pair of neighbouring triangles covers one side, beginning with z = 0 and z = 1.
  return {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 2, 4}, {2, 6, 4},
          {1, 5, 3}, {3, 5, 7}, {0, 4, 1}, {1, 4, 5}, {2, 3, 6}, {3, 7, 6}};
}

}  // namespace karvex::test
