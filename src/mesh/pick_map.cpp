// Markers: 6 by 6 yellow squares in the view whose pixels carry a pick entry in the map.

#include "mesh/pick_map.h"

#include <algorithm>

#include "mesh/rounding.h"

namespace karvex {
namespace {

// Which rounded marker positions are drawn: vertex markers from 4 pixels off each border
// (4 <= x < W - 4), the other markers from 5 (4 < x < W - 4).
enum class MarkerBorder { Vertex, Other };

bool markerVisible(const PickMap& map, int32_t x, int32_t y, MarkerBorder border) {
  // The square painted around (x, y) reaches 3 pixels left and up but 2 right and down, so these
  // limits keep it wholly inside the map: x = 4 covers columns 1 to 6, and x = W - 5 covers W - 8
  // to W - 3. A view 8 pixels wide or less shows no marker.
  const int32_t low = border == MarkerBorder::Vertex ? 4 : 5;
  return x >= low && y >= low && x < map.width - 4 && y < map.height - 4;
}

// The square (x - 3, y - 3) .. (x + 2, y + 2): yellow pixels, the entry in every map pixel.
void paintMarker(MarkerTarget& target, int32_t x, int32_t y, const void* entry, size_t size) {
  // Nothing is clipped here, so the position must have passed markerVisible. The entry size sets
  // the stride: at width 100 a marker at (10, 20) starts at pixel 17 * 100 + 7 = 1707, which is
  // byte 10242 with 6-byte entries.
  const size_t width = static_cast<size_t>(target.map.width);
  for (int32_t row = y - 3; row <= y + 2; ++row) {
    const size_t first = static_cast<size_t>(row) * width + static_cast<size_t>(x - 3);
    unsigned char* entries = target.map.bytes + first * size;
    for (int32_t k = 0; k < 6; ++k) {
      target.viewBuffer[first + k] = kMarkerColour;
      std::memcpy(entries + k * size, entry, size);
    }
  }
}

template <class Entry>
void drawMarker(MarkerTarget& target, float x, float y, MarkerBorder border, Entry entry) {
  // A NaN coordinate rounds to the most negative integer and then fails the visibility test.
  const int32_t px = roundToInt32(x);
  const int32_t py = roundToInt32(y);
  if (!markerVisible(target.map, px, py, border)) return;
  paintMarker(target, px, py, &entry, sizeof entry);
}

}  // namespace

void clearPickMap(PickMap& map, uint32_t entryBytes) {
  const size_t pixels = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  // The cap keeps a larger entryBytes from running past the storage a map must have.
  std::memset(map.bytes, 0xFF, pixels * std::min(entryBytes, kPickMapBytesPerPixel));
}

void drawVertexMarkers(MarkerTarget& target, const Vector3f* points, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    // Indices up to 65534 stay distinct from the empty entry 0xFFFF.
    drawMarker(target, points[k].x, points[k].y, MarkerBorder::Vertex, static_cast<uint16_t>(k));
  }
}

void drawHandleMarker(MarkerTarget& target, float x, float y, uint32_t id) {
  // Nothing is cleared here; the map must already be empty in the 32-bit layout.
  drawMarker(target, x, y, MarkerBorder::Other, id);
}

void drawEditMarkers(MarkerTarget& target, const Mesh& mesh, EditOption option) {
  // Indexed by the option's value, so the order must follow EditOption. Off clears all 6 bytes a
  // pixel, leaving the map empty in every layout.
  constexpr uint32_t kEntryBytes[4] = {kPickMapBytesPerPixel, sizeof(uint16_t),
                                       sizeof(FaceIndices), sizeof(MeshEdge)};
  clearPickMap(target.map, kEntryBytes[static_cast<int>(option)]);
  const Vector3f* screen = mesh.screenVertices.data();
  switch (option) {
    case EditOption::Off:
      break;
    case EditOption::Vertex:
      drawVertexMarkers(target, screen, mesh.vertexCount);
      break;
    case EditOption::Face:
      for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const FaceIndices face = mesh.faces[f];
        // Face indices are used unchecked and must lie within screenVertices.
        const Vector3f a = screen[face.a], b = screen[face.b], c = screen[face.c];
        drawMarker(target, (a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f,
                   MarkerBorder::Other, face);
      }
      break;
    case EditOption::Edge:
      for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const FaceIndices face = mesh.faces[f];
        // Repeating the first corner closes the loop, so k = 2 yields the edge (c, a).
        const uint16_t corners[4] = {face.a, face.b, face.c, face.a};
        for (int k = 0; k < 3; ++k) {
          const Vector3f p = screen[corners[k]], q = screen[corners[k + 1]];
          // Two faces sharing an edge mark the same pixel, as p + q is the same in either order;
          // the later face's entry stays.
          drawMarker(target, (p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f, MarkerBorder::Other,
                     makeEdge(corners[k], corners[k + 1]));
        }
      }
      break;
  }
}

}  // namespace karvex
