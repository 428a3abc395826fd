#pragma once
// Small OBJ, PLY, STL and glTF files for the import tests and the fuzzers' seeds, written
// here: a pyramid of five vertices whose square base is one quad (six triangles), in every
// variant the readers take.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/chunk_builder.h"
#include "mesh/vector_math.h"

namespace karvex::test {

// The pyramid: base (0,0,0) (2,0,0) (2,2,0) (0,2,0), apex (1,1,2).
inline std::vector<Vector3f> pyramidPositions() {
  return {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 2}};
}
// Its polygons: the base quad, then the four sides.
inline std::vector<std::vector<uint32_t>> pyramidPolygons() {
  return {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
}
// Its six triangles, the quad fanned.
inline std::vector<uint32_t> pyramidTriangles() {
  return {0, 3, 2, 0, 2, 1, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// OBJ with what the reader must pass over: comments, a material library, vt and vn, groups
// and an object, a "w" coordinate, corners as i, i/t, i//n and i/t/n, relative indices, a
// vertex after faces, a CR LF line end, a line and a point.
inline std::string pyramidObj() {
  return "# pyramid\n"
         "mtllib pyramid.mtl\n"
         "o pyramid\n"
         "v 0 0 0\n"
         "v 2 0 0\n"
         "v 2.0 2.0 0.0 1.0\n"
         "v 0 2e0 -0\n"
         "vt 0 0\n"
         "vn 0 0 1\n"
         "g base\n"
         "usemtl stone\n"
         "f 1/1/1 4/1/1 3/1/1 2/1/1\n"
         "g sides\n"
         "v 1 1 2\n"
         "f -5 -4 -1\n"
         "f 2//1 3//1 5//1\r\n"
         "f 3/1 4/1 5/1\n"
         "\tf  4 1 5  \n"
         "l 1 2\n"
         "p 3\n";
}

// One polygon of n corners on a circle (OBJ), for the fan of large polygons.
inline std::string polygonObj(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    text += "v " + std::to_string(k % 7) + " " + std::to_string(k / 7) + " 0\n";
  }
  text += "f";
  for (int k = 1; k <= n; ++k) text += " " + std::to_string(k);
  return text + "\n";
}

// PLY of the pyramid. The vertex element leads with a byte property whose values look like
// line ends and blanks (10, 32), so binary data that starts with one is read as data; the
// faces carry a second property, and an "edge" element and a list in the vertex element are
// stepped over.
enum class PlyForm { Ascii, Little, Big };

inline void putPly(Bytes& out, PlyForm form, const void* value, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(value);
  for (size_t k = 0; k < size; ++k) {
    out.push_back(form == PlyForm::Big ? bytes[size - 1 - k] : bytes[k]);
  }
}

inline Bytes pyramidPly(PlyForm form, bool strips = false) {
  const std::vector<Vector3f> positions = pyramidPositions();
  const char* formats[] = {"ascii", "binary_little_endian", "binary_big_endian"};
  std::string header = "ply\nformat " + std::string(formats[static_cast<int>(form)]) + " 1.0\n"
                       "comment made by the Karvex tests\n"
                       "element vertex 5\n"
                       "property uchar flag\n"
                       "property float x\nproperty float y\nproperty float z\n"
                       "property list uchar short extra\n"
                       "property double quality\n";
  // The strips: 0 1 3 2 (two triangles), then 0 1 4 (one).
  const std::vector<int32_t> strip = {0, 1, 3, 2, -1, 0, 1, 4};
  if (strips) {
    header += "element tristrips 1\nproperty list int int vertex_indices\n";
  } else {
    header += "element face 5\nproperty list uchar int vertex_indices\nproperty int flags\n";
  }
  header += "element edge 2\nproperty int vertex1\nproperty int vertex2\nend_header\n";
  Bytes out = bytesOf(header);
  const auto text = [&](const std::string& line) {
    out.insert(out.end(), line.begin(), line.end());
  };
  for (size_t k = 0; k < positions.size(); ++k) {
    const uint8_t flag = k % 2 == 0 ? 10 : 32;
    const Vector3f& p = positions[k];
    if (form == PlyForm::Ascii) {
      text(std::to_string(flag) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
           std::to_string(p.z) + " 2 7 -7 0.5\n");
      continue;
    }
    putPly(out, form, &flag, 1);
    putPly(out, form, &p.x, 4);
    putPly(out, form, &p.y, 4);
    putPly(out, form, &p.z, 4);
    const uint8_t two = 2;
    const int16_t extra[2] = {7, -7};
    const double quality = 0.5;
    putPly(out, form, &two, 1);
    putPly(out, form, &extra[0], 2);
    putPly(out, form, &extra[1], 2);
    putPly(out, form, &quality, 8);
  }
  if (strips) {
    if (form == PlyForm::Ascii) {
      text("8 0 1 3 2 -1 0 1 4\n");
    } else {
      const int32_t count = static_cast<int32_t>(strip.size());
      putPly(out, form, &count, 4);
      for (const int32_t index : strip) putPly(out, form, &index, 4);
    }
  } else {
    for (const std::vector<uint32_t>& polygon : pyramidPolygons()) {
      const int32_t flags = 3;
      if (form == PlyForm::Ascii) {
        std::string line = std::to_string(polygon.size());
        for (const uint32_t index : polygon) line += " " + std::to_string(index);
        text(line + " 3\n");
        continue;
      }
      const uint8_t count = static_cast<uint8_t>(polygon.size());
      putPly(out, form, &count, 1);
      for (const uint32_t index : polygon) {
        const int32_t value = static_cast<int32_t>(index);
        putPly(out, form, &value, 4);
      }
      putPly(out, form, &flags, 4);
    }
  }
  for (int32_t edge = 0; edge < 2; ++edge) {
    if (form == PlyForm::Ascii) {
      text(std::to_string(edge) + " " + std::to_string(edge + 1) + "\n");
    } else {
      const int32_t ends[2] = {edge, edge + 1};
      putPly(out, form, &ends[0], 4);
      putPly(out, form, &ends[1], 4);
    }
  }
  return out;
}

// STL of the pyramid's six triangles: 18 corners of five distinct points, one of them
// written once as -0 (still the same point). The binary header starts with "solid", as
// some exporters write it.
inline std::vector<Vector3f> pyramidCorners() {
  const std::vector<Vector3f> positions = pyramidPositions();
  std::vector<Vector3f> corners;
  for (const uint32_t index : pyramidTriangles()) corners.push_back(positions[index]);
  corners[5].y = -0.0f;  // (2, 0, 0) of the second triangle
  return corners;
}

inline Bytes pyramidStlBinary() {
  const std::vector<Vector3f> corners = pyramidCorners();
  Bytes out = bytesOf("solid pyramid, binary");
  out.resize(80, ' ');
  putU32(out, static_cast<uint32_t>(corners.size() / 3));
  for (size_t k = 0; k < corners.size(); k += 3) {
    for (int zero = 0; zero < 3; ++zero) putFloat(out, 0.0f);  // the normal is not read
    for (int c = 0; c < 3; ++c) {
      putFloat(out, corners[k + c].x);
      putFloat(out, corners[k + c].y);
      putFloat(out, corners[k + c].z);
    }
    putU16(out, 0);
  }
  return out;
}

inline std::string pyramidStlText() {
  const std::vector<Vector3f> corners = pyramidCorners();
  const auto number = [](float f) {
    return std::signbit(f) && f == 0.0f ? std::string("-0") : std::to_string(f);
  };
  std::string text = "solid pyramid\n";
  for (size_t k = 0; k < corners.size(); k += 3) {
    text += "  facet normal 0 0 1\n    outer loop\n";
    for (int c = 0; c < 3; ++c) {
      const Vector3f& p = corners[k + c];
      text += "      vertex " + number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
    }
    text += "    endloop\n  endfacet\n";
  }
  return text + "endsolid pyramid\n";
}

// glTF: one buffer of the pyramid's positions (60 bytes) and its 18 triangle indices as
// unsigned shorts (36 bytes). Mesh 0 is the indexed triangle list; mesh 1 a strip of the
// five positions (3 triangles), a fan of the 18 indices (16 triangles) and a line primitive
// (not taken). The default scene (1) holds node 0 (translation 10, 0, 0) with child node 1
// (mesh 0, scale 2) and node 2 (mesh 1, a matrix that moves by 0, 0, 5); scene 0 holds
// node 3 (mesh 0), which is not taken. 15 vertices and 25 triangles in all.
inline Bytes pyramidGltfBuffer() {
  Bytes out;
  for (const Vector3f& p : pyramidPositions()) {
    putFloat(out, p.x);
    putFloat(out, p.y);
    putFloat(out, p.z);
  }
  for (const uint32_t index : pyramidTriangles()) putU16(out, static_cast<uint16_t>(index));
  return out;
}

inline std::string base64(const Bytes& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t k = 0; k < bytes.size(); k += 3) {
    const uint32_t n = (bytes[k] << 16) | (k + 1 < bytes.size() ? bytes[k + 1] << 8 : 0) |
                       (k + 2 < bytes.size() ? bytes[k + 2] : 0);
    text += kDigits[(n >> 18) & 63];
    text += kDigits[(n >> 12) & 63];
    text += k + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    text += k + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return text;
}

// The JSON; bufferUri "" leaves the buffer without a URI (the BIN chunk of a .glb).
// extraTop is inserted among the top-level members (for broken variants).
inline std::string pyramidGltfJson(const std::string& bufferUri, const std::string& extraTop = "",
                                   const std::string& node1Children = "",
                                   int bufferLength = 96) {
  const std::string uri = bufferUri.empty() ? "" : "\"uri\": \"" + bufferUri + "\", ";
  return "{\n"
         "  \"asset\": {\"version\": \"2.0\", \"generator\": \"Karvex tests\"},\n" +
         extraTop +
         "  \"scene\": 1,\n"
         "  \"scenes\": [{\"nodes\": [3]}, {\"nodes\": [0, 2]}],\n"
         "  \"nodes\": [\n"
         "    {\"translation\": [10, 0, 0], \"children\": [1]},\n"
         "    {\"mesh\": 0, \"scale\": [2, 2, 2]" + node1Children + "},\n"
         "    {\"mesh\": 1, \"matrix\": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1]},\n"
         "    {\"mesh\": 0}\n"
         "  ],\n"
         "  \"meshes\": [\n"
         "    {\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1}]},\n"
         "    {\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"mode\": 5},\n"
         "                    {\"attributes\": {\"POSITION\": 0}, \"indices\": 1, \"mode\": 6},\n"
         "                    {\"attributes\": {\"POSITION\": 0}, \"mode\": 1}]}\n"
         "  ],\n"
         "  \"accessors\": [\n"
         "    {\"bufferView\": 0, \"componentType\": 5126, \"count\": 5, \"type\": \"VEC3\",\n"
         "     \"min\": [0, 0, 0], \"max\": [2, 2, 2]},\n"
         "    {\"bufferView\": 1, \"componentType\": 5123, \"count\": 18, \"type\": \"SCALAR\"}\n"
         "  ],\n"
         "  \"bufferViews\": [\n"
         "    {\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": 60},\n"
         "    {\"buffer\": 0, \"byteOffset\": 60, \"byteLength\": 36}\n"
         "  ],\n"
         "  \"buffers\": [{" + uri + "\"byteLength\": " + std::to_string(bufferLength) + "}]\n"
         "}\n";
}

inline std::string pyramidGltfEmbedded() {
  return pyramidGltfJson("data:application/octet-stream;base64," + base64(pyramidGltfBuffer()));
}

// A .glb: header, the JSON chunk padded with blanks, the BIN chunk padded with zeros.
inline Bytes glbOf(const std::string& json, const Bytes& bin) {
  Bytes jsonChunk = bytesOf(json);
  while (jsonChunk.size() % 4 != 0) jsonChunk.push_back(' ');
  Bytes binChunk = bin;
  while (binChunk.size() % 4 != 0) binChunk.push_back(0);
  Bytes out = bytesOf("glTF");
  putU32(out, 2);
  putU32(out, static_cast<uint32_t>(12 + 8 + jsonChunk.size() + 8 + binChunk.size()));
  putU32(out, static_cast<uint32_t>(jsonChunk.size()));
  putU32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), jsonChunk.begin(), jsonChunk.end());
  putU32(out, static_cast<uint32_t>(binChunk.size()));
  putU32(out, 0x004E4942);  // "BIN"
  out.insert(out.end(), binChunk.begin(), binChunk.end());
  return out;
}

inline Bytes pyramidGlb() { return glbOf(pyramidGltfJson(""), pyramidGltfBuffer()); }

}  // namespace karvex::test
