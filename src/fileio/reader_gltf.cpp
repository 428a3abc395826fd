// The glTF reader: tinygltf parses the JSON and the buffers (through file callbacks that
// keep to the file's folder); the accessors, views, indices and node trees are checked here,
// since the library takes them as they stand.

#include "fileio/reader_gltf.h"

#include <tiny_gltf.h>

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "fileio/file_bytes.h"

namespace karvex {
namespace {

// Deeper JSON than any glTF file needs; the library copies "extras" recursively.
constexpr int kMaxJsonDepth = 64;

using Matrix4d = std::array<double, 16>;  // column-major, as glTF stores it

constexpr Matrix4d kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix4d multiply(const Matrix4d& a, const Matrix4d& b) {
  Matrix4d r{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  }
  return r;
}

// The node's local matrix: its "matrix", else translation * rotation * scale.
Matrix4d localMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    Matrix4d m;
    for (int k = 0; k < 16; ++k) m[k] = node.matrix[k];
    return m;
  }
  Matrix4d m = kIdentity;
  if (node.scale.size() == 3) {
    m[0] = node.scale[0];
    m[5] = node.scale[1];
    m[10] = node.scale[2];
  }
  if (node.rotation.size() == 4) {
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                 w = node.rotation[3];
    const Matrix4d r = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                        2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                        2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                        0, 0, 0, 1};
    m = multiply(r, m);
  }
  if (node.translation.size() == 3) {
    Matrix4d t = kIdentity;
    t[12] = node.translation[0];
    t[13] = node.translation[1];
    t[14] = node.translation[2];
    m = multiply(t, m);
  }
  return m;
}

// The deepest nesting of arrays and objects in the JSON text (strings skipped).
int jsonDepth(const char* text, size_t size) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t k = 0; k < size; ++k) {
    const char c = text[k];
    if (inString) {
      if (c == '\\') ++k;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

uint32_t littleWord(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The JSON chunk of a .glb image, or false when the chunks do not lie inside the image as
// its header's total length says: the JSON chunk, then no other chunk or a whole BIN chunk
// header and its data. (The library checks the BIN chunk's data against the total length
// without its 8-byte header, and so would read up to 8 bytes past the image.)
bool glbJsonChunk(const uint8_t* bytes, size_t size, const char*& json, size_t& length) {
  if (size < 20) return false;
  const uint64_t total = littleWord(bytes + 8);
  const uint64_t jsonEnd = 20 + uint64_t{littleWord(bytes + 12)};
  if (total > size || jsonEnd > total) return false;
  if (jsonEnd != total) {
    if (total - jsonEnd < 8) return false;
    const uint64_t binLength = littleWord(bytes + jsonEnd);
    if (binLength > total - jsonEnd - 8) return false;
  }
  json = reinterpret_cast<const char*>(bytes + 20);
  length = static_cast<size_t>(jsonEnd - 20);
  return true;
}

// The file callbacks: reads only safe relative names inside the folder, at most the size
// of an object file in all, and no images (only positions and triangles are taken).
struct FileBudget {
  const GltfFiles* files;
  uint64_t bytesLeft = kMaxObjectFileBytes;
};

bool looksLikeImage(const std::string& name) {
  static const char* const kImageSuffixes[] = {".png", ".jpg", ".jpeg", ".ktx2", ".webp",
                                               ".dds", ".bmp", ".gif", ".tga"};
  std::string lower;
  for (const char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* suffix : kImageSuffixes) {
    const size_t n = std::strlen(suffix);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0) return true;
  }
  return false;
}

// The library offers each name as given and once more as "./name".
std::string withoutDotSlash(const std::string& name) {
  return name.rfind("./", 0) == 0 ? name.substr(2) : name;
}

bool readableName(const std::string& name, const FileBudget& budget) {
  return !budget.files->folder.empty() && isSafeRelativeUri(name) && !looksLikeImage(name);
}

bool fileExists(const std::string& name, void* user) {
  const auto& budget = *static_cast<FileBudget*>(user);
  return readableName(withoutDotSlash(name), budget);
}

std::string expandFilePath(const std::string& name, void*) { return name; }

bool readFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
              void* user) {
  auto& budget = *static_cast<FileBudget*>(user);
  const std::string name = withoutDotSlash(path);
  if (!readableName(name, budget)) {
    if (err) *err = "not read";
    return false;
  }
  std::vector<uint8_t> bytes;
  LoadFailure failure;
  if (!readWholeFile(budget.files->folder + "/" + name, bytes, &failure, budget.bytesLeft)) {
    if (err) *err = describeLoadFailure(failure);
    return false;
  }
  budget.bytesLeft -= bytes.size();
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool writeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "not written";
  return false;
}

// Images are not decoded: only their names and bytes pass.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

// The first line of the library's message, control bytes dropped: one reason line.
std::string firstLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      if (!line.empty()) break;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) line += c;
  }
  return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

