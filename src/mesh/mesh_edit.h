#pragma once
// Dragging a vertex, a face or an edge of the mesh: the press picks it through the pick map,
// the frames move only its screen positions, the release writes them back into positions.

#include <cstdint>

#include "mesh/mesh.h"
#include "mesh/pick_map.h"

namespace karvex {

// The element being dragged, as the pick map named it, and the view positions of the press
// and of the mouse now. Empty except between a press that hit a marker and the release.
struct EditDrag {
  uint16_t draggedVertex = 0;               // vertex index + 1; 0 = none
  uint16_t draggedFace[3] = {0, 0, 0};      // the face's indices; all 0 = none
  uint16_t draggedEdge[2] = {0, 0};         // first index + 1, second index; first 0 = none
  int16_t dragStartX = 0, dragStartY = 0;   // view position of the press
  int16_t dragNowX = 0, dragNowY = 0;       // view position of the mouse, clamped
};

inline bool editDragActive(const EditDrag& drag) {
  return drag.draggedVertex != 0 || drag.draggedFace[0] != 0 || drag.draggedFace[1] != 0 ||
         drag.draggedFace[2] != 0 || drag.draggedEdge[0] != 0;
}

// The vertices a drag moves (one, the three of the face or the two of the edge) into out,
// each once; returns how many. The vertex and edge win over a face when several are set.
int draggedVertices(const EditDrag& drag, uint16_t out[3]);

// Press at view position (x, y): reads the map entry in the layout of the option ("vert",
// "face", "edge"); on a marker a new drag of that element starts from (x, y). An empty
// entry, a point outside the map or option Off starts nothing.
void pickPress(EditDrag& drag, const PickMap& map, EditOption option, int32_t x, int32_t y);

// How the last frame put a range of vertices on screen, inverted:
// model = (view - offset) * inverse. Not invertible when that range collapsed to a point.
struct ScreenPlacement {
  Matrix3 inverse{};
  float offsetX = 0, offsetY = 0, offsetZ = 0;
  bool invertible = false;
};

// Release at view position (x, y). When (x, y) lies on some marker of the option's layout,
// each dragged vertex's current screenVertices entry (which carries the drag offset) is
// taken back into model space and stored as its position: the main object's vertices with
// main, the merged second object's (the last mergedCount) with merged. Depth in view space
// is kept, so a vertex moves parallel to the screen. Returns false, changing nothing, when
// the release is outside the map or on no marker. Indices at or beyond vertexCount, and
// vertices of a placement that is not invertible, are left alone. Normals are not rebuilt.
bool pickRelease(Mesh& mesh, const EditDrag& drag, const PickMap& map, EditOption option,
                 int32_t x, int32_t y, const ScreenPlacement& main, const ScreenPlacement& merged);

}  // namespace karvex
