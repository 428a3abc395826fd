#pragma once
// Vertex clean-up: dropping the vertices no face uses ("rm unu ver") and welding vertices
// that lie within a tolerance of each other ("Rm red ver", and the teaset's seams).

#include <cstdint>

#include "mesh/mesh.h"

namespace karvex {

// Weld tolerances of the "set ap tol" options "1", "2" and "3", in units of the unit box.
constexpr float kWeldTolerances[3] = {0.009f, 0.0009f, 0.00009f};

// Both tools keep the merged second object at the end: mergedCount becomes the number of
// its vertices that remain, so that its placement still applies to its own vertices alone.
// (A weld across the two objects leaves the later vertex, the merged object's, in faces of
// the main object too.)

// Keeps the vertices that at least one face index names (a degenerate face counts), in
// their order, and renumbers the face indices to their new places; the kept positions move
// to the front of positions. Returns the new vertexCount. faceCount never changes, and the
// derived arrays are not rebuilt (the caller runs refreshMesh).
//
// A mesh without faces (a merge can leave one) is left as it is: its vertices are still
// drawn as points, and removing every one of them would leave an empty mesh.
// Face indices at or past vertexCount name no vertex; they are left as they are.
int removeUnusedVertices(Mesh& mesh);

// Welds vertices that lie within tolerance of each other. Vertex i (in index order)
// removes every earlier vertex j that is not yet removed and whose position q lies in
// i's half-open box p - t < q <= p + t on each of x, y and z (computed in float), and every
// face index naming j then names i. The survivor of a cluster is therefore its highest
// index, and a chain of points each within t of the next collapses into its last point.
// The survivors are then numbered in index order, their positions moved to the front of
// positions, the face indices renumbered and vertexCount set to their number. faceCount
// never changes: faces that become degenerate stay. The derived arrays are not rebuilt
// (the caller runs refreshMeshWithoutNormalizing).
//
// Runs in about linear time with a hash grid; the result is exactly that of comparing
// every pair. A tolerance that is not positive and finite welds nothing. Points with a
// non-finite coordinate never weld (no comparison with them holds). A mesh without faces
// is welded like any other: its points merge.
void weldVertices(Mesh& mesh, float tolerance);

}  // namespace karvex