bool refuse(LoadFailure* failure, const std::string& why) {
  if (failure != nullptr) *failure = {LoadProblem::Invalid, 0, why};
  return false;
}

// Reads a typed accessor's elements, every one checked against its view and buffer.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model) : model_(model) {}

  // The accessor's data: start, element stride and count, with each element of elementBytes
  // lying inside the view and the buffer. A data pointer of null means all zeros (an
  // accessor without a view).
  bool locate(int index, size_t elementBytes, const uint8_t*& data, size_t& stride,
              size_t& count, std::string& why) const {
    if (index < 0 || static_cast<size_t>(index) >= model_.accessors.size()) {
      why = "an accessor index out of range";
      return false;
    }
    const tinygltf::Accessor& accessor = model_.accessors[index];
    if (accessor.sparse.isSparse) {
      why = "sparse accessors are not read";
      return false;
    }
    count = accessor.count;
    stride = elementBytes;
    data = nullptr;
    if (accessor.bufferView < 0) return true;
    if (static_cast<size_t>(accessor.bufferView) >= model_.bufferViews.size()) {
      why = "a buffer view index out of range";
      return false;
    }
    const tinygltf::BufferView& view = model_.bufferViews[accessor.bufferView];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model_.buffers.size()) {
      why = "a buffer index out of range";
      return false;
    }
    const std::vector<unsigned char>& buffer = model_.buffers[view.buffer].data;
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) {
      why = "a buffer view past the end of its buffer";
      return false;
    }
    if (view.byteStride != 0) stride = view.byteStride;
    if (stride < elementBytes) {
      why = "a buffer view stride shorter than its elements";
      return false;
    }
    if (count > 0) {
      // The last element must end inside the view: offset + (count - 1) * stride + size.
      const uint64_t last = count - 1;
      if (accessor.byteOffset > view.byteLength ||
          last > (view.byteLength - accessor.byteOffset) / stride ||
          last * stride + elementBytes > view.byteLength - accessor.byteOffset) {
        why = "an accessor past the end of its buffer view";
        return false;
      }
    }
    data = buffer.data() + view.byteOffset + accessor.byteOffset;
    return true;
  }

 private:
  const tinygltf::Model& model_;
};

struct SceneWalk {
  const tinygltf::Model& model;
  AccessorReader accessors;
  ImportedMesh& mesh;
  std::vector<uint8_t> visited;
  std::vector<uint32_t> corners;
  std::string why;

