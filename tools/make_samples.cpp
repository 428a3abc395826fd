// Writes the sample objects of samples/:
//   torus_knot.3ds  a tube along the (2, 3) torus knot, one object
//   spheres.3ds     a UV sphere and a cube as two named objects, with the chunks real
//                   exports carry around them: versions, a material, a light and a camera
//                   object, mapping coordinates, material and smoothing groups, a keyframer
//   ring.asc        a torus in the ASCII export format
// Usage: make_samples [DIRECTORY]   (default: samples)
//
//   make_samples --large FILE   writes a wavy sheet of the largest size an object may have,
//                               65,534 vertices (217 x 302) and 65,016 faces, as one .3ds
//                               object (for timing startup and the mesh tools; not kept)

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/writer_asc.h"
#include "fileio/writer_file.h"
#include "mesh/mesh.h"

namespace {

using karvex::FaceIndices;
using karvex::Vector3f;

constexpr double kPi = 3.14159265358979323846;

struct Shape {
  std::vector<Vector3f> vertices;
  std::vector<FaceIndices> faces;
};

Vector3f add(Vector3f a, Vector3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3f scaled(Vector3f a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vector3f unit(Vector3f a) {
  const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return scaled(a, 1.0f / length);
}

uint16_t index(int i) { return static_cast<uint16_t>(i); }

// Quads of a rings-by-sides grid closed in both directions, two triangles each, wound
// (ring i, side j) -> (i + 1, j) -> (i + 1, j + 1).
void addClosedGrid(Shape& shape, int rings, int sides) {
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < sides; ++j) {
      const int v00 = i * sides + j;
      const int v01 = i * sides + (j + 1) % sides;
      const int v10 = ((i + 1) % rings) * sides + j;
      const int v11 = ((i + 1) % rings) * sides + (j + 1) % sides;
      shape.faces.push_back({index(v00), index(v10), index(v11)});
      shape.faces.push_back({index(v00), index(v11), index(v01)});
    }
  }
}

// The (2, 3) torus knot: twice around the axis while three times through the hole.
Vector3f knotPoint(double t) {
  const double r = 2.0 + std::cos(3.0 * t);
  return {static_cast<float>(r * std::cos(2.0 * t)), static_cast<float>(r * std::sin(2.0 * t)),
          static_cast<float>(-std::sin(3.0 * t))};
}

// A round tube along the knot; its cross-sections follow the curve's Frenet frame, which
// closes up after one period, so the tube has no seam.
Shape torusKnot(int segments, int sides, float radius) {
  Shape shape;
  const double dt = 2.0 * kPi / segments;
  for (int i = 0; i < segments; ++i) {
    const Vector3f before = knotPoint((i - 1) * dt);
    const Vector3f here = knotPoint(i * dt);
    const Vector3f after = knotPoint((i + 1) * dt);
    const Vector3f tangent = unit(add(after, scaled(before, -1.0f)));
    const Vector3f normal = unit(add(add(after, before), scaled(here, -2.0f)));
    // N x T, so that the sides run clockwise around T and the faces of addClosedGrid
    // wind counter-clockwise seen from outside.
    const Vector3f binormal = karvex::cross(normal, tangent);
    for (int j = 0; j < sides; ++j) {
      const double a = 2.0 * kPi * j / sides;
      const Vector3f offset = add(scaled(normal, static_cast<float>(radius * std::cos(a))),
                                  scaled(binormal, static_cast<float>(radius * std::sin(a))));
      shape.vertices.push_back(add(here, offset));
    }
  }
  addClosedGrid(shape, segments, sides);
  return shape;
}

Shape torus(int rings, int sides, float major, float minor) {
  Shape shape;
  for (int i = 0; i < rings; ++i) {
    const double u = 2.0 * kPi * i / rings;
    for (int j = 0; j < sides; ++j) {
      const double v = 2.0 * kPi * j / sides;
      const double r = major + minor * std::cos(v);
      shape.vertices.push_back({static_cast<float>(r * std::cos(u)),
                                static_cast<float>(r * std::sin(u)),
                                static_cast<float>(minor * std::sin(v))});
    }
  }
  addClosedGrid(shape, rings, sides);
  return shape;
}

// Poles at vertices 0 (top) and 1 (bottom), then stacks - 1 rings of slices vertices.
Shape uvSphere(int stacks, int slices, float radius) {
  Shape shape;
  shape.vertices.push_back({0, 0, radius});
  shape.vertices.push_back({0, 0, -radius});
  for (int s = 1; s < stacks; ++s) {
    const double polar = kPi * s / stacks;
    for (int k = 0; k < slices; ++k) {
      const double azimuth = 2.0 * kPi * k / slices;
      shape.vertices.push_back({static_cast<float>(radius * std::sin(polar) * std::cos(azimuth)),
                                static_cast<float>(radius * std::sin(polar) * std::sin(azimuth)),
                                static_cast<float>(radius * std::cos(polar))});
    }
  }
  const auto ring = [slices](int s, int k) { return index(2 + (s - 1) * slices + k % slices); };
  for (int k = 0; k < slices; ++k) shape.faces.push_back({0, ring(1, k), ring(1, k + 1)});
  for (int s = 1; s + 1 < stacks; ++s) {
    for (int k = 0; k < slices; ++k) {
      shape.faces.push_back({ring(s, k), ring(s + 1, k), ring(s + 1, k + 1)});
      shape.faces.push_back({ring(s, k), ring(s + 1, k + 1), ring(s, k + 1)});
    }
  }
  for (int k = 0; k < slices; ++k) {
    shape.faces.push_back({1, ring(stacks - 1, k + 1), ring(stacks - 1, k)});
  }
  return shape;
}

Shape cube(Vector3f centre, float half) {
  Shape shape;
  for (int corner = 0; corner < 8; ++corner) {
    shape.vertices.push_back({centre.x + ((corner & 1) ? half : -half),
                              centre.y + ((corner & 2) ? half : -half),
                              centre.z + ((corner & 4) ? half : -half)});
  }
  // Two triangles per side, counter-clockwise seen from outside.
  const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    shape.faces.push_back({q[0], q[1], q[2]});
    shape.faces.push_back({q[0], q[2], q[3]});
  }
  return shape;
}

