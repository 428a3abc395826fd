// Keys "N" and "M" (load or merge a 3DS object) and "X" (load a raw texture).

#include <new>
#include <utility>

#include "fileio/file_bytes.h"
#include "fileio/raw_texture.h"
#include "fileio/reader_3ds.h"
#include "mesh/merge.h"
#include "shell/shell.h"

namespace karvex {
namespace {

constexpr FileFilter kRawFilters[] = {
    {"raw file 512X512 (*.raw)", "*.raw"},
    {"All files (*.*)", "*.*"},
};

}  // namespace

bool loadObjectFile(Program& program, Platform& platform, LoadMode mode) {
  ShellState& shell = program.shell;
  if (!platform.openFileDialog(kObjectFilters, 3, shell.objectDialogName)) return false;

  ObjectFileImage image;
  if (!readWholeFile(shell.objectDialogName, image.bytes)) return false;
  const std::optional<MeshCounts> counts = read3dsCounts(image.bytes.data(), image.bytes.size());
  if (!counts) return false;  // this flow reads 3DS files only

  // The new object in a mesh of its own; the current mesh changes only once it is complete.
  const TexMapping mapping = currentTexMapping(program.controls);
  Mesh loaded;
  loaded.vertexCount = static_cast<uint16_t>(counts->vertices);
  loaded.faceCount = static_cast<uint16_t>(counts->faces);
  try {
    allocateMesh(loaded);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!read3dsMesh(image.bytes.data(), image.bytes.size(), loaded.positions.data(),
                   loaded.faces.data())) {
    return false;
  }
  if (mode == LoadMode::Merge) {
    if (mergeMesh(program.mesh, loaded, mapping) != MergeOutcome::Merged) return false;
  } else {
    try {
      refreshMesh(loaded, mapping);  // mergedCount stays 0
    } catch (const std::bad_alloc&) {
      return false;
    }
    program.mesh = std::move(loaded);
  }

  image.kind = ObjectKind::ThreeDS;
  shell.objectFile = std::move(image);
  platform.requestRepaint();
  return true;
}

void loadRawTexture(Program& program, Platform& platform) {
  ShellState& shell = program.shell;
  if (!platform.openFileDialog(kRawFilters, 2, shell.textureDialogName)) return;
  if (!readWholeFile(shell.textureDialogName, shell.rawTextureBuffer) ||
      !loadRawTextureBytes(shell.rawTextureBuffer.data(), shell.rawTextureBuffer.size(),
                           program.maps.textureImage.data())) {
    shell.rawTextureBuffer.clear();
    platform.messageBox(kBadRawTextureMessage);
    return;
  }
  platform.requestRepaint();
}

}  // namespace karvex
