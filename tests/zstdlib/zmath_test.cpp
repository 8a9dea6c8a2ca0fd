/*
 * Pins down the conventions of the engine's vector, matrix, quaternion and scalar math, by
 * hand-worked values and by comparing routines that must agree. A 3x3 frame keeps its z axis in
 * row 0 and its x axis in row 2, and vectors multiply from the left, so chained frames apply left
 * to right. Quaternions are stored x, y, z, w. Exact comparisons mark results that must not be
 * rounded; the near helpers allow for float error. Random draws come from scripted values, and the
 * checks that report by log are read through a capture.
 */
#include "engine/zstdlib/zmath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tests/common/lwtest.h"
#include "tests/common/scriptedrandom.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

const ZVec3 X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};

ZMat3 FromQuat(const ZQuat& q) {
  ZMat3 m;
  QuatToMat3(m, q);
  return m;
}

// A few frames far from the identity, for the round trips.
std::vector<ZMat3> SampleFrames() {
  std::vector<ZMat3> frames;
  // The axes have unit length, for example 0.48² + 0.6² + 0.64² = 0.2304 + 0.36 + 0.4096 = 1.
  // Other tests pick frames by index, so the order matters.
  const ZQuat qs[] = {QuatAxisAngle(Y, 0.7f), QuatAxisAngle(ZVec3{0.6f, 0.0f, 0.8f}, 2.5f),
                      QuatAxisAngle(ZVec3{0.48f, 0.6f, 0.64f}, -1.9f), QuatAxisAngle(X, 3.1415927f)};
  for (const ZQuat& q : qs) frames.push_back(FromQuat(q));
  return frames;
}

}  // namespace

TEST(ZMat3, IdentityIsStoredAntiDiagonally) {
  ZMat3 m;
  m.SetIdentity();
  const float expected[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  // Comparing bytes is stricter than comparing floats: a negative zero would fail here.
  EXPECT_EQ(0, memcmp(&m, expected, sizeof expected));
  EXPECT_EQ(m.LocalToParent(X), m.r[2]);
  EXPECT_EQ(m.LocalToParent(Z), m.r[0]);

  ZMat3 t;
  Mat3Transpose(t, m);
  EXPECT_EQ(t, m);
  for (const ZMat3& b : SampleFrames()) {
    ZMat3 product;
    // This is no plain array product: multiplying by the anti-diagonal array would reverse b's
    // rows. The routine must allow for the storage order, and with zeros and ones it does so
    // without rounding.
    Mat3MultiplyTo(product, m, b);
    EXPECT_TRUE(MatNear(product, b, 0));
    Mat3MultiplyTo(product, b, m);
    EXPECT_TRUE(MatNear(product, b, 0));
  }
}

TEST(ZMat3, LocalVectorsLandOnTheFrameRows) {
  ZMat3 m = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  EXPECT_EQ(m.LocalToParent(X), (ZVec3{7, 8, 9}));
  EXPECT_EQ(m.LocalToParent(Y), (ZVec3{4, 5, 6}));
  EXPECT_EQ(m.LocalToParent(Z), (ZVec3{1, 2, 3}));
  // The local coordinates are the dot products with the x, y and z axes, which are rows 2, 1 and
  // 0: (7, 4, 1).
  EXPECT_EQ(m.ParentToLocal(X), (ZVec3{7, 4, 1}));
  // The accessors refer to the rows themselves, so writing through them changes the matrix.
  EXPECT_EQ(&m.XAxis(), &m.r[2]);
  EXPECT_EQ(&m.ZAxis(), &m.r[0]);
}

TEST(ZMat3, MultiplyChainsFramesAndTransposedUndoesIt) {
  auto frames = SampleFrames();
  for (const ZMat3& a : frames) {
    for (const ZMat3& b : frames) {
      ZMat3 ab, back;
      Mat3MultiplyTo(ab, a, b);
      // The chained frame carries a local vector first through a, then through b.
      ZVec3 v = {0.3f, -1.2f, 2.0f};
      EXPECT_TRUE(VecNear(ab.LocalToParent(v), b.LocalToParent(a.LocalToParent(v))));
      // The transpose of a rotation is its inverse, so b cancels and a remains, up to rounding.
      Mat3MultiplyTransposedTo(back, ab, b);
      EXPECT_TRUE(MatNear(back, a));
      // In-place forms match.
      ZMat3 inPlace = a;
      // The destination is also an operand here. Exact equality with the separate form shows that
      // no element is read after it has been overwritten.
      Mat3Multiply(inPlace, b);
      EXPECT_EQ(inPlace, ab);
      Mat3MultiplyTransposed(inPlace, b);
      EXPECT_EQ(inPlace, back);
    }
    ZMat3 inverse, product;
    // For the product to be the identity frame, the transpose has to mirror the array about its
    // other diagonal: element [r][c] goes to [2 - c][2 - r].
    Mat3Transpose(inverse, a);
    Mat3MultiplyTo(product, a, inverse);
    EXPECT_TRUE(MatNear(product, Identity3()));
  }
}

TEST(ZMat3, AxisAngleBuildersTurnInOppositeSenses) {
  struct Case {
    ZVec3 axis;
    float degrees;
  } cases[] = {{Y, 90}, {X, 30}, {Z, -120}, {{0.6f, 0.0f, 0.8f}, 200}};
  for (const Case& c : cases) {
    ZMat3 rad, deg, transposed;
    Mat3FromAxisAngle(rad, c.axis, c.degrees * MathDegToRad);
    Mat3FromAxisAngleDeg(deg, c.degrees, c.axis.x, c.axis.y, c.axis.z);
    // Transposing a rotation reverses its sense, so one builder's result transposed must match the
    // other's.
    Mat3Transpose(transposed, rad);
    EXPECT_TRUE(MatNear(transposed, deg)) << c.degrees;
    // The radian builder is the right-handed turn of the quaternion conversion.
    EXPECT_TRUE(MatNear(rad, FromQuat(QuatAxisAngle(c.axis, c.degrees * MathDegToRad)))) << c.degrees;
  }
  // A quarter turn about y takes the x axis to -z.
  ZMat3 m;
  Mat3FromAxisAngle(m, Y, MathHalfPi);
  EXPECT_TRUE(VecNear(m.XAxis(), ZVec3{0, 0, -1}));
}

TEST(ZMat3, Inverse) {
  // The determinant is 2 * 12 + 1 * 1 = 25, well away from singular. The inverse is meant in the
  // array sense, with ones on the main diagonal of the product, unlike the anti-diagonal identity
  // frame.
  ZMat3 m = {{{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}}, inv;
  ASSERT_TRUE(Mat3Inverse(inv, m));
  // The array product m . inv is the ordinary identity.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += m.r[r][k] * inv.r[k][c];
      EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-6f);
    }
  ZMat3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 0}}};
  ZMat3 untouched = m;
  // The second row is twice the first, so there is no inverse; the function says so and leaves the
  // destination as it was.
  EXPECT_FALSE(Mat3Inverse(untouched, singular));
  EXPECT_EQ(untouched, m);
}