  bool addPrimitive(const tinygltf::Primitive& primitive, const Matrix4d& world) {
    const int mode = primitive.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN) {
      return true;  // points and lines are not taken
    }
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) return true;
    if (position->second < 0 ||
        static_cast<size_t>(position->second) >= model.accessors.size()) {
      why = "an accessor index out of range";
      return false;
    }
    const tinygltf::Accessor& positions = model.accessors[position->second];
    if (positions.type != TINYGLTF_TYPE_VEC3 ||
        positions.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
      why = "positions that are not three floats";
      return false;
    }
    const uint8_t* data = nullptr;
    size_t stride = 0, vertexCount = 0;
    if (!accessors.locate(position->second, 12, data, stride, vertexCount, why)) return false;
    if (mesh.vertexCount() + vertexCount > kMaxImportedElements) {
      why = "more than " + std::to_string(kMaxImportedElements) + " vertices in all";
      return false;
    }

    // The corners, as indices into this primitive's vertices.
    corners.clear();
    if (primitive.indices >= 0) {
      if (static_cast<size_t>(primitive.indices) >= model.accessors.size()) {
        why = "an accessor index out of range";
        return false;
      }
      const tinygltf::Accessor& indices = model.accessors[primitive.indices];
      size_t indexBytes = 0;
      switch (indices.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: indexBytes = 1; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: indexBytes = 2; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: indexBytes = 4; break;
        default: why = "indices that are not unsigned integers"; return false;
      }
      if (indices.type != TINYGLTF_TYPE_SCALAR) {
        why = "indices that are not scalars";
        return false;
      }
      const uint8_t* indexData = nullptr;
      size_t indexStride = 0, indexCount = 0;
      if (!accessors.locate(primitive.indices, indexBytes, indexData, indexStride, indexCount,
                            why)) {
        return false;
      }
      if (indexData == nullptr && indexCount > 0) {
        why = "indices without a buffer view";
        return false;
      }
      corners.reserve(indexCount);
      for (size_t k = 0; k < indexCount; ++k) {
        const uint8_t* at = indexData + k * indexStride;
        uint32_t index = at[0];
        if (indexBytes == 2) index |= at[1] << 8;
        if (indexBytes == 4) index = littleWord(at);
        if (index >= vertexCount) {
          why = "an index outside its primitive's vertices";
          return false;
        }
        corners.push_back(index);
      }
    } else {
      corners.resize(vertexCount);
      for (size_t k = 0; k < vertexCount; ++k) corners[k] = static_cast<uint32_t>(k);
    }

    const uint64_t base = mesh.positions.size();
    mesh.positions.reserve(base + vertexCount);
    for (size_t k = 0; k < vertexCount; ++k) {
      float p[3] = {0, 0, 0};
      if (data != nullptr) std::memcpy(p, data + k * stride, sizeof p);
      const double x = p[0], y = p[1], z = p[2];
      mesh.positions.push_back(
          {static_cast<float>(world[0] * x + world[4] * y + world[8] * z + world[12]),
           static_cast<float>(world[1] * x + world[5] * y + world[9] * z + world[13]),
           static_cast<float>(world[2] * x + world[6] * y + world[10] * z + world[14])});
    }
    for (uint32_t& corner : corners) corner += static_cast<uint32_t>(base);

    const size_t n = corners.size();
    if (mesh.faceCount() + n > kMaxImportedElements) {
      why = "more than " + std::to_string(kMaxImportedElements) + " triangles in all";
      return false;
    }
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      for (size_t k = 0; k + 2 < n; k += 3) {
        mesh.triangles.insert(mesh.triangles.end(), corners.begin() + k, corners.begin() + k + 3);
      }
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      appendStrip(mesh.triangles, corners.data(), n);
    } else {
      // A fan turns about its first corner: (c[k+1], c[k+2], c[0]).
      for (size_t k = 0; k + 2 < n; ++k) {
        mesh.triangles.push_back(corners[k + 1]);
        mesh.triangles.push_back(corners[k + 2]);
        mesh.triangles.push_back(corners[0]);
      }
    }
    return true;
  }

  // Depth-first, with an explicit stack: a deep tree cannot exhaust the call stack.
  bool addTree(int root) {
    std::vector<std::pair<int, Matrix4d>> stack = {{root, kIdentity}};
    while (!stack.empty()) {
      const auto [index, parent] = stack.back();
      stack.pop_back();
      if (index < 0 || static_cast<size_t>(index) >= model.nodes.size()) {
        why = "a node index out of range";
        return false;
      }
      if (visited[index]) {
        why = "a node cycle, or a node with two parents";
        return false;
      }
      visited[index] = 1;
      const tinygltf::Node& node = model.nodes[index];
      const Matrix4d world = multiply(parent, localMatrix(node));
      if (node.mesh >= 0) {
        if (static_cast<size_t>(node.mesh) >= model.meshes.size()) {
          why = "a mesh index out of range";
          return false;
        }
        for (const tinygltf::Primitive& primitive : model.meshes[node.mesh].primitives) {
          if (!addPrimitive(primitive, world)) return false;
        }
      }
      // Children in their order: pushed last to first.
      for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
        stack.emplace_back(*child, world);
      }
    }
    return true;
  }
};

}  // namespace

