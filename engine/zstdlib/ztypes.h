// Fixed-width names used throughout the engine.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

// A word that holds either a number or a pointer: pointer-width in memory, written to files as its
// 32-bit form.
using uword = std::uintptr_t;

// Engine time: fixed point of 1/1024 s.
using ZTime = s32;

// 32-bit reference handle: slot in the low bits, serial number above.
using REF = u32;

// Source tag of log messages and tracked allocations.
#define ZSRC __FILE__, __LINE__