// A chunk of the 3D Studio format: id, its own data, then its nested chunks.
struct Chunk {
  uint16_t id;
  std::vector<uint8_t> data;
  std::vector<Chunk> children;

  Chunk& u16(uint16_t v) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Chunk& u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
  }
  Chunk& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  Chunk& text(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    return *this;
  }
  Chunk& bytes(std::initializer_list<uint8_t> list) {
    data.insert(data.end(), list);
    return *this;
  }
  Chunk& child(Chunk c) {
    children.push_back(std::move(c));
    return *this;
  }

  void appendTo(std::vector<uint8_t>& out) const {
    const size_t start = out.size();
    out.resize(start + 6);
    out.insert(out.end(), data.begin(), data.end());
    for (const Chunk& c : children) c.appendTo(out);
    const uint32_t length = static_cast<uint32_t>(out.size() - start);
    out[start] = static_cast<uint8_t>(id);
    out[start + 1] = static_cast<uint8_t>(id >> 8);
    for (int b = 0; b < 4; ++b) out[start + 2 + b] = static_cast<uint8_t>(length >> (8 * b));
  }
};

Chunk chunk(uint16_t id) { return Chunk{id, {}, {}}; }

// A named object with a triangle mesh; mapped adds planar mapping coordinates between the
// vertex and face lists, material names the group that covers all faces.
Chunk meshObject(const std::string& name, const Shape& shape, bool mapped,
                 const std::string& material) {
  Chunk vertices = chunk(0x4110);
  vertices.u16(index(static_cast<int>(shape.vertices.size())));
  for (const Vector3f& v : shape.vertices) vertices.f32(v.x).f32(v.y).f32(v.z);

  Chunk faces = chunk(0x4120);
  faces.u16(index(static_cast<int>(shape.faces.size())));
  for (const FaceIndices& f : shape.faces) faces.u16(f.a).u16(f.b).u16(f.c).u16(0x0007);
  Chunk group = chunk(0x4130);
  group.text(material).u16(index(static_cast<int>(shape.faces.size())));
  for (size_t j = 0; j < shape.faces.size(); ++j) group.u16(index(static_cast<int>(j)));
  faces.child(std::move(group));
  Chunk smoothing = chunk(0x4150);
  for (size_t j = 0; j < shape.faces.size(); ++j) smoothing.u32(1);
  faces.child(std::move(smoothing));

  Chunk mesh = chunk(0x4100);
  mesh.child(std::move(vertices));
  if (mapped) {
    Chunk mapping = chunk(0x4140);
    mapping.u16(index(static_cast<int>(shape.vertices.size())));
    for (const Vector3f& v : shape.vertices) mapping.f32(0.5f + 0.5f * v.x).f32(0.5f + 0.5f * v.y);
    mesh.child(std::move(mapping));
  }
  mesh.child(std::move(faces));
  Chunk axes = chunk(0x4160);  // local axes (identity) and origin
  for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) {
    axes.f32(v);
  }
  mesh.child(std::move(axes));

  Chunk object = chunk(0x4000);
  object.text(name).child(std::move(mesh));
  return object;
}

Chunk colourChunk(uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
  Chunk colour = chunk(0x0011);
  colour.bytes({r, g, b});
  Chunk c = chunk(id);
  c.child(std::move(colour));
  return c;
}