bool isSafeRelativeUri(const std::string& uri) {
  if (uri.empty() || uri.front() == '/') return false;
  // A scheme: letters, digits, "+", "-" or "." up to a ":" before any "/".
  const size_t colon = uri.find(':');
  if (colon != std::string::npos && colon < uri.find('/')) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = uri.find('/', start);
    const std::string part = uri.substr(start, end == std::string::npos ? end : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool readGltfMesh(const uint8_t* bytes, size_t size, bool binary, const GltfFiles& files,
                  ImportedMesh& mesh, LoadFailure* failure) {
  const char* json = reinterpret_cast<const char*>(bytes);
  size_t jsonLength = size;
  if (binary && !glbJsonChunk(bytes, size, json, jsonLength)) {
    return refuse(failure, "a binary glTF file whose chunks do not fit in it");
  }
  if (jsonDepth(json, jsonLength) > kMaxJsonDepth) {
    return refuse(failure, "JSON nested deeper than " + std::to_string(kMaxJsonDepth));
  }

  tinygltf::Model model;
  std::string error, warning;
  FileBudget budget{&files};
  try {
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&fileExists, &expandFilePath, &readFile, &writeFile, &budget});
    loader.SetImageLoader(&skipImage, nullptr);
    const bool parsed =
        binary ? loader.LoadBinaryFromMemory(&model, &error, &warning, bytes,
                                             static_cast<unsigned int>(size), "")
               : loader.LoadASCIIFromString(&model, &error, &warning, json,
                                            static_cast<unsigned int>(size), "");
    if (!parsed) return refuse(failure, firstLine(error.empty() ? warning : error));
  } catch (const std::bad_alloc&) {
    noteLoadFailure(failure, LoadProblem::OutOfMemory);
    return false;
  } catch (const std::exception& e) {
    return refuse(failure, firstLine(e.what()));
  }

  // No extension is read: one the file requires (Draco or meshopt compression, quantized
  // positions, ...) would leave the mesh wrong or missing.
  if (!model.extensionsRequired.empty()) {
    return refuse(failure,
                  "needs the extension " + firstLine(model.extensionsRequired[0]) + ", not read");
  }
  if (model.scenes.empty()) {
    noteLoadFailure(failure, LoadProblem::EmptyObject);
    return false;
  }
  const size_t sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (sceneIndex >= model.scenes.size()) return refuse(failure, "a scene index out of range");

  ImportedMesh read;
  SceneWalk walk{model, AccessorReader(model), read, std::vector<uint8_t>(model.nodes.size(), 0),
                 {}, {}};
  try {
    for (const int root : model.scenes[sceneIndex].nodes) {
      if (!walk.addTree(root)) return refuse(failure, walk.why);
    }
  } catch (const std::bad_alloc&) {
    noteLoadFailure(failure, LoadProblem::OutOfMemory);
    return false;
  }
  return takeReadMesh(read, mesh, failure);
}

}  // namespace karvex
