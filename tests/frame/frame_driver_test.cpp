#include "frame/frame_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <utility>
#include <vector>

#include "mesh/test_meshes.h"
#include "raster/conventions.h"
#include "raster/fill_flat.h"
#include "raster/rasterizer.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

using karvex::testing::makeMesh;

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kSentinel = 0xDEADBEEF;

// Runs the workers one after the other on the calling thread and records their indices.
class RecordingWorkers final : public WorkerThreads {
 public:
  int runWorkers(int count, WorkerEntry entry, void* context) override {
    last = count;
    for (int k = 0; k < count; ++k) {
      indices.push_back(k);
      entry(context, k);
    }
    return count;
  }
  int lastWorkerCount() const override { return last; }

  int last = -1;
  std::vector<int> indices;
};

// Everything one frame reads, on a 64 by 48 view.
struct FrameState {
  Mesh mesh;
  ViewState view;
  ControlTable controls = defaultControlTable();
  LightRig lights = defaultLightRig();
  MapSet maps;
  ViewSurfaces surfaces;

  explicit FrameState(Mesh m) : mesh(std::move(m)) {
    initViewState(view, kWidth, kHeight);
    allocateViewSurfaces(surfaces, kWidth, kHeight);
    // A light map whose texels all differ, so every face colour shows which texel it read.
    for (uint32_t i = 0; i < maps.lightMap.size(); ++i) maps.lightMap[i] = i * 2654435761u;
  }

  void setMode(int mode) { controls.button(kDrawModel).currentOption = static_cast<uint8_t>(mode); }

  void render(WorkerThreads& workers) {
    FrameContext frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
    renderFrame(frame);
  }
};

Mesh tetrahedron() {
  Mesh mesh = makeMesh({{0, 1, 0}, {-1, -0.6f, 0.5f}, {1, -0.6f, 0.5f}, {0, -0.3f, -1}},
                       {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
  refreshMesh(mesh, TexMapping::PlanarXY);
  return mesh;
}

// count triangles with random corners in the unit box (seeded, portable).
Mesh randomTriangles(uint32_t seed, uint32_t count) {
  std::mt19937 rng(seed);
  std::vector<Vector3f> points(3 * count);
  std::vector<FaceIndices> faces(count);
  for (Vector3f& p : points) {
    p = {karvex::testing::randomFloat(rng, -1, 1), karvex::testing::randomFloat(rng, -1, 1),
         karvex::testing::randomFloat(rng, -1, 1)};
  }
  for (uint32_t f = 0; f < count; ++f) {
    const auto v = static_cast<uint16_t>(3 * f);
    faces[f] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)};
  }
  Mesh mesh = makeMesh(points, faces);
  refreshMesh(mesh, TexMapping::PlanarXY);
  return mesh;
}

TEST(ViewSurfaces, AreSizedForTheView) {
  ViewSurfaces surfaces;
  allocateViewSurfaces(surfaces, 1520, 980);
  const size_t pixels = 1520 * 980;
  EXPECT_EQ(surfaces.viewBuffer.size(), pixels);
  EXPECT_EQ(surfaces.depthBuffer.size() * 4, pixels * 16);
  EXPECT_EQ(surfaces.pickMap.size() * 4, pixels * 24 + 65536);
  EXPECT_EQ(surfaces.shadowMask.size(), pixels * 4);
  EXPECT_EQ(surfaces.coverageCounts.size(), pixels);
  EXPECT_EQ(surfaces.fragmentListStart.size(), pixels);
}

