// Arithmetic of engine time. A ZTime is a signed 32-bit count of 1/1024 s (1 s = 1024 ticks,
// 0.1 s = 102); the frame clock, routine due times, the start and end times routines keep and every
// time in a saved game are ZTime values. Results wrap modulo 2^32 like 32-bit two's-complement
// arithmetic, so they are computed in unsigned arithmetic and never overflow a signed type. Seconds
// given as floats become ticks by truncation toward zero; a NaN, and a value beyond the 64-bit
// range, converts to 0 ticks (the low half of the conversion's out-of-range answer 2^63), values
// between the 32-bit and 64-bit ranges wrap. Comparisons and differences of ZTime values that need
// no wrapping are plain signed operations on the raw values.
#pragma once

#include <cstdint>

#include "engine/zstdlib/ztypes.h"

// a + b, wrapping.
inline ZTime ZTimeAdd(ZTime a, ZTime b) { return ZTime(u32(a) + u32(b)); }

// a - b, wrapping.
inline ZTime ZTimeSub(ZTime a, ZTime b) { return ZTime(u32(a) - u32(b)); }

// trunc(seconds x 1024) as a 64-bit integer; INT64_MIN for a NaN or a value past the 64-bit range.
inline s64 ZTimeTruncatedTicks(float seconds) {
  // The product is exact: scaling by a power of two only moves the exponent.
  double ticks = double(seconds) * 1024.0;
  constexpr double Limit = 9223372036854775808.0;  // 2^63
  if (!(ticks >= -Limit && ticks < Limit)) return INT64_MIN;
  return s64(ticks);
}

// The seconds as ticks, truncated toward zero: 0.1 gives 102, -0.0005 gives 0, NaN gives 0.
inline ZTime ZTimeSecondsToTicks(float seconds) { return ZTime(u32(u64(ZTimeTruncatedTicks(seconds)))); }

// The time of the seconds (ZTimeSecondsToTicks under the name a stored time reads best with).
inline ZTime ZTimeSetSeconds(float seconds) { return ZTimeSecondsToTicks(seconds); }

// t plus the seconds in ticks truncated toward zero, wrapping: 0.1 adds 102, -0.1 subtracts 102.
inline ZTime ZTimeAddSeconds(ZTime t, float seconds) { return ZTimeAdd(t, ZTimeSecondsToTicks(seconds)); }

// The fixed-point product floor(a x b / 1024), keeping the low 32 bits: 1536 x 2048 gives 3072,
// -1 x 1 gives -1 (rounded toward minus infinity), 3 x 341 gives 0.
inline ZTime ZTimeMul(ZTime a, ZTime b) { return ZTime(u32(u64((s64(a) * s64(b)) >> 10))); }

// The time in seconds, as the float the routines keep and compare.
inline float ZTimeToSeconds(ZTime t) { return float(t) * (1.0f / 1024.0f); }
