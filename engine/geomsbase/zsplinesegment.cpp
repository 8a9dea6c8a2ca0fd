/*
 * Evaluates one cubic curve piece and measures along it by integrating its speed numerically.
 * InitHermite fills the coefficients and then stores the length, and InitBezier goes through it.
 * ParamAtDistance multiplies by that stored length, so ComputeLength has to follow a change of the
 * coefficients. Flatten stands apart: it works on control points alone and reads no segment.
 */
#include "engine/geomsbase/zsplinesegment.h"

#include <cmath>
#include <initializer_list>

namespace {

// Steps that are not positive (or not numbers) would never finish a walk.
float UsableStep(float step) {
  // Written with >= so that a NaN fails the test and takes the smallest step too.
  return step >= ZSplineSegment::SmallestStep ? step : ZSplineSegment::SmallestStep;
}

// Flatness of a Bezier: the chord is tiny, or both control legs run close to the chord's
// direction (their squared cosine with it at least limit).
bool IsFlat(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3, float limit) {
  constexpr float Tiny = 0.001f;
  ZVec3 chord = p3 - p0;
  float chordSq = chord.LengthSq();
  if (chordSq < Tiny) return true;
  for (const ZVec3& leg : {p1 - p0, p2 - p0}) {
    float legSq = leg.LengthSq();
    if (legSq < Tiny) continue;
    float dot = Vec3Dot(leg, chord);
    // Both sides of the cosine test are squared, which saves the square roots; limit arrives
    // squared from Flatten, 0.81 for a tolerance of 0.1.
    if (dot * dot / (legSq * chordSq) < limit) return false;
  }
  return true;
}

// Emits the start point of each flat piece, left half before right, so the points run in order
// from p0; the curve's end is left to Flatten.
struct Flattener {
  ZVec3* out;
  int capacity;
  float limit;
  int count = 0;

  void Subdivide(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3) {
    // One slot stays free for p3. Once the rest are used, the remaining pieces are dropped, which
    // also ends the recursion.
    if (count >= capacity - 1) return;
    if (IsFlat(p0, p1, p2, p3, limit)) {
      if (out) out[count] = p0;
      ++count;
      return;
    }
    // de Casteljau at t = 0.5.
    ZVec3 a = (p0 + p1) * 0.5f, b = (p1 + p2) * 0.5f, c = (p2 + p3) * 0.5f;
    ZVec3 ab = (a + b) * 0.5f, bc = (b + c) * 0.5f;
    ZVec3 mid = (ab + bc) * 0.5f;
    Subdivide(p0, a, ab, mid);
    Subdivide(mid, bc, c, p3);
  }
};

}  // namespace

// Solves each axis for p(0) = p0, p(1) = p1, p'(0) = t0 and p'(1) = t1. With p0 = 0, p1 = 1 and
// both tangents 1 this gives a = b = 0, c = 1, d = 0, a straight line at even speed.
void ZSplineSegment::InitHermite(const ZVec3& p0, const ZVec3& p1, const ZVec3& t0, const ZVec3& t1,
                                 float step) {
  for (int a = 0; a < 3; ++a) {
    coef[a][0] = 2.0f * p0[a] - 2.0f * p1[a] + t0[a] + t1[a];
    coef[a][1] = 3.0f * p1[a] - 3.0f * p0[a] - 2.0f * t0[a] - t1[a];
    coef[a][2] = t0[a];
    coef[a][3] = p0[a];
  }
  ComputeLength(step);
}

void ZSplineSegment::InitBezier(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3,
                                float step) {
  InitHermite(p0, p3, (p1 - p0) * 3.0f, (p3 - p2) * 3.0f, step);
}

void ZSplineSegment::Evaluate(ZVec3& out, float t) const {
  for (int a = 0; a < 3; ++a) out[a] = ((coef[a][0] * t + coef[a][1]) * t + coef[a][2]) * t + coef[a][3];
}