TEST(ZMat3, ScaleAbsTransformAndDoubles) {
  ZMat3 m;
  Mat3FromAxisAngle(m, Z, MathPi / 4);
  // A box of half sizes (1, 2, 3) turned 45 degrees about z.
  ZVec3 half = {1, -2, 3};
  // Uses absolute values throughout, so the sign of -2 drops out: x and y both become (1 + 2) *
  // 0.7071 = 2.1213. That is the half size of the upright box enclosing the turned one.
  Mat3AbsTransform(m, half);
  float s = std::sqrt(0.5f);
  EXPECT_TRUE(VecNear(half, ZVec3{3 * s, 3 * s, 3}));

  ZMat3 scaled = Identity3();
  // Each factor scales one axis, so x's factor 2 acts on row 2, not on row 0.
  Mat3ScaleAxes(scaled, ZVec3{2, 3, 4});
  EXPECT_EQ(scaled.XAxis(), (ZVec3{2, 0, 0}));
  EXPECT_EQ(scaled.YAxis(), (ZVec3{0, 3, 0}));
  EXPECT_EQ(scaled.ZAxis(), (ZVec3{0, 0, 4}));

  double d[9];
  Mat3ToDoubles(d, m);
  ZMat3 back;
  Mat3FromDoubles(back, d);
  // Every float fits a double exactly, so the round trip loses nothing.
  EXPECT_EQ(back, m);
  EXPECT_EQ(d[8], double(m.r[2][2]));
}

TEST(ZMat3, EulerRotationOfRowsAndColumns) {
  ZVec3 angles = {0.3f, -0.8f, 1.1f};
  ZMat3 m = SampleFrames()[1], rows = m, cols = m;
  Mat3RotateRowsEuler(rows, angles);
  for (int r = 0; r < 3; ++r) {
    ZVec3 expected;
    Vec3RotateEulerTo(expected, m.r[r], angles);
    EXPECT_TRUE(VecNear(rows.r[r], expected));
  }
  Mat3RotateColumnsEuler(cols, angles);
  // A column is read from row 2 up to row 0, because those rows hold the x, y and z axes in that
  // order.
  ZVec3 column = {m.r[2][1], m.r[1][1], m.r[0][1]};
  Vec3RotateEuler(column, angles);
  EXPECT_TRUE(VecNear(ZVec3{cols.r[2][1], cols.r[1][1], cols.r[0][1]}, column));
}

TEST(ZMat3, FromDirection) {
  ZMat3 m;
  Mat3FromDirection(m, &Z, nullptr);
  EXPECT_TRUE(MatNear(m, Identity3(), 0));

  const ZVec3 zero = {0, 0, 0}, tiny = {1e-5f, 0, 0};
  // A missing direction, a zero one and one of length 0.00001 are treated alike: the frame falls
  // back to looking along z.
  const ZVec3* defaults[] = {nullptr, &zero, &tiny};
  for (const ZVec3* dir : defaults) {
    Mat3FromDirection(m, dir, nullptr);
    EXPECT_EQ(m.ZAxis(), Z);
  }

  const ZVec3 up = {0, 1, 0}, slanted = {0.3f, 1, 0.2f};
  struct Case {
    ZVec3 dir;
    const ZVec3* up;
  } cases[] = {
      {{0, 1, 0}, nullptr},  // the reference axis becomes x
      {{0, -3, 0}, nullptr}, {{1, 2, 3}, nullptr},
      {{1, 2, 3}, &slanted}, {{0, 2, 0}, &up},  // up along the direction
      {{-4, 0, 1}, &up},
  };
  for (const Case& c : cases) {
    Mat3FromDirection(m, &c.dir, c.up);
    ZVec3 dir = c.dir;
    EXPECT_TRUE(VecNear(m.ZAxis(), dir.Normalize()));
    EXPECT_TRUE(IsOrthonormal(m)) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    // With an up vector the x axis is made perpendicular to it. That is not asked when up runs
    // almost along the direction, since a sideways axis cannot be derived from the two; there only
    // orthonormality is checked.
    if (c.up && std::fabs(Vec3Dot(*c.up, dir)) < 0.99f) {
      EXPECT_NEAR(Vec3Dot(m.XAxis(), *c.up), 0.0f, 1e-6f);
    }
  }
}

