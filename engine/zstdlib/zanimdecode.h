// Key decoding shared by the animation readers. Keys are stored sparsely: for every animated
// quantity a bit-packed frame->key table gives the key in force at a frame, a key->frame table the
// frame each key stands at, and the key array the values. A reader takes the key in force and
// interpolates towards the next one. Everything is read in place from the loaded data.
#pragma once

#include "engine/zstdlib/zquat.h"

// Bit-packed table: the first byte is the width w of an entry in bits; entry n (counted from 1)
// starts w * (n - 1) bits after that byte, most significant bit first. Entry 0 is not stored and
// reads as 0. The data keeps w at or below 17.
u32 AnimDecodeBits(const u8* table, u32 n);

// A bit-packed table inside a pool of known size: bytes beyond the pool read as 0, so a table from a
// broken file cannot make the reader leave its pool.
struct ZAnimBitTable {
  const u8* pool = nullptr;
  u32 poolSize = 0;
  u32 offset = 0;

  u32 Entry(u32 n) const;
};

// The key in force at a whole frame and the frame that key stands at.
struct ZAnimKeyAt {
  u32 key;
  u32 frame;
};
ZAnimKeyAt AnimFindKey(const ZAnimBitTable& frameToKey, const ZAnimBitTable& keyToFrame, u32 frame);
// The fraction of the way from the key in force (at) towards the next key at time t (f = t
// truncated). False when the next key does not stand after f: the tables are inconsistent and the
// fatal-error hook has been called.
bool AnimNextFraction(const ZAnimBitTable& keyToFrame, const ZAnimKeyAt& at, float t, u32 f, float* fraction);

// Four signed 16-bit components (x, y, z, w) scaled by 1/32512.
void AnimDecodeQuat(ZQuat* q, const s16 components[4]);
// Keys as stored: 16-bit and 8-bit quaternions, three little-endian floats.
ZQuat AnimReadQuat16(const u8* key);
ZQuat AnimReadQuat8(const u8* key);
ZVec3 AnimReadVec3(const u8* key);
float AnimReadFloat(const u8* at);

// One track of a matrix and position animation inside a pool of known size (the loaded scene
// image): the offsets of its frame->key and key->frame tables and of its keys. Tables and keys past
// the pool's end read as 0.
struct ZAnimTrack {
  const u8* pool = nullptr;
  u32 poolSize = 0;
  u32 frameToKey = 0;
  u32 keyToFrame = 0;
  u32 keys = 0;
};

// Position (12-byte float keys) and rotation (16-bit quaternion keys) at time t, in the frames of
// the key tables, of a matrix and position animation with keyCount keys: the key the frame->key
// table gives for t's whole frame, moved towards the next key as far as t lies between the frames
// the key->frame table gives them; from the last key's frame on, the last key.
void AnimDecodePosKey(ZVec3* position, float t, s32 keyCount, const ZAnimTrack& track);
void AnimDecodeRotKey(ZQuat* rotation, float t, s32 keyCount, const ZAnimTrack& track);
