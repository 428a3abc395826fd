#pragma once
// Fitting an imported mesh into the program's limits of 65,534 vertices and faces:
// identical positions welded, then simplified (meshoptimizer) to at most that many.

#include <cstdint>
#include <string>

#include "fileio/imported_mesh.h"
#include "fileio/load_failure.h"

namespace karvex {

// True when the mesh has at most 65,534 vertices and 65,534 faces as it stands.
bool meshFits(const ImportedMesh& mesh);

struct FitCounts {
  uint64_t vertices = 0, faces = 0;
};

// Welds vertices of identical positions (dropping vertices no triangle uses), then, when
// the mesh still does not fit, simplifies it with its borders locked until it has at most
// 65,534 vertices and faces: in four parts cut across its longest side, side by side on
// threads, the cuts locked too so that the parts still meet (always four parts: the same
// result on every machine); for the meshes whose borders alone are too many, the whole mesh
// with free borders, and at last the coarse grid simplifier. *result receives the counts
// reached. False, with *failure saying why, when no simplification fits (the mesh is then
// unchanged).
bool simplifyToFit(ImportedMesh& mesh, FitCounts* result = nullptr,
                   LoadFailure* failure = nullptr);

// "1,234,567": a count as the messages print it.
std::string groupedCount(uint64_t count);

}  // namespace karvex
