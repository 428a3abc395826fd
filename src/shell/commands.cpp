// The command of each button, run at the end of the message that activated it.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "fileio/writer_3ds.h"
#include "fileio/writer_asc.h"
#include "maps/bump_map.h"
#include "maps/textures.h"
#include "mesh/displace.h"
#include "mesh/subdivide.h"
#include "mesh/tex_coords.h"
#include "mesh/vertex_cleanup.h"
#include "raster/render_modes.h"
#include "shapes/build_shape.h"
#include "shapes/generated_shapes.h"
#include "shapes/long_pipe.h"
#include "shapes/teaset.h"
#include "shell/shell.h"

namespace karvex {
namespace {

void remakeBumpMap(Program& program) {
  makeBumpMap(program.maps.bumpMap.data(),
              static_cast<BumpSource>(program.controls.option(kBumps)),
              program.maps.textureImage.data(), program.random);
  makeBumpSlopes(program.maps.bumpMap.data(), program.maps.bumpSlopes.data());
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

bool frontFacingOnly(const ControlTable& controls) {
  return controls.option(kWholeOrPositive) == option::kPositiveOnly;
}

// "do displ.": along the normals by the texture, then the standard rebuild. On a mesh
// without faces every vertex normal is zero, so no vertex moves.
void displace(Program& program) {
  displaceMesh(program.mesh, program.maps.textureImage.data(), program.displace.skipColour,
               program.displace.divisor, frontFacingOnly(program.controls));
  refreshMesh(program.mesh, currentTexMapping(program.controls));
}

// "do triang.": only up to 16,000 vertices and faces; a mesh without faces has nothing to
// split and stays as it is.
void subdivide(Program& program) {
  Mesh& mesh = program.mesh;
  if (!canSubdivide(mesh)) return;
  if (!subdivideMesh(mesh, program.triangulationArea, program.view.rotationMatrix,
                     frontFacingOnly(program.controls))) {
    return;
  }
  allocateDerived(mesh);
  buildEdgeList(mesh);
  refreshMesh(mesh, currentTexMapping(program.controls));
}

// A "pipe" build multiplies the zoom by 0.2 and an "r.sp" build by 5. The product of the
// two float factors does not give back every zoom, so an "r.sp" build that finds the zoom
// exactly as the last "pipe" build left it restores the zoom from before that build: a
// full cycle of "cur object" then leaves the zoom unchanged, whatever it was.
void applyObjectZoom(Program& program, uint8_t object) {
  ShellState& shell = program.shell;
  float& zoom = program.view.zoom;
  if (object == option::kObjectPipe) {
    shell.zoomBeforePipe = zoom;
    zoom *= 0.2f;
    shell.zoomAfterPipe = zoom;
    shell.pipeZoomKept = true;
  } else if (object == option::kObjectRevolutionPipe) {
    zoom = shell.pipeZoomKept && zoom == shell.zoomAfterPipe ? shell.zoomBeforePipe : zoom * 5.0f;
    shell.pipeZoomKept = false;
  }
}

// Ends a mesh-edit drag in progress (a key pressed while the button is held) before a
// command replaces the mesh or renumbers its vertices: the dragged indices would name
// other vertices, and the release would move those.
void dropEditDrag(Program& program) { program.editDrag = EditDrag{}; }

// "Long pipe": editing starts from the path in the unit box; "calc" sweeps the tube along
// the curve of the last editing frame; "off" brings back the object of "cur object".
void longPipe(Program& program) {
  // A control-point drag does not carry over to the mesh, nor a mesh drag to the path.
  dropEditDrag(program);
  switch (program.controls.option(kLongPipe)) {
    case option::kLongPipeEdit:
      enterPathEdit(program.path);
      break;
    case option::kLongPipeCalc:
      if (buildLongPipe(program.mesh, program.path)) {
        refreshMesh(program.mesh, currentTexMapping(program.controls));
      }
      break;
    default:
      buildCurrentObject(program);
      break;
  }
}

}  // namespace

void buildCurrentObject(Program& program) {
  dropEditDrag(program);
  Mesh& mesh = program.mesh;
  const TexMapping mapping = currentTexMapping(program.controls);
  const uint8_t object = program.controls.option(kCurrentObject);
  if (object == option::kObjectFile) {
    // The kept image was accepted once, so it is accepted again.
    mesh.mergedCount = 0;
    rebuildFromObjectFile(program.shell.objectFile, mesh, mapping);
  } else if (buildShape(mesh, object, program.profile, program.editorBitmap.data())) {
    refreshMesh(mesh, mapping);
  }
  applyObjectZoom(program, object);
}

void rebuildGeneratedObject(Program& program) {
  const uint8_t object = program.controls.option(kCurrentObject);
  if (!isGeneratedObject(object)) return;
  buildShape(program.mesh, object, program.profile, program.editorBitmap.data());
  refreshMesh(program.mesh, currentTexMapping(program.controls));
}

void showEditor(const Program& program, Platform& platform) {
  const ShellState& shell = program.shell;
  platform.showBitmap(program.editorBitmap.data(), kEditorSize, kEditorSize,
                      shell.screenWidth - kEditorSize, shell.screenHeight - kEditorRaise,
                      kEditorSize, kEditorSize);
}

NextModelView nextModelView(const MergePlacement& merge) {
  return {merge.handle1X, merge.handle1Y, merge.handle2Y, merge.handle3Y};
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
    case kCurrentSegment:
      if (isGeneratedObject(controls.option(kCurrentObject))) {
        program.profile.currentSegment ^= 1;
        rebuildGeneratedObject(program);
      }
      break;
    case kCurrentObject: buildCurrentObject(program); break;
    case kRandomShadow: randomizeShadow(program.lights, program.random, platform.timeStamp()); break;
    case kSetTextureColour:
      program.displace.skipColour = controls.option(kSetTextureColour) == 0 ? 0x00FFFFFFu : 0u;
      break;
    case kDisplaceFactor:
      program.displace.divisor = kDisplaceDivisors[controls.option(kDisplaceFactor)];
      break;
    case kBezierSurface: {
      const uint8_t object = controls.option(kBezierSurface);
      if (object == option::kBezierOff) {
        buildCurrentObject(program);
      } else {
        dropEditDrag(program);
        buildTeaset(program.mesh, program.teaset, static_cast<TeasetObject>(object),
                    currentWeldTolerance(controls), currentTexMapping(controls));
      }
      break;
    }
    case kRemoveUnused:
      dropEditDrag(program);
      removeUnusedVertices(program.mesh);
      refreshMesh(program.mesh, currentTexMapping(controls));
      break;
    case kRemoveRedundant:
      dropEditDrag(program);
      // The weld keeps the unit box: the survivors' positions are unchanged.
      weldVertices(program.mesh, currentWeldTolerance(controls));
      refreshMeshWithoutNormalizing(program.mesh, currentTexMapping(controls));
      break;
    case kDoDisplace: displace(program); break;
    case kDoTriangulate: subdivide(program); break;
    case kLongPipe: longPipe(program); break;
    case kPipeSegments: {
      constexpr int kSegments[4] = {2, 4, 8, 11};
      resetPath(program.path, kSegments[controls.option(kPipeSegments) & 3]);
      break;
    }
    case kPipeQuality: program.path.samples = 4 * (controls.option(kPipeQuality) + 1); break;
    case kNextMergeEdit:
      // Either option draws the handles once; while a generated object is current the
      // profile view replaces them at the next frame.
      drawNextModelEditor(nextModelView(program.merge), program.editorBitmap.data());
      showEditor(program, platform);
      break;
    default:
      // Pure settings, and commands whose tools are not part of the program yet.
      break;
  }
}

}  // namespace karvex
