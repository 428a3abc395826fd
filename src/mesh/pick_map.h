#pragma once
// The pick map beside the view and the yellow markers that fill it: one entry per view
// pixel naming what a press on that pixel picks, in the layout of what was drawn last.

#include <cstdint>
#include <cstring>

#include "mesh/mesh.h"

namespace karvex {

// Entry layouts, by what was drawn into the map last. Every layout's empty value has all
// bits set, so one fill of 0xFF bytes empties the map for all of them.
//   vertex markers: 16-bit vertex (or control point) index, empty 0xFFFF;
//   face markers:   the face's three 16-bit indices (6 bytes), empty when the first 32 bits
//                   are all set;
//   edge markers:   a MeshEdge, empty 0xFFFFFFFF;
//   handles:        a 32-bit id (triangulation-area corners, teaset control points).
constexpr uint32_t kPickMapBytesPerPixel = 6;  // room for the largest entry
constexpr uint16_t kNoVertexEntry = 0xFFFF;
constexpr uint32_t kNoWordEntry = 0xFFFFFFFF;

constexpr uint32_t kMarkerColour = 0x00FFFF00;  // yellow: red 255, green 255, blue 0

// A width by height map over storage of at least kPickMapBytesPerPixel bytes a pixel. The
// entries are read and written byte-wise, whatever type the storage was allocated as.
struct PickMap {
  unsigned char* bytes = nullptr;
  int32_t width = 0, height = 0;
};

inline bool insidePickMap(const PickMap& map, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < map.width && y < map.height;
}

// Entry of pixel (x, y) in each layout; (x, y) must lie inside the map.
inline uint16_t pickVertexEntry(const PickMap& map, int32_t x, int32_t y) {
  uint16_t entry;
  std::memcpy(&entry, map.bytes + 2 * (static_cast<size_t>(y) * map.width + x), 2);
  return entry;
}
inline uint32_t pickWordEntry(const PickMap& map, int32_t x, int32_t y) {
  uint32_t entry;
  std::memcpy(&entry, map.bytes + 4 * (static_cast<size_t>(y) * map.width + x), 4);
  return entry;
}
inline FaceIndices pickFaceEntry(const PickMap& map, int32_t x, int32_t y) {
  FaceIndices entry;
  std::memcpy(&entry, map.bytes + 6 * (static_cast<size_t>(y) * map.width + x), 6);
  return entry;
}
// The face layout's empty test: its first 32 bits all set.
inline bool isEmptyFaceEntry(FaceIndices entry) { return entry.a == 0xFFFF && entry.b == 0xFFFF; }

// Sets every bit of the first entryBytes * width * height bytes: empty in every layout whose
// entries are at most entryBytes long (the default: all of them). Reads in one layout touch
// only that range, so each user clears the range of the layout it draws.
void clearPickMap(PickMap& map, uint32_t entryBytes = kPickMapBytesPerPixel);

// The view the markers are painted into, beside the map of the same size.
struct MarkerTarget {
  uint32_t* viewBuffer = nullptr;  // map.width by map.height pixels
  PickMap map;
};

// The options of "edit mesh.", in the button's order.
enum class EditOption : uint8_t { Off = 0, Vertex = 1, Face = 2, Edge = 3 };

// One vertex marker per point k < n at its rounded x and y, entry k (16-bit layout). A
// marker is drawn only when 4 <= x < W - 4 and 4 <= y < H - 4.
void drawVertexMarkers(MarkerTarget& target, const Vector3f* points, uint32_t n);

// One marker at the rounded (x, y) with a 32-bit id entry, drawn only when 4 < x < W - 4
// and 4 < y < H - 4.
void drawHandleMarker(MarkerTarget& target, float x, float y, uint32_t id);

// Empties the map in the option's layout, then draws its markers from screenVertices:
// one per vertex, one per face at the mean of its corners (entry: its three indices), or
// three per face at the middles of its edges (entries (a, b), (b, c), (c, a)). Off draws
// nothing. Later markers overwrite earlier ones where they overlap.
void drawEditMarkers(MarkerTarget& target, const Mesh& mesh, EditOption option);

}  // namespace karvex
