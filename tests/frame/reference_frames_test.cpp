// Numbered reference frames: fixed object, rotation and view per render mode, compared pixel
// by pixel (all four bytes) with the images in tests/frame/reference; and the hashes of a
// recorded run of 200 turning frames per mode. They guard the image while the fillers and
// the frame loop are optimised. To regenerate them on purpose, after a change that is meant
// to alter the image:
//
//   KARVEX_UPDATE_REFERENCES=1 build/release/tests/test_frame --gtest_filter='Reference*'
//
// and explain the change of image in the commit.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/file_bytes.h"
#include "fileio/object_file.h"
#include "frame/frame_driver.h"
#include "maps/bump_map.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct ReferenceFrame {
  const char* name;
  int renderMode;
  // The program seeds its random generator from the time-stamp counter and makes the bump
  // map from it; frames that show the bump map seed it from kReferenceTimeStamp instead. The
  // others keep a flat bump map, as they always have.
  bool makesBumpMap = false;
};

constexpr uint64_t kReferenceTimeStamp = 0x2F1D;

const ReferenceFrame kFrames[] = {
    {"0001_flat_torus_knot", 1},
    {"0002_lines_torus_knot", 13},
    {"0003_nodes_torus_knot", 14},
    {"0009_shaded_lines_torus_knot", 9},
    {"0011_environment_lines_torus_knot", 11},
    {"0012_texture_lines_torus_knot", 12},
    {"0005_texture_torus_knot", 5},
    {"0006_lit_texture_torus_knot", 6},
    {"0007_double_texture_torus_knot", 7},
    {"0021_environment_torus_knot", 3},
    {"0015_phong_torus_knot", 15},
    {"0016_bilinear_phong_torus_knot", 16},
    {"0017_glass_torus_knot", 17},
    {"0018_glass_texture_torus_knot", 18},
    {"0019_weighted_torus_knot", 19},
    {"0010_float_depth_flat_torus_knot", 10},
    {"0022_gouraud_torus_knot", 2},
    {"0023_shadow_spot_light_torus_knot", 0},
    {"0004_bump_torus_knot", 4, true},
    {"0008_bump_texture_torus_knot", 8, true},
    {"0020_depth_peeling_torus_knot", 20},
};

std::string referencePath(const char* name, const char* extension = ".png") {
  return std::string(KARVEX_SOURCE_DIR) + "/tests/frame/reference/" + name + extension;
}

// The torus knot sample at a fixed turn, ready to be drawn in one mode.
struct ReferenceScene {
  Mesh mesh;
  ViewState view;
  ControlTable controls = defaultControlTable();
  LightRig lights = defaultLightRig();
  MapSet maps;
  ViewSurfaces surfaces;
  PosixWorkerThreads workers;
  FrameContext frame;

  explicit ReferenceScene(int renderMode, bool makesBumpMap = false) {
    ObjectFileImage image;
    EXPECT_TRUE(readWholeFile(std::string(KARVEX_SOURCE_DIR) + "/samples/torus_knot.3ds",
                              image.bytes));
    image.kind = ObjectKind::ThreeDS;
    EXPECT_TRUE(rebuildFromObjectFile(image, mesh, TexMapping::PlanarXY));
    initViewState(view, kWidth, kHeight);
    view.rotationStepX = 20;
    view.rotationStepY = 40;
    view.rotationStepZ = 7;
    controls.button(kDrawModel).currentOption = static_cast<uint8_t>(renderMode);
    normalizeLights(lights);
    normalizeShadowPlane(lights);
    buildLightMap(lights, maps.lightMap.data());
    buildEnvironmentMap(lights, maps.environmentMap.data());
    if (makesBumpMap) {
      RandomState random;
      seedRandom(random, kReferenceTimeStamp);
      makeBumpMap(maps.bumpMap.data(), static_cast<BumpSource>(controls.option(kBumps)),
                  maps.textureImage.data(), random);
      makeBumpSlopes(maps.bumpMap.data(), maps.bumpSlopes.data());
    }
    makeStripeTexture(maps.textureImage.data());
    allocateViewSurfaces(surfaces, kWidth, kHeight);
    frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
  }
};

std::vector<uint32_t> renderReference(const ReferenceFrame& reference) {
  ReferenceScene scene(reference.renderMode, reference.makesBumpMap);
  renderFrame(scene.frame);
  return std::vector<uint32_t>(scene.surfaces.viewBuffer.begin(), scene.surfaces.viewBuffer.end());
}

// FNV-1a over the bytes of the view.
uint64_t imageHash(const uint32_t* begin, const uint32_t* end) {
  uint64_t hash = 14695981039346656037ull;
  for (const uint32_t* pixel = begin; pixel != end; ++pixel) {
    const uint32_t p = *pixel;
    for (int b = 0; b < 4; ++b) {
      hash ^= (p >> (8 * b)) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

// 32-bit pixels stored as BGRA, so all four bytes of each pixel survive.
bool writeBgraPng(const std::string& path, const std::vector<uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool readBgraPng(const std::string& path, std::vector<uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  if (image.width != kWidth || image.height != kHeight) {
    png_image_free(&image);
    return false;
  }
  pixels.assign(kWidth * kHeight, 0);
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

TEST(ReferenceFrames, MatchTheStoredImages) {
  const bool update = std::getenv("KARVEX_UPDATE_REFERENCES") != nullptr;
  for (const ReferenceFrame& reference : kFrames) {
    const std::vector<uint32_t> frame = renderReference(reference);
    const std::string path = referencePath(reference.name);
    if (update) {
      ASSERT_TRUE(writeBgraPng(path, frame)) << path;
      continue;
    }
    std::vector<uint32_t> stored;
    ASSERT_TRUE(readBgraPng(path, stored)) << "missing or unreadable " << path;
    int differing = 0, first = -1;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      if (frame[i] != stored[i]) {
        if (first < 0) first = i;
        ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << reference.name << ": first difference at (" << first % kWidth
                            << ", " << first / kWidth << ")";
  }
}

// 200 frames per mode, each turned one step further as the main loop does, one hash per
// frame: the recorded run in tests/frame/reference/frame_hashes.txt ("mode frame hash").
TEST(ReferenceRun, TwoHundredFramesPerModeHashAsRecorded) {
  std::ostringstream run;
  for (int renderMode : {1, 13, 14}) {
    ReferenceScene scene(renderMode);
    for (int f = 0; f < 200; ++f) {
      renderFrame(scene.frame);
      advanceRotation(scene.view, scene.controls, CustomRotation{});
      const ZeroedArray<uint32_t>& view = scene.surfaces.viewBuffer;
      run << renderMode << " " << f << " " << std::hex << imageHash(view.begin(), view.end())
          << std::dec << "\n";
    }
  }
  const std::string path = referencePath("frame_hashes", ".txt");
  if (std::getenv("KARVEX_UPDATE_REFERENCES") != nullptr) {
    std::ofstream(path) << run.str();
    return;
  }
  std::ifstream stored(path);
  ASSERT_TRUE(stored) << "missing " << path;
  std::istringstream drawn(run.str());
  std::string expectedLine, drawnLine;
  int line = 0, differing = 0;
  while (std::getline(stored, expectedLine)) {
    ++line;
    ASSERT_TRUE(std::getline(drawn, drawnLine)) << "run ends before line " << line;
    if (drawnLine != expectedLine && differing++ == 0) {
      ADD_FAILURE() << "first differing frame: " << drawnLine << " recorded " << expectedLine;
    }
  }
  EXPECT_EQ(line, 600);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace karvex
