// Startup: sizes from the screen, surfaces, the window, the startup object, the maps and
// the panel, in that order.

#include <cstdint>
#include <new>
#include <string>

#include "fileio/file_bytes.h"
#include "maps/bump_map.h"
#include "maps/textures.h"
#include "panel/panel.h"
#include "panel/plot.h"
#include "raster/fill_depth_peeling.h"
#include "shell/platform/large_pages.h"
#include "shell/screen_limits.h"
#include "shell/shell.h"

namespace karvex {
namespace {

// The startup object: from the command line, else from the open dialog. Returns -1 when
// the object is in the mesh, otherwise the exit status.
int loadStartupObject(Program& program, Platform& platform, const ProgramOptions& options) {
  ShellState& shell = program.shell;
  std::string path = options.objectPath;
  if (path.empty()) {
    if (!platform.openFileDialog(kObjectFilters, kObjectFilterCount, shell.objectDialogName)) {
      platform.destroyWindow();
      return kExitOk;
    }
    path = shell.objectDialogName;
  }
  ObjectFileImage image;
  LoadFailure failure;
  bool loaded = readObjectFile(shell, platform, path, image, failure);
  if (loaded) {
    loaded = rebuildFromObjectFile(image, program.mesh, currentTexMapping(program.controls),
                                   &failure);
  }
  if (!loaded) {
    // A file that cannot be read or holds no object ends the program with a failure
    // status (the message alone would otherwise be the only sign of it); standard error
    // says why.
    if (failure.problem == LoadProblem::NotA3dsObject) failure.problem = LoadProblem::NotAnObject;
    reportLoadFailure("object", path, failure);
    platform.messageBox(kBadObjectMessage);
    platform.destroyWindow();
    return kExitBadObject;
  }
  shell.objectFile = std::move(image);
  platform.requestRepaint();
  return -1;
}

}  // namespace

void computeScreenLayout(ShellState& shell, int screenWidth, int screenHeight) {
  shell.screenWidth = static_cast<uint16_t>(screenWidth & ~1);
  shell.screenHeight = static_cast<uint16_t>(screenHeight & ~1);
  shell.viewWidth = static_cast<uint16_t>((shell.screenWidth - 400) & ~3);
  shell.viewHeight = static_cast<uint16_t>(shell.screenHeight - 100);
}

// The fragment store of the largest view holds kFragmentLayers slots per pixel; every slot
// position fits the 32-bit FragmentListStart entries, below their "no slots" value.
static_assert(uint64_t{kFragmentLayers} * kMaxScreenSide * kMaxScreenSide < kNoFragmentSlots,
              "fragment slot positions must fit in 32 bits");

int startProgram(Program& program, Platform& platform, const ProgramOptions& options) {
  ShellState& shell = program.shell;
  shell.fitLargeMeshes = options.fitLargeMeshes;

  // Sizes and surfaces. A screen below kMinScreenWidth x kMinScreenHeight has no room for
  // the panel, the curve editor and a view beside them: it is refused.
  int screenWidth = 0, screenHeight = 0;
  platform.screenSize(screenWidth, screenHeight);
  if (screenWidth < kMinScreenWidth || screenHeight < kMinScreenHeight) {
    const std::string message = "The screen is too small for Karvex: it needs at least " +
                                std::to_string(kMinScreenWidth) + " x " +
                                std::to_string(kMinScreenHeight) + " pixels, this one has " +
                                std::to_string(screenWidth) + " x " +
                                std::to_string(screenHeight) + ".";
    platform.messageBox(message.c_str());
    return kExitBadObject;
  }
  computeScreenLayout(shell, screenWidth, screenHeight);
  try {
    allocateViewSurfaces(program.surfaces, shell.viewWidth, shell.viewHeight, kLargePageBlocks);
  } catch (const std::bad_alloc&) {
    program.surfaces = ViewSurfaces{};
    const std::string message = "Not enough memory for the view of a " +
                                std::to_string(shell.screenWidth) + " x " +
                                std::to_string(shell.screenHeight) +
                                " screen; a smaller --screen needs less.";
    platform.messageBox(message.c_str());
    return kExitBadObject;
  }

  if (!platform.createWindow("Karvex", "Tessaran SSE3", shell.screenWidth,
                             shell.screenHeight + kCaptionHeight)) {
    return kExitBadObject;
  }

  initViewState(program.view, shell.viewWidth, shell.viewHeight);
  program.triangulationArea = initialTriangulationArea(shell.viewWidth, shell.viewHeight);
  resetPath(program.path, program.path.segments);
  fillWords(program.panelBitmap.data(), kPanelWidth * kPanelHeight, 0);
  normalizeShadowPlane(program.lights);
  program.profile.segmentAngles[0] = program.profile.segmentAngles[1] = SegmentAngles{};
  seedRandom(program.random, platform.timeStamp());
  for (EditorPoint& point : program.profile.profilePoints) {
    point.x = nextRandom(program.random, 0, 399);
    point.y = nextRandom(program.random, 0, 399);
  }

  const int status = loadStartupObject(program, platform, options);
  if (status >= 0) return status;

  normalizeLights(program.lights);
  buildEnvironmentMap(program.lights, program.maps.environmentMap.data());
  makeBumpMap(program.maps.bumpMap.data(), static_cast<BumpSource>(program.controls.option(kBumps)),
              program.maps.textureImage.data(), program.random);
  makeBumpSlopes(program.maps.bumpMap.data(), program.maps.bumpSlopes.data());
  makeStripeTexture(program.maps.textureImage.data());
  drawPanel(program.controls, program.panelBitmap.data());
  return -1;
}

}  // namespace karvex
