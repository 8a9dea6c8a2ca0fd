/*
 * Blends, steps and converts rotations held as quaternions. The spherical blends meet in
 * QuatSlerpRaw, which takes the signs of its inputs as given, so its callers first run
 * QuatAlignSign on local copies. Squad control points pass through QuatLog and QuatExp, which turn
 * rotations into vectors that can be averaged, and back. Angles and inverses here assume unit
 * inputs.
 */
#include "engine/zstdlib/zquat.h"

#include "engine/system/zsyscom.h"

void QuatLog(const ZQuat& src, ZQuat& dst) {
  // Rounding can push w just past 1, where acos gives NaN.
  float w = src.w > 1.0f ? 1.0f : (src.w < -1.0f ? -1.0f : src.w);
  float theta = std::acos(w);
  // For a unit src the vector part has length sin(theta), so f stretches it to theta.
  float f = theta > 0.00001f ? theta / std::sin(theta) : 1.0f;
  dst.Set(src.x * f, src.y * f, src.z * f, 0.0f);
}

void QuatExp(const ZQuat& src, ZQuat& dst) {
  float thetaSq = src.x * src.x + src.y * src.y + src.z * src.z;
  if (!(thetaSq > 1e-9f)) {
    dst.Set(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  float theta = std::sqrt(thetaSq);
  float s, c;
  SinCos(s, c, theta);
  float f = s / theta;
  dst.Set(src.x * f, src.y * f, src.z * f, c);
}

void QuatAlignSign(ZQuat& q, const ZQuat& ref) {
  // |q + ref|^2 - |ref - q|^2 is four times the dot product, so q flips just when that is
  // negative.
  ZQuat sum = q + ref, diff = ref - q;
  if (sum.LengthSq() < diff.LengthSq()) q.Scale(-1.0f);
}

void QuatSlerp(ZQuat& dst, const ZQuat& a, const ZQuat& b, float t) {
  // Tested before sign alignment: a dot of -0.95 skips the linear blend and is aligned to 0.95
  // below.
  if (QuatDot(a, b) > 0.9f) {
    dst = a + (b - a) * t;
    return;
  }
  ZQuat from = a;
  QuatAlignSign(from, b);
  QuatSlerpRaw(from, b, t, dst);
}

void QuatSlerpRaw(const ZQuat& from, const ZQuat& to, float t, ZQuat& dst) {
  float c = QuatDot(from, to);
  if (c + 1.0f > MathTooSmall) {
    float s0 = 1.0f - t, s1 = t;
    // Nearly equal inputs keep the linear weights, because dividing by sin(theta) near 0 would
    // blow up.
    if (1.0f - c > MathTooSmall) {
      float theta = SafeAcos(c);
      float inv = 1.0f / std::sin(theta);
      s0 = std::sin((1.0f - t) * theta) * inv;
      s1 = std::sin(t * theta) * inv;
    }
    dst = from * s0 + to * s1;
    return;
  }
  // Opposite inputs: turn through a quaternion perpendicular to from.
  ZQuat p = {-from.y, from.x, -from.w, from.z};
  float s0 = std::sin((1.0f - t) * MathHalfPi);
  float s1 = std::sin(t * MathHalfPi);
  dst = from * s0 + p * s1;
}

void QuatSlerpShortest(const ZQuat& from, const ZQuat& to, float t, ZQuat& dst) {
  ZQuat aligned = from;
  QuatAlignSign(aligned, to);
  QuatSlerpRaw(aligned, to, t, dst);
}

void QuatSquadControl(const ZQuat& prev, const ZQuat& q, const ZQuat& next, ZQuat& dst) {
  // The conjugate is the inverse only for unit q. Neighbours placed symmetrically about q have
  // logs that cancel, leaving dst = q.
  ZQuat inv = q;
  inv.Conjugate();
  ZQuat toPrev, toNext;
  QuatLog(QuatProduct(inv, prev), toPrev);
  QuatLog(QuatProduct(inv, next), toNext);
  ZQuat sum = (toPrev + toNext) * -0.25f;
  sum.w = 0.0f;
  ZQuat e;
  QuatExp(sum, e);
  dst = QuatProduct(q, e);
}

void QuatSquad(ZQuat& dst, const ZQuat& q0, float t, const ZQuat& q1, const ZQuat& q2, const ZQuat& q3) {
  ZQuat a0 = q0, a2 = q2, a3 = q3;
  QuatAlignSign(a0, q1);
  QuatAlignSign(a2, q1);
  // Compares with the already aligned a2, not q2, so a2 must be settled first.
  QuatAlignSign(a3, a2);
  ZQuat s1, s2, outer, inner;
  QuatSquadControl(a0, q1, a2, s1);
  QuatSquadControl(q1, a2, a3, s2);
  QuatSlerpRaw(q1, a2, t, outer);
  QuatSlerpRaw(s1, s2, t, inner);
  // The weight is 0 at both ends and peaks at 0.5, so the curve starts at q1 and ends at a2.
  QuatSlerpRaw(outer, inner, 2.0f * t * (1.0f - t), dst);
}

void QuatRotateToward(ZQuat& dst, const ZQuat& from, const ZQuat& to, float maxAngle, float minAngle) {
  float c = QuatDot(from, to);
  if (c + 1.0f <= MathTooSmall || 1.0f - c <= MathTooSmall) {
    dst = to;
    return;
  }
  float theta = SafeAcos(c);
  float h = 1.0f;
  // With theta 1.0 and maxAngle 0.25, h is 0.25; between the bounds h stays 1 and dst becomes to.
  if (theta > maxAngle)
    h = maxAngle / theta;
  else if (theta < minAngle)
    h = minAngle / theta;
  float inv = 1.0f / std::sin(theta);
  dst = from * (std::sin(theta * (1.0f - h)) * inv) + to * (std::sin(theta * h) * inv);
}

void QuatRotateTowardShortest(ZQuat& dst, const ZQuat& from, const ZQuat& to, float maxAngle,
                              float minAngle) {
  ZQuat aligned = from;
  QuatAlignSign(aligned, to);
  QuatRotateToward(dst, aligned, to, maxAngle, minAngle);
}

bool QuatCheckUnit(const ZQuat& q) {
  float deviation = std::fabs(std::sqrt(q.LengthSq()) - 1.0f);
  if (!(deviation > 0.0001f)) return false;
  if (SysCom) SysCom->SetSource(ZSRC)->Printf("Quat Len %f Sucks", double(deviation));
  return true;
}

void QuatToMat3(ZMat3& m, const ZQuat& q) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  // Needs a non-zero q. Example: (0, 0, 1, 1) gives s = 1 and the x axis (0, 1, 0).
  float s = 2.0f / (x * x + y * y + z * z + w * w);
  m.XAxis().Set(1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y));
  m.YAxis().Set(s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x));
  m.ZAxis().Set(s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y));
}

