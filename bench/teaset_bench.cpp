// Building the teaset objects of "bezier sr.": tessellation of every patch, the seam weld
// and the derived arrays, as the button does it.

#include <benchmark/benchmark.h>

#include "mesh/vertex_cleanup.h"
#include "shapes/teaset.h"

namespace karvex {
namespace {

void BM_BuildTeaset(benchmark::State& state) {
  const auto object = static_cast<TeasetObject>(state.range(0));
  Mesh mesh;
  TeasetSelection selection;
  for (auto _ : state) {
    buildTeaset(mesh, selection, object, kWeldTolerances[1], TexMapping::PlanarXY);
    benchmark::DoNotOptimize(mesh.edges.data());
  }
  state.counters["vertices"] = mesh.vertexCount;
  state.counters["faces"] = mesh.faceCount;
}
BENCHMARK(BM_BuildTeaset)
    ->ArgName("object")
    ->Arg(static_cast<int>(TeasetObject::Teapot))
    ->Arg(static_cast<int>(TeasetObject::Teacup))
    ->Arg(static_cast<int>(TeasetObject::Teaspoon))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
