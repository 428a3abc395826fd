// Welding and simplification to fit, on meshoptimizer.

#include "fileio/mesh_fitting.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "mesh/mesh.h"

namespace karvex {
namespace {

// Keeps the vertices the triangles use, in order of first use, and renumbers the triangles.
void compactVertices(ImportedMesh& mesh) {
  std::vector<uint32_t> renumber(mesh.positions.size(), UINT32_MAX);
  std::vector<Vector3f> kept;
  for (uint32_t& index : mesh.triangles) {
    if (renumber[index] == UINT32_MAX) {
      renumber[index] = static_cast<uint32_t>(kept.size());
      kept.push_back(mesh.positions[index]);
    }
    index = renumber[index];
  }
  mesh.positions.swap(kept);
}

enum class Simplifier { LockedBorders, FreeBorders, Sloppy };

// Simplifies toward the index target; the result's vertices are compacted.
ImportedMesh simplified(const ImportedMesh& mesh, size_t targetIndices, Simplifier kind) {
  ImportedMesh out;
  out.triangles.resize(mesh.triangles.size());
  const float* positions = &mesh.positions[0].x;
  size_t count = 0;
  // The error bound is relative to the mesh's extent; 1 lets the target count decide.
  constexpr float kAnyError = 1.0f;
  if (kind == Simplifier::Sloppy) {
    count = meshopt_simplifySloppy(out.triangles.data(), mesh.triangles.data(),
                                   mesh.triangles.size(), positions, mesh.positions.size(),
                                   sizeof(Vector3f), targetIndices, kAnyError, nullptr);
  } else {
    const unsigned options = kind == Simplifier::LockedBorders ? meshopt_SimplifyLockBorder : 0;
    count = meshopt_simplify(out.triangles.data(), mesh.triangles.data(), mesh.triangles.size(),
                             positions, mesh.positions.size(), sizeof(Vector3f), targetIndices,
                             kAnyError, options, nullptr);
  }
  out.triangles.resize(count);
  out.positions = mesh.positions;
  compactVertices(out);
  return out;
}

}  // namespace

bool meshFits(const ImportedMesh& mesh) {
  return mesh.vertexCount() <= kMaxMeshElements && mesh.faceCount() <= kMaxMeshElements;
}

std::string groupedCount(uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) grouped += ',';
    grouped += digits[k];
  }
  return grouped;
}

bool simplifyToFit(ImportedMesh& mesh, FitCounts* result, LoadFailure* failure) {
  try {
    // Welding: one vertex per distinct position, unused vertices dropped.
    ImportedMesh welded;
    std::vector<uint32_t> remap(mesh.positions.size());
    const size_t unique = meshopt_generateVertexRemap(
        remap.data(), mesh.triangles.data(), mesh.triangles.size(), mesh.positions.data(),
        mesh.positions.size(), sizeof(Vector3f));
    welded.positions.resize(unique);
    welded.triangles.resize(mesh.triangles.size());
    meshopt_remapVertexBuffer(welded.positions.data(), mesh.positions.data(),
                              mesh.positions.size(), sizeof(Vector3f), remap.data());
    meshopt_remapIndexBuffer(welded.triangles.data(), mesh.triangles.data(),
                             mesh.triangles.size(), remap.data());

    if (welded.positions.empty()) {
      noteLoadFailure(failure, LoadProblem::EmptyObject);
      return false;
    }
    ImportedMesh fitted;
    bool fits = meshFits(welded);
    if (fits) fitted = std::move(welded);
    for (const Simplifier kind :
         {Simplifier::LockedBorders, Simplifier::FreeBorders, Simplifier::Sloppy}) {
      if (fits) break;
      // Aim at the face limit; when the vertices are still too many, aim lower in
      // proportion, a few times.
      size_t target = std::min<size_t>(welded.triangles.size(), size_t{kMaxMeshElements} * 3);
      for (int attempt = 0; attempt < 6 && !fits && target >= 3; ++attempt) {
        fitted = simplified(welded, target, kind);
        fits = meshFits(fitted) && !fitted.triangles.empty();
        const double over = std::max(static_cast<double>(fitted.vertexCount()) / kMaxMeshElements,
                                     static_cast<double>(fitted.faceCount()) / kMaxMeshElements);
        target = static_cast<size_t>(static_cast<double>(target) / std::max(over, 1.0) * 0.97);
        target -= target % 3;
      }
    }
    if (!fits) {
      if (failure != nullptr) {
        *failure = {LoadProblem::TooManyElements, 0,
                    groupedCount(mesh.vertexCount()) + " vertices and " +
                        groupedCount(mesh.faceCount()) +
                        " faces, more than 65,534 vertices or faces, that do not simplify to fit"};
      }
      return false;
    }
    if (result != nullptr) *result = {fitted.vertexCount(), fitted.faceCount()};
    mesh = std::move(fitted);
    return true;
  } catch (const std::bad_alloc&) {
    noteLoadFailure(failure, LoadProblem::OutOfMemory);
    return false;
  }
}

}  // namespace karvex
