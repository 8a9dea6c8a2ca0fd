// Skeletal animation files: chunk images read in place, one track of keys per bone, animations
// found by name and optionally fitted to a skeleton.
//
// The file's children, by tag: 4 data pool (its use lies with the callers), 5 string pool (bone
// names), 6 bit-table pool, 7 rotation key pool, 8 position key pool, 10 one chunk per animation
// (data: the name; first child: the bone table, its tag the bone count, its data one string-pool
// offset per bone), 11 constant positions (12 bytes each), 13 constant rotations (four floats
// each), 14 optional fit-bones table (12-byte records {animation number from 1, key, fit index from
// 1}), 15 optional fit data.
//
// Files come from outside: every read is checked against the pool it reads from.
#pragma once

#include "engine/zstdlib/zquat.h"

// A bone as the skeleton code names it: its number in the current animation's bone table, its name
// as the string pool holds it and its 1-based place in the fit data (0: not fitted).
struct ZAnimBone {
  const char* name;
  s32 index;
  s32 fitNumber;
};

// Track record of one bone (36 bytes, little-endian, read in place).
enum : u32 {
  ANIMTRACK_SIZE = 36,
  ANIMTRACK_ROT16 = 0x1,
  ANIMTRACK_ROT8 = 0x2,
  ANIMTRACK_POSKEYS = 0x4,
  ANIMTRACK_CONSTPOS = 0x8,
  ANIMTRACK_CONSTROT = 0x10,
};

// The animation-file interface the skeleton code holds.
class ZAnimFileBase {
 public:
  virtual ~ZAnimFileBase() = default;
  virtual const u8* GetFitData(const ZAnimBone& bone) = 0;
  virtual float ClampTime(const void* track, bool loop, float time) = 0;
  // Time in frames; the position is left as it was for a track without position data.
  virtual void GetBoneKey(const void* track, bool loop, ZVec3* position, ZQuat* rotation, float time) = 0;
  virtual bool Open(const u8** fit, const char* name, u32 key, const void* file) = 0;
  virtual bool IsBoneOf(const ZAnimBone& bone) {
    (void)bone;
    return false;
  }
  virtual const char* FindBone(const char* name) = 0;
  virtual const char* GetBoneName(s32 index) = 0;
  virtual s32 GetNameOffset(const char* name) = 0;
  virtual u32 GetDataWord(u32 offset) = 0;
  virtual s32 GetBoneCount() = 0;
  virtual u32 GetTableEntry(u32 tableOffset, u32 n) = 0;
  virtual s32 FindTableEntry(u32 tableOffset, const char* name) = 0;
  virtual const u8* GetDataAt(u32 offset) = 0;
};

class ZAnimFile : public ZAnimFileBase {
 public:
  ZAnimFile() = default;
  ZAnimFile(const ZAnimFile&) = delete;
  ZAnimFile& operator=(const ZAnimFile&) = delete;
  ~ZAnimFile() override = default;

  // The fit data at the bone's fit number; null for fit number 0 or one beyond the fit data.
  const u8* GetFitData(const ZAnimBone& bone) override;
  // Looping: the remainder of time divided by the track's last frame N; otherwise at most N.
  float ClampTime(const void* track, bool loop, float time) override;
  void GetBoneKey(const void* track, bool loop, ZVec3* position, ZQuat* rotation, float time) override;
  // Makes the animation of that name current; the fit result is the fit data of the skeleton key
  // when the file holds a fit for it. False when the file has no such animation or is broken.
  bool Open(const u8** fit, const char* name, u32 key, const void* file) override;
  bool IsBoneOf(const ZAnimBone& bone) override;
  // The pool name of the bone called name: '*' dropped and compared without regard to case first,
  // then as a wildcard pattern; null when none matches.
  const char* FindBone(const char* name) override;
  const char* GetBoneName(s32 index) override;

  // Pool accessors for the skeleton code; each answers null, 0 or -1 outside its pool.
  // The offset of a name that lies in the string pool.
  s32 GetNameOffset(const char* name) override;
  // The 32-bit word of the data pool at a byte offset.
  u32 GetDataWord(u32 offset) override;
  s32 GetBoneCount() override { return s32(m_boneCount); }
  // Entry n (from 0) of a table in the data pool: a count word, then one word per entry.
  u32 GetTableEntry(u32 tableOffset, u32 n) override;
  // The entry of such a table whose word is the string-pool offset of a name equal to name (without
  // regard to case).
  s32 FindTableEntry(u32 tableOffset, const char* name) override;
  // The address of a byte of the data pool.
  const u8* GetDataAt(u32 offset) override;

  const void* GetCurrentAnim() const { return m_anim; }
  // The file's n-th animation chunk (counted from 1); null when it has fewer. The file must be valid.
  static const void* GetAnimation(const void* file, u32 n);

 private:
  struct Pool {
    const u8* data = nullptr;
    u32 size = 0;

    bool Holds(u64 offset, u64 bytes) const { return data && offset + bytes <= size; }
  };

  // Null forgets the pools or the current animation.
  void TakePools(const void* file);
  void MakeCurrent(const void* anim);
  bool OpenFitted(const u8** fit, const char* name, u32 key, const void* file);
  const char* PoolName(u32 offset) const;
  const u8* FitAt(u32 fitNumber) const;
  void DecodePosition(const u8* track, u32 lastFrame, float time, ZVec3* position);
  void DecodeRotation(const u8* track, u32 lastFrame, float time, ZQuat* rotation);
  bool ReadRotKey(const u8* track, u32 key, ZQuat* rotation) const;

  const void* m_anim = nullptr;
  Pool m_dataPool;
  Pool m_strings;
  Pool m_bits;
  Pool m_rotKeys;
  Pool m_posKeys;
  Pool m_constPos;
  Pool m_constRot;
  Pool m_fitBase;
  const u8* m_fitData = nullptr;
  const u8* m_boneTable = nullptr;
  u32 m_boneCount = 0;
};
