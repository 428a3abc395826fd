#pragma once
#include "mesh/mesh.h"

namespace karvex {

// Unit normal of each face: normalise((b - a) x (c - b)).
void buildFaceNormals(Mesh& mesh);
// Per vertex: the normalised average of the normals of the faces that use it (each face
// once), summed in single precision in face order. An unused vertex gets (0, 0, 0).
void buildVertexNormals(Mesh& mesh);

}  // namespace karvex