TEST(ZMat3, InterpolateEndsAndMiddles) {
  ZMat3 a = Identity3(), b, dst;
  Mat3FromAxisAngle(b, Y, 1.0f);
  // 0.00012 is just below 1 / 8192 = 0.000122, and 0.99995 is above 1 - 1 / 8192 = 0.999878. So
  // near the ends the input frame is returned exactly, not blended.
  Mat3Interpolate(dst, a, b, 0.00012f);
  EXPECT_EQ(dst, a);
  Mat3Interpolate(dst, a, b, 0.99995f);
  EXPECT_EQ(dst, b);

  // Close frames and frames turned far apart (the slerp path) both give a frame in between.
  for (float angle : {1.0f, 2.5f}) {
    Mat3FromAxisAngle(b, Y, angle);
    Mat3Interpolate(dst, a, b, 0.5f);
    EXPECT_TRUE(IsOrthonormal(dst)) << angle;
    EXPECT_NEAR(Vec3Angle(dst.ZAxis(), a.ZAxis()), angle / 2, 0.02f) << angle;
    // Both frames share the y axis they are turned about, so the blend must not tilt it.
    EXPECT_TRUE(VecNear(dst.YAxis(), Y)) << angle;
  }
}

TEST(ZMat3, OrthonormalizeKeepsTheUpAxis) {
  ZMat3 m = {{{0.1f, 0.05f, 1.1f}, {0.2f, 0.9f, 0.0f}, {1.0f, -0.1f, 0.2f}}};
  ZVec3 up = m.YAxis();
  // The y axis keeps its direction and only gets unit length; the other two axes are adjusted to
  // fit it.
  Mat3Orthonormalize(m);
  EXPECT_TRUE(IsOrthonormal(m));
  EXPECT_TRUE(VecNear(m.YAxis(), up.Normalize()));
}

TEST(ZMat3, CheckOrthonormalNamesTheBadAxes) {
  CoreEnvironment env;
  LogCapture log;
  // The result is true when something is wrong, so a good frame gives false and logs nothing.
  EXPECT_FALSE(Mat3CheckOrthonormal(Identity3()));
  EXPECT_EQ(log.text(), "");

  ZMat3 stretched = Identity3();
  stretched.XAxis().Scale(2);
  EXPECT_TRUE(Mat3CheckOrthonormal(stretched));
  EXPECT_TRUE(log.Contains("Mat Len 2.000000 XA Sucks"));
  EXPECT_FALSE(log.Contains("Mat Len 1.000000"));
  EXPECT_TRUE(log.Contains("Mat Dot 2.000000 XA Sucks"));
  // Only the x axis is stretched, yet the y axis reports a dot of 2 as well, while its length goes
  // unreported.
  EXPECT_TRUE(log.Contains("Mat Dot 2.000000 YA Sucks"));
  EXPECT_TRUE(log.Contains("extpolymath"));

  // Without clearing, the length message of the stretched frame would still be found below.
  log.Clear();
  ZMat3 mirrored = Identity3();
  // Mirroring keeps every length at 1, so only the dot test, with its -1, can tell a left-handed
  // frame.
  mirrored.ZAxis().Negate();
  ZMat3 before = mirrored;
  EXPECT_TRUE(Mat3CheckOrthonormal(mirrored));
  EXPECT_FALSE(log.Contains("Mat Len"));
  EXPECT_TRUE(log.Contains("Mat Dot -1.000000 ZA Sucks"));
  // The check only reports: it does not repair the frame.
  EXPECT_EQ(mirrored, before);
}

