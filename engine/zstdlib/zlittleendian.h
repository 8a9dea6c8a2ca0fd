// Little-endian fields of files and archives, read and written byte by byte so that neither the
// machine's byte order nor the alignment of the bytes matters.
#pragma once

#include <cstring>

#include "engine/zstdlib/ztypes.h"

inline u16 LoadLE16(const void* at) {
  const u8* p = static_cast<const u8*>(at);
  return u16(p[0] | p[1] << 8);
}

inline u32 LoadLE32(const void* at) {
  const u8* p = static_cast<const u8*>(at);
  return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

inline void StoreLE16(void* at, u16 value) {
  u8* p = static_cast<u8*>(at);
  p[0] = u8(value);
  p[1] = u8(value >> 8);
}

inline void StoreLE32(void* at, u32 value) {
  u8* p = static_cast<u8*>(at);
  p[0] = u8(value);
  p[1] = u8(value >> 8);
  p[2] = u8(value >> 16);
  p[3] = u8(value >> 24);
}

// The float whose bits are the little-endian word at the address.
inline float LoadLEFloat(const void* at) {
  u32 bits = LoadLE32(at);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
