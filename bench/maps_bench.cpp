// Times the two light maps, each rebuilt from the default lights (262,144 texels by three
// lights), as the "ran. light" command and the switch to render mode 1 do.

#include <benchmark/benchmark.h>

#include <vector>

#include "maps/lights.h"
#include "maps/map_set.h"

namespace {

karvex::LightRig normalizedDefaultLights() {
  karvex::LightRig rig = karvex::defaultLightRig();
  karvex::normalizeLights(rig);
  return rig;
}

void BM_BuildLightMap(benchmark::State& state) {
  const karvex::LightRig rig = normalizedDefaultLights();
  std::vector<uint32_t> map(karvex::kMapTexels);
  for (auto _ : state) {
    karvex::buildLightMap(rig, map.data());
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildLightMap)->Unit(benchmark::kMillisecond);

void BM_BuildEnvironmentMap(benchmark::State& state) {
  const karvex::LightRig rig = normalizedDefaultLights();
  std::vector<uint32_t> map(karvex::kMapTexels);
  for (auto _ : state) {
    karvex::buildEnvironmentMap(rig, map.data());
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildEnvironmentMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
