// Import of a 1,000,000-triangle mesh written as OBJ, binary PLY and binary STL (generated
// here, in a temporary folder): our readers from the file to the imported mesh, the same
// files through assimp (triangulation and joining of identical vertices, when the library
// is there), and the simplification of the mesh to fit.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fileio/file_bytes.h"
#include "fileio/mesh_fitting.h"
#include "fileio/object_file.h"

#if KARVEX_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace karvex {
namespace {

// A wavy torus of 1,000 x 500 quads: 500,000 vertices and 1,000,000 triangles.
constexpr uint32_t kRings = 1000, kSides = 500;

// Owns the temporary folder and the one mesh that all three files describe. The constructor must
// set the paths and call buildTorus before the writers, which read positions and triangles. Both
// arrays stay in memory afterwards, because the simplification benchmark copies them instead of
// reading a file.
struct BenchFiles {
  std::filesystem::path folder;
  std::string obj, ply, stl;
  std::vector<Vector3f> positions;
  std::vector<uint32_t> triangles;

  BenchFiles() {
    // The random suffix keeps two runs apart; with a shared name, the destructor of one would
    // delete the files of the other.
    folder = std::filesystem::temp_directory_path() /
             ("karvex-import-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    obj = (folder / "torus.obj").string();
    ply = (folder / "torus.ply").string();
    stl = (folder / "torus.stl").string();
    buildTorus();
    writeObj();
    writePly();
    writeStl();
  }
  ~BenchFiles() { std::filesystem::remove_all(folder); }

  void buildTorus() {
    const double twoPi = 6.283185307179586;
    for (uint32_t i = 0; i < kRings; ++i) {
      for (uint32_t j = 0; j < kSides; ++j) {
        const double a = twoPi * i / kRings, b = twoPi * j / kSides;
        // The distance from the axis runs from 1.95 to 4.05. The factor 17 is whole, so the waves
        // meet without a step where the last ring joins the first.
        const double radius = 3.0 + (1.0 + 0.05 * std::sin(17 * a)) * std::cos(b);
        positions.push_back({static_cast<float>(radius * std::cos(a)),
                             static_cast<float>(radius * std::sin(a)),
                             static_cast<float>(std::sin(b))});
      }
    }
    // The remainders close the grid in both directions without repeated seam vertices: for cell
    // (999, 499) the corner (i + 1, j + 1) becomes (1000, 500) and gives index 0.
    const auto index = [](uint32_t i, uint32_t j) { return (i % kRings) * kSides + j % kSides; };
    for (uint32_t i = 0; i < kRings; ++i) {
      for (uint32_t j = 0; j < kSides; ++j) {
        // Both triangles share the diagonal from (i, j) to (i + 1, j + 1): cell (0, 0) gives 0,
        // 500, 501 and 0, 501, 1.
        for (const uint32_t k : {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j),
                                 index(i + 1, j + 1), index(i, j + 1)}) {
          triangles.push_back(k);
        }
      }
    }
  }
  void writeObj() const {
    FILE* out = std::fopen(obj.c_str(), "w");
    for (const Vector3f& p : positions) std::fprintf(out, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
    for (size_t k = 0; k < triangles.size(); k += 3) {
      // OBJ counts vertices from 1, so the first face is written as 1 501 502.
      std::fprintf(out, "f %u %u %u\n", triangles[k] + 1, triangles[k + 1] + 1,
                   triangles[k + 2] + 1);
    }
    std::fclose(out);
  }
  void writePly() const {
    std::ofstream out(ply, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << positions.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face "
        << triangles.size() / 3 << "\nproperty list uchar int vertex_indices\nend_header\n";
    // Written straight from memory, so this relies on a little-endian machine, as the header
    // declares, and on Vector3f being three floats without padding.
    out.write(reinterpret_cast<const char*>(positions.data()),
              static_cast<std::streamsize>(positions.size() * sizeof(Vector3f)));
    // A face takes 13 bytes: the corner count, then three 4-byte indices. They are declared as
    // signed int but stay below 500,000, so the unsigned bytes read the same.
    for (size_t k = 0; k < triangles.size(); k += 3) {
      const char three = 3;
      out.write(&three, 1);
      out.write(reinterpret_cast<const char*>(&triangles[k]), 12);
    }
  }
  void writeStl() const {
    std::ofstream out(stl, std::ios::binary);
    // Blanks keep the header from beginning with "solid", the word that opens a text STL.
    const std::string header(80, ' ');
    out.write(header.data(), 80);
    const uint32_t count = static_cast<uint32_t>(triangles.size() / 3);
    out.write(reinterpret_cast<const char*>(&count), 4);
    // A record is 50 bytes (normal 12, corners 36, attribute 2), so the file has 84 + 50,000,000
    // bytes. STL has no indices: 500,000 vertices become 3,000,000 written corners.
    for (size_t k = 0; k < triangles.size(); k += 3) {
      const float normal[3] = {0, 0, 0};
      out.write(reinterpret_cast<const char*>(normal), 12);
      for (int c = 0; c < 3; ++c) {
        out.write(reinterpret_cast<const char*>(&positions[triangles[k + c]]), 12);
      }
      const uint16_t attribute = 0;
      out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
  }
};

// The first call builds the mesh and writes all three files, even if the filter selects one
// format. Callers fetch their path or arrays before their timing loop, so this work is not
// measured. The folder goes when the static object is destroyed at normal exit.
const BenchFiles& benchFiles() {
  static const BenchFiles files;
  return files;
}

// Our import: the file read whole, its kind, the reader.
void importFile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // Declared inside the loop, so each pass starts empty and its time includes allocating and
    // freeing both objects.
    ObjectFileImage image;
    ImportedMesh mesh;
    if (!readWholeFile(path, image.bytes)) state.SkipWithError("cannot read the file");
    image.kind = classifyObjectFile(image.bytes.data(), image.bytes.size(), path);
    if (!importObjectFile(image, path, mesh)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(mesh.triangles.data());
    state.counters["vertices"] = static_cast<double>(mesh.vertexCount());
    state.counters["faces"] = static_cast<double>(mesh.faceCount());
  }
}

void BM_ImportObj(benchmark::State& state) { importFile(state, benchFiles().obj); }
void BM_ImportPly(benchmark::State& state) { importFile(state, benchFiles().ply); }
void BM_ImportStl(benchmark::State& state) { importFile(state, benchFiles().stl); }
// The fixed count replaces the library's own search for a suitable number of passes.
BENCHMARK(BM_ImportObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportStl)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole fit of the 1,000,000 triangles: welding and simplification to 65,534 faces.
void BM_SimplifyToFit(benchmark::State& state) {
  ImportedMesh source;
  source.positions = benchFiles().positions;
  source.triangles = benchFiles().triangles;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh copy, made with the clock stopped, gives each pass the full 1,000,000 triangles
    // rather than the result of the pass before.
    ImportedMesh mesh = source;
    state.ResumeTiming();
    FitCounts reached;
    if (!simplifyToFit(mesh, &reached)) state.SkipWithError("does not fit");
    state.counters["vertices"] = static_cast<double>(reached.vertices);
    state.counters["faces"] = static_cast<double>(reached.faces);
  }
}
BENCHMARK(BM_SimplifyToFit)->Unit(benchmark::kMillisecond)->Iterations(3);

#if KARVEX_HAVE_ASSIMP
void assimpImport(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // The importer owns the scene it returns, so the counters are read before it goes out of
    // scope; freeing the scene is part of the measured time.
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    if (scene == nullptr) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
    if (scene != nullptr && scene->mNumMeshes > 0) {
      state.counters["vertices"] = scene->mMeshes[0]->mNumVertices;
      state.counters["faces"] = scene->mMeshes[0]->mNumFaces;
    }
  }
}
void BM_AssimpObj(benchmark::State& state) { assimpImport(state, benchFiles().obj); }
void BM_AssimpPly(benchmark::State& state) { assimpImport(state, benchFiles().ply); }
void BM_AssimpStl(benchmark::State& state) { assimpImport(state, benchFiles().stl); }
BENCHMARK(BM_AssimpObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpStl)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
}  // namespace karvex

// Stands outside the namespaces because it defines main, which must be global.
BENCHMARK_MAIN();