void Mat3ToQuat(ZQuat& q, const ZMat3& m) {
  // A(i, j): component j of axis i, axis 0 being the x axis (stored row 2).
  auto A = [&m](int i, int j) { return m.r[2 - i][j]; };
  float trace = A(0, 0) + A(1, 1) + A(2, 2);
  if (trace > 0.0f) {
    float r = std::sqrt(trace + 1.0f);
    float f = 0.5f / r;
    q.Set((A(1, 2) - A(2, 1)) * f, (A(2, 0) - A(0, 2)) * f, (A(0, 1) - A(1, 0)) * f, r * 0.5f);
    return;
  }
  // Here w is at most 0.5 in size, so the largest diagonal marks the largest of x, y, z and keeps
  // the divisor r near 1 or above.
  int i = 0;
  if (A(1, 1) > A(0, 0)) i = 1;
  if (A(2, 2) > A(i, i)) i = 2;
  int j = (i + 1) % 3, k = (j + 1) % 3;
  float r = std::sqrt(A(i, i) - (A(j, j) + A(k, k)) + 1.0f);
  float f = 0.5f / r;
  float v[3];
  v[i] = r * 0.5f;
  v[j] = (A(i, j) + A(j, i)) * f;
  v[k] = (A(i, k) + A(k, i)) * f;
  q.Set(v[0], v[1], v[2], (A(j, k) - A(k, j)) * f);
}

void QuatToFixedMat3(s32 out[9], const ZQuat& q) {
  ZMat3 m;
  QuatToMat3(m, q);
  const ZVec3* axes[3] = {&m.XAxis(), &m.YAxis(), &m.ZAxis()};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) out[a * 3 + c] = TruncToInt32((*axes[a])[c] * 1073741824.0f);
}
