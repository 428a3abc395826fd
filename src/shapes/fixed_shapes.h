#pragma once
// The two fixed objects of the "cur object" button: the heart ("hrt") and the
// tetrahedron ("tetr").

#include <cstdint>

#include "mesh/mesh.h"

namespace karvex {

constexpr uint16_t kHeartVertexCount = 76;
constexpr uint16_t kHeartFaceCount = 108;
constexpr uint16_t kTetrahedronVertexCount = 4;
constexpr uint16_t kTetrahedronFaceCount = 4;

// Each sets the counts, sizes the arrays (allocateMesh), copies the object's positions and
// faces and sets mergedCount to 0. They do not refresh: the caller runs refreshMesh with
// the current texture mapping.

// A heart-shaped slab (outline points 0..11 at z = 0 and 26..37 at z = 20, centre points
// 12, 13, 38, 39) with a cross above it (14..25, 40..51) and a ring around its middle
// (52..75), in integer coordinates with y growing downwards.
void buildHeart(Mesh& mesh);

// The tetrahedron (-1, -1, 1), (1, -1, 1), (0, 1, 0), (0, -1, -1): its bounding box is
// already the unit box.
void buildTetrahedron(Mesh& mesh);

}  // namespace karvex
