// Unused-vertex removal and the tolerance weld, both linear in the mesh size (the weld
// through a hash grid of cells wider than any welded pair can be apart).

#include "mesh/vertex_cleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace karvex {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Renumbers every face index below vertexCount through newIndex; indices at or past it
// name no vertex and stay.
void renumberFaces(Mesh& mesh, const std::vector<uint32_t>& newIndex) {
  const uint32_t n = mesh.vertexCount;
  auto renumber = [&](uint16_t& index) {
    if (index < n) index = static_cast<uint16_t>(newIndex[index]);
  };
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    FaceIndices& face = mesh.faces[f];
    renumber(face.a);
    renumber(face.b);
    renumber(face.c);
  }
}

// Moves the positions of the kept vertices (newIndex not kNone, new numbers increasing with
// the old ones) to the front and sets vertexCount to their number. The merged second object
// (the last mergedCount vertices) keeps those of its vertices that stay, which are still
// the last ones: mergedCount becomes their number, so that its placement never moves
// vertices of the main object.
void compactPositions(Mesh& mesh, const std::vector<uint32_t>& newIndex) {
  const uint32_t n = mesh.vertexCount;
  const uint32_t mergedStart = n - std::min<uint32_t>(mesh.mergedCount, n);
  uint32_t kept = 0, keptMerged = 0;
  for (uint32_t v = 0; v < n; ++v) {
    if (newIndex[v] == kNone) continue;
    mesh.positions[kept++] = mesh.positions[v];
    if (v >= mergedStart) ++keptMerged;
  }
  mesh.vertexCount = static_cast<uint16_t>(kept);
  if (mesh.mergedCount != 0) mesh.mergedCount = static_cast<uint16_t>(keptMerged);
}

// Whether q lies in the half-open weld box of p: p - t < q <= p + t on every axis, in float.
inline bool inWeldBox(const Vector3f& p, const Vector3f& q, float t) {
  return p.x - t < q.x && q.x <= p.x + t && p.y - t < q.y && q.y <= p.y + t && p.z - t < q.z &&
         q.z <= p.z + t;
}

struct CellKey {
  int32_t x, y, z;
  bool operator==(const CellKey&) const = default;
};

inline uint32_t hashCell(const CellKey& key) {
  uint64_t h = static_cast<uint32_t>(key.x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint32_t>(key.y) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<uint32_t>(key.z) * 0x165667B19E3779F9ull;
  return static_cast<uint32_t>(h >> 32);
}

// The non-empty cells of the grid, each with the vertices in it in increasing index order:
// cell c holds members[start[c] .. start[c + 1]).
struct WeldGrid {
  std::vector<CellKey> keys;      // per cell
  std::vector<uint32_t> start;    // per cell, plus one end entry
  std::vector<uint32_t> members;  // vertex indices, cell by cell
  std::vector<uint32_t> slots;    // open addressing: cell number, or kNone when empty
  uint32_t mask = 0;
  // One bit per value of a hash's top 20 bits, set for every cell: most cells searched are
  // empty, and this small table (it stays in cache) answers most of them without a probe.
  static constexpr int kFilterBits = 20;
  std::vector<uint64_t> occupied = std::vector<uint64_t>(size_t{1} << (kFilterBits - 6), 0);

  static uint32_t filterBit(uint32_t hash) { return hash >> (32 - kFilterBits); }

  uint32_t find(const CellKey& key) const {
    const uint32_t hash = hashCell(key);
    const uint32_t bit = filterBit(hash);
    if (!(occupied[bit >> 6] >> (bit & 63) & 1)) return kNone;
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const uint32_t cell = slots[slot];
      if (cell == kNone || keys[cell] == key) return cell;
    }
  }

  // Finds the cell of key, adding it when it is new.
  uint32_t insert(const CellKey& key) {
    const uint32_t hash = hashCell(key);
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
      uint32_t& cell = slots[slot];
      if (cell == kNone) {
        const uint32_t bit = filterBit(hash);
        occupied[bit >> 6] |= uint64_t{1} << (bit & 63);
        cell = static_cast<uint32_t>(keys.size());
        keys.push_back(key);
        return cell;
      }
      if (keys[cell] == key) return cell;
    }
  }
};

}  // namespace

int removeUnusedVertices(Mesh& mesh) {
  const uint32_t n = mesh.vertexCount;
  if (n == 0 || mesh.faceCount == 0) return mesh.vertexCount;

  std::vector<uint32_t> newIndex(n, kNone);
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices& face = mesh.faces[f];
    for (const uint16_t index : {face.a, face.b, face.c}) {
      if (index < n) newIndex[index] = 0;
    }
  }
  // Used vertices are numbered in index order.
  uint32_t next = 0;
  for (uint32_t v = 0; v < n; ++v) {
    if (newIndex[v] != kNone) newIndex[v] = next++;
  }
  renumberFaces(mesh, newIndex);
  compactPositions(mesh, newIndex);
  return mesh.vertexCount;
}

