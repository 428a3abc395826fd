// Numbered reference frames: fixed object, rotation and view per render mode, compared pixel
// by pixel (all four bytes) with the images in tests/frame/reference. They guard the image
// while the fillers are optimised. To regenerate them on purpose, after a change that is
// meant to alter the image:
//
//   KARVEX_UPDATE_REFERENCES=1 build/release/tests/test_frame --gtest_filter='ReferenceFrames*'
//
// and explain the change of image in the commit.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/file_bytes.h"
#include "fileio/object_file.h"
#include "frame/frame_driver.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct ReferenceFrame {
  const char* name;
  int renderMode;
};

const ReferenceFrame kFrames[] = {
    {"0001_flat_torus_knot", 1},
    {"0002_lines_torus_knot", 13},
    {"0003_nodes_torus_knot", 14},
};

std::string referencePath(const char* name) {
  return std::string(KARVEX_SOURCE_DIR) + "/tests/frame/reference/" + name + ".png";
}

// The torus knot sample at a fixed turn, drawn in one mode.
std::vector<uint32_t> renderReference(int renderMode) {
  ObjectFileImage image;
  EXPECT_TRUE(readWholeFile(std::string(KARVEX_SOURCE_DIR) + "/samples/torus_knot.3ds",
                            image.bytes));
  image.kind = ObjectKind::ThreeDS;
  Mesh mesh;
  EXPECT_TRUE(rebuildFromObjectFile(image, mesh, TexMapping::PlanarXY));

  ViewState view;
  initViewState(view, kWidth, kHeight);
  view.rotationStepX = 20;
  view.rotationStepY = 40;
  view.rotationStepZ = 7;

  ControlTable controls = defaultControlTable();
  controls.button(kDrawModel).currentOption = static_cast<uint8_t>(renderMode);
  LightRig lights = defaultLightRig();
  normalizeLights(lights);
  MapSet maps;
  buildLightMap(lights, maps.lightMap.data());
  ViewSurfaces surfaces;
  allocateViewSurfaces(surfaces, kWidth, kHeight);
  PosixWorkerThreads workers;

  FrameContext frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
  renderFrame(frame);
  return surfaces.viewBuffer;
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
    const std::vector<uint32_t> frame = renderReference(reference.renderMode);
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

}  // namespace
}  // namespace karvex
