#include "engine/zstdlib/zanimdecode.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

constexpr u32 MaxEntryBits = 32;

// Key time as a whole frame; negative and not-a-number times count as frame 0.
u32 WholeFrame(float t) {
  if (!(t > 0.0f)) return 0;
  if (t >= 4294967040.0f) return std::numeric_limits<u32>::max();
  return u32(t);
}

// The common path of the matrix and position keys: the key the frame->key table gives for the whole
// frame of t and the fraction towards the next key, where the key->frame table places the two (0
// when there is nothing to blend). From the last key's frame on the last key holds, so no frame
// past the tables is looked up and no key past the last is read.
u32 MatPosKeySpan(float t, s32 keyCount, const ZAnimTrack& track, float* fraction) {
  ZAnimBitTable f2k{track.pool, track.poolSize, track.frameToKey};
  ZAnimBitTable k2f{track.pool, track.poolSize, track.keyToFrame};
  *fraction = 0.0f;
  if (keyCount <= 1) return 0;
  const u32 last = u32(keyCount - 1);
  u32 f = WholeFrame(t);
  if (f >= k2f.Entry(last)) return last;
  ZAnimKeyAt at = AnimFindKey(f2k, k2f, f);
  if (at.key >= last) return last;
  if (!AnimNextFraction(k2f, at, t, f, fraction)) *fraction = 0.0f;
  return at.key;
}

}  // namespace

u32 ZAnimBitTable::Entry(u32 n) const {
  if (n == 0 || offset >= poolSize) return 0;
  u32 width = pool[offset];
  if (width == 0 || width > MaxEntryBits) return 0;
  u64 bit = u64(width) * (n - 1);
  u64 first = u64(offset) + 1 + bit / 8;
  u32 shift = u32(bit % 8);
  u32 bytes = (shift + width + 7) / 8;
  u64 window = 0;
  for (u32 i = 0; i < bytes; ++i) window = window << 8 | (first + i < poolSize ? pool[first + i] : 0);
  window >>= bytes * 8 - shift - width;
  return u32(window & ((u64(1) << width) - 1));
}

u32 AnimDecodeBits(const u8* table, u32 n) {
  return ZAnimBitTable{table, std::numeric_limits<u32>::max(), 0}.Entry(n);
}

ZAnimKeyAt AnimFindKey(const ZAnimBitTable& frameToKey, const ZAnimBitTable& keyToFrame, u32 frame) {
  if (frame == 0) return {0, 0};
  u32 key = frameToKey.Entry(frame);
  return {key, key ? keyToFrame.Entry(key) : 0};
}

bool AnimNextFraction(const ZAnimBitTable& keyToFrame, const ZAnimKeyAt& at, float t, u32 f,
                      float* fraction) {
  u32 next = keyToFrame.Entry(at.key + 1);
  if (!Z_CHECK(next > f && at.key != std::numeric_limits<u32>::max())) return false;
  *fraction = (t - float(at.frame)) / float(next - at.frame);
  return true;
}

void AnimDecodeQuat(ZQuat* q, const s16 components[4]) {
  constexpr float Scale = 1.0f / 32512.0f;
  q->Set(components[0] * Scale, components[1] * Scale, components[2] * Scale, components[3] * Scale);
}

ZQuat AnimReadQuat16(const u8* key) {
  s16 components[4];
  for (int i = 0; i < 4; ++i) components[i] = s16(LoadLE16(key + 2 * i));
  ZQuat q;
  AnimDecodeQuat(&q, components);
  return q;
}

ZQuat AnimReadQuat8(const u8* key) {
  constexpr float Scale = 1.0f / 127.0f;
  return {s8(key[0]) * Scale, s8(key[1]) * Scale, s8(key[2]) * Scale, s8(key[3]) * Scale};
}

float AnimReadFloat(const u8* at) { return std::bit_cast<float>(LoadLE32(at)); }

ZVec3 AnimReadVec3(const u8* key) {
  return {AnimReadFloat(key), AnimReadFloat(key + 4), AnimReadFloat(key + 8)};
}

namespace {

// Key k of a track, copied out of the pool; zeros where it would reach past the pool's end.
std::array<u8, 12> TrackKey(const ZAnimTrack& track, u32 k, u32 bytes) {
  std::array<u8, 12> key{};
  u64 at = u64(track.keys) + u64(k) * bytes;
  if (track.pool && at + bytes <= track.poolSize) memcpy(key.data(), track.pool + at, bytes);
  return key;
}

}  // namespace

void AnimDecodePosKey(ZVec3* position, float t, s32 keyCount, const ZAnimTrack& track) {
  float a;
  u32 k = MatPosKeySpan(t, keyCount, track, &a);
  *position = AnimReadVec3(TrackKey(track, k, 12).data());
  if (a != 0.0f) *position = Vec3Lerp(*position, AnimReadVec3(TrackKey(track, k + 1, 12).data()), a);
}

void AnimDecodeRotKey(ZQuat* rotation, float t, s32 keyCount, const ZAnimTrack& track) {
  float a;
  u32 k = MatPosKeySpan(t, keyCount, track, &a);
  *rotation = AnimReadQuat16(TrackKey(track, k, 8).data());
  if (a != 0.0f) QuatSlerp(*rotation, *rotation, AnimReadQuat16(TrackKey(track, k + 1, 8).data()), a);
}
