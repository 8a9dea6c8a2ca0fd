/*
 * Turns a point into its polar angle by correcting atan's quadrant, and scales the system's random
 * float to a range.
 */
#include "engine/zstdlib/zscalar.h"

#include "engine/system/zsysinterface.h"

float AngleFromXY(float x, float y) {
  if (x == 0.0f) return y > 0.0f ? MathHalfPi : MathThreeHalfPi;
  float a = std::atan(y / x);
  if (x < 0.0f) return a + MathPi;
  if (y < 0.0f) return a + MathTwoPi;
  return a;
}

float RandomFloatRange(float a, float b) {
  float r = SysInterface->RandomFloat(ZSRC);
  return a + r * (b - a + 1.0f);
}
