#pragma once
#include "mesh/mesh.h"

namespace karvex {

// Unit normal of each face: normalise((b - a) x (c - b)); (0, 0, 0) for a face of zero area
// (or one naming a vertex outside the mesh).
void buildFaceNormals(Mesh& mesh);
// Per vertex: the normalised average of the normals of the faces that use it (each face
// once), summed in single precision in face order, divided by their number and normalised.
// Linear time; an unused vertex gets (0, 0, 0).
void buildVertexNormals(Mesh& mesh);

}  // namespace karvex
