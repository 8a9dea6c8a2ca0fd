// Scalar helpers and the thresholds that every spatial subsystem shares.
#pragma once

#include <cmath>

#include "engine/zstdlib/ztypes.h"

// Lengths, fractions and dot-product margins below this count as zero (2^-13).
constexpr float MathTooSmall = 0.0001220703125f;
// A fraction or cosine above this counts as one (1 - 2^-13).
constexpr float MathNearlyOne = 0.9998779296875f;

constexpr float MathPi = 3.1415927f;
constexpr float MathHalfPi = 1.5707964f;
constexpr float MathThreeHalfPi = 4.712389f;
constexpr float MathTwoPi = 6.2831855f;
constexpr float MathDegToRad = 0.017453292f;
// Stands for "none" or "unbounded" in distances and fractions.
constexpr float MathHuge = 1e38f;

// acos clamped to its domain: above 1 gives 0, below -1 gives pi.
inline float SafeAcos(float x) {
  if (x > 1.0f) return 0.0f;
  if (x < -1.0f) return MathPi;
  return std::acos(x);
}

inline void SinCos(float& sinOut, float& cosOut, float angle) {
  sinOut = std::sin(angle);
  cosOut = std::cos(angle);
}

// Float to 32-bit integer, truncating toward zero. Out-of-range values and NaN give the x86
// "integer indefinite" 0x80000000, as the hardware conversion does, instead of undefined behaviour.
inline s32 TruncToInt32(float x) {
  if (!(x > -2147483904.0f && x < 2147483648.0f)) return INT32_MIN;
  return s32(x);
}

// x + 0.5 truncated toward zero: negative values round toward zero (-1.7 gives -1).
inline s32 RoundToInt(float x) { return TruncToInt32(x + 0.5f); }

// Polar angle of (x, y) in [0, 2 pi); x = 0 gives pi/2 for y > 0 and 3 pi/2 otherwise.
float AngleFromXY(float x, float y);

// a + r * (b - a + 1) with r in [0, 1] from the system's random float: the result lies in
// [a, b + 1], the integer-range convention of its callers.
float RandomFloatRange(float a, float b);
