// One cubic piece of a spline: per axis p(t) = ((a t + b) t + c) t + d for t from 0 to 1, with its
// arc length. Shapes keep arrays of segments, also inside loaded scene data, so a segment is plain
// data in its stored form: 56 bytes, a leading word, the twelve coefficients, the length.
#pragma once

#include <type_traits>

#include "engine/zstdlib/zvec3.h"

struct ZSplineSegment {
  // Steps of the length and distance walks are never below this, so a walk always ends.
  static constexpr float SmallestStep = MathTooSmall;

  // From two end points and two end tangents (Hermite form); then the length at the given step.
  void InitHermite(const ZVec3& p0, const ZVec3& p1, const ZVec3& t0, const ZVec3& t1, float step);
  // The cubic Bezier with control points p0..p3.
  void InitBezier(const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3, float step);
  // Trapezoid rule on the speed |p'(t)| at the given parameter step; stored and returned.
  float ComputeLength(float step);

  void Evaluate(ZVec3& out, float t) const;
  // The derivative; (0, 0, 1) where it vanishes (every component below 2^-13).
  void EvaluateTangent(ZVec3& out, float t) const;
  void EvaluateSecondDerivative(ZVec3& out, float t) const;

  // The parameter at which the arc length from 0 reaches fraction x length, walked with steps of
  // at least minStep that shrink where the curve bends.
  float ParamAtDistance(float fraction, float minStep) const;
  void EvaluateAtDistance(ZVec3& out, float fraction, float minStep) const;
  // Halves the parameter interval toward the nearer end the given number of times; out receives
  // the point in the middle of the last interval. Returns its distance from the point.
  float DistanceToPoint(const ZVec3& point, ZVec3& out, int iterations) const;

  // Turns a Bezier into at most capacity polyline points (the last always p3) by halving it until
  // each piece is flat within the tolerance (0..1, the cosine slack of its control legs). Returns
  // the number of points; with out null they are only counted.
  static int Flatten(ZVec3* out, const ZVec3& p0, const ZVec3& p1, const ZVec3& p2, const ZVec3& p3,
                     float tolerance, int capacity);

  // Stored with the record; the segment operations leave it alone.
  u32 word = 0;
  // Per axis (x, y, z) the coefficients a, b, c, d.
  float coef[3][4] = {};
  // -1 until computed.
  float length = -1.0f;

 private:
  ZVec3 Derivative(float t) const;
  float Speed(float t) const { return Derivative(t).Length(); }
};

static_assert(sizeof(ZSplineSegment) == 56, "segments are stored as 14 words");
static_assert(std::is_standard_layout_v<ZSplineSegment> && std::is_trivially_copyable_v<ZSplineSegment>,
              "segments live in loaded scene data");
