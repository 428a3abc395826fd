#include "frame/frame_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <utility>
#include <vector>

#include "frame/motion_blur.h"
#include "frame/shadow_pass.h"
#include "mesh/test_meshes.h"
#include "raster/conventions.h"
#include "raster/face_strips.h"
#include "raster/fill_flat.h"
#include "raster/mode_inputs.h"
#include "raster/rasterizer.h"
#include "raster/render_modes.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

using karvex::testing::makeMesh;

constexpr int kWidth = 64, kHeight = 48;
// A view whose bands have four strips each, the last one short.
constexpr int kStripsHeight = 3 * kStripRows * 2 + 10;
constexpr uint32_t kSentinel = 0xDEADBEEF;
constexpr DepthEntry kDepthSentinel{0xDEADBEEF};

template <class T>
std::vector<T> asVector(const ZeroedArray<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

// Runs the workers of each call one after the other on the calling thread and records the
// count of every call.
class RecordingWorkers final : public WorkerThreads {
 public:
  int runWorkers(int count, WorkerEntry entry, void* context) override {
    counts.push_back(count);
    for (int k = 0; k < count; ++k) entry(context, k);
    return count;
  }
  int lastWorkerCount() const override { return counts.empty() ? -1 : counts.back(); }

  std::vector<int> counts;
};

// Everything one frame reads, on a 64 by 48 view.
struct FrameState {
  Mesh mesh;
  ViewState view;
  ControlTable controls = defaultControlTable();
  LightRig lights = defaultLightRig();
  MapSet maps;
  ViewSurfaces surfaces;

  explicit FrameState(Mesh m, int width = kWidth, int height = kHeight) : mesh(std::move(m)) {
    initViewState(view, width, height);
    allocateViewSurfaces(surfaces, width, height);
    // A light map whose texels all differ, so every face colour shows which texel it read.
    for (uint32_t i = 0; i < maps.lightMap.size(); ++i) maps.lightMap[i] = i * 2654435761u;
    // The texture and the environment map likewise, each its own way.
    for (uint32_t i = 0; i < kMapTexels; ++i) {
      maps.textureImage[i] = i * 2246822519u + 1;
      maps.environmentMap[i] = i * 3266489917u + 2;
    }
  }

  void setMode(int mode) { controls.button(kDrawModel).currentOption = static_cast<uint8_t>(mode); }
  void setMode(RenderMode mode) { setMode(static_cast<int>(mode)); }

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

// The raster workers of a frame: one per band of a split layout whose mode draws or clears
// in them.
int expectedWorkers(const RenderModeInfo& mode) {
  if (mode.layout == BandLayout::WholeView) return 0;
  if (mode.draw == nullptr && mode.clears == ClearSite::BeforePasses) return 0;
  return bandCount(mode.layout);
}

TEST(RenderFrame, ClearsTheDepthOfEveryModeAndStartsItsWorkers) {
  const uint32_t pixels = kWidth * kHeight;
  for (int m = 0; m < kRenderModeCount; ++m) {
    SCOPED_TRACE(m);
    const RenderModeInfo& mode = renderModeInfo(static_cast<RenderMode>(m));
    const uint32_t entries = m == 19 ? 4 * pixels : pixels;
    const bool floatDepth = m == 9 || m == 10 || m >= 15;
    const DepthEntry value =
        floatDepth ? floatDepthEntry(6000.1f) : integerDepthEntry(327680000);

    // No faces: the depth buffer shows exactly what the clear wrote, on whichever thread.
    FrameState state(makeMesh({}, {}));
    state.setMode(m);
    std::fill(state.surfaces.depthBuffer.begin(), state.surfaces.depthBuffer.end(), kDepthSentinel);
    RecordingWorkers workers;
    state.render(workers);
    const std::vector<DepthEntry> depth = asVector(state.surfaces.depthBuffer);
    // Mode 0's backdrop lies at depth 5500 over every pixel but row 0 and column 0.
    const auto expectedAt = [&](uint32_t i) {
      const bool backdrop =
          mode.prePass == PrePass::ShadowBackdrop && i >= kWidth && i % kWidth != 0;
      return backdrop ? integerDepthEntry(5500 * 256) : value;
    };
    uint32_t matching = 0;
    for (uint32_t i = 0; i < entries; ++i) matching += depth[i] == expectedAt(i);
    EXPECT_EQ(matching, entries);
    EXPECT_EQ(std::count(depth.begin() + entries, depth.end(), kDepthSentinel),
              depth.size() - entries);

    EXPECT_EQ(workers.counts, std::vector<int>{expectedWorkers(mode)});
  }
}

TEST(RenderFrame, WorkerThreadsPerModeAndNoneForTheMainThreadModes) {
  FrameState state(tetrahedron());
  PosixWorkerThreads workers;
  for (int m = 0; m < kRenderModeCount; ++m) {
    SCOPED_TRACE(m);
    state.setMode(m);
    state.render(workers);
    EXPECT_EQ(workers.lastWorkerCount(), expectedWorkers(renderModeInfo(static_cast<RenderMode>(m))));
  }
}

// With "mot. blur" "on" the view is the previous image faded once and drawn over (band
// workers clear only the depth); with "off" it is cleared first. Checked in a mode that
// clears in its bands and in main-thread modes that clear before the passes.
TEST(RenderFrame, MotionBlurOnFadesThePreviousImageAndDrawsOverIt) {
  for (RenderMode renderMode : {RenderMode::FlatShading, RenderMode::GouraudLine,
                                RenderMode::EnvironmentLine, RenderMode::SimpleLine}) {
    for (uint8_t blur : {option::kOn, option::kOff}) {
      SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(renderMode) << " blur "
                                        << static_cast<int>(blur));
      const RenderModeInfo& mode = renderModeInfo(renderMode);
      FrameState state(tetrahedron());
      state.setMode(renderMode);
      state.view.rotationStepY = 30;
      state.controls.button(kMotionBlur).currentOption = blur;
      std::mt19937 random(static_cast<uint32_t>(renderMode));
      for (uint32_t& pixel : state.surfaces.viewBuffer) pixel = static_cast<uint32_t>(random());
      std::vector<uint32_t> expected = asVector(state.surfaces.viewBuffer);
      if (blur == option::kOn) {
        fadeView(expected.data(), kWidth, kHeight);
      } else {
        std::fill(expected.begin(), expected.end(), 0u);
      }
      const std::vector<uint32_t> background = expected;
      PosixWorkerThreads workers;
      state.render(workers);

      // The frame's mesh drawn over the expected background, band by band.
      RasterScene scene{};
      scene.renderMode = renderMode;
      scene.mesh = &state.mesh;
      scene.screenPoints = state.surfaces.screenPoints.data();
      scene.textureImage = state.maps.textureImage.data();
      scene.environmentMap = state.maps.environmentMap.data();
      scene.lightMap = state.maps.lightMap.data();
      scene.bumpSlopes = state.maps.bumpSlopes.data();
      scene.lights = &state.lights;
      std::vector<DepthEntry> depth(kWidth * kHeight, mode.depthClear);
      const RasterTarget target{expected.data(), depth.data(), kWidth, kHeight};
      for (int b = 0; b < bandCount(mode.layout); ++b) {
        rasterizeMesh(scene, target, bandOf(mode.layout, b, kWidth, kHeight));
      }
      EXPECT_NE(expected, background);  // the mesh shows
      EXPECT_EQ(asVector(state.surfaces.viewBuffer), expected);
    }
  }
}

// Mode 1 drawn in one band over the whole view on this thread: the reference for the
// two workers, each drawing its half.
void flatShadeInOneBand(const Mesh& mesh, const uint32_t* lightMap, std::vector<uint32_t>& view,
                        std::vector<DepthEntry>& depth) {
  view.assign(kWidth * kHeight, 0);
  depth.assign(kWidth * kHeight, integerDepthEntry(kIntegerDepthClear));
  const RasterBand whole{0, kHeight, 0, kWidth};
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    const ScreenPoint points[3] = {toScreenPoint(mesh.screenVertices[face.a]),
                                   toScreenPoint(mesh.screenVertices[face.b]),
                                   toScreenPoint(mesh.screenVertices[face.c])};
    const uint32_t colour = faceColour(mesh.viewNormals[face.a], mesh.viewNormals[face.b],
                                       mesh.viewNormals[face.c], lightMap);
    fillFlatTriangle(points, colour, whole, SpanTarget{view.data(), depth.data(), kWidth});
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
    std::vector<DepthEntry> depth;
    flatShadeInOneBand(state.mesh, state.maps.lightMap.data(), view, depth);
    const std::vector<DepthEntry> drawnDepth(state.surfaces.depthBuffer.begin(),
                                             state.surfaces.depthBuffer.begin() + kWidth * kHeight);
    EXPECT_EQ(asVector(state.surfaces.viewBuffer), view);
    EXPECT_EQ(drawnDepth, depth);
    // Both halves are drawn, so each worker had its share.
    const auto drawn = [](uint32_t p) { return p != 0; };
    const auto middle = view.begin() + kWidth * kHeight / 2;
    EXPECT_GT(std::count_if(view.begin(), middle, drawn), 0);
    EXPECT_GT(std::count_if(middle, view.end(), drawn), 0);
  }
}

