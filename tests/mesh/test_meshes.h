#pragma once
// Small mesh fixtures and the plain quadratic builders the fast ones are checked against.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "mesh/mesh.h"

namespace karvex::testing {

inline Mesh makeMesh(const std::vector<Vector3f>& points, const std::vector<FaceIndices>& faces) {
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(points.size());
  mesh.faceCount = static_cast<uint16_t>(faces.size());
  allocateMesh(mesh);
  for (size_t i = 0; i < points.size(); ++i) mesh.positions[i] = points[i];
  for (size_t i = 0; i < faces.size(); ++i) mesh.faces[i] = faces[i];
  return mesh;
}

// Uniform in [lo, hi) from the exactly specified mt19937 output (portable across libraries).
inline float randomFloat(std::mt19937& rng, float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
}

// A few vertices on a coarse grid (so that coincident and collinear points occur), faces with
// random indices including repeated ones.
inline Mesh randomMesh(uint32_t seed) {
  std::mt19937 rng(seed);
  const uint32_t vertices = 1 + rng() % 12;
  const uint32_t faces = 1 + rng() % 40;
  std::vector<Vector3f> points(vertices);
  for (Vector3f& p : points) {
    if (rng() % 2) {
      p = {static_cast<float>(rng() % 3), static_cast<float>(rng() % 3),
           static_cast<float>(rng() % 3)};
    } else {
      p = {randomFloat(rng, -5, 5), randomFloat(rng, -5, 5), randomFloat(rng, -5, 5)};
    }
  }
  std::vector<FaceIndices> indices(faces);
  for (FaceIndices& f : indices) {
    f = {static_cast<uint16_t>(rng() % vertices), static_cast<uint16_t>(rng() % vertices),
         static_cast<uint16_t>(rng() % vertices)};
  }
  return makeMesh(points, indices);
}

// A torus grid of rows * columns vertices with one triangle per grid cell, the diagonal
// alternating so that neighbouring cells share edges: as many faces as vertices.
inline Mesh torusMesh(uint32_t rows, uint32_t columns) {
  std::vector<Vector3f> points;
  std::vector<FaceIndices> faces;
  const double twoPi = 6.283185307179586;
  for (uint32_t i = 0; i < rows; ++i) {
    for (uint32_t j = 0; j < columns; ++j) {
      const double a = twoPi * i / rows, b = twoPi * j / columns;
      const double radius = 3.0 + std::cos(b);
      points.push_back({static_cast<float>(radius * std::cos(a)),
                        static_cast<float>(radius * std::sin(a)), static_cast<float>(std::sin(b))});
    }
  }
  auto index = [&](uint32_t i, uint32_t j) {
    return static_cast<uint16_t>((i % rows) * columns + (j % columns));
  };
  for (uint32_t i = 0; i < rows; ++i) {
    for (uint32_t j = 0; j < columns; ++j) {
      if ((i + j) % 2 == 0) {
        faces.push_back({index(i, j), index(i + 1, j), index(i + 1, j + 1)});
      } else {
        faces.push_back({index(i, j), index(i + 1, j + 1), index(i, j + 1)});
      }
    }
  }
  return makeMesh(points, faces);
}

// The edge list as a linear search over the entries found so far.
inline std::vector<MeshEdge> literalEdgeList(const Mesh& mesh) {
  std::vector<MeshEdge> edges;
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    const uint16_t ends[3][2] = {{face.a, face.b}, {face.b, face.c}, {face.c, face.a}};
    for (const auto& e : ends) {
      bool found = false;
      for (MeshEdge known : edges) {
        if (known == makeEdge(e[0], e[1]) || known == makeEdge(e[1], e[0])) found = true;
      }
      if (!found) edges.push_back(makeEdge(e[0], e[1]));
    }
  }
  return edges;
}

// The normal of one vertex by a scan over all faces.
inline Vector3f literalVertexNormal(const Mesh& mesh, uint16_t v) {
  Vector3f sum{0.0f, 0.0f, 0.0f};
  uint32_t count = 0;
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    if (face.a == v || face.b == v || face.c == v) {
      const Vector3f n = mesh.faceNormals[f];
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      ++count;
    }
  }
  if (count == 0) return {0.0f, 0.0f, 0.0f};
  const float k = static_cast<float>(count);
  return normalized({sum.x / k, sum.y / k, sum.z / k});
}

// Unused-vertex removal as a scan of all face indices for each vertex, then a replacement
// scan per kept vertex.
inline void literalRemoveUnusedVertices(Mesh& mesh) {
  struct Kept {
    Vector3f position;
    uint16_t oldIndex;
  };
  std::vector<Kept> kept;
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
    bool used = false;
    for (uint32_t f = 0; f < mesh.faceCount && !used; ++f) {
      const FaceIndices face = mesh.faces[f];
      used = face.a == v || face.b == v || face.c == v;
    }
    if (used) kept.push_back({mesh.positions[v], static_cast<uint16_t>(v)});
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
      for (uint16_t* index : {&mesh.faces[f].a, &mesh.faces[f].b, &mesh.faces[f].c}) {
        if (*index == kept[k].oldIndex) *index = static_cast<uint16_t>(k);
      }
    }
  }
  for (size_t k = 0; k < kept.size(); ++k) mesh.positions[k] = kept[k].position;
  mesh.vertexCount = static_cast<uint16_t>(kept.size());
}

// The weld as a comparison of every candidate with every earlier vertex not yet removed,
// a face scan per removal, then the compaction with a renumbered flag per face index.
inline void literalWeldVertices(Mesh& mesh, float t) {
  const uint32_t n = mesh.vertexCount;
  const std::vector<Vector3f> work(mesh.positions.begin(), mesh.positions.begin() + n);
  std::vector<bool> removed(n, false);
  auto eachIndex = [&](auto&& visit) {
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
      visit(mesh.faces[f].a, 3 * f);
      visit(mesh.faces[f].b, 3 * f + 1);
      visit(mesh.faces[f].c, 3 * f + 2);
    }
  };
  for (uint32_t i = 0; i < n; ++i) {
    const Vector3f p = work[i];
    for (uint32_t j = 0; j < i; ++j) {
      if (removed[j]) continue;
      const Vector3f q = work[j];
      if (p.x - t < q.x && q.x <= p.x + t && p.y - t < q.y && q.y <= p.y + t && p.z - t < q.z &&
          q.z <= p.z + t) {
        removed[j] = true;
        eachIndex([&](uint16_t& index, uint32_t) {
          if (index == j) index = static_cast<uint16_t>(i);
        });
      }
    }
  }
  std::vector<bool> renumbered(3 * size_t{mesh.faceCount}, false);
  uint32_t survivors = 0;
  for (uint32_t v = 0; v < n; ++v) {
    if (removed[v]) continue;
    eachIndex([&](uint16_t& index, uint32_t slot) {
      if (index == v && !renumbered[slot]) {
        index = static_cast<uint16_t>(survivors);
        renumbered[slot] = true;
      }
    });
    mesh.positions[survivors++] = work[v];
  }
  mesh.vertexCount = static_cast<uint16_t>(survivors);
}

}  // namespace karvex::testing
