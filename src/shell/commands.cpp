// The command of each button, run at the end of the message that activated it.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "fileio/writer_3ds.h"
#include "fileio/writer_asc.h"
#include "maps/bump_map.h"
#include "maps/textures.h"
#include "mesh/tex_coords.h"
#include "mesh/vertex_cleanup.h"
#include "raster/render_modes.h"
#include "shapes/build_shape.h"
#include "shapes/teaset.h"
#include "shell/shell.h"

namespace karvex {
namespace {

void remakeBumpMap(Program& program) {
  makeBumpMap(program.maps.bumpMap.data(),
              static_cast<BumpSource>(program.controls.option(kBumps)),
              program.maps.textureImage.data(), program.random);
}

void remakeTexture(Program& program) {
  uint32_t* texture = program.maps.textureImage.data();
  switch (program.controls.option(kTexture)) {
    case 0: makeStripeTexture(texture); break;
    case 1: makeXorTexture(texture); break;
    default: makeWhiteTexture(texture); break;
  }
}

void randomLights(Program& program, Platform& platform) {
  randomizeLights(program.lights, program.random, platform.timeStamp());
  normalizeLights(program.lights);
  buildLightMap(program.lights, program.maps.lightMap.data());
  buildEnvironmentMap(program.lights, program.maps.environmentMap.data());
}

// "save obj.": both files, each replacing its old one only when complete. A file that
// cannot be written keeps its old contents; the user is told which and why in one message
// box, and standard error gets one line per file.
void saveObject(const Program& program, Platform& platform) {
  using Writer = bool (*)(const Mesh&, const std::filesystem::path&, std::error_code*);
  const struct {
    const char* name;
    Writer write;
  } files[] = {{"object.asc", writeObjectAsc}, {"object.3ds", writeObject3ds}};
  std::string message;
  for (const auto& file : files) {
    std::error_code error;
    if (file.write(program.mesh, {}, &error)) continue;
    const std::string reason = error ? error.message() : "unknown error";
    std::cerr << "karvex: cannot save '" << file.name << "': " << reason << "\n";
    if (!message.empty()) message += "\n";
    message += "Could not save " + std::string(file.name) + ": " + reason + ".";
  }
  if (!message.empty()) platform.messageBox(message.c_str());
}

// Clears the caption strip by stretching one black pixel over it.
void clearCaptionStrip(const Program& program, Platform& platform) {
  const uint32_t black = 0;
  platform.showBitmap(&black, 1, 1, 0, 0, program.shell.viewWidth, kCaptionHeight);
}

}  // namespace

void buildCurrentObject(Program& program) {
  Mesh& mesh = program.mesh;
  const TexMapping mapping = currentTexMapping(program.controls);
  const uint8_t object = program.controls.option(kCurrentObject);
  if (object == option::kObjectFile) {
    // The kept image was accepted once, so it is accepted again.
    mesh.mergedCount = 0;
    rebuildFromObjectFile(program.shell.objectFile, mesh, mapping);
  } else if (buildShape(mesh, object)) {
    refreshMesh(mesh, mapping);
  }
}

void dispatchCommand(Program& program, Platform& platform) {
  const uint16_t id = program.shell.activatedId;
  program.shell.activatedId = 0;
  ControlTable& controls = program.controls;
  switch (id) {
    case kZoomIn: program.view.zoom *= 1.2f; break;
    case kZoomOut: program.view.zoom *= 0.8f; break;
    case kTexMapping: buildTexCoords(program.mesh, currentTexMapping(controls)); break;
    case kRandomLight: randomLights(program, platform); break;
    case kDrawModel:
      clearCaptionStrip(program, platform);
      if (renderModeOf(controls) == RenderMode::FlatShading) {
        buildLightMap(program.lights, program.maps.lightMap.data());
      }
      break;
    case kBumps: remakeBumpMap(program); break;
    case kTexture:
      remakeTexture(program);
      remakeBumpMap(program);
      break;
    case kSaveObject: saveObject(program, platform); break;
    case kCurrentObject: buildCurrentObject(program); break;
    case kRandomShadow: randomizeShadow(program.lights, program.random, platform.timeStamp()); break;
    case kSetTextureColour:
      program.displace.skipColour = controls.option(kSetTextureColour) == 0 ? 0x00FFFFFFu : 0u;
      break;
    case kDisplaceFactor: {
      constexpr float kDivisors[4] = {6800.0f, 13000.0f, 30000.0f, 60000.0f};
      program.displace.divisor = kDivisors[controls.option(kDisplaceFactor)];
      break;
    }
    case kBezierSurface: {
      const uint8_t object = controls.option(kBezierSurface);
      if (object == option::kBezierOff) {
        buildCurrentObject(program);
      } else {
        buildTeaset(program.mesh, program.teaset, static_cast<TeasetObject>(object),
                    currentWeldTolerance(controls), currentTexMapping(controls));
      }
      break;
    }
    case kRemoveUnused:
      removeUnusedVertices(program.mesh);
      refreshMesh(program.mesh, currentTexMapping(controls));
      break;
    case kRemoveRedundant:
      // The weld keeps the unit box: the survivors' positions are unchanged.
      weldVertices(program.mesh, currentWeldTolerance(controls));
      refreshMeshWithoutNormalizing(program.mesh, currentTexMapping(controls));
      break;
    default:
      // Pure settings, and commands whose tools are not part of the program yet.
      break;
  }
}

}  // namespace karvex