// The modes drawn nearest first clear and draw each band strip by strip; over what an
// earlier frame left everywhere, the frame is the whole view drawn at once in stored order
// into cleared buffers.
TEST(RenderFrame, BandsDrawnStripByStripGiveTheImageOfTheWholeViewAtOnce) {
  const uint32_t pixels = kWidth * kStripsHeight;
  for (int m = 0; m < kRenderModeCount; ++m) {
    const RenderMode renderMode = static_cast<RenderMode>(m);
    const RenderModeInfo& mode = renderModeInfo(renderMode);
    if (!mode.drawsNearFirst) continue;
    SCOPED_TRACE(::testing::Message() << "mode " << m);
    FrameState state(randomTriangles(13, 40), kWidth, kStripsHeight);
    state.setMode(renderMode);
    state.view.zoom = 100.0f;  // the faces reach past the view's top and bottom
    state.view.rotationStepX = 23;
    std::fill(state.surfaces.viewBuffer.begin(), state.surfaces.viewBuffer.end(), kSentinel);
    std::fill(state.surfaces.depthBuffer.begin(), state.surfaces.depthBuffer.end(),
              kDepthSentinel);
    RecordingWorkers workers;
    state.render(workers);

    const RasterScene scene{renderMode, &state.mesh, state.surfaces.screenPoints.data(),
                            state.maps.textureImage.data(), state.maps.environmentMap.data(),
                            state.maps.lightMap.data(), state.maps.bumpSlopes.data(),
                            &state.lights};
    std::vector<uint32_t> view(pixels, 0u);
    std::vector<DepthEntry> depth(pixels, mode.depthClear);
    const RasterTarget target{view.data(), depth.data(), kWidth, kStripsHeight};
    rasterizeMesh(scene, target, bandOf(BandLayout::WholeView, 0, kWidth, kStripsHeight));
    EXPECT_EQ(asVector(state.surfaces.viewBuffer), view);
    EXPECT_TRUE(std::equal(depth.begin(), depth.end(), state.surfaces.depthBuffer.begin()));
    // Faces in every strip of both bands.
    for (int y = 0; y < kStripsHeight; y += kStripRows) {
      const auto row = view.begin() + y * kWidth;
      EXPECT_TRUE(std::any_of(row, row + kStripRows * kWidth, [](uint32_t p) { return p != 0; }))
          << "rows from " << y;
    }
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
  EXPECT_EQ(asVector(state.surfaces.viewBuffer), nodes);
  EXPECT_GT(std::count(nodes.begin(), nodes.end(), 0x00FFFFFFu), 0);

  state.setMode(13);
  state.render(workers);
  EXPECT_EQ(workers.lastWorkerCount(), 0);
  const std::vector<uint32_t> lines = asVector(state.surfaces.viewBuffer);
  const auto green = std::count(lines.begin(), lines.end(), 0x0000FF00u);
  EXPECT_GT(green, 0);
  EXPECT_EQ(green + std::count(lines.begin(), lines.end(), 0u), kWidth * kHeight);
}

TEST(RenderFrame, ShadedLinesSkipEdgesTouchingRowZeroAndTexturedLinesDrawThem) {
  // Face A, B, C with A and B on row 0 (y = -1 at zoom 24 around row 24) and C below; the
  // unused vertex D keeps the unit box as it is. Every edge touches row 0. One row lower,
  // the shaded lines draw them too.
  Mesh mesh = makeMesh({{-0.5f, -1, 0}, {0.5f, -1, 0}, {0, 0.5f, 0}, {0, 1, 0}}, {{0, 1, 2}});
  refreshMesh(mesh, TexMapping::PlanarXY);
  FrameState state(std::move(mesh));
  RecordingWorkers workers;
  struct Case {
    RenderMode mode;
    int centreRow;
    int drawnOnTopRow;  // pixels drawn on the row of A and B
    bool drawsBelow;
  };
  // A to B covers columns 20 to 43 (it stops short of B); B to C starts at B, column 44.
  const Case cases[] = {{RenderMode::GouraudLine, 24, 0, false},
                        {RenderMode::GouraudLine, 25, 25, true},
                        {RenderMode::EnvironmentLine, 24, 25, true},
                        {RenderMode::TexturedLine, 24, 25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " centre row "
                                      << c.centreRow);
    state.setMode(c.mode);
    state.view.viewCentreY = c.centreRow;
    state.render(workers);
    const int top = c.centreRow - 24;
    ASSERT_EQ(state.surfaces.screenPoints[0].y, top);
    ASSERT_EQ(state.surfaces.screenPoints[1].y, top);
    const auto drawn = [](uint32_t p) { return p != 0; };
    const auto row = state.surfaces.viewBuffer.begin() + top * kWidth;
    EXPECT_EQ(std::count_if(row, row + kWidth, drawn), c.drawnOnTopRow);
    EXPECT_EQ(std::count_if(row + kWidth, state.surfaces.viewBuffer.end(), drawn) > 0,
              c.drawsBelow);
  }
}

TEST(RenderFrame, LineModesDrawTheStepsOfASteepEdge) {
  // P projects to (10, 10), Q and R to (12, 15) (R nearer in depth), at zoom 24 around
  // (32, 24); two unused corners fix the unit box. Q to R has coincident ends and R to P
  // covers the pixels of P to Q: the steep walk's (10, 10), (10, 11), (10, 12), (11, 13),
  // (11, 14) in every line mode with depth.
  const float p[2] = {-22.0f / 24, -14.0f / 24}, q[2] = {-20.0f / 24, -9.0f / 24};
  Mesh mesh = makeMesh(
      {{p[0], p[1], 0}, {q[0], q[1], 0}, {q[0], q[1], -0.5f}, {-1, -1, -1}, {1, 1, 1}},
      {{0, 1, 2}});
  refreshMesh(mesh, TexMapping::PlanarXY);
  FrameState state(std::move(mesh));
  std::vector<bool> expected(kWidth * kHeight, false);
  for (const auto& [x, y] : {std::pair{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}}) {
    expected[y * kWidth + x] = true;
  }
  RecordingWorkers workers;
  for (RenderMode mode :
       {RenderMode::GouraudLine, RenderMode::EnvironmentLine, RenderMode::TexturedLine}) {
    SCOPED_TRACE(static_cast<int>(mode));
    state.setMode(mode);
    state.render(workers);
    std::vector<bool> drawn(kWidth * kHeight);
    std::transform(state.surfaces.viewBuffer.begin(), state.surfaces.viewBuffer.end(),
                   drawn.begin(), [](uint32_t pixel) { return pixel != 0; });
    EXPECT_EQ(drawn, expected);
  }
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

// A frame clears only what the frame before it left (its view area, and its depth area when
// that frame used the same far value and entries a pixel). The frames must be those of
// frames that clear everything, in every mode, across mode changes, motion blur, and a mesh
// that turns, shrinks, grows and moves half out of the view. The view is tall enough for
// bands of several strips, which the modes drawn nearest first clear one at a time.
TEST(RenderFrame, ClearingWhatTheFrameBeforeLeftGivesTheFramesOfWholeClears) {
  FrameState tracked(randomTriangles(11, 30), kWidth, kStripsHeight),
      whole(randomTriangles(11, 30), kWidth, kStripsHeight);
  RecordingWorkers workers;
  const float zoom = tracked.view.zoom;
  const int32_t centreX = tracked.view.viewCentreX;
  struct Placement {
    float zoom;
    int32_t shift;  // of the view centre, in pixels
  };
  const Placement placements[] = {{1.0f, 0}, {0.3f, 0}, {0.6f, 20}, {1.4f, -10}, {0.5f, -30}};
  const uint32_t pixels = kWidth * kStripsHeight;
  int step = 0;
  for (int m = 0; m < kRenderModeCount; ++m) {
    const RenderModeInfo& mode = renderModeInfo(static_cast<RenderMode>(m));
    for (const Placement& p : placements) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " step " << step);
      const uint8_t blur = step % 9 == 4 ? option::kOn : option::kOff;
      for (FrameState* state : {&tracked, &whole}) {
        state->setMode(m);
        state->view.zoom = zoom * p.zoom;
        state->view.viewCentreX = centreX + p.shift;
        state->view.rotationStepY = 7 * step;
        state->controls.button(kMotionBlur).currentOption = blur;
      }
      whole.surfaces.viewArea = wholeViewArea(kWidth, kStripsHeight);
      whole.surfaces.depthEntries = 0;
      tracked.render(workers);
      whole.render(workers);
      ASSERT_EQ(asVector(tracked.surfaces.viewBuffer), asVector(whole.surfaces.viewBuffer));
      const uint32_t entries = pixels * mode.depthEntriesPerPixel;
      ASSERT_TRUE(std::equal(tracked.surfaces.depthBuffer.begin(),
                             tracked.surfaces.depthBuffer.begin() + entries,
                             whole.surfaces.depthBuffer.begin()));
      ++step;
    }
  }
}

