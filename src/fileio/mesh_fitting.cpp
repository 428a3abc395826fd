// Welding and simplification to fit, on meshoptimizer.

#include "fileio/mesh_fitting.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <new>
#include <string>
#include <system_error>
#include <thread>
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

// The whole-mesh simplifiers, for meshes the parts cannot bring under the limits.
enum class Simplifier { FreeBorders, Sloppy };

// The error bound is relative to the mesh's extent; 1 lets the target count decide.
constexpr float kAnyError = 1.0f;

// Simplifies the whole mesh toward the index target; the result's vertices are compacted.
ImportedMesh simplified(const ImportedMesh& mesh, size_t targetIndices, Simplifier kind) {
  ImportedMesh out;
  out.triangles.resize(mesh.triangles.size());
  const float* positions = &mesh.positions[0].x;
  size_t count = 0;
  if (kind == Simplifier::Sloppy) {
    count = meshopt_simplifySloppy(out.triangles.data(), mesh.triangles.data(),
                                   mesh.triangles.size(), positions, mesh.positions.size(),
                                   sizeof(Vector3f), targetIndices, kAnyError, nullptr);
  } else {
    count = meshopt_simplify(out.triangles.data(), mesh.triangles.data(), mesh.triangles.size(),
                             positions, mesh.positions.size(), sizeof(Vector3f), targetIndices,
                             kAnyError, 0, nullptr);
  }
  out.triangles.resize(count);
  out.positions = mesh.positions;
  compactVertices(out);
  return out;
}

// The locked-border simplification runs on four parts side by side. The parts are always
// four, whatever the processor, so the result is the same on every machine.
constexpr size_t kParts = 4;

// One part of a mesh: its triangles with vertices of its own, and the mesh's index of each.
struct MeshPart {
  ImportedMesh mesh;
  std::vector<uint32_t> global;
};

// Cuts the mesh into kParts parts of about equal triangle counts, by the triangles' centres
// along the longest side of the bounding box.
std::vector<MeshPart> cutIntoParts(const ImportedMesh& mesh) {
  Vector3f low = mesh.positions[0], high = low;
  for (const Vector3f& p : mesh.positions) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const float extent[3] = {high.x - low.x, high.y - low.y, high.z - low.z};
  const int axis = extent[0] >= extent[1] && extent[0] >= extent[2] ? 0
                   : extent[1] >= extent[2]                          ? 1
                                                                     : 2;
  const auto along = [axis](const Vector3f& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };

  const size_t faces = mesh.triangles.size() / 3;
  std::vector<float> centre(faces);  // three times the centre's coordinate
  for (size_t f = 0; f < faces; ++f) {
    centre[f] = along(mesh.positions[mesh.triangles[3 * f]]) +
                along(mesh.positions[mesh.triangles[3 * f + 1]]) +
                along(mesh.positions[mesh.triangles[3 * f + 2]]);
  }
  std::vector<float> order = centre;
  float cuts[kParts - 1];
  for (size_t k = 1; k < kParts; ++k) {
    std::nth_element(order.begin(), order.begin() + faces * k / kParts, order.end());
    cuts[k - 1] = order[faces * k / kParts];
  }
  std::sort(cuts, cuts + kParts - 1);

  std::vector<MeshPart> parts(kParts);
  std::vector<uint32_t> local(mesh.positions.size(), UINT32_MAX);
  std::vector<uint8_t> partOf(faces);
  for (size_t f = 0; f < faces; ++f) {
    partOf[f] = static_cast<uint8_t>(std::upper_bound(cuts, cuts + kParts - 1, centre[f]) - cuts);
  }
  for (size_t k = 0; k < kParts; ++k) {
    MeshPart& part = parts[k];
    for (size_t f = 0; f < faces; ++f) {
      if (partOf[f] != k) continue;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = mesh.triangles[3 * f + c];
        if (local[v] >= part.global.size() || part.global[local[v]] != v) {  // not yet in this part
          local[v] = static_cast<uint32_t>(part.global.size());
          part.global.push_back(v);
          part.mesh.positions.push_back(mesh.positions[v]);
        }
        part.mesh.triangles.push_back(local[v]);
      }
    }
  }
  return parts;
}

// Simplifies the parts side by side toward their shares of the index target, each with its
// borders locked: the mesh's own borders and the cuts between the parts, where the parts go
// on meeting in the very same vertices. The joined result's vertices are compacted.
ImportedMesh simplifiedInParts(const ImportedMesh& mesh, const std::vector<MeshPart>& parts,
                               size_t targetIndices) {
  std::vector<std::vector<uint32_t>> results(parts.size());
  std::vector<uint8_t> failed(parts.size(), 0);
  const auto simplifyPart = [&](size_t k) {
    try {
      const ImportedMesh& part = parts[k].mesh;
      if (part.triangles.empty()) return;
      const double share = static_cast<double>(part.triangles.size()) / mesh.triangles.size();
      size_t target = static_cast<size_t>(static_cast<double>(targetIndices) * share);
      target -= target % 3;
      std::vector<uint32_t>& out = results[k];
      out.resize(part.triangles.size());
      out.resize(meshopt_simplify(out.data(), part.triangles.data(), part.triangles.size(),
                                  &part.positions[0].x, part.positions.size(), sizeof(Vector3f),
                                  target, kAnyError, meshopt_SimplifyLockBorder, nullptr));
    } catch (...) {
      failed[k] = 1;
    }
  };
  std::vector<std::thread> helpers;
  size_t next = 1;
  try {
    for (; next < parts.size(); ++next) helpers.emplace_back(simplifyPart, next);
  } catch (const std::system_error&) {
    // No more threads: the remaining parts run here.
  }
  simplifyPart(0);
  for (size_t k = next; k < parts.size(); ++k) simplifyPart(k);
  for (std::thread& helper : helpers) helper.join();
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) throw std::bad_alloc();

  ImportedMesh out;
  for (size_t k = 0; k < parts.size(); ++k) {
    for (const uint32_t index : results[k]) out.triangles.push_back(parts[k].global[index]);
  }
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
    // Aim at the face limit; when the vertices are still too many, aim lower in proportion,
    // a few times. Locked borders on parts first; the whole mesh with free borders, and at
    // last the grid simplifier, for meshes whose borders alone are too many.
    const auto fitWith = [&](auto&& simplify) {
      size_t target = std::min<size_t>(welded.triangles.size(), size_t{kMaxMeshElements} * 3);
      for (int attempt = 0; attempt < 6 && !fits && target >= 3; ++attempt) {
        fitted = simplify(target);
        fits = meshFits(fitted) && !fitted.triangles.empty();
        const double over = std::max(static_cast<double>(fitted.vertexCount()) / kMaxMeshElements,
                                     static_cast<double>(fitted.faceCount()) / kMaxMeshElements);
        target = static_cast<size_t>(static_cast<double>(target) / std::max(over, 1.0) * 0.97);
        target -= target % 3;
      }
    };
    if (!fits) {
      const std::vector<MeshPart> parts = cutIntoParts(welded);
      fitWith([&](size_t target) { return simplifiedInParts(welded, parts, target); });
    }
    for (const Simplifier kind : {Simplifier::FreeBorders, Simplifier::Sloppy}) {
      if (!fits) fitWith([&](size_t target) { return simplified(welded, target, kind); });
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
