/*
 * Pins down the conventions of the vector and matrix functions: row vectors times matrices stored
 * row by row, right-handed turns, and zero or identity as the answer to degenerate input.
 * Rotations are built from sine and cosine rather than an angle, and are judged mostly by where
 * transformPoint sends a point. The inverse is judged by multiplying it back with a local matrix
 * product and against a result worked out by hand.
 */
#include "mesh/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace karvex {
namespace {

// The tolerance is absolute. Between 16 and 32 neighbouring floats are about 1.9e-6 apart, so for
// the larger expected values below the default amounts to equality.
void expectNear(Vector3f actual, Vector3f expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  // The braces zero the matrix, which the += below needs.
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[3 * i + j] += a.m[3 * i + k] * b.m[3 * k + j];
  return r;
}

// The exact comparisons require x * (1 / length) with a correctly rounded reciprocal; a fast
// square root estimate could miss them in the last bits.
TEST(Normalize, ScalesToUnitLengthWithExactReciprocalSquareRoot) {
  const Vector3f n = normalized({3.0f, 4.0f, 0.0f});
  EXPECT_EQ(n.x, 3.0f * (1.0f / 5.0f));
  EXPECT_EQ(n.y, 4.0f * (1.0f / 5.0f));
  EXPECT_EQ(n.z, 0.0f);
  Vector3f v{1.0f, -2.0f, 2.0f};
  normalize(v);
  expectNear(v, {1.0f / 3, -2.0f / 3, 2.0f / 3});
}

TEST(Normalize, DegenerateVectorsBecomeZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each entry breaks a plain division by the length: 1e-30 squared underflows to 0 in float, and
  // infinity would end as inf * 0, which is NaN. EXPECT_EQ treats -0 and 0 as equal, so the sign
  // of a zero result is left open.
  const Vector3f cases[] = {{0, 0, 0}, {-0.0f, 0, 0}, {nan, 1, 0}, {inf, 0, 0}, {1e-30f, 0, 0}};
  for (const Vector3f& v : cases) {
    const Vector3f n = normalized(v);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
  }
}

TEST(Normalize, FourComponents) {
  float v[4] = {0.5f, 0.5f, 1.0f, 0.0f};
  // The squares sum to 1.5, so the factor is 1 / sqrt(1.5) = 0.816497.
  normalize4(v);
  EXPECT_NEAR(v[0], 0.408248f, 1e-6f);
  EXPECT_NEAR(v[1], 0.408248f, 1e-6f);
  EXPECT_NEAR(v[2], 0.816497f, 1e-6f);
  EXPECT_EQ(v[3], 0.0f);
  float w[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Four ones have length 2 and give 0.5; a length over three lanes would give 0.577.
  normalize4(w);  // all four lanes take part
  for (float c : w) EXPECT_EQ(c, 0.5f);
  float zero[4] = {0, 0, 0, 0};
  normalize4(zero);
  for (float c : zero) EXPECT_EQ(c, 0.0f);
}

TEST(Transform, RowVectorRuleInPlace) {
  const Matrix3 m{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
  Vector3f points[2] = {{1, 0, 0}, {1, 1, 2}};
  // Input and output are the same array, so all three coordinates must be read before one is
  // written. With x of the second point already replaced by 19, y would come out as 19 * 2 + 5 +
  // 16 = 59 instead of 23.
  transformArray(m, points, points, 2);
  expectNear(points[0], {1, 2, 3});
  expectNear(points[1], {1 + 4 + 14, 2 + 5 + 16, 3 + 6 + 18});
  expectNear(transformPoint(m, {0, 0, 1}), {7, 8, 9});
}

TEST(Transform, FourByFourAddsRowThree) {
  // Row three is the translation: x = 1 * 1 + 10 = 11. The nines in the last column must have no
  // effect, neither as a term nor as a divisor.
  const Matrix4 m{{1, 0, 0, 9, 0, 2, 0, 9, 0, 0, 3, 9, 10, 20, 30, 9}};
  const Vector3f in[1] = {{1, 1, 1}};
  Vector3f out[1];
  transformArray4(m, in, out, 1);
  expectNear(out[0], {11, 22, 33});
}

TEST(Matrix, ScaleAndInvert) {
  Matrix3 m = eulerRotation(std::sin(0.3f), std::cos(0.3f), std::sin(1.1f), std::cos(1.1f),
                            std::sin(-2.0f), std::cos(-2.0f));
  scaleMatrix(m, 2.0f);
  // The inverse of a rotation scaled by 2 is just its transpose divided by 4, so this half alone
  // would not notice an inverse that only handles that form; the general matrix below does.
  const Matrix3 product = multiply(m, invertMatrix(m));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f) << i;

  const Matrix3 general{{2, 0, 1, 1, 3, 0, 0, 1, 4}};  // det = 25
  const Matrix3 inverse = invertMatrix(general);
  const float expected[9] = {12, 1, -3, -4, 8, 1, 1, -2, 6};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(inverse.m[i], expected[i] / 25) << i;
}

TEST(Matrix, SingularInvertsToIdentity) {
  // Row one is twice row zero, so the determinant is exactly 0.
  const Matrix3 singular{{1, 2, 3, 2, 4, 6, 0, 0, 1}};
  const Matrix3 inverse = invertMatrix(singular);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inverse.m[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
}

TEST(Rotation, EulerTurnsXFirstThenYThenZ) {
  const float a = 0.4f, b = -1.2f, c = 2.5f;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  const Matrix3 whole = eulerRotation(sa, ca, sb, cb, sc, cc);
  // Sine 0 with cosine 1 means no turn about that axis, which isolates one factor at a time.
  const Matrix3 onlyX = eulerRotation(sa, ca, 0, 1, 0, 1);
  const Matrix3 onlyY = eulerRotation(0, 1, sb, cb, 0, 1);
  const Matrix3 onlyZ = eulerRotation(0, 1, 0, 1, sc, cc);
  const Vector3f p{0.3f, -0.7f, 0.2f};
  // Turns about different axes do not commute, so another order would send p elsewhere. The
  // innermost call is the first turn.
  expectNear(transformPoint(whole, p),
             transformPoint(onlyZ, transformPoint(onlyY, transformPoint(onlyX, p))));
}

TEST(Rotation, AxisRotationAboutPrincipalAxesIsRightHanded) {
  const float s = 1.0f, c = 0.0f;  // 90 degrees
  struct Case {
    Vector3f axis, in, out;
  };
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  // With the opposite handedness the first case would give (0, -1, 0).
  for (const Case& k : cases) expectNear(transformPoint(axisRotation(k.axis, s, c), k.in), k.out);
}

TEST(Rotation, AxisRotationAgreesWithEulerAndKeepsTheAxis) {
  const float t = 0.8f, s = std::sin(t), c = std::cos(t);
  const Matrix3 aboutX = axisRotation({1, 0, 0}, s, c);
  const Matrix3 eulerX = eulerRotation(s, c, 0, 1, 0, 1);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(aboutX.m[i], eulerX.m[i], 1e-7f) << i;

  // axisRotation gets a unit axis here, and the projection below needs one too.
  const Vector3f u = normalized({1, 2, -2});
  const Matrix3 r = axisRotation(u, s, c);
  expectNear(transformPoint(r, u), u);
  const Vector3f p{0.5f, -1.0f, 0.25f};
  const Vector3f q = transformPoint(r, p);
  EXPECT_NEAR(dot(q, q), dot(p, p), 1e-6f);
  // Turned by t: the parts perpendicular to u make the angle t.
  const auto perpendicular = [&](Vector3f v) {
    // For unit u, d * u is the part of v along the axis; subtracting it leaves the part that
    // turns.
    const float d = dot(v, u);
    return Vector3f{v.x - d * u.x, v.y - d * u.y, v.z - d * u.z};
  };
  const Vector3f pp = perpendicular(p), qp = perpendicular(q);
  // Both parts have the same length, so dividing by its square leaves cos(t). A turn by -t would
  // pass as well, which is why the sign of the cross product is checked next.
  EXPECT_NEAR(dot(pp, qp) / dot(pp, pp), c, 1e-6f);
  // Right-handed: (p x q) points along u.
  EXPECT_GT(dot(cross(pp, qp), u), 0.0f);
}

}  // namespace
}  // namespace karvex
