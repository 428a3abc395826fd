// The mesh tools: the rebuild of the derived arrays, the weld and the unused-vertex removal
// on meshes at the vertex and face limit, the subdivision and the edit markers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_meshes.h"
#include "mesh/mesh.h"
#include "mesh/pick_map.h"
#include "mesh/subdivide.h"
#include "mesh/vertex_cleanup.h"

namespace karvex {
namespace {

// A torus grid of 434 * 151 = 65,534 vertices with two triangles per grid cell in every
// other band of cells: 65,534 faces; inside a band each inner edge is shared by two faces.
Mesh largeTorus() {
  constexpr uint32_t rows = 434, columns = 151;
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(rows * columns);
  mesh.faceCount = static_cast<uint16_t>(rows * columns);
  allocateMesh(mesh);
  const double twoPi = 6.283185307179586;
  for (uint32_t i = 0; i < rows; ++i) {
    for (uint32_t j = 0; j < columns; ++j) {
      const double a = twoPi * i / rows, b = twoPi * j / columns;
      const double radius = 3.0 + std::cos(b);
      mesh.positions[i * columns + j] = {static_cast<float>(radius * std::cos(a)),
                                         static_cast<float>(radius * std::sin(a)),
                                         static_cast<float>(std::sin(b))};
    }
  }
  auto index = [&](uint32_t i, uint32_t j) {
    return static_cast<uint16_t>((i % rows) * columns + (j % columns));
  };
  uint32_t f = 0;
  for (uint32_t i = 0; i < rows; i += 2) {
    for (uint32_t j = 0; j < columns; ++j) {
      mesh.faces[f++] = {index(i, j), index(i + 1, j), index(i + 1, j + 1)};
      mesh.faces[f++] = {index(i, j), index(i + 1, j + 1), index(i, j + 1)};
    }
  }
  return mesh;
}

void BM_RefreshMesh(benchmark::State& state) {
  const Mesh original = largeTorus();
  Mesh mesh = original;
  for (auto _ : state) {
    state.PauseTiming();
    mesh.positions = original.positions;  // refreshMesh renormalises in place
    state.ResumeTiming();
    refreshMesh(mesh, TexMapping::Spherical);
    benchmark::DoNotOptimize(mesh.edges.data());
  }
  state.counters["edges"] = mesh.edgeCount;
}
BENCHMARK(BM_RefreshMesh)->Unit(benchmark::kMillisecond);

void BM_BuildEdgeList(benchmark::State& state) {
  Mesh mesh = largeTorus();
  for (auto _ : state) {
    buildEdgeList(mesh);
    benchmark::DoNotOptimize(mesh.edges.data());
  }
  state.counters["edges"] = mesh.edgeCount;
}
BENCHMARK(BM_BuildEdgeList)->Unit(benchmark::kMillisecond);

// 32,767 points of a 181-column grid in the unit box, twice over (65,534 vertices); the
// faces (two per grid cell) use the first copy only.
Mesh doubledGrid() {
  constexpr uint32_t points = 32767, columns = 181;
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(2 * points);
  mesh.faceCount = 0;
  std::vector<FaceIndices> faces;
  for (uint32_t v = 0; v + columns + 1 < points; ++v) {
    if (v % columns == columns - 1) continue;
    const auto a = static_cast<uint16_t>(v), b = static_cast<uint16_t>(v + 1),
               c = static_cast<uint16_t>(v + columns), d = static_cast<uint16_t>(v + columns + 1);
    faces.push_back({a, c, b});
    faces.push_back({c, d, b});
  }
  mesh.faceCount = static_cast<uint16_t>(faces.size());
  allocateMesh(mesh);
  for (uint32_t v = 0; v < 2 * points; ++v) {
    const uint32_t k = v % points;
    mesh.positions[v] = {-1.0f + static_cast<float>(k % columns) / 90.0f,
                         -1.0f + static_cast<float>(k / columns) / 90.0f, 0.0f};
  }
  std::copy(faces.begin(), faces.end(), mesh.faces.begin());
  return mesh;
}

void BM_WeldVertices(benchmark::State& state) {
  const Mesh original = doubledGrid();
  Mesh mesh = original;
  for (auto _ : state) {
    state.PauseTiming();
    mesh.positions = original.positions;
    mesh.faces = original.faces;
    mesh.vertexCount = original.vertexCount;
    state.ResumeTiming();
    weldVertices(mesh, kWeldTolerances[1]);
    benchmark::DoNotOptimize(mesh.faces.data());
  }
  state.counters["vertices"] = original.vertexCount;
  state.counters["welded to"] = mesh.vertexCount;
}
BENCHMARK(BM_WeldVertices)->Unit(benchmark::kMillisecond);

// Nothing welds: 65,534 distinct torus vertices.
void BM_WeldVerticesDistinct(benchmark::State& state) {
  const Mesh original = largeTorus();
  Mesh mesh = original;
  for (auto _ : state) {
    weldVertices(mesh, kWeldTolerances[1]);
    benchmark::DoNotOptimize(mesh.faces.data());
  }
  state.counters["vertices"] = mesh.vertexCount;
}
BENCHMARK(BM_WeldVerticesDistinct)->Unit(benchmark::kMillisecond);

void BM_RemoveUnusedVertices(benchmark::State& state) {
  const Mesh original = doubledGrid();
  Mesh mesh = original;
  for (auto _ : state) {
    state.PauseTiming();
    mesh.positions = original.positions;
    mesh.faces = original.faces;
    mesh.vertexCount = original.vertexCount;
    state.ResumeTiming();
    benchmark::DoNotOptimize(removeUnusedVertices(mesh));
  }
  state.counters["vertices"] = original.vertexCount;
  state.counters["kept"] = mesh.vertexCount;
}
BENCHMARK(BM_RemoveUnusedVertices)->Unit(benchmark::kMicrosecond);

// A torus of 8,000 vertices and 16,000 faces (the largest mesh "do triang." takes) seen
// from the front in a 1520 x 980 view, wholly inside the triangulation area.
struct SubdivisionScene {
  Mesh mesh = makeTorus(80, 100);
  TriangulationArea area = initialTriangulationArea(1520, 980);
  Matrix3 rotation = eulerRotation(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);

