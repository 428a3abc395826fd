// The ASCII export: fixed header lines, one line per vertex, two per face. The spacing of
// every literal is part of the format and is kept exactly.

#include "fileio/writer_asc.h"

#include <charconv>
#include <cmath>

#include "fileio/writer_file.h"

namespace karvex {
namespace {

constexpr int kFractionDigits = 6;
constexpr double kTwoTo64 = 18446744073709551616.0;

void appendUnsigned(std::string& out, uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

// The integer part n = a truncated; a is finite and not negative.
void appendIntegerPart(std::string& out, double n) {
  if (n < kTwoTo64) {
    appendUnsigned(out, static_cast<uint64_t>(n));
    return;
  }
  // Beyond 64 bits the value is still an exact integer: print all of its digits.
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof digits, n, std::chars_format::fixed, 0);
  out.append(digits, result.ptr);
}

void appendFloat(std::string& out, float value) {
  out.push_back(std::signbit(value) ? '-' : ' ');
  if (!std::isfinite(value)) {
    out.append("0.0");
    return;
  }
  const double a = std::fabs(static_cast<double>(value));
  const double n = std::trunc(a);
  appendIntegerPart(out, n);
  out.push_back('.');
  double r = a - n;
  for (int k = 0; k < kFractionDigits; ++k) {
    r *= 10.0;
    const double d = std::trunc(r);
    r -= d;
    out.push_back(static_cast<char>('0' + static_cast<int>(d)));
    if (r == 0.0) break;
  }
}

}  // namespace

std::string formatUnsigned(uint64_t value) {
  std::string out;
  appendUnsigned(out, value);
  return out;
}

std::string formatFloat(float value) {
  std::string out;
  appendFloat(out, value);
  return out;
}

std::string buildObjectAsc(const Mesh& mesh) {
  std::string out;
  // About 60 bytes per vertex line and 80 per face (two lines).
  out.reserve(160 + 60 * size_t{mesh.vertexCount} + 80 * size_t{mesh.faceCount});

  out.append("Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n");
  out.append("Named Object: \"Object01\"\r\n");
  out.append("Tri-mesh, Vertices:  ");
  appendUnsigned(out, mesh.vertexCount);
  out.append(" Faces:  ");
  appendUnsigned(out, mesh.faceCount);
  out.append(" \r\n");

  out.append("Vertex list: \r\n");
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vector3f& v = mesh.screenVertices[i];
    out.append("Vertex  ");
    appendUnsigned(out, i);
    out.append(":  X: ");
    appendFloat(out, v.x);
    out.append(" Y: ");
    appendFloat(out, v.y);
    out.append(" Z: ");
    appendFloat(out, v.z);
    out.append("\r\n");
  }

  out.append("Face list: \r\n");
  for (uint32_t j = 0; j < mesh.faceCount; ++j) {
    const FaceIndices& f = mesh.faces[j];
    out.append("Face ");
    appendUnsigned(out, j);
    out.append(":    A: ");
    appendUnsigned(out, f.a);
    out.append("  B:  ");
    appendUnsigned(out, f.b);
    out.append(" C: ");
    appendUnsigned(out, f.c);
    out.append("  AB:1 BC:1 CA:1  \r\n");
    out.append("Material:\"r0g0b255a255\"\r\n");
  }
  return out;
}

bool writeObjectAsc(const Mesh& mesh, const std::filesystem::path& directory,
                    std::error_code* error) {
  if (mesh.screenVertices.size() < mesh.vertexCount || mesh.faces.size() < mesh.faceCount) {
    if (error != nullptr) *error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  const std::string text = buildObjectAsc(mesh);
  const std::error_code result =
      replaceFileContents(directory / "object.asc", text.data(), text.size());
  if (error != nullptr) *error = result;
  return !result;
}

}  // namespace karvex