// Every mode that keeps to its screen points' bounds leaves nothing outside the areas the
// frame records: view pixels there are 0 and depth entries the far value. The faces are
// narrow and reach far above and below a tall view, so their steep edges are walked over
// many rows before they enter it.
TEST(RenderFrame, FacesStayInsideTheAreasTheFrameRecords) {
  constexpr int kTallWidth = 256, kTallHeight = 1024;
  std::mt19937 rng(5);
  std::vector<Vector3f> points;
  std::vector<FaceIndices> faces;
  for (uint16_t f = 0; f < 40; ++f) {
    for (int k = 0; k < 3; ++k) {
      points.push_back({karvex::testing::randomFloat(rng, -0.1f, 0.1f),
                        karvex::testing::randomFloat(rng, -60, 60),
                        karvex::testing::randomFloat(rng, -0.1f, 0.1f)});
    }
    faces.push_back({static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                     static_cast<uint16_t>(3 * f + 2)});
  }
  Mesh mesh = makeMesh(points, faces);
  refreshMesh(mesh, TexMapping::PlanarXY);
  FrameState state(std::move(mesh), kTallWidth, kTallHeight);
  RecordingWorkers workers;
  const uint32_t pixels = kTallWidth * kTallHeight;
  for (int m = 0; m < kRenderModeCount; ++m) {
    const RenderModeInfo& mode = renderModeInfo(static_cast<RenderMode>(m));
    if (!mode.insideVertexBounds) continue;
    state.setMode(m);
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " step " << step);
      state.view.rotationStepY = 9 * step;
      state.render(workers);
      const ViewSurfaces& s = state.surfaces;
      ASSERT_EQ(s.depthEntries, mode.depthEntriesPerPixel);
      uint32_t outsideView = 0, outsideDepth = 0;
      for (uint32_t i = 0; i < pixels; ++i) {
        const int32_t x = static_cast<int32_t>(i % kTallWidth), y = static_cast<int32_t>(i / kTallWidth);
        const auto inside = [&](const ViewArea& a) {
          return y >= a.top && y < a.bottom && x >= a.left && x < a.right;
        };
        if (!inside(s.viewArea)) outsideView += s.viewBuffer[i] != 0;
        if (!inside(s.depthArea)) {
          for (uint32_t e = 0; e < s.depthEntries; ++e) {
            outsideDepth += s.depthBuffer[i * s.depthEntries + e] != mode.depthClear;
          }
        }
      }
      EXPECT_EQ(outsideView, 0u);
      EXPECT_EQ(outsideDepth, 0u);
      EXPECT_LT(s.viewArea.right - s.viewArea.left, kTallWidth);  // the bound is narrower
    }
  }
}

