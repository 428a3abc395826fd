#pragma once
// Vectors and 3 by 3 matrices. Points are row vectors: p' = p.x * row 0 + p.y * row 1 +
// p.z * row 2. Normalisation uses an exact reciprocal square root so that images are the
// same on every machine.

#include <cstddef>

namespace karvex {

struct Vector3f {
  float x, y, z;
};
static_assert(sizeof(Vector3f) == 12, "Vector3f must stay packed");

// Row-major 3 by 3 matrix: m[0..2] is row 0.
struct Matrix3 {
  float m[9];
};

// Row-major 4 by 4 matrix; only the first three lanes of a result are stored.
struct Matrix4 {
  float m[16];
};

inline Vector3f difference(Vector3f a, Vector3f b) { return {b.x - a.x, b.y - a.y, b.z - a.z}; }

inline Vector3f cross(Vector3f a, Vector3f b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float dot(Vector3f a, Vector3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Scales v to unit length. A zero-length or non-finite vector becomes (0, 0, 0): the
// normal of a degenerate face, which every consumer handles (it looks up the map centre).
Vector3f normalized(Vector3f v);
inline void normalize(Vector3f& v) { v = normalized(v); }

// Same rule on four components (light directions, the shadow plane normal).
void normalize4(float v[4]);

// out[i] = in[i] * M for i < n; in and out may be the same array.
void transformArray(const Matrix3& matrix, const Vector3f* in, Vector3f* out, size_t n);
// out[i] = in.x * row 0 + in.y * row 1 + in.z * row 2 + row 3 (three lanes stored).
void transformArray4(const Matrix4& matrix, const Vector3f* in, Vector3f* out, size_t n);

Vector3f transformPoint(const Matrix3& matrix, Vector3f p);

void scaleMatrix(Matrix3& matrix, float k);

// adjugate / determinant, the determinant in double precision. A singular matrix gives
// the identity (it does not arise with the rotation matrices the program inverts).
Matrix3 invertMatrix(const Matrix3& matrix);

// Rows (cb*cc, cb*sc, -sb), (sa*sb*cc - ca*sc, sa*sb*sc + ca*cc, sa*cb),
// (ca*sb*cc + sa*sc, ca*sb*sc - sa*cc, ca*cb): x turns first, then y, then z.
Matrix3 eulerRotation(float sa, float ca, float sb, float cb, float sc, float cc);

// Turns row vectors by the angle (sin s, cos c) about the unit axis u, right-handed.
Matrix3 axisRotation(Vector3f u, float s, float c);

}  // namespace karvex
