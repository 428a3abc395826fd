// libFuzzer target for the whole load path: the input is an object file that is classified,
// read (an imported kind, PLY or binary glTF by its signature, also fitted and kept) and
// rebuilt into the mesh (refresh included), merged with a copy of itself, and drawn
// in every render mode on a small view with the frame driver, its bands run one after
// another on this thread.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fileio/mesh_fitting.h"
#include "fileio/object_file.h"
#include "frame/frame_driver.h"
#include "frame/geometry.h"
#include "frame/surfaces.h"
#include "frame/worker_threads.h"
#include "maps/bump_map.h"
#include "maps/lights.h"
#include "maps/map_set.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "mesh/merge.h"
#include "mesh/mesh.h"
#include "panel/control_table.h"
#include "raster/rasterizer.h"

namespace {

using namespace karvex;

constexpr int kViewWidth = 64, kViewHeight = 48;

// Runs each band's entry on the calling thread, in band order.
class SerialWorkers final : public WorkerThreads {
 public:
  int runWorkers(int count, WorkerEntry entry, void* context) override {
    for (int index = 0; index < count; ++index) entry(context, index);
    last_ = count;
    return count;
  }
  int lastWorkerCount() const override { return last_; }

 private:
  int last_ = 0;
};

// The records every frame needs, made once as at startup.
struct FrameRecords {
  ViewState view;
  ControlTable controls = defaultControlTable();
  LightRig lights = defaultLightRig();
  MapSet maps;
  ViewSurfaces surfaces;
  SerialWorkers workers;

  FrameRecords() {
    initViewState(view, kViewWidth, kViewHeight);
    allocateViewSurfaces(surfaces, kViewWidth, kViewHeight);
    normalizeShadowPlane(lights);
    normalizeLights(lights);
    buildEnvironmentMap(lights, maps.environmentMap.data());
    buildLightMap(lights, maps.lightMap.data());
    makeStripeTexture(maps.textureImage.data());
    RandomState random;
    seedRandom(random, 0x1234);
    makeBumpMap(maps.bumpMap.data(), BumpSource{}, maps.textureImage.data(), random);
  }
};

void checkIndices(const Mesh& mesh) {
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices& face = mesh.faces[f];
    if (face.a >= mesh.vertexCount || face.b >= mesh.vertexCount || face.c >= mesh.vertexCount) {
      std::abort();
    }
  }
  for (uint32_t e = 0; e < mesh.edgeCount; ++e) {
    if (edgeFirst(mesh.edges[e]) >= mesh.vertexCount ||
        edgeSecond(mesh.edges[e]) >= mesh.vertexCount) {
      std::abort();
    }
  }
}

void drawEveryMode(Mesh& mesh, FrameRecords& records) {
  for (int mode = 0; mode < kRenderModeCount; ++mode) {
    records.controls.button(kDrawModel).currentOption = static_cast<uint8_t>(mode);
    FrameContext frame = makeFrameContext(mesh, records.view, records.controls, records.lights,
                                          records.maps, records.surfaces, records.workers);
    renderFrame(frame);
    advanceRotation(records.view, records.controls, CustomRotation{});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FrameRecords records;
  ObjectFileImage image;
  image.bytes.assign(data, data + size);  // exact size: reads past it are reported
  image.kind = classifyObjectFile(image.bytes.data(), image.bytes.size());
  const TexMapping mapping = static_cast<TexMapping>(size % 4);

  Mesh mesh;
  LoadFailure failure;
  // The imported kinds are read, fitted and kept as the load flows do; no other file is read.
  if (isImportedKind(image.kind)) {
    ImportedMesh imported;
    if (!importObjectFile(image, "", imported, &failure) ||
        (!meshFits(imported) && !simplifyToFit(imported, nullptr, &failure))) {
      if (failure.problem == LoadProblem::None) std::abort();
      return 0;
    }
    if (!meshFits(imported) || !indicesInRange(imported)) std::abort();
    keepImportedMesh(image, imported);
  }
  if (!rebuildFromObjectFile(image, mesh, mapping, &failure)) {
    if (failure.problem == LoadProblem::None) std::abort();  // a refusal always says why
    if (failure.problem == LoadProblem::Damaged && failure.amount > size) std::abort();
    return 0;
  }
  if (mesh.vertexCount == 0 || mesh.faceCount == 0) std::abort();
  checkIndices(mesh);
  drawEveryMode(mesh, records);

  // The merge of key "M" with a copy of the same object, as its reader leaves it.
  Mesh second;
  if (!rebuildFromObjectFile(image, second, mapping)) std::abort();  // accepted once
  const uint16_t vertices = mesh.vertexCount;
  const uint16_t faces = mesh.faceCount;
  const MergeOutcome outcome = mergeMesh(mesh, second, mapping);
  if (outcome == MergeOutcome::Merged) {
    const uint32_t total = uint32_t{faces} * 2;
    if (mesh.vertexCount != 2 * vertices || mesh.mergedCount != vertices ||
        mesh.faceCount != (total > kMergeDroppedFaces ? total - kMergeDroppedFaces : 0)) {
      std::abort();
    }
  } else if (outcome != MergeOutcome::TooLarge || mesh.vertexCount != vertices) {
    std::abort();
  }
  checkIndices(mesh);
  drawEveryMode(mesh, records);
  return 0;
}