TEST(ZMat4, BuiltFromMatPosInRowVectorForm) {
  ZMatPos mp = {SampleFrames()[2], {5, -6, 7}};
  ZMat4 m;
  Mat4FromMatPos(m, mp);
  const float expectedRow3[4] = {5, -6, 7, 1};
  EXPECT_EQ(0, memcmp(m.m[3], expectedRow3, sizeof expectedRow3));
  // Here the rows run x, y, z and then the position, the reverse of the axis order inside ZMat3.
  EXPECT_EQ(m.m[0][0], mp.mat.XAxis().x);
  EXPECT_EQ(m.m[2][1], mp.mat.ZAxis().y);
  EXPECT_EQ(m.m[1][3], 0.0f);

  // A point as a row vector times the matrix goes where the node transform takes it.
  ZVec3 p = {1, 2, 3};
  // Only the first row is filled, so the first row of the product is the transformed point. Its w
  // of 1 brings in the position in row 3.
  ZMat4 point = {{{p.x, p.y, p.z, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}, out;
  Mat4Multiply(out, point, m);
  ZVec3 expected = mp.pos + mp.mat.LocalToParent(p);
  EXPECT_TRUE(VecNear(ZVec3{out.m[0][0], out.m[0][1], out.m[0][2]}, expected));
  EXPECT_FLOAT_EQ(out.m[0][3], 1.0f);

  ZMat4 t, tt;
  Mat4Transpose(t, m);
  EXPECT_EQ(t.m[0][3], 5.0f);
  // The copy is transposed in place and must give back m bit for bit, which would fail if a pair
  // of elements were swapped twice or not at all.
  tt = t;
  tt.Transpose();
  EXPECT_EQ(0, memcmp(&tt, &m, sizeof m));
  Mat4Copy(t, m);
  EXPECT_EQ(0, memcmp(&t, &m, sizeof m));
}

TEST(ZQuat, MatrixRoundTrips) {
  ZMat3 m;
  QuatToMat3(m, ZQuat{0, 0, 0, 1});
  EXPECT_EQ(m, Identity3());
  ZQuat q;
  Mat3ToQuat(q, Identity3());
  EXPECT_TRUE(QuatNear(q, ZQuat{0, 0, 0, 1}, 0));

  // Half turns about each axis take each branch of the conversion with a non-positive trace.
  const ZQuat cases[] = {QuatAxisAngle(X, MathPi),
                         QuatAxisAngle(Y, MathPi),
                         QuatAxisAngle(Z, MathPi),
                         QuatAxisAngle(ZVec3{0.6f, 0.0f, 0.8f}, 2.9f),
                         QuatAxisAngle(ZVec3{0.0f, 0.8f, 0.6f}, -3.0f),
                         QuatAxisAngle(ZVec3{0.48f, 0.6f, 0.64f}, 0.4f),
                         {0.5f, -0.5f, 0.5f, 0.5f}};
  // The half turns have trace -1, and the last entry has 4 * 0.5² - 1 = 0, the edge of that case.
  // The 0.4 turn has trace 1 + 2 * cos(0.4) = 2.84 and takes the ordinary path. A quaternion and
  // its negative give the same matrix, so the conversion may return either sign.
  for (const ZQuat& c : cases) {
    QuatToMat3(m, c);
    EXPECT_TRUE(IsOrthonormal(m));
    Mat3ToQuat(q, m);
    EXPECT_TRUE(SameRotation(q, c, 2e-6f));
  }

  // A quaternion that is not of unit length gives the matrix of its normalised form.
  ZQuat big = cases[5] * 3.0f;
  ZMat3 fromBig;
  QuatToMat3(fromBig, big);
  QuatToMat3(m, cases[5]);
  EXPECT_TRUE(MatNear(fromBig, m, 1e-6f));
}

TEST(ZQuat, FixedPointMatrixListsAxesXYZ) {
  s32 out[9];
  QuatToFixedMat3(out, ZQuat{0, 0, 0, 1});
  // One is stored as 2^30, which leaves room for values just below 2 in 32 bits.
  const s32 identity[9] = {1 << 30, 0, 0, 0, 1 << 30, 0, 0, 0, 1 << 30};
  EXPECT_EQ(0, memcmp(out, identity, sizeof identity));

  ZQuat q = QuatAxisAngle(Y, MathHalfPi);
  QuatToFixedMat3(out, q);
  ZMat3 m;
  QuatToMat3(m, q);
  EXPECT_EQ(out[2], TruncToInt32(m.XAxis().z * 1073741824.0f));
  EXPECT_EQ(out[6], TruncToInt32(m.ZAxis().x * 1073741824.0f));
  // The quarter turn takes x to -z, so this entry is close to -2^30 = -1073741824; the bound
  // leaves some room for float error.
  EXPECT_LT(out[2], -1073741000);
}

TEST(ZQuat, ProductsAndSmallOperations) {
  ZQuat a = QuatAxisAngle(Y, 0.5f), b = QuatAxisAngle(X, -1.2f), ab, ab2;
  QuatMultiply(ab, a, b);
  // The two forms differ in where the destination stands: first in QuatMultiply, last in
  // QuatMultiplyTo.
  QuatMultiplyTo(a, b, ab2);
  EXPECT_EQ(ab, ab2);
  // Hamilton product: i j = k.
  QuatMultiply(ab, ZQuat{1, 0, 0, 0}, ZQuat{0, 1, 0, 0});
  EXPECT_EQ(ab, (ZQuat{0, 0, 1, 0}));
  // The vector counts as a quaternion with w = 0, so the product is again i j = k.
  QuatFromVecMultiply(ab, ZVec3{1, 0, 0}, ZQuat{0, 1, 0, 0});
  EXPECT_EQ(ab, (ZQuat{0, 0, 1, 0}));

  ZQuat c;
  QuatCopy(a, c);
  EXPECT_EQ(c, a);
  // Adds into the second argument, so c now holds a + b, no longer of unit length.
  QuatAdd(b, c);
  EXPECT_TRUE(QuatNear(c, a + b));
  c.Conjugate();
  EXPECT_EQ(c.w, a.w + b.w);
  EXPECT_EQ(c.x, -(a.x + b.x));
  ZQuat zero = {0, 0, 0, 0};
  // A zero quaternion has no direction; it stays zero instead of turning into NaN.
  zero.Normalize();
  EXPECT_EQ(zero, (ZQuat{0, 0, 0, 0}));
  c.Normalize();
  EXPECT_NEAR(c.LengthSq(), 1.0f, 1e-6f);
}

TEST(ZQuat, LogExpRoundTrip) {
  for (float angle : {0.0f, 0.3f, 2.0f, 3.0f}) {
    ZQuat q = QuatAxisAngle(ZVec3{0.48f, 0.6f, 0.64f}, angle), l, back;
    QuatLog(q, l);
    EXPECT_EQ(l.w, 0.0f);
    // The logarithm is the axis times half the angle, so a turn of 2.0 gives length 1.0. At angle
    // 0 it is the zero vector, and the exponential must lead back to the identity.
    EXPECT_NEAR(std::sqrt(l.LengthSq()), angle / 2, 1e-5f);
    QuatExp(l, back);
    EXPECT_TRUE(QuatNear(back, q, 1e-5f)) << angle;
  }
}

TEST(ZQuat, SlerpBlendsCloseInputsLinearly) {
  ZQuat a = QuatAxisAngle(Y, 0.0f), b = QuatAxisAngle(Y, 0.8f), dst;
  // The dot product is cos(0.4) = 0.921, close enough for the linear blend.
  ASSERT_GT(QuatDot(a, b), 0.9f);
  QuatSlerp(dst, a, b, 0.5f);
  EXPECT_TRUE(QuatNear(dst, (a + b) * 0.5f, 0));
  // The blend is not renormalised: its squared length is (1 + 0.921) / 2 = 0.96. A caller that
  // needs a unit quaternion must normalise it.
  EXPECT_LT(dst.LengthSq(), 0.99f);

  // Far apart: a true spherical interpolation.
  b = QuatAxisAngle(Y, 2.0f);
  // The dot product is now cos(1) = 0.54, so the result keeps an even pace: a quarter of 2.0 is
  // 0.5.
  QuatSlerp(dst, a, b, 0.25f);
  EXPECT_TRUE(QuatNear(dst, QuatAxisAngle(Y, 0.5f)));

  // -b is the same rotation as b: sign alignment keeps the interpolation constant.
  ZQuat negB = b * -1.0f;
  for (float t : {0.0f, 0.3f, 1.0f}) {
    QuatSlerp(dst, negB, b, t);
    EXPECT_TRUE(QuatNear(dst, b)) << t;
  }
}

TEST(ZQuat, SlerpRawEndsAndOppositeInputs) {
  ZQuat from = QuatAxisAngle(X, 0.4f), to = QuatAxisAngle(Z, 1.4f), dst;
  QuatSlerpRaw(from, to, 0.0f, dst);
  EXPECT_TRUE(QuatNear(dst, from));
  QuatSlerpRaw(from, to, 1.0f, dst);
  EXPECT_TRUE(QuatNear(dst, to));

  ZQuat opposite = from * -1.0f;
  QuatSlerpRaw(from, opposite, 1.0f, dst);
  // The raw form does not align signs, and between exactly opposite inputs no single arc is
  // defined. It heads for a quaternion perpendicular to the first, so even at 1 it does not arrive
  // at the second input.
  EXPECT_TRUE(QuatNear(dst, ZQuat{-from.y, from.x, -from.w, from.z}));

  // The shortest form aligns first: from -> -from stays put.
  QuatSlerpShortest(from, opposite, 0.5f, dst);
  // It is the first input whose sign is flipped, so the result carries the sign of the second.
  EXPECT_TRUE(QuatNear(dst, opposite));
}

TEST(ZQuat, SquadPassesThroughItsKeys) {
  // The third key is negated on purpose: it is the same rotation, and the curve must not take the
  // long way round because of it.
  ZQuat q[4] = {QuatAxisAngle(Y, 0.0f), QuatAxisAngle(Y, 0.5f), QuatAxisAngle(Y, 1.0f) * -1.0f,
                QuatAxisAngle(Y, 1.5f)};
  ZQuat dst;
  // The curve runs from the second key at 0 to the third at 1; the outer keys only shape it.
  QuatSquad(dst, q[0], 0.0f, q[1], q[2], q[3]);
  EXPECT_TRUE(SameRotation(dst, q[1]));
  QuatSquad(dst, q[0], 1.0f, q[1], q[2], q[3]);
  EXPECT_TRUE(SameRotation(dst, q[2]));
  // Evenly spaced keys about one axis: the middle is the middle turn.
  QuatSquad(dst, q[0], 0.5f, q[1], q[2], q[3]);
  EXPECT_TRUE(SameRotation(dst, QuatAxisAngle(Y, 0.75f), 1e-5f));

  ZQuat control;
  // The neighbours lie equally far on either side, so their pulls cancel and the control point is
  // the middle key itself.
  QuatSquadControl(q[0], q[1], QuatAxisAngle(Y, 1.0f), control);
  EXPECT_TRUE(SameRotation(control, q[1], 1e-5f));
}

TEST(ZQuat, RotateTowardLimitsTheTurn) {
  ZQuat from = QuatAxisAngle(Y, 0.0f), to = QuatAxisAngle(Y, 2.0f), dst;
  struct Case {
    float maxAngle, minAngle, expectedTurn;
  } cases[] = {
      {0.2f, 0.0f, 0.4f},  // quaternion angles are half the turn
      {5.0f, 0.0f, 2.0f},
      {5.0f, 1.5f, 3.0f},  // a minimum step larger than the gap overshoots
  };
  // The gap between the inputs is 1.0 as a quaternion angle. The step is capped at 0.2 in the
  // first case, covers the gap in the second, and is raised to 1.5 in the third, a turn of 3.0.
  for (const Case& c : cases) {
    QuatRotateToward(dst, from, to, c.maxAngle, c.minAngle);
    EXPECT_TRUE(QuatNear(dst, QuatAxisAngle(Y, c.expectedTurn), 1e-5f)) << c.maxAngle << " " << c.minAngle;
  }
  // With no gap there is no arc to follow; the input comes back unchanged instead of being divided
  // by a sine of zero.
  QuatRotateToward(dst, from, from, 0.1f, 0.0f);
  EXPECT_EQ(dst, from);
  QuatRotateTowardShortest(dst, from, to * -1.0f, 0.2f, 0.0f);
  EXPECT_TRUE(SameRotation(dst, QuatAxisAngle(Y, 0.4f), 1e-5f));
}

TEST(ZQuat, CheckUnitLogsTheDeviation) {
  CoreEnvironment env;
  LogCapture log;
  EXPECT_FALSE(QuatCheckUnit(ZQuat{0, 0, 0, 1}));
  EXPECT_EQ(log.text(), "");
  // The log shows the deviation from 1, not the length: 1.5 is reported as 0.5.
  EXPECT_TRUE(QuatCheckUnit(ZQuat{0, 0, 0, 1.5f}));
  EXPECT_TRUE(log.Contains("Quat Len 0.500000 Sucks"));
}

TEST(ZScalar, AnglesAndRounding) {
  struct AngleCase {
    float x, y, expected;
  } angles[] = {{0, 0, 3 * MathPi / 2},   {-1, 0, MathPi},         {1, -1, 7 * MathPi / 4},
                {0, 2, MathPi / 2},       {0, -2, 3 * MathPi / 2}, {1, 0, 0},
                {-1, -1, 5 * MathPi / 4}, {1, 1, MathPi / 4},      {-1, 1, 3 * MathPi / 4}};
  // Angles run from 0 up to 2 pi, never negative: (1, -1) gives 7 pi / 4. The origin, which has no
  // angle, gives 3 pi / 2, the same as straight down.
  for (const AngleCase& c : angles)
    EXPECT_NEAR(AngleFromXY(c.x, c.y), c.expected, 1e-6f) << c.x << " " << c.y;

  struct RoundCase {
    float x;
    s32 expected;
  } rounds[] = {{-1.7f, -1}, {2.5f, 3},        {0.49f, 0},    {-0.5f, 0},
                {-2.6f, -2}, {1e10f, INT_MIN}, {NAN, INT_MIN}};
  // Rounding adds 0.5 and cuts towards zero, so negatives do not go to the nearest integer: -1.7 +
  // 0.5 = -1.2 gives -1. Values that do not fit and NaN give INT_MIN.
  for (const RoundCase& c : rounds) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;

  // Arguments slightly outside -1 to 1 arise from rounding; they are clamped, where a plain acos
  // would return NaN.
  EXPECT_EQ(SafeAcos(1.5f), 0.0f);
  EXPECT_EQ(SafeAcos(-1.5f), MathPi);
  EXPECT_NEAR(SafeAcos(0.0f), MathHalfPi, 1e-6f);
  float s, c;
  SinCos(s, c, MathPi / 6);
  EXPECT_NEAR(s, 0.5f, 1e-6f);
  EXPECT_NEAR(c, std::sqrt(3.0f) / 2, 1e-6f);
  EXPECT_EQ(MathTooSmall, 1.0f / 8192);
  EXPECT_EQ(MathNearlyOne, 1.0f - 1.0f / 8192);
}

TEST(ZScalar, RandomFloatRangeCoversTheIntegerRange) {
  ScriptedRandomSystem system;
  system.Push({0.0f, 1.0f, 0.5f});
  EXPECT_EQ(RandomFloatRange(2, 5), 2.0f);
  // The range is widened by one: 2 + 1.0 * (5 - 2 + 1) = 6. A draw of exactly 1 therefore lands
  // one above the upper limit.
  EXPECT_EQ(RandomFloatRange(2, 5), 6.0f);
  EXPECT_EQ(RandomFloatRange(-1, 0), -0.0f);
}

TEST(ZVec3, RandomUnitIsNeverZero) {
  ScriptedRandomSystem system;
  // Three draws make one vector. The first is scaled from length 0.5 to 1; the zero one and the
  // one of length 0.00001 are replaced by the x axis without drawing again, hence nine draws in
  // all.
  system.Push({0.3f, -0.4f, 0.0f, 0, 0, 0, 1e-5f, 0, 0});
  ZVec3 v;
  Vec3RandomUnit(v);
  EXPECT_TRUE(VecNear(v, ZVec3{0.6f, -0.8f, 0}));
  Vec3RandomUnit(v);
  EXPECT_EQ(v, X);
  Vec3RandomUnit(v);
  EXPECT_EQ(v, X);
  EXPECT_EQ(system.Draws(), 9);
}

TEST(ZVec3, ElementaryOperations) {
  ZVec3 a = {1, 2, 3}, b = {-2, 0.5f, 4}, dst;
  EXPECT_EQ(Vec3Cross(X, Y), Z);
  EXPECT_EQ(Vec3TripleProduct(X, Y, Z), 1.0f);
  // Swapping two rows flips the determinant's sign.
  EXPECT_EQ(Vec3Det3(Y, X, Z), -1.0f);
  EXPECT_EQ(Vec3Sub(a, b), (ZVec3{3, 1.5f, -1}));
  EXPECT_EQ(Vec3Neg(a), (ZVec3{-1, -2, -3}));
  EXPECT_EQ(Vec3Scale(a, 2), (ZVec3{2, 4, 6}));
  EXPECT_EQ(Vec3Dot(a, b), 11.0f);
  EXPECT_FLOAT_EQ(Vec3Distance(ZVec3{1, 1, 1}, ZVec3{4, 5, 1}), 5.0f);
  EXPECT_EQ(Vec3DistanceSq(ZVec3{1, 1, 1}, ZVec3{4, 5, 1}), 25.0f);
  Vec3ScaleTo(dst, a, -1);
  EXPECT_EQ(dst, Vec3Neg(a));
  Vec3NegateTo(dst, b);
  EXPECT_EQ(dst.Negate(), b);
  Vec3MulComponentsTo(dst, a, b);
  EXPECT_EQ(dst, (ZVec3{-2, 1, 12}));
  Vec3MulComponents(dst, ZVec3{2, 2, 0.5f});
  EXPECT_EQ(dst, (ZVec3{-4, 2, 6}));
  s32 ints[3];
  // Products are cut towards zero, so -2.5 gives -2, and 3e10 does not fit and gives INT_MIN.
  Vec3MulComponentsToInt(ints, ZVec3{1.5f, -2.5f, 3}, ZVec3{1, 1, 1e10f});
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], -2);
  EXPECT_EQ(ints[2], INT_MIN);

  ZVec3 m = a;
  Vec3Max(m, b);
  EXPECT_EQ(m, (ZVec3{1, 2, 4}));
  m = a;
  Vec3Min(m, b);
  EXPECT_EQ(m, (ZVec3{-2, 0.5f, 3}));

  ZVec3 v = {3, 4, 0};
  v.SetLength(10);
  EXPECT_TRUE(VecNear(v, ZVec3{6, 8, 0}));
  ZVec3 zero = {0, 0, 0};
  // A vector without direction cannot be stretched and stays zero.
  zero.SetLength(5);
  EXPECT_EQ(zero, (ZVec3{0, 0, 0}));
  Vec3NormalizeTo(dst, v);
  EXPECT_TRUE(VecNear(dst, ZVec3{0.6f, 0.8f, 0}));
}

