/*
 * Carries floats through integer event words by copying their bits, never converting values.
 */
#include "engine/zwindows/zwinevent.h"

#include <cstring>

u32 WinEventFloatBits(float value) {
  u32 bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

float WinEventFloat(u32 bits) {
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
