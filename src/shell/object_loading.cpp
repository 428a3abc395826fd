// Keys "N" and "M" (load or merge a 3DS object) and "X" (load a raw texture).

#include <iostream>
#include <new>
#include <string>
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

// The path as it goes into a one-line message: control bytes become \xNN.
std::string printablePath(const std::string& path) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

void reportLoadFailure(const char* what, const std::string& path, const LoadFailure& failure) {
  std::cerr << "karvex: cannot load " << what << " '" << printablePath(path)
            << "': " << describeLoadFailure(failure) << "\n";
}

bool loadObjectFile(Program& program, Platform& platform, LoadMode mode) {
  ShellState& shell = program.shell;
  if (!platform.openFileDialog(kObjectFilters, 3, shell.objectDialogName)) return false;
  const std::string& path = shell.objectDialogName;
  // Nothing is shown for a refused file; standard error says why.
  LoadFailure failure;
  const auto refuse = [&](LoadProblem problem) {
    if (problem != LoadProblem::None) failure = {problem, 0, {}};
    reportLoadFailure("object", path, failure);
    return false;
  };

  ObjectFileImage image;
  if (!readWholeFile(path, image.bytes, &failure)) return refuse(LoadProblem::None);
  const std::optional<MeshCounts> counts =
      read3dsCounts(image.bytes.data(), image.bytes.size(), &failure);
  if (!counts) return refuse(LoadProblem::None);  // this flow reads 3DS files only

  // The new object in a mesh of its own; the current mesh changes only once it is complete.
  const TexMapping mapping = currentTexMapping(program.controls);
  Mesh loaded;
  loaded.vertexCount = static_cast<uint16_t>(counts->vertices);
  loaded.faceCount = static_cast<uint16_t>(counts->faces);
  try {
    allocateMesh(loaded);
    if (!read3dsMesh(image.bytes.data(), image.bytes.size(), loaded.positions.data(),
                     loaded.faces.data())) {
      return refuse(LoadProblem::NotA3dsObject);  // not reached: the counts accepted it
    }
    if (mode == LoadMode::Replace) refreshMesh(loaded, mapping);  // mergedCount stays 0
  } catch (const std::bad_alloc&) {
    return refuse(LoadProblem::OutOfMemory);
  }
  if (mode == LoadMode::Merge) {
    switch (mergeMesh(program.mesh, loaded, mapping)) {
      case MergeOutcome::Merged: break;
      case MergeOutcome::TooLarge: return refuse(LoadProblem::TooManyElements);
      case MergeOutcome::OutOfMemory: return refuse(LoadProblem::OutOfMemory);
    }
  } else {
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
  // Only the first 786,432 bytes are used, so only they are read, whatever the file's size.
  LoadFailure failure;
  if (!readFilePrefix(shell.textureDialogName, kRawTextureBytes, shell.rawTextureBuffer,
                      &failure)) {
    shell.rawTextureBuffer.clear();
    reportLoadFailure("texture", shell.textureDialogName, failure);
    platform.messageBox(kBadRawTextureMessage);
    return;
  }
  loadRawTextureBytes(shell.rawTextureBuffer.data(), shell.rawTextureBuffer.size(),
                      program.maps.textureImage.data());
  platform.requestRepaint();
}

}  // namespace karvex