TEST(ZVec3, SplitsAndPerpendiculars) {
  ZVec3 v = {3, 4, 5}, parallel, perpendicular;
  // Returns the signed length along the unit axis; the two parts add up to v again.
  EXPECT_EQ(Vec3SplitAlong(parallel, perpendicular, v, Y), 4.0f);
  EXPECT_EQ(parallel, (ZVec3{0, 4, 0}));
  EXPECT_EQ(perpendicular, (ZVec3{3, 0, 5}));
  Vec3RemoveComponent(v, Z);
  EXPECT_EQ(v, (ZVec3{3, 4, 0}));

  const ZVec3 inputs[] = {{1, 0, 0}, {0.2f, 1, 0}, {0, 0, -2}, {-0.95f, 0.1f, 0.3f}, {0.5f, 0.5f, 0.5f}};
  for (const ZVec3& in : inputs) {
    ZVec3 p;
    Vec3Perpendicular(p, in);
    // The product has to be exactly zero, not merely small. The length only has to be positive, so
    // callers cannot expect a unit vector.
    EXPECT_EQ(Vec3Dot(p, in), 0.0f);
    EXPECT_GT(p.LengthSq(), 0.0f);
  }
}

TEST(ZVec3, AngleAndEulerRotation) {
  EXPECT_NEAR(Vec3Angle(X, Y), MathHalfPi, 1e-6f);
  // Lengths are divided out before the angle is taken; a cosine rounded above 1 must not turn into
  // NaN.
  EXPECT_EQ(Vec3Angle(ZVec3{2, 0, 0}, ZVec3{3, 0, 0}), 0.0f);
  EXPECT_NEAR(Vec3Angle(X, ZVec3{-1, 0, 0}), MathPi, 1e-6f);

  struct Case {
    ZVec3 v, angles, expected;
  } cases[] = {
      {X, {0, 0, MathHalfPi}, Y},  // z angle turns in the x-y plane
      {Y, {MathHalfPi, 0, 0}, Z},  // x angle in the y-z plane
      {Z, {0, MathHalfPi, 0}, X},  // y angle in the z-x plane
      // z first, then x, then y.
      {X, {MathHalfPi, MathHalfPi, MathHalfPi}, X},
  };
  // In the last case z takes X to Y, x takes Y to Z, and y takes Z back to X; another order would
  // end elsewhere.
  for (const Case& c : cases) {
    ZVec3 dst;
    Vec3RotateEulerTo(dst, c.v, c.angles);
    EXPECT_TRUE(VecNear(dst, c.expected));
    ZVec3 inPlace = c.v;
    Vec3RotateEuler(inPlace, c.angles);
    EXPECT_EQ(inPlace, dst);
  }
}