void weldVertices(Mesh& mesh, float tolerance) {
  const uint32_t n = mesh.vertexCount;
  const float t = tolerance;
  if (n == 0 || !(t > 0.0f) || !std::isfinite(t)) return;
  const Vector3f* positions = mesh.positions.data();

  // A welded pair is at most 2t apart on each axis: fl(p + t) is at most 2t above p (p
  // itself is a float within t of p + t), and likewise below. Cells are 5t wide, so the
  // partner of q lies in q's cell or in the neighbour on the side of the cell q is nearer
  // to, on each axis: eight cells to search. Cell numbers are computed in double.
  //
  // A point with a coordinate of magnitude 2^27 t or more has an empty box on that axis
  // (float spacing there exceeds 4t, so p - t and p + t both round to p), and a point with
  // a coordinate of 2^28 t or more is too far from any point with a non-empty box. Such
  // points, and points with a NaN or infinite coordinate, never weld and stay out of the
  // grid, which keeps every cell number well inside int32.
  const double width = 5.0 * static_cast<double>(t);
  const double far = std::ldexp(static_cast<double>(t), 28);
  std::vector<CellKey> cellOf(n);
  std::vector<uint8_t> side(n);  // bit per axis: the nearer neighbour is the higher cell
  std::vector<uint8_t> gridded(n, 0);
  uint32_t griddedCount = 0;
  for (uint32_t v = 0; v < n; ++v) {
    const float coords[3] = {positions[v].x, positions[v].y, positions[v].z};
    int32_t cell[3];
    uint8_t sides = 0;
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
      const double c = coords[axis];
      if (!(std::fabs(c) < far)) {  // also NaN
        inside = false;
        break;
      }
      const double u = c / width;
      const double lower = std::floor(u);
      cell[axis] = static_cast<int32_t>(lower);
      if (u - lower >= 0.5) sides |= static_cast<uint8_t>(1u << axis);
    }
    if (!inside) continue;
    cellOf[v] = {cell[0], cell[1], cell[2]};
    side[v] = sides;
    gridded[v] = 1;
    ++griddedCount;
  }

  WeldGrid grid;
  uint32_t tableSize = 16;
  while (tableSize < 2 * griddedCount) tableSize <<= 1;
  grid.mask = tableSize - 1;
  grid.slots.assign(tableSize, kNone);
  grid.keys.reserve(griddedCount);
  std::vector<uint32_t> cellNumber(n, kNone);
  for (uint32_t v = 0; v < n; ++v) {
    if (gridded[v]) cellNumber[v] = grid.insert(cellOf[v]);
  }
  const uint32_t cellCount = static_cast<uint32_t>(grid.keys.size());
  grid.start.assign(cellCount + 1, 0);
  for (uint32_t v = 0; v < n; ++v) {
    if (gridded[v]) ++grid.start[cellNumber[v] + 1];
  }
  for (uint32_t c = 0; c < cellCount; ++c) grid.start[c + 1] += grid.start[c];
  grid.members.resize(griddedCount);
  {
    std::vector<uint32_t> fill(grid.start.begin(), grid.start.end() - 1);
    for (uint32_t v = 0; v < n; ++v) {
      if (gridded[v]) grid.members[fill[cellNumber[v]]++] = v;
    }
  }

  // Vertex j is removed by the first later candidate whose box holds it: it is compared
  // with every candidate i > j until one removes it, and a removed vertex is never
  // compared again. Whether that candidate is itself removed later does not matter.
  std::vector<uint32_t> remover(n, kNone);
  for (uint32_t j = 0; j < n; ++j) {
    if (!gridded[j]) continue;
    const Vector3f q = positions[j];
    const CellKey home = cellOf[j];
    const uint8_t sides = side[j];
    uint32_t best = kNone;
    for (uint32_t corner = 0; corner < 8; ++corner) {
      CellKey key = home;
      if (corner & 1) key.x += (sides & 1) ? 1 : -1;
      if (corner & 2) key.y += (sides & 2) ? 1 : -1;
      if (corner & 4) key.z += (sides & 4) ? 1 : -1;
      const uint32_t cell = corner == 0 ? cellNumber[j] : grid.find(key);
      if (cell == kNone) continue;
      const uint32_t* first = grid.members.data() + grid.start[cell];
      const uint32_t* last = grid.members.data() + grid.start[cell + 1];
      for (const uint32_t* m = std::upper_bound(first, last, j); m != last && *m < best; ++m) {
        if (inWeldBox(positions[*m], q, t)) {
          best = *m;
          break;
        }
      }
    }
    remover[j] = best;
  }

  // Each face index ends at the end of its vertex's removal chain (removers have higher
  // indices, so walking down the indices finds every chain's end already resolved);
  // survivors are numbered in index order.
  std::vector<uint32_t> survivor(n);
  for (uint32_t j = n; j-- > 0;) {
    survivor[j] = remover[j] == kNone ? j : survivor[remover[j]];
  }
  std::vector<uint32_t> number(n, kNone);
  uint32_t next = 0;
  for (uint32_t v = 0; v < n; ++v) {
    if (remover[v] == kNone) number[v] = next++;
  }
  std::vector<uint32_t> newIndex(n);
  for (uint32_t v = 0; v < n; ++v) newIndex[v] = number[survivor[v]];
  renumberFaces(mesh, newIndex);
  compactPositions(mesh, number);
}

}  // namespace karvex
