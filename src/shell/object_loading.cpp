// Keys "N" and "M" (load or merge a 3DS object) and "X" (load a raw texture).

#include <algorithm>

#include "fileio/file_bytes.h"
#include "fileio/raw_texture.h"
#include "fileio/reader_3ds.h"
#include "shell/shell.h"

namespace karvex {
namespace {

constexpr FileFilter kRawFilters[] = {
    {"raw file 512X512 (*.raw)", "*.raw"},
    {"All files (*.*)", "*.*"},
};

}  // namespace

std::optional<uint16_t> loadObjectFile(Program& program, Platform& platform, LoadMode mode) {
  ShellState& shell = program.shell;
  Mesh& mesh = program.mesh;
  if (!platform.openFileDialog(kObjectFilters, 3, shell.objectDialogName)) return std::nullopt;

  ObjectFileImage image;
  if (!readWholeFile(shell.objectDialogName, image.bytes)) return std::nullopt;
  const std::optional<MeshCounts> counts = read3dsCounts(image.bytes.data(), image.bytes.size());
  if (!counts) return std::nullopt;  // this flow reads 3DS files only

  const uint32_t oldVertices = mode == LoadMode::Merge ? mesh.vertexCount : 0;
  const uint32_t oldFaces = mode == LoadMode::Merge ? mesh.faceCount : 0;
  if (oldVertices + counts->vertices > kMaxMeshElements ||
      oldFaces + counts->faces > kMaxMeshElements) {
    return std::nullopt;
  }

  std::vector<Vector3f> positions(oldVertices + counts->vertices + kVertexSlack, Vector3f{});
  std::vector<FaceIndices> faces(oldFaces + counts->faces + kFaceSlack, FaceIndices{});
  if (mode == LoadMode::Merge) {
    std::copy_n(mesh.faces.begin(), oldFaces, faces.begin());
    std::copy_n(mesh.positions.begin(), oldVertices, positions.begin());
    normalizeToUnitBox(positions.data(), oldVertices);
  }
  if (!read3dsMesh(image.bytes.data(), image.bytes.size(), positions.data() + oldVertices,
                   faces.data() + oldFaces)) {
    return std::nullopt;
  }
  normalizeToUnitBox(positions.data() + oldVertices, counts->vertices);
  for (uint32_t f = oldFaces; f < oldFaces + counts->faces; ++f) {
    faces[f].a = static_cast<uint16_t>(faces[f].a + oldVertices);
    faces[f].b = static_cast<uint16_t>(faces[f].b + oldVertices);
    faces[f].c = static_cast<uint16_t>(faces[f].c + oldVertices);
  }

  mesh.vertexCount = static_cast<uint16_t>(oldVertices + counts->vertices);
  mesh.faceCount = static_cast<uint16_t>(oldFaces + counts->faces);
  mesh.positions = std::move(positions);
  mesh.faces = std::move(faces);
  allocateDerived(mesh);

  image.kind = ObjectKind::ThreeDS;
  shell.objectFile = std::move(image);
  platform.requestRepaint();
  return static_cast<uint16_t>(counts->vertices);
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