TEST(ZVec3, SlerpTurnsAndScales) {
  ZVec3 a = {2, 0, 0}, b = {0, 0, 4}, dst;
  Vec3Slerp(dst, a, b, 0, 0);
  EXPECT_TRUE(VecNear(dst, a));
  Vec3Slerp(dst, a, b, 1, 1);
  EXPECT_TRUE(VecNear(dst, b));
  // The first fraction steers the direction and the second the length: halfway between 2 and 4 is
  // 3, and half of the right angle is 45 degrees.
  Vec3Slerp(dst, a, b, 0.5f, 0.5f);
  EXPECT_NEAR(dst.Length(), 3.0f, 1e-5f);
  EXPECT_NEAR(Vec3Angle(dst, a), MathPi / 4, 1e-5f);
  EXPECT_NEAR(dst.y, 0.0f, 1e-6f);
  // Direction and length move separately.
  Vec3Slerp(dst, a, b, 1, 0);
  EXPECT_TRUE(VecNear(dst, ZVec3{0, 0, 2}));

  // Parallel and opposite inputs take a reference axis.
  Vec3Slerp(dst, ZVec3{0, 1, 0}, ZVec3{0, 3, 0}, 0.5f, 0.5f);
  EXPECT_TRUE(VecNear(dst, ZVec3{0, 2, 0}));
  // Halfway through a half turn is 90 degrees from both inputs, so z must vanish while the length
  // stays 1.
  Vec3Slerp(dst, ZVec3{0, 0, 1}, ZVec3{0, 0, -1}, 0.5f, 0.5f);
  EXPECT_NEAR(dst.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(dst.z, 0.0f, 1e-5f);
  // A vector too short to have a direction starts from (1, 0, 0) of length 1.
  Vec3Slerp(dst, ZVec3{0, 0, 0}, ZVec3{0, 5, 0}, 0, 0);
  EXPECT_TRUE(VecNear(dst, X));
}

TEST(ZVec3, RotateTowardStepsOrArrives) {
  ZVec3 from = {1, 0, 0}, to = {0, 0, 3}, dst;
  EXPECT_FALSE(Vec3RotateToward(dst, from, to, MathPi / 4));
  EXPECT_NEAR(Vec3Angle(dst, from), MathPi / 4, 1e-5f);
  EXPECT_NEAR(Vec3Angle(dst, to), MathPi / 4, 1e-5f);
  // The length moves in step with the angle: half of the right angle is covered, so it is halfway
  // between 1 and 3.
  EXPECT_NEAR(dst.Length(), 2.0f, 1e-5f);

  ZVec3 near = {0.01f, 0, 3.0f};
  // The remaining angle is about 0.01 / 3 = 0.0033, less than the step, so the target is copied
  // exactly and true is returned.
  EXPECT_TRUE(Vec3RotateToward(dst, near, to, 0.1f));
  EXPECT_EQ(dst, to);

  // Exactly opposite: still turns by the step, about the vertical.
  EXPECT_FALSE(Vec3RotateToward(dst, ZVec3{0, 0, 1}, ZVec3{0, 0, -1}, 0.5f));
  EXPECT_NEAR(Vec3Angle(dst, Z), 0.5f, 1e-5f);
  EXPECT_NEAR(dst.y, 0.0f, 1e-6f);
  // Both vectors are vertical, so the vertical cannot serve as the axis of the turn; another is
  // needed.
  EXPECT_FALSE(Vec3RotateToward(dst, Y, ZVec3{0, -2, 0}, 0.5f));
  EXPECT_NEAR(Vec3Angle(dst, Y), 0.5f, 1e-5f);
}

TEST(ZVec2, Operations) {
  ZVec2 v = {0, 0};
  // Returns the length before normalising; 0 tells the caller that the vector was left as zero.
  EXPECT_EQ(v.Normalize(), 0.0f);
  EXPECT_EQ(v, (ZVec2{0, 0}));
  v = {3, 4};
  EXPECT_EQ(v.Normalize(), 5.0f);
  EXPECT_EQ(v, (ZVec2{0.6f, 0.8f}));

  ZVec2 n;
  // Only x and y count: the z of 9 affects neither the length nor the result.
  EXPECT_EQ(Vec2NormalizeFromVec3(n, ZVec3{0, -2, 9}), 2.0f);
  EXPECT_EQ(n, (ZVec2{0, -1}));

  ZVec2 a = {1, 2};
  Vec2Add(a, ZVec3{10, 20, 30});
  EXPECT_EQ(a, (ZVec2{11, 22}));
  Vec2Sub(a, ZVec2{1, 2});
  EXPECT_EQ(a, (ZVec2{10, 20}));
  ZVec2 dst;
  Vec2AddTo(dst, a, ZVec2{1, 1});
  EXPECT_EQ(dst, (ZVec2{11, 21}));
  Vec2SubTo(dst, a, ZVec3{1, 1, 5});
  EXPECT_EQ(dst, (ZVec2{9, 19}));
  Vec2MulComponents(dst, ZVec2{2, 0.5f});
  EXPECT_EQ(dst, (ZVec2{18, 9.5f}));
  Vec2ScaleTo(dst, a, 0.1f);
  EXPECT_TRUE(std::fabs(dst.x - 1) < 1e-6f && std::fabs(dst.y - 2) < 1e-6f);
  Vec2Min(a, ZVec2{15, 5});
  EXPECT_EQ(a, (ZVec2{10, 5}));
  EXPECT_EQ(a.Scale(2).Length(), std::sqrt(500.0f));
  EXPECT_EQ(Vec2DistanceSq(ZVec2{1, 1}, ZVec2{4, 5}), 25.0f);
  EXPECT_EQ(Vec2Distance(ZVec2{1, 1}, ZVec2{4, 5}), 5.0f);

  const float m[4] = {1, 2, 3, 4};
  ZVec2 r = {1, 10};
  Vec2Transform(r, m);
  // The vector multiplies from the left: 1 * 1 + 10 * 3 = 31 and 1 * 2 + 10 * 4 = 42. The
  // transposed form below gives 1 * 1 + 10 * 2 = 21 and 1 * 3 + 10 * 4 = 43.
  EXPECT_EQ(r, (ZVec2{31, 42}));
  r = {1, 10};
  Vec2TransformTransposed(r, m);
  EXPECT_EQ(r, (ZVec2{21, 43}));
}

TEST(ZColiLine, StartsReadyForAQuery) {
  // Nothing is set here, so the values below must come from the default construction.
  ZColiLine line;
  EXPECT_EQ(line.hitFraction, 1.0f);
  EXPECT_EQ(line.hitObject, nullptr);
  EXPECT_EQ(line.flags, 1);
}