// Depth peeling rebuilds its counts, lists and store every frame: a frame drawn over the
// buffers of a different frame (another mesh, another turn, an uncovered view) is the frame
// drawn on fresh surfaces.
TEST(RenderFrame, DepthPeelingFramesKeepNothingOfTheFrameBefore) {
  struct Before {
    const char* what;
    uint32_t seed;  // 0: the tetrahedron
    int stepY;
    float zoom;
  };
  const Before befores[] = {{"many overlapping triangles", 9, 0, 40},
                            {"the tetrahedron at another turn", 0, 90, 20},
                            {"nothing covered", 0, 0, 0.001f}};
  for (const Before& before : befores) {
    SCOPED_TRACE(before.what);
    FrameState reused(before.seed == 0 ? tetrahedron() : randomTriangles(before.seed, 40));
    reused.setMode(RenderMode::DepthPeeling);
    reused.view.rotationStepY = before.stepY;
    reused.view.zoom = before.zoom;
    RecordingWorkers workers;
    reused.render(workers);

    reused.mesh = randomTriangles(4, 16);
    reused.view.rotationStepY = 30;
    reused.view.zoom = 30.0f;
    reused.render(workers);
    FrameState fresh(randomTriangles(4, 16));
    fresh.setMode(RenderMode::DepthPeeling);
    fresh.view.rotationStepY = 30;
    fresh.view.zoom = 30.0f;
    fresh.render(workers);
    EXPECT_EQ(asVector(reused.surfaces.viewBuffer), asVector(fresh.surfaces.viewBuffer));
    EXPECT_EQ(asVector(reused.surfaces.coverageCounts), asVector(fresh.surfaces.coverageCounts));
    EXPECT_GT(std::count_if(fresh.surfaces.viewBuffer.begin(), fresh.surfaces.viewBuffer.end(),
                            [](uint32_t p) { return p != 0; }),
              100);
  }
}