TEST(RenderFrame, ClearsTheDepthOfEveryModeAndStartsItsWorkers) {
  const uint32_t farDepth = std::bit_cast<uint32_t>(6000.1f);
  const uint32_t pixels = kWidth * kHeight;
  for (int mode = 0; mode < kRenderModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const bool floatDepth = mode == 9 || mode == 10 || mode >= 15;
    const uint32_t value = floatDepth ? farDepth : 327680000u;
    const uint32_t entries = mode == 19 ? 4 * pixels : pixels;
    EXPECT_EQ(depthClearValue(mode), value);
    EXPECT_EQ(depthClearEntries(mode, kWidth, kHeight), entries);

    // No faces: the depth buffer shows exactly what the clear wrote.
    FrameState state(makeMesh({}, {}));
    state.setMode(mode);
    state.surfaces.depthBuffer.assign(state.surfaces.depthBuffer.size(), kSentinel);
    RecordingWorkers workers;
    state.render(workers);
    const std::vector<uint32_t>& depth = state.surfaces.depthBuffer;
    EXPECT_EQ(std::count(depth.begin(), depth.begin() + entries, value), entries);
    EXPECT_EQ(std::count(depth.begin() + entries, depth.end(), kSentinel), depth.size() - entries);

    const std::vector<int> expected = mode <= 8                  ? std::vector<int>{0, 1}
                                      : mode >= 15 && mode <= 19 ? std::vector<int>{0, 1, 2, 3}
                                                                 : std::vector<int>{};
    EXPECT_EQ(workers.indices, expected);
    EXPECT_EQ(workers.lastWorkerCount(), static_cast<int>(expected.size()));
  }
}

TEST(RenderFrame, PinnedThreadsPerModeAndNoneForTheMainThreadModes) {
  FrameState state(tetrahedron());
  PosixWorkerThreads workers;
  const struct {
    int mode, threads;
  } cases[] = {{1, 2}, {15, 4}, {13, 0}, {8, 2}, {9, 0}, {19, 4}, {14, 0}, {0, 2}, {20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    state.setMode(c.mode);
    state.render(workers);
    EXPECT_EQ(workers.lastWorkerCount(), c.threads);
  }
}

TEST(RenderFrame, MotionBlurOnKeepsThePreviousImage) {
  for (uint8_t blur : {option::kOn, option::kOff}) {
    FrameState state(makeMesh({}, {}));
    state.setMode(1);
    state.controls.button(kMotionBlur).currentOption = blur;
    state.surfaces.viewBuffer.assign(state.surfaces.viewBuffer.size(), kSentinel);
    RecordingWorkers workers;
    state.render(workers);
    const uint32_t expected = blur == option::kOn ? kSentinel : 0u;
    EXPECT_EQ(
        std::count(state.surfaces.viewBuffer.begin(), state.surfaces.viewBuffer.end(), expected),
        kWidth * kHeight);
  }
}

// Mode 1 drawn in one band over the whole view on this thread: the reference for the
// two pinned workers, each drawing its half.
void flatShadeInOneBand(const Mesh& mesh, const uint32_t* lightMap, std::vector<uint32_t>& view,
                        std::vector<int32_t>& depth) {
  view.assign(kWidth * kHeight, 0);
  depth.assign(kWidth * kHeight, kIntegerDepthClear);
  const RasterBand whole{0, kHeight, 0, kWidth};
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    const ScreenPoint points[3] = {toScreenPoint(mesh.screenVertices[face.a]),
                                   toScreenPoint(mesh.screenVertices[face.b]),
                                   toScreenPoint(mesh.screenVertices[face.c])};
    const uint32_t colour = faceColour(mesh.viewNormals[face.a], mesh.viewNormals[face.b],
                                       mesh.viewNormals[face.c], lightMap);
    fillFlatTriangle(points, colour, whole, view.data(), depth.data(), kWidth);
  }
}

