// Number rules of the script byte code: 32-bit integers wrap around, integer division truncates
// toward zero, and conversions of floats to integers truncate toward zero. Operations take and give
// the 32-bit payloads that script values and raw data words hold.
#pragma once

#include <bit>
#include <cmath>
#include <limits>

#include "engine/zstdlib/ztypes.h"

namespace ScriptArithmetic {

enum class Op : u8 { Add, Sub, Mul, Div };

// Truncation toward zero; values outside the integer range saturate and NaN gives 0.
inline s32 TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<s32>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<s32>::min();
  return s32(value);
}

inline float AsFloat(u32 payload) { return std::bit_cast<float>(payload); }
inline u32 FloatBits(float value) { return std::bit_cast<u32>(value); }

// The divisor of a division of that kind is zero (0.0 and -0.0 for floats).
inline bool IsZeroDivisor(bool isFloat, u32 payload) {
  return isFloat ? AsFloat(payload) == 0.0f : payload == 0;
}

// a op b on integers; the divisor must not be zero.
inline u32 IntegerOp(Op op, u32 a, u32 b) {
  switch (op) {
    case Op::Add:
      return a + b;
    case Op::Sub:
      return a - b;
    case Op::Mul:
      return a * b;
    case Op::Div:
      // The one quotient that does not fit wraps around, as the sum and product do.
      return s32(b) == -1 ? 0u - a : u32(s32(a) / s32(b));
  }
  return a;
}

inline float FloatOp(Op op, float a, float b) {
  switch (op) {
    case Op::Add:
      return a + b;
    case Op::Sub:
      return a - b;
    case Op::Mul:
      return a * b;
    case Op::Div:
      return a / b;
  }
  return a;
}

// Relations in opcode order: <, >, <=, >=, ==, !=.
template <class T>
bool Holds(u32 relation, T a, T b) {
  switch (relation) {
    case 0:
      return a < b;
    case 1:
      return a > b;
    case 2:
      return a <= b;
    case 3:
      return a >= b;
    case 4:
      return a == b;
    default:
      return a != b;
  }
}

// a op b on payloads of the given kind.
inline u32 PayloadOp(Op op, bool isFloat, u32 a, u32 b) {
  return isFloat ? FloatBits(FloatOp(op, AsFloat(a), AsFloat(b))) : IntegerOp(op, a, b);
}

}  // namespace ScriptArithmetic
