// Rebuild of the derived mesh arrays on a mesh at the vertex and face limit.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "mesh/mesh.h"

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

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