TEST(RenderFrame, TwoWorkerBandsDrawTheImageOfOneBand) {
  // The tetrahedron in a few orientations, then seeded random triangles that overlap each
  // other, the middle row and the view border.
  struct Case {
    uint32_t seed;  // 0: the tetrahedron
    int stepX, stepY, stepZ;
    float zoom;
  };
  const Case cases[] = {{0, 0, 0, 0, 20},    {0, 20, 40, 5, 20}, {0, 100, 7, 200, 30},
                        {1, 3, 9, 27, 30},   {2, 50, 0, 90, 24}, {3, 0, 128, 1, 40},
                        {4, 11, 22, 33, 24}, {5, 77, 66, 55, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "seed " << c.seed << " steps " << c.stepX << " " << c.stepY << " " << c.stepZ);
    Mesh mesh = tetrahedron();
    if (c.seed != 0) mesh = randomTriangles(c.seed, 12);
    FrameState state(std::move(mesh));
    state.setMode(1);
    state.view.rotationStepX = c.stepX;
    state.view.rotationStepY = c.stepY;
    state.view.rotationStepZ = c.stepZ;
    state.view.zoom = c.zoom;
    PosixWorkerThreads workers;
    state.render(workers);
    ASSERT_EQ(workers.lastWorkerCount(), 2);

    std::vector<uint32_t> view;
    std::vector<int32_t> depth;
    flatShadeInOneBand(state.mesh, state.maps.lightMap.data(), view, depth);
    const std::vector<uint32_t> drawnView = state.surfaces.viewBuffer;
    const std::vector<uint32_t> drawnDepth(state.surfaces.depthBuffer.begin(),
                                           state.surfaces.depthBuffer.begin() + kWidth * kHeight);
    EXPECT_EQ(drawnView, view);
    EXPECT_EQ(drawnDepth, std::vector<uint32_t>(depth.begin(), depth.end()));
    // Both halves are drawn, so each worker had its share.
    const auto drawn = [](uint32_t p) { return p != 0; };
    const auto middle = view.begin() + kWidth * kHeight / 2;
    EXPECT_GT(std::count_if(view.begin(), middle, drawn), 0);
    EXPECT_GT(std::count_if(middle, view.end(), drawn), 0);
  }
}

TEST(RenderFrame, NodeAndLineModesDrawOnTheMainThread) {
  FrameState state(tetrahedron());
  state.view.rotationStepY = 30;
  RecordingWorkers workers;

  state.setMode(14);
  state.render(workers);
  EXPECT_EQ(workers.lastWorkerCount(), 0);
  std::vector<uint32_t> nodes(kWidth * kHeight, 0);
  for (uint32_t v = 0; v < state.mesh.vertexCount; ++v) {
    const int x = roundToInt32(state.mesh.screenVertices[v].x);
    const int y = roundToInt32(state.mesh.screenVertices[v].y);
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) nodes[y * kWidth + x] = 0x00FFFFFF;
  }
  EXPECT_EQ(state.surfaces.viewBuffer, nodes);
  EXPECT_GT(std::count(nodes.begin(), nodes.end(), 0x00FFFFFFu), 0);

  state.setMode(13);
  state.render(workers);
  EXPECT_EQ(workers.lastWorkerCount(), 0);
  EXPECT_TRUE(workers.indices.empty());
  const std::vector<uint32_t>& lines = state.surfaces.viewBuffer;
  const auto green = std::count(lines.begin(), lines.end(), 0x0000FF00u);
  EXPECT_GT(green, 0);
  EXPECT_EQ(green + std::count(lines.begin(), lines.end(), 0u), kWidth * kHeight);
}

TEST(RenderFrame, DragFeedbackAndMergedPlacementReachTheScreenVertices) {
  Mesh mesh = makeMesh({{0, 0, 0}, {0.5f, 0, 0}}, {});
  mesh.mergedCount = 1;
  FrameState state(std::move(mesh));
  state.view.zoom = 10.0f;
  state.setMode(14);
  const MergePlacement merge{205, 200, 210, 200};
  const DragFeedback drag{DragFeedback::Kind::Vertex, {0, 0, 0}, 3, -2};
  RecordingWorkers workers;
  FrameContext frame{&state.mesh,     &state.view, &state.controls, &state.lights, &state.maps,
                     &state.surfaces, &workers,    &merge,          &drag,         {}};
  renderFrame(frame);
  EXPECT_EQ(state.mesh.screenVertices[0].x, 35.0f);
  EXPECT_EQ(state.mesh.screenVertices[0].y, 22.0f);
  EXPECT_EQ(state.mesh.screenVertices[1].x, 47.0f);
  EXPECT_EQ(state.mesh.screenVertices[1].z, 20.0f);
  EXPECT_EQ(state.surfaces.viewBuffer[22 * kWidth + 35], 0x00FFFFFFu);
}

}  // namespace
}  // namespace karvex
