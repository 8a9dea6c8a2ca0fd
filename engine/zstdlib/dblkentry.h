// The layout of one data-block entry, shared by the readers and writers: little-endian unaligned
// values and the size of an entry, always checked against the end of its block.
#pragma once

#include <cstring>

#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zlittleendian.h"

struct DBLKEntry {
  static u32 Load32(const u8* p) { return LoadLE32(p); }
  static void Store32(u8* p, u32 value) { StoreLE32(p, value); }
  static float LoadFloat(const u8* p) {
    u32 bits = Load32(p);
    float value;
    memcpy(&value, &bits, 4);
    return value;
  }
  static void StoreFloat(u8* p, float value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    Store32(p, bits);
  }
  static double LoadDouble(const u8* p) {
    u64 bits = u64(Load32(p)) | u64(Load32(p + 4)) << 32;
    double value;
    memcpy(&value, &bits, 8);
    return value;
  }
  static void StoreDouble(u8* p, double value) {
    u64 bits;
    memcpy(&bits, &value, 8);
    Store32(p, u32(bits));
    Store32(p + 4, u32(bits >> 32));
  }

  // Whether the type's payload starts with a length word L counting itself.
  static bool HasLength(int type) {
    return type == DBLK_DATA || type == DBLK_GEOMREFTAB || type == DBLK_SCRIPT;
  }
  // Whether the type's payload is one 32-bit word.
  static bool IsWord(int type) {
    return type == DBLK_FLOAT || type == DBLK_LONG || type == DBLK_GEOMREF || type == DBLK_ZMSG ||
           type == DBLK_SNDREF;
  }

  // Bytes of the entry at p, tag included (1 for the end tag); 0 when p is at or past end or the
  // entry runs past it (a text without its NUL, a length word below 4 or beyond the block).
  static u32 Size(const u8* p, const u8* end);
};
