// Reading an object file of any kind (with the question whether to simplify a mesh that is
// too large), keys "N" and "M" (load or merge an object) and "X" (load a raw texture).

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <utility>

#include "fileio/file_bytes.h"
#include "fileio/mesh_fitting.h"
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

std::string countsText(uint64_t vertices, uint64_t faces) {
  return groupedCount(vertices) + " vertices and " + groupedCount(faces) + " faces";
}

// Fits an imported mesh into the limits, asking first unless --fit was given.
bool fitImportedMesh(const ShellState& shell, Platform& platform, const std::string& path,
                     ImportedMesh& mesh, LoadFailure& failure) {
  if (meshFits(mesh)) return true;
  const std::string counts = countsText(mesh.vertexCount(), mesh.faceCount());
  if (!shell.fitLargeMeshes) {
    const std::string question = "This mesh has " + counts +
                                 "; Karvex takes at most 65,534 of each.\n"
                                 "Simplify it to fit?";
    if (!platform.questionBox(question.c_str(), "Simplify", "Cancel")) {
      failure = {LoadProblem::TooManyElements, 0,
                 counts +
                     ", more than 65,534 vertices or faces; not simplified (--fit simplifies)"};
      return false;
    }
  }
  FitCounts reached;
  if (!simplifyToFit(mesh, &reached, &failure)) return false;
  std::cerr << "karvex: simplified '" << printablePath(path) << "' from " << counts << " to "
            << countsText(reached.vertices, reached.faces) << "\n";
  return true;
}

// A mesh with the image's kept imported arrays as positions and faces, not yet refreshed.
void meshFromImported(const ObjectFileImage& image, Mesh& mesh) {
  mesh.vertexCount = static_cast<uint16_t>(image.importedPositions.size());
  mesh.faceCount = static_cast<uint16_t>(image.importedFaces.size());
  allocateMesh(mesh);
  std::copy(image.importedPositions.begin(), image.importedPositions.end(),
            mesh.positions.begin());
  std::copy(image.importedFaces.begin(), image.importedFaces.end(), mesh.faces.begin());
}

}  // namespace

bool readObjectFile(ShellState& shell, Platform& platform, const std::string& path,
                    ObjectFileImage& image, LoadFailure& failure) {
  if (!readWholeFile(path, image.bytes, &failure)) return false;
  image.kind = classifyObjectFile(image.bytes.data(), image.bytes.size(), path);
  if (!isImportedKind(image.kind)) return true;
  try {
    ImportedMesh mesh;
    if (!importObjectFile(image, path, mesh, &failure)) return false;
    std::vector<uint8_t>().swap(image.bytes);  // read: only the mesh is needed from here on
    if (!fitImportedMesh(shell, platform, path, mesh, failure)) return false;
    keepImportedMesh(image, mesh);
  } catch (const std::bad_alloc&) {
    failure = {LoadProblem::OutOfMemory, 0, {}};
    return false;
  }
  return true;
}

void reportLoadFailure(const char* what, const std::string& path, const LoadFailure& failure) {
  std::cerr << "karvex: cannot load " << what << " '" << printablePath(path)
            << "': " << describeLoadFailure(failure) << "\n";
}

bool loadObjectFile(Program& program, Platform& platform, LoadMode mode) {
  ShellState& shell = program.shell;
  if (!platform.openFileDialog(kObjectFilters, kObjectFilterCount, shell.objectDialogName)) {
    return false;
  }
  const std::string& path = shell.objectDialogName;
  // Nothing is shown for a refused file; standard error says why.
  LoadFailure failure;
  const auto refuse = [&](LoadProblem problem) {
    if (problem != LoadProblem::None) failure = {problem, 0, {}};
    reportLoadFailure("object", path, failure);
    return false;
  };

  ObjectFileImage image;
  if (!readObjectFile(shell, platform, path, image, failure)) return refuse(LoadProblem::None);
  const bool imported = isImportedKind(image.kind);
  std::optional<MeshCounts> counts;
  if (!imported) {
    // An ASC file is refused here: this flow reads 3DS and the imported kinds only.
    counts = read3dsCounts(image.bytes.data(), image.bytes.size(), &failure);
    if (!counts) return refuse(LoadProblem::None);
  }

  // The new object in a mesh of its own; the current mesh changes only once it is complete.
  const TexMapping mapping = currentTexMapping(program.controls);
  Mesh loaded;
  try {
    if (imported) {
      meshFromImported(image, loaded);
    } else {
      loaded.vertexCount = static_cast<uint16_t>(counts->vertices);
      loaded.faceCount = static_cast<uint16_t>(counts->faces);
      allocateMesh(loaded);
      if (!read3dsMesh(image.bytes.data(), image.bytes.size(), loaded.positions.data(),
                       loaded.faces.data())) {
        return refuse(LoadProblem::NotA3dsObject);  // not reached: the counts accepted it
      }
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

  shell.objectFile = std::move(image);
  // A vertex drag held through the load would name another vertex at its release.
  program.editDrag = EditDrag{};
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