// Every render mode, from its table row: the bands of its layout tile the view once, each
// band's draw writes only inside the band, the workers give the image of the same bands
// drawn one after another and, with half rows, the image of one whole-view band.
TEST(RenderModeTable, BandsWorkersAndImagesOfEveryMode) {
  for (int m = 0; m < kRenderModeCount; ++m) {
    SCOPED_TRACE(::testing::Message() << "mode " << m);
    const RenderMode renderMode = static_cast<RenderMode>(m);
    const RenderModeInfo& mode = renderModeInfo(renderMode);

    std::vector<int> covered(kWidth * kHeight, 0);
    for (int b = 0; b < bandCount(mode.layout); ++b) {
      const RasterBand band = bandOf(mode.layout, b, kWidth, kHeight);
      for (int y = band.top; y < band.bottom; ++y) {
        for (int x = band.left; x < band.right; ++x) ++covered[y * kWidth + x];
      }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), kWidth * kHeight);

    // Overlapping triangles across the band borders and the view's edges.
    FrameState threaded(randomTriangles(7, 30)), serial(randomTriangles(7, 30)),
        passesOnly(randomTriangles(7, 30));
    for (FrameState* state : {&threaded, &serial, &passesOnly}) {
      state->setMode(renderMode);
      state->view.zoom = 30.0f;
      state->view.rotationStepX = 17;
    }
    if (mode.prePass == PrePass::ShadowBackdrop) {
      // The shadow mode's bands clear their pixels in the backdrop pass: an earlier frame's
      // pixels and depths must not show through.
      for (FrameState* state : {&threaded, &serial}) {
        std::fill(state->surfaces.viewBuffer.begin(), state->surfaces.viewBuffer.end(), kSentinel);
        std::fill(state->surfaces.depthBuffer.begin(), state->surfaces.depthBuffer.end(),
                  kDepthSentinel);
      }
    }
    PosixWorkerThreads posixWorkers;
    RecordingWorkers recordingWorkers;
    threaded.render(posixWorkers);
    serial.render(recordingWorkers);
    EXPECT_EQ(asVector(threaded.surfaces.viewBuffer), asVector(serial.surfaces.viewBuffer));
    EXPECT_EQ(asVector(threaded.surfaces.depthBuffer), asVector(serial.surfaces.depthBuffer));

    // Each band alone, on the frame's own screen vertices, into untouched buffers.
    const Mesh& mesh = serial.mesh;
    const RasterScene scene{renderMode, &mesh, serial.surfaces.screenPoints.data(),
                            serial.maps.textureImage.data(),
                            serial.maps.environmentMap.data(), serial.maps.lightMap.data(),
                            serial.maps.bumpSlopes.data(), &serial.lights,
                            mode.prePass == PrePass::ShadowBackdrop
                                ? serial.surfaces.spotColours.data()
                                : nullptr};
    std::vector<uint32_t> view(kWidth * kHeight);
    std::vector<DepthEntry> depth(kWidth * kHeight * mode.depthEntriesPerPixel);
    // Depth peeling's counts, list starts and the band's region of the fragment store.
    std::vector<uint8_t> counts(kWidth * kHeight);
    std::vector<uint32_t> listStart(kWidth * kHeight);
    std::vector<float> store(kFragmentLayers * kWidth * kHeight);
    const RasterTarget target{view.data(), depth.data(), kWidth, kHeight,
                              {counts.data(), listStart.data(), store.data()}};
    for (int b = 0; b < bandCount(mode.layout); ++b) {
      SCOPED_TRACE(::testing::Message() << "band " << b);
      const RasterBand band = bandOf(mode.layout, b, kWidth, kHeight);
      std::fill(view.begin(), view.end(), kSentinel);
      std::fill(depth.begin(), depth.end(), kDepthSentinel);
      std::fill(counts.begin(), counts.end(), 0xA5);
      std::fill(listStart.begin(), listStart.end(), kSentinel);
      std::fill(store.begin(), store.end(), -1.0f);
      rasterizeMesh(scene, target, band);
      int outside = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const bool in = y >= band.top && y < band.bottom && x >= band.left && x < band.right;
          const int i = y * kWidth + x;
          const auto entries = depth.begin() + i * mode.depthEntriesPerPixel;
          const bool depthKept = std::all_of(entries, entries + mode.depthEntriesPerPixel,
                                             [](DepthEntry e) { return e == kDepthSentinel; });
          if (!in && (view[i] != kSentinel || !depthKept)) ++outside;
          if (!in && (counts[i] != 0xA5 || listStart[i] != kSentinel)) ++outside;
        }
      }
      EXPECT_EQ(outside, 0);
      // Fragment slots only in the band's own region of the store.
      const uint32_t first = kFragmentLayers * (band.top * kWidth + band.left * (band.bottom - band.top));
      const uint32_t end = first + kFragmentLayers * (band.bottom - band.top) * (band.right - band.left);
      for (uint32_t i = 0; i < store.size(); ++i) {
        if (i < first || i >= end) outside += store[i] != -1.0f;
      }
      EXPECT_EQ(outside, 0);
    }

    if (mode.layout == BandLayout::Halves) {
      std::fill(view.begin(), view.end(), 0u);
      std::fill(depth.begin(), depth.end(), mode.depthClear);
      if (mode.prePass == PrePass::ShadowBackdrop) {
        // The shadow mode's pass in one go on this thread, in the order of its rules, over
        // the cleared view: geometry, the backdrop and the shadows, then the view centre. The
        // frame split it between this thread and the band workers.
        FrameState& p = passesOnly;
        buildRotationMatrix(p.view);
        projectMesh(p.view, p.mesh, MergePlacement{}, ControlNetProjection{});
        rotateNormals(p.view, p.mesh);
        drawShadowAndBackdrop(p.mesh, p.lights, p.maps.textureImage.data(), target,
                              p.surfaces.shadowMask.data(), p.surfaces.shadowPoints.data());
        finishProjection(p.view, p.mesh, MergePlacement{});
        for (uint32_t v = 0; v < p.mesh.vertexCount; ++v) {
          const Vector3f a = p.mesh.screenVertices[v], b = serial.mesh.screenVertices[v];
          ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
        }
      }
      rasterizeMesh(scene, target, bandOf(BandLayout::WholeView, 0, kWidth, kHeight));
      EXPECT_EQ(view, asVector(serial.surfaces.viewBuffer));
      EXPECT_TRUE(std::equal(depth.begin(), depth.end(), serial.surfaces.depthBuffer.begin()));
    }
  }
}

}  // namespace
}  // namespace karvex

