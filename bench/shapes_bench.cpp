// Building the generated objects of the curve editor, as a drag in the editor does once per
// mouse move: the profile view with its samples, the object, and the mesh refresh; and the
// long pipe's "calc" at its largest size.

#include <benchmark/benchmark.h>

#include <vector>

#include "mesh/mesh.h"
#include "panel/control_table.h"
#include "shapes/build_shape.h"
#include "shapes/long_pipe.h"

namespace karvex {
namespace {

ProfileEditor benchProfile() {
  ProfileEditor editor;
  const EditorPoint points[kProfilePointCount] = {{40, 30},  {200, 60},  {90, 180}, {250, 200},
                                                  {300, 230}, {120, 300}, {330, 360}, {60, 380}};
  for (int i = 0; i < kProfilePointCount; ++i) editor.profilePoints[i] = points[i];
  editor.segmentAngles[0] = {17, 40, 0};
  editor.segmentAngles[1] = {200, 9, 0};
  return editor;
}

void BM_BuildGeneratedObject(benchmark::State& state) {
  const uint8_t object = static_cast<uint8_t>(state.range(0));
  ProfileEditor editor = benchProfile();
  std::vector<uint32_t> bitmap(kEditorSide * kEditorSide);
  Mesh mesh;
  for (auto _ : state) {
    buildShape(mesh, object, editor, bitmap.data());
    refreshMesh(mesh, TexMapping::PlanarXY);
    benchmark::DoNotOptimize(mesh.vertexNormals.data());
  }
  state.SetLabel(object == option::kObjectRevolution ? "r.s."
                 : object == option::kObjectPipe     ? "pipe"
                                                     : "r.sp");
}
BENCHMARK(BM_BuildGeneratedObject)
    ->Arg(option::kObjectRevolution)
    ->Arg(option::kObjectPipe)
    ->Arg(option::kObjectRevolutionPipe)
    ->Unit(benchmark::kMicrosecond);

void BM_DrawProfileEditor(benchmark::State& state) {
  ProfileEditor editor = benchProfile();
  std::vector<uint32_t> bitmap(kEditorSide * kEditorSide);
  for (auto _ : state) {
    drawProfileEditor(editor, bitmap.data());
    benchmark::DoNotOptimize(bitmap.data());
  }
}
BENCHMARK(BM_DrawProfileEditor)->Unit(benchmark::kMicrosecond);

// "calc" on the largest path: 11 segments as a B-spline, 16 samples per segment (496 curve
// points, 1,984 vertices): the curve sampled as an editing frame does, the tube swept and
// the mesh refreshed.
void BM_BuildLongPipe(benchmark::State& state) {
  LongPipePath path;
  resetPath(path, kMaxPathSegments);
  path.bspline = state.range(0) != 0;
  path.samples = kMaxPathSamples;
  for (int i = 0; i < controlPointCount(path); ++i) {
    const Vector3f p = path.points[i];
    path.screenPoints[i] = {p.x * 300 + 760, p.y * 300 + 490, p.x * p.y * 100};
  }
  Mesh mesh;
  for (auto _ : state) {
    sampleCurve(path, path.screenPoints.data());
    buildLongPipe(mesh, path);
    refreshMesh(mesh, TexMapping::PlanarXY);
    benchmark::DoNotOptimize(mesh.vertexNormals.data());
  }
  state.counters["vertices"] = mesh.vertexCount;
  state.SetLabel(path.bspline ? "Bspl" : "Bezr");
}
BENCHMARK(BM_BuildLongPipe)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