ZVec3 ZSplineSegment::Derivative(float t) const {
  ZVec3 d;
  for (int a = 0; a < 3; ++a) d[a] = (3.0f * coef[a][0] * t + 2.0f * coef[a][1]) * t + coef[a][2];
  return d;
}

void ZSplineSegment::EvaluateTangent(ZVec3& out, float t) const {
  out = Derivative(t);
  if (std::fabs(out.x) < MathTooSmall && std::fabs(out.y) < MathTooSmall && std::fabs(out.z) < MathTooSmall)
    out.Set(0.0f, 0.0f, 1.0f);
}

void ZSplineSegment::EvaluateSecondDerivative(ZVec3& out, float t) const {
  for (int a = 0; a < 3; ++a) out[a] = 6.0f * coef[a][0] * t + 2.0f * coef[a][1];
}

float ZSplineSegment::ComputeLength(float step) {
  float h = UsableStep(step);
  float s = 0.0f, sum = 0.0f, previous = Speed(0.0f);
  // Whole steps only; the line after the loop adds the rest. A step of 0.3 stops at 0.9 and leaves
  // 0.1, and a step above 1 leaves one trapezoid over the whole segment.
  while (s <= 1.0f - h) {
    s += h;
    float speed = Speed(s);
    sum += h * (speed + previous) * 0.5f;
    previous = speed;
  }
  sum += (Speed(1.0f) + previous) * (1.0f - s) * 0.5f;
  length = sum;
  return sum;
}

float ZSplineSegment::ParamAtDistance(float fraction, float minStep) const {
  float m = UsableStep(minStep);
  float target = fraction * length;
  float largest = std::fmin(length * m * 40.0f, target * 0.5f);
  float walked = 0.0f, t = 0.0f, previous = Speed(0.0f);
  for (;;) {
    ZVec3 bend;
    EvaluateSecondDerivative(bend, t);
    float dt = largest / (bend.Length() + MathTooSmall);
    if (!(dt >= m)) dt = m;
    if (dt > 0.1f) dt = 0.1f;
    t += dt;
    float speed = Speed(t);
    float added = dt * (speed + previous) * 0.5f;
    // If a step from 0.4 to 0.5 adds 2 and brings the walk to 11 with a target of 10, the result
    // is 0.5 - 1 * 0.1 / 2 = 0.45.
    walked += added;
    // Back inside the last step in proportion; a step that added nothing (a segment without
    // length) gives its start.
    if (walked >= target) return added > 0.0f ? t - (walked - target) * dt / added : t - dt;
    if (t >= 1.0f) return 1.0f;
    previous = speed;
  }
}

void ZSplineSegment::EvaluateAtDistance(ZVec3& out, float fraction, float minStep) const {
  Evaluate(out, ParamAtDistance(fraction, minStep));
}

float ZSplineSegment::DistanceToPoint(const ZVec3& point, ZVec3& out, int iterations) const {
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < iterations; ++i) {
    float mid = (lo + hi) * 0.5f;
    ZVec3 atLo, atHi;
    Evaluate(atLo, lo);
    Evaluate(atHi, hi);
    // Only the ends are compared; a tie keeps the upper half. Ten rounds leave an interval of
    // 1/1024, and none give the point at t = 0.5.
    if (Vec3DistanceSq(atHi, point) > Vec3DistanceSq(atLo, point))
      hi = mid;
    else
      lo = mid;
  }
  Evaluate(out, (lo + hi) * 0.5f);
  return Vec3Distance(out, point);
}

int ZSplineSegment::Flatten(ZVec3* out, const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3,
                            float tolerance, int capacity) {
  // Room for at least the end point, else nothing is written.
  if (capacity < 1) return 0;
  Flattener flattener{out, capacity, (1.0f - tolerance) * (1.0f - tolerance)};
  flattener.Subdivide(p0, p1, p2, p3);
  if (out) out[flattener.count] = p3;
  return flattener.count + 1;
}