namespace karvex {
namespace {

TEST(RenderFrame, TriangulationAreaOverlayDrawsTheOutlineAndThePickableHandlesOfThisFrame) {
  FrameState state(makeMesh({{0, 0, 0}}, {}));
  state.setMode(14);
  RecordingWorkers workers;
  const TriangulationArea area{40, 30, 10, 8};  // A lower right of B
  const MarkerTarget markers = viewMarkerTarget(state.surfaces);
  // A handle entry left from an earlier frame elsewhere.
  const uint32_t stale = kAreaHandleA;
  std::memcpy(markers.map.bytes + 4 * (20 * kWidth + 20), &stale, 4);

  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    state.controls.button(kSetTriangulationArea).currentOption = on ? option::kOn : option::kOff;
    FrameContext frame = makeFrameContext(state.mesh, state.view, state.controls, state.lights,
                                          state.maps, state.surfaces, workers);
    frame.area = &area;
    renderFrame(frame);
    const auto pixel = [&](int x, int y) { return state.surfaces.viewBuffer[y * kWidth + x]; };
    EXPECT_EQ(pixel(25, 8), on ? kAreaOutlineColour : 0u);  // top edge, between the handles
    EXPECT_EQ(pixel(10, 20), on ? kAreaOutlineColour : 0u);
    EXPECT_EQ(pixel(40, 20), on ? kAreaOutlineColour : 0u);
    EXPECT_EQ(pixel(25, 30), on ? kAreaOutlineColour : 0u);
    EXPECT_EQ(pixel(37, 27), on ? kMarkerColour : 0u);  // A's square, (37, 27) .. (42, 32)
    EXPECT_EQ(pixel(12, 10), on ? kMarkerColour : 0u);  // B's square, (7, 5) .. (12, 10)
    if (on) {
      EXPECT_EQ(pickWordEntry(markers.map, 42, 32), kAreaHandleA);
      EXPECT_EQ(pickWordEntry(markers.map, 7, 5), kAreaHandleB);
      EXPECT_EQ(pickWordEntry(markers.map, 20, 20), kNoWordEntry);  // the old one is gone
    } else {
      EXPECT_EQ(pickWordEntry(markers.map, 20, 20), kAreaHandleA);  // not touched while off
    }
  }
}

}  // namespace
}  // namespace karvex