std::vector<uint8_t> file3ds(std::vector<Chunk> editorChunks, bool keyframer) {
  Chunk editor = chunk(0x3D3D);
  editor.children = std::move(editorChunks);
  Chunk main = chunk(0x4D4D);
  main.child(std::move(chunk(0x0002).u32(3)));  // format version
  main.child(std::move(editor));
  if (keyframer) {
    Chunk header = chunk(0xB00A);
    header.u16(5).text("MAXSCENE").u32(100);
    Chunk frames = chunk(0xB008);
    frames.u32(0).u32(100);
    main.child(std::move(chunk(0xB000).child(std::move(header)).child(std::move(frames))));
  }
  std::vector<uint8_t> out;
  main.appendTo(out);
  return out;
}

bool save(const std::filesystem::path& path, const void* data, size_t size) {
  const bool ok = !karvex::replaceFileContents(path, data, size);  // no error
  std::printf("%s %s (%zu bytes)\n", ok ? "wrote" : "FAILED", path.string().c_str(), size);
  return ok;
}

}  // namespace

// A 217 by 302 grid of vertices over a wavy sheet, one triangle per cell (alternating
// diagonals).
Shape largeSheet() {
  constexpr int kColumns = 302, kRows = 217;
  Shape sheet;
  for (int j = 0; j < kRows; ++j) {
    for (int i = 0; i < kColumns; ++i) {
      const float x = 2.0f * i / (kColumns - 1) - 1.0f, y = 2.0f * j / (kRows - 1) - 1.0f;
      sheet.vertices.push_back({x, y, 0.15f * std::sin(9.0f * x) * std::cos(7.0f * y)});
    }
  }
  for (int j = 0; j + 1 < kRows; ++j) {
    for (int i = 0; i + 1 < kColumns; ++i) {
      const int a = j * kColumns + i, b = a + 1, c = a + kColumns, d = c + 1;
      if ((i + j) % 2 == 0) {
        sheet.faces.push_back({index(a), index(b), index(d)});
      } else {
        sheet.faces.push_back({index(a), index(d), index(c)});
      }
    }
  }
  return sheet;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--large") {
    const std::vector<uint8_t> bytes = file3ds({meshObject("Sheet", largeSheet(), false, "")}, false);
    return save(argv[2], bytes.data(), bytes.size()) ? 0 : 1;
  }
  const std::filesystem::path directory = argc > 1 ? argv[1] : "samples";
  bool ok = true;

  {
    const Shape knot = torusKnot(160, 10, 0.4f);
    const std::vector<uint8_t> bytes =
        file3ds({std::move(chunk(0x3D3E).u32(3)), meshObject("Knot", knot, false, "Gold")}, false);
    ok = save(directory / "torus_knot.3ds", bytes.data(), bytes.size()) && ok;
  }

  {
    Chunk material = chunk(0xAFFF);
    material.child(std::move(chunk(0xA000).text("Blue")));
    material.child(colourChunk(0xA010, 0, 0, 40));
    material.child(colourChunk(0xA020, 30, 60, 220));
    material.child(colourChunk(0xA030, 255, 255, 255));

    Chunk spot = chunk(0x4610);
    spot.f32(0).f32(0).f32(0).f32(30).f32(45);  // target, hotspot, falloff
    Chunk light = chunk(0x4600);
    light.f32(5).f32(-5).f32(8).child(std::move(chunk(0x0010).f32(1).f32(1).f32(0.9f)));
    light.child(std::move(spot));
    Chunk lightObject = chunk(0x4000);
    lightObject.text("Light01").child(std::move(light));

    Chunk camera = chunk(0x4700);
    camera.f32(0).f32(-10).f32(3).f32(0).f32(0).f32(0).f32(0).f32(35);  // eye, target, bank, lens
    Chunk cameraObject = chunk(0x4000);
    cameraObject.text("Camera01").child(std::move(camera));

    std::vector<Chunk> editor;
    editor.push_back(std::move(chunk(0x3D3E).u32(3)));  // mesh version
    editor.push_back(std::move(material));
    editor.push_back(std::move(chunk(0x0100).f32(1.0f)));  // master scale
    editor.push_back(meshObject("Sphere01", uvSphere(16, 24, 1.0f), true, "Blue"));
    editor.push_back(std::move(lightObject));
    editor.push_back(meshObject("Cube01", cube({1.3f, 0.4f, -0.6f}, 0.35f), false, "Blue"));
    editor.push_back(std::move(cameraObject));
    const std::vector<uint8_t> bytes = file3ds(std::move(editor), true);
    ok = save(directory / "spheres.3ds", bytes.data(), bytes.size()) && ok;
  }

  {
    const Shape ring = torus(32, 12, 1.0f, 0.3f);
    karvex::Mesh mesh;
    mesh.vertexCount = index(static_cast<int>(ring.vertices.size()));
    mesh.faceCount = index(static_cast<int>(ring.faces.size()));
    mesh.screenVertices = ring.vertices;
    mesh.faces = ring.faces;
    const std::string text = karvex::buildObjectAsc(mesh);
    ok = save(directory / "ring.asc", text.data(), text.size()) && ok;
  }
  return ok ? 0 : 1;
}
