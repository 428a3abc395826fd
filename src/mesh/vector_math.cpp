/*
 * Normalises vectors, applies matrices to points and builds, scales and inverts those matrices.
 * Points are row vectors multiplied from the left, with matrices stored row by row, and the
 * builders, the inverse and the transforms all rely on that layout. Degenerate input yields a
 * plain value, a zero vector or an identity matrix, so callers get no error signal.
 */
#include "mesh/vector_math.h"

#include <cmath>

namespace karvex {

namespace {

// 1 / sqrt(lengthSquared), or 0 when the length is zero or not finite (a degenerate
// vector then scales to zero instead of to infinities or NaN).
float reciprocalLength(float lengthSquared) {
  // The negated comparison also catches NaN. Components near 1e20 overflow when squared and give 0
  // too.
  if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return 0.0f;
  return 1.0f / std::sqrt(lengthSquared);
}

}  // namespace

Vector3f normalized(Vector3f v) {
  // The squared length sums (x*x + y*y) + z*z, the order of two horizontal additions with a
  // zero fourth lane.
  const float k = reciprocalLength(dot(v, v));
  // Returned directly because an infinite component times 0 would be NaN.
  if (k == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x * k, v.y * k, v.z * k};
}

void normalize4(float v[4]) {
  // Two horizontal additions: (x*x + y*y) + (z*z + w*w).
  const float lengthSquared = (v[0] * v[0] + v[1] * v[1]) + (v[2] * v[2] + v[3] * v[3]);
  const float k = reciprocalLength(lengthSquared);
  // The fourth component counts towards the length and is scaled as well: (1, 1, 1, 1) becomes 0.5
  // in each.
  for (int i = 0; i < 4; ++i) v[i] = k == 0.0f ? 0.0f : v[i] * k;
}

Vector3f transformPoint(const Matrix3& matrix, Vector3f p) {
  const float* m = matrix.m;
  // Each row is the image of an axis: (1, 0, 0) maps to (m[0], m[1], m[2]).
  return {(p.x * m[0] + p.y * m[3]) + p.z * m[6], (p.x * m[1] + p.y * m[4]) + p.z * m[7],
          (p.x * m[2] + p.y * m[5]) + p.z * m[8]};
}

void transformArray(const Matrix3& matrix, const Vector3f* in, Vector3f* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = transformPoint(matrix, in[i]);
}

void transformArray4(const Matrix4& matrix, const Vector3f* in, Vector3f* out, size_t n) {
  const float* m = matrix.m;
  for (size_t i = 0; i < n; ++i) {
    // The copy lets out be the same array as in, since y and z are still needed after out[i].x is
    // known.
    const Vector3f p = in[i];
    // The translation sits in m[12] to m[14]. The fourth column is ignored, so there is no
    // perspective divide.
    out[i] = {((p.x * m[0] + p.y * m[4]) + p.z * m[8]) + m[12],
              ((p.x * m[1] + p.y * m[5]) + p.z * m[9]) + m[13],
              ((p.x * m[2] + p.y * m[6]) + p.z * m[10]) + m[14]};
  }
}

void scaleMatrix(Matrix3& matrix, float k) {
  for (float& entry : matrix.m) entry *= k;
}

Matrix3 invertMatrix(const Matrix3& matrix) {
  // Double precision limits the cancellation in the differences of products below.
  double m[9];
  for (int i = 0; i < 9; ++i) m[i] = matrix.m[i];
  const double det = m[0] * m[4] * m[8] + m[3] * m[7] * m[2] + m[6] * m[1] * m[5] -
                     m[0] * m[7] * m[5] - m[6] * m[4] * m[2] - m[3] * m[1] * m[8];
  // A singular matrix gives the identity, so a caller that must tell the cases apart has to test
  // for it separately.
  if (det == 0.0 || !std::isfinite(det)) return {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  // Transposed cofactors, in the same row order as the input: for diagonal (2, 4, 5) the
  // determinant is 40 and the first entry 20 / 40 = 0.5.
  const double adjugate[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8],
                              m[1] * m[5] - m[2] * m[4], m[5] * m[6] - m[3] * m[8],
                              m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                              m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7],
                              m[0] * m[4] - m[1] * m[3]};
  Matrix3 inverse;
  for (int i = 0; i < 9; ++i) inverse.m[i] = static_cast<float>(adjugate[i] / det);
  return inverse;
}

// Takes sine and cosine pairs and turns a row vector about x by a, then y by b, then z by c;
// swapping the order gives another matrix.
Matrix3 eulerRotation(float sa, float ca, float sb, float cb, float sc, float cc) {
  return {{cb * cc, cb * sc, -sb,                                  //
           sa * sb * cc - ca * sc, sa * sb * sc + ca * cc, sa * cb,  //
           ca * sb * cc + sa * sc, ca * sb * sc - sa * cc, ca * cb}};
}

// The axis u must have unit length, or the result is no pure rotation. With u = (0, 0, 1), s = 1,
// c = 0, the x axis goes to the y axis.
Matrix3 axisRotation(Vector3f u, float s, float c) {
  const float x = u.x, y = u.y, z = u.z;
  const float t = 1.0f - c;
  return {{x * x + (1.0f - x * x) * c, x * y * t + z * s, x * z * t - y * s,  //
           x * y * t - z * s, y * y + (1.0f - y * y) * c, y * z * t + x * s,  //
           x * z * t + y * s, y * z * t - x * s, z * z + (1.0f - z * z) * c}};
}

}  // namespace karvex