  SubdivisionScene() {
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
      const Vector3f p = mesh.positions[i];
      mesh.screenVertices[i] = {760.0f + 480.0f * p.x, 490.0f + 480.0f * p.y, 480.0f * p.z};
    }
  }
};

void BM_SubdivideMesh(benchmark::State& state) {
  const SubdivisionScene scene;
  Mesh mesh;
  for (auto _ : state) {
    state.PauseTiming();
    mesh = scene.mesh;
    state.ResumeTiming();
    subdivideMesh(mesh, scene.area, scene.rotation, false);
    benchmark::DoNotOptimize(mesh.faces.data());
  }
  state.counters["faces"] = mesh.faceCount;
  state.counters["vertices"] = mesh.vertexCount;
}
BENCHMARK(BM_SubdivideMesh)->Unit(benchmark::kMillisecond);

// The whole "do triang." command: the split, then the rebuild of the derived arrays.
void BM_SubdivideMeshAndRefresh(benchmark::State& state) {
  const SubdivisionScene scene;
  Mesh mesh;
  for (auto _ : state) {
    state.PauseTiming();
    mesh = scene.mesh;
    state.ResumeTiming();
    subdivideMesh(mesh, scene.area, scene.rotation, false);
    allocateDerived(mesh);
    buildEdgeList(mesh);
    refreshMesh(mesh, TexMapping::PlanarXY);
    benchmark::DoNotOptimize(mesh.edges.data());
  }
  state.counters["faces"] = mesh.faceCount;
}
BENCHMARK(BM_SubdivideMeshAndRefresh)->Unit(benchmark::kMillisecond);

// The edit markers of one frame in a 1520 x 980 view (the pick-map clear and every marker)
// for a 4,000-vertex, 8,000-face torus, per "edit mesh." option (1 vert, 2 face, 3 edge).
void BM_DrawEditMarkers(benchmark::State& state) {
  constexpr int kWidth = 1520, kHeight = 980;
  SubdivisionScene scene;
  scene.mesh = makeTorus(40, 100);
  for (uint32_t i = 0; i < scene.mesh.vertexCount; ++i) {
    const Vector3f p = scene.mesh.positions[i];
    scene.mesh.screenVertices[i] = {760.0f + 480.0f * p.x, 490.0f + 480.0f * p.y, 0.0f};
  }
  std::vector<uint32_t> view(kWidth * kHeight);
  std::vector<unsigned char> pick(kWidth * kHeight * kPickMapBytesPerPixel);
  MarkerTarget target{view.data(), {pick.data(), kWidth, kHeight}};
  const EditOption option = static_cast<EditOption>(state.range(0));
  for (auto _ : state) {
    drawEditMarkers(target, scene.mesh, option);
    benchmark::DoNotOptimize(pick.data());
  }
}
BENCHMARK(BM_DrawEditMarkers)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
