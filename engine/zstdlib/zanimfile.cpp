/*
 * Opens a chunk image of animations in place, makes the one with a given name current and samples
 * a bone's position and rotation from its track record. Open first drops whatever was held, then
 * validates the file, records where its pools lie and picks the animation, through the fit-bones
 * table when there is one. GetBoneKey limits the time, then takes constants or blends two
 * neighbouring keys found through the bit tables. The pools are pointers into the file image, so
 * that memory must outlive the object's use of it.
 */
#include "engine/zstdlib/zanimfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimdecode.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

namespace {

enum : u32 {
  TAG_DATAPOOL = 4,
  TAG_STRINGS = 5,
  TAG_BITTABLES = 6,
  TAG_ROTKEYS = 7,
  TAG_POSKEYS = 8,
  TAG_ANIMATION = 10,
  TAG_CONSTPOS = 11,
  TAG_CONSTROT = 13,
  TAG_FITBONES = 14,
  TAG_FITDATA = 15,
};

// Track record fields.
u16 TrackConstPos(const u8* track) { return LoadLE16(track + 4); }
u16 TrackConstRot(const u8* track) { return LoadLE16(track + 6); }
u16 TrackLastFrame(const u8* track) { return LoadLE16(track + 8); }
u16 TrackFlags(const u8* track) { return LoadLE16(track + 10); }
u32 TrackRotKeys(const u8* track) { return LoadLE32(track + 12); }
u32 TrackRotFrameToKey(const u8* track) { return LoadLE32(track + 16); }
u32 TrackRotKeyToFrame(const u8* track) { return LoadLE32(track + 20); }
u32 TrackPosKeys(const u8* track) { return LoadLE32(track + 24); }
u32 TrackPosFrameToKey(const u8* track) { return LoadLE32(track + 28); }
u32 TrackPosKeyToFrame(const u8* track) { return LoadLE32(track + 32); }

const u8* Bytes(const void* p) { return static_cast<const u8*>(p); }

// An animation chunk's name: the text at the start of its data, when it ends inside the data.
bool AnimationNameIs(const void* anim, const char* name) {
  const u8* data = ChunkImageData(anim);
  u32 size = ChunkImageDataSize(anim);
  return size && memchr(data, 0, size) && StrCmpNoCase(reinterpret_cast<const char*>(data), name) == 0;
}

// The n-th animation chunk of the file (counted from 1); null when there are fewer.
const void* NthAnimation(const void* file, u32 n) {
  const void* child = ChunkImageFirstChild(file);
  for (u32 i = 0, count = ChunkImageChildCount(file); i < count; ++i) {
    // Only animation chunks are counted, because --n runs after the tag has matched. For n = 2 the
    // first one lowers n to 1 and the second returns. Number 0, which a fit-bones record can
    // carry, wraps to 4294967295 and finds nothing.
    if (LoadLE32(child) == TAG_ANIMATION && --n == 0) return child;
    child = Bytes(child) + (LoadLE32(Bytes(child) + 4) & CHUNK::SizeMask);
  }
  return nullptr;
}

const void* FindAnimation(const void* file, const char* name) {
  for (u32 n = 1;; ++n) {
    const void* anim = NthAnimation(file, n);
    if (!anim || AnimationNameIs(anim, name)) return anim;
  }
}

}  // namespace

// Opening ---------------------------------------------------------------------------------------

bool ZAnimFile::Open(const u8** fit, const char* name, u32 key, const void* file) {
  if (fit) *fit = nullptr;
  // Everything from an earlier open goes before the first check can fail, so a failed call leaves
  // no pointer into the previous file.
  CloseSet();
  TakePools(nullptr);
  m_fitData = nullptr;
  MakeCurrent(nullptr);
  if (!name) return false;
  if (!file || !ChunkImageIsValid(file, LoadLE32(Bytes(file) + 4) & CHUNK::SizeMask)) {
    ZLOG("ERROR: ZAnimFile::Open: broken animation file for \"%s\"", name);
    return false;
  }
  // OpenFitted resolves its fit index through the fit data pool, so the pools must be taken before
  // it runs.
  TakePools(file);
  if (ChunkImageFindChild(file, TAG_FITBONES)) {
    if (OpenFitted(fit, name, key, file)) return true;
    ZLOG("WARNING: Prim anim fit bones not found for \"%s\" (Anims will not be fitted)", name);
  }
  const void* anim = FindAnimation(file, name);
  if (!anim) return false;
  MakeCurrent(anim);
  return true;
}

const void* ZAnimFile::GetAnimation(const void* file, u32 n) { return n ? NthAnimation(file, n) : nullptr; }

// A missing chunk gives an empty Pool, whose null data makes Holds refuse every offset; passing
// null empties all eight this way.
void ZAnimFile::TakePools(const void* file) {
  auto take = [file](u32 tag) {
    const void* chunk = file ? ChunkImageFindChild(file, tag) : nullptr;
    return chunk ? Pool{ChunkImageData(chunk), ChunkImageDataSize(chunk)} : Pool{};
  };
  m_dataPool = take(TAG_DATAPOOL);
  m_strings = take(TAG_STRINGS);
  m_bits = take(TAG_BITTABLES);
  m_rotKeys = take(TAG_ROTKEYS);
  m_posKeys = take(TAG_POSKEYS);
  m_constPos = take(TAG_CONSTPOS);
  m_constRot = take(TAG_CONSTROT);
  m_fitBase = take(TAG_FITDATA);
}

// Records of the fit-bones table: {animation number, key, fit index}.
bool ZAnimFile::OpenFitted(const u8** fit, const char* name, u32 key, const void* file) {
  const void* table = ChunkImageFindChild(file, TAG_FITBONES);
  const u8* record = ChunkImageData(table);
  for (u32 i = 0, count = ChunkImageDataSize(table) / 12; i < count; ++i, record += 12) {
    if (LoadLE32(record + 4) != key) continue;
    const void* anim = NthAnimation(file, LoadLE32(record));
    if (!anim || !AnimationNameIs(anim, name)) continue;
    MakeCurrent(anim);
    m_fitData = FitAt(LoadLE32(record + 8));
    if (fit) *fit = m_fitData;
    return true;
  }
  return false;
}

void ZAnimFile::MakeCurrent(const void* anim) {
  m_anim = anim;
  m_boneTable = nullptr;
  m_boneCount = 0;
  // A chunk may carry the children flag with no children.
  const void* bones = anim && ChunkImageChildCount(anim) ? ChunkImageFirstChild(anim) : nullptr;
  if (!bones) return;
  // With a tag of 20 and 64 bytes of data the count becomes 16, so GetBoneName can read any entry
  // below it without a further size check.
  m_boneTable = ChunkImageData(bones);
  // The bone count is the table's tag; a table holding fewer offsets has only those bones.
  m_boneCount = std::min(LoadLE32(bones), ChunkImageDataSize(bones) / 4);
}

const u8* ZAnimFile::FitAt(u32 fitNumber) const {
  // Fit numbers are byte positions counted from 1, so 29 gives byte 28. Zero has to be ruled out
  // first: 0 - 1 wraps to the largest u64, and adding one byte inside Holds would wrap that to 0
  // and pass.
  if (fitNumber == 0 || !m_fitBase.Holds(u64(fitNumber) - 1, 1)) return nullptr;
  return m_fitBase.data + (fitNumber - 1);
}

const u8* ZAnimFile::GetFitData(const ZAnimBone& bone) {
  return bone.fitNumber > 0 ? FitAt(u32(bone.fitNumber)) : nullptr;
}

// Bones ------------------------------------------------------------------------------------------

const char* ZAnimFile::PoolName(u32 offset) const {
  // Holds runs first, so m_strings.size - offset cannot wrap; the search then makes sure the name
  // ends inside the pool.
  if (!m_strings.Holds(offset, 1) || !memchr(m_strings.data + offset, 0, m_strings.size - offset))
    return nullptr;
  return reinterpret_cast<const char*>(m_strings.data + offset);
}

const char* ZAnimFile::GetBoneName(s32 index) {
  if (index < 0 || u32(index) >= m_boneCount) return nullptr;
  return PoolName(LoadLE32(m_boneTable + 4 * size_t(index)));
}

bool ZAnimFile::IsBoneOf(const ZAnimBone& bone) {
  const char* name = GetBoneName(bone.index);
  // Compares addresses, not text: a bone matches only when its name points at this file's own pool
  // entry, so the same text held elsewhere is refused.
  return name && name == bone.name;
}

const char* ZAnimFile::FindBone(const char* name) {
  if (!name || !*name) return nullptr;
  std::string plain;
  for (const char* c = name; *c; ++c) {
    if (*c != '*') plain += *c;
  }
  // The whole table is tried for an exact match before any wildcard match, so an exact name late
  // in the table beats an earlier bone that only fits the pattern.
  for (u32 i = 0; i < m_boneCount; ++i) {
    const char* bone = GetBoneName(s32(i));
    if (bone && StrCmpNoCase(bone, plain.c_str()) == 0) return bone;
  }
  for (u32 i = 0; i < m_boneCount; ++i) {
    const char* bone = GetBoneName(s32(i));
    if (bone && WildcardCompare(bone, name) == 0) return bone;
  }
  return nullptr;
}

// Pool accessors -------------------------------------------------------------------------------

s32 ZAnimFile::GetNameOffset(const char* name) {
  const u8* at = reinterpret_cast<const u8*>(name);
  if (!m_strings.data || !name || at < m_strings.data || at >= m_strings.data + m_strings.size) return -1;
  return s32(at - m_strings.data);
}

u32 ZAnimFile::GetDataWord(u32 offset) {
  return m_dataPool.Holds(offset, 4) ? LoadLE32(m_dataPool.data + offset) : 0;
}

u32 ZAnimFile::GetTableEntry(u32 tableOffset, u32 n) {
  if (n >= GetDataWord(tableOffset)) return 0;
  // The sum is made in 64 bits and capped, because a wrapped one could land on a wrong word inside
  // the pool; at the capped offset GetDataWord answers 0. Table 100, entry 2 reads offset 100 + 4
  // + 8 = 112.
  return GetDataWord(u32(std::min<u64>(u64(tableOffset) + 4 + 4 * u64(n), 0xFFFFFFFFu)));
}

s32 ZAnimFile::FindTableEntry(u32 tableOffset, const char* name) {
  if (!name) return -1;
  u32 count = GetDataWord(tableOffset);
  for (u32 n = 0; n < count && m_dataPool.Holds(u64(tableOffset) + 4 + 4 * u64(n), 4); ++n) {
    const char* entry = PoolName(GetTableEntry(tableOffset, n));
    if (entry && StrCmpNoCase(entry, name) == 0) return s32(n);
  }
  return -1;
}

const u8* ZAnimFile::GetDataAt(u32 offset) {
  return m_dataPool.Holds(offset, 1) ? m_dataPool.data + offset : nullptr;
}

// Keys -------------------------------------------------------------------------------------------

float ZAnimFile::ClampTime(const void* track, bool loop, float time) {
  float last = TrackLastFrame(Bytes(track));
  // With a last frame of 30, time 75 loops to 15 and time 30 to 0, while without looping both give
  // 30. A last frame of 0 gets 0 directly, since fmod by zero is not a number.
  if (loop) return last > 0.0f ? std::fmod(time, last) : 0.0f;
  return std::min(time, last);
}

void ZAnimFile::GetBoneKey(const void* track, bool loop, ZVec3* position, ZQuat* rotation, float time) {
  const u8* record = Bytes(track);
  // Written as a negated comparison so that a time that is not a number becomes 0 too, as negative
  // ones do.
  if (!(time > 0.0f)) time = 0.0f;
  time = ClampTime(track, loop, time);
  if (!(time >= 0.0f)) time = 0.0f;  // an infinite time has no remainder
  u32 lastFrame = TrackLastFrame(record);
  u16 flags = TrackFlags(record);
  // A constant takes precedence over keys when both flags are set. CheckTrack in zanimset.cpp
  // follows the same choices, so a change here needs one there.
  if (flags & ANIMTRACK_CONSTPOS) {
    u64 at = u64(TrackConstPos(record)) * 12;
    if (Z_CHECK(m_constPos.Holds(at, 12))) *position = AnimReadVec3(m_constPos.data + at);
  } else if (flags & ANIMTRACK_POSKEYS) {
    DecodePosition(record, lastFrame, time, position);
  }
  if (flags & ANIMTRACK_CONSTROT) {
    u64 at = u64(TrackConstRot(record)) * 16;
    if (Z_CHECK(m_constRot.Holds(at, 16)))
      rotation->Set(AnimReadFloat(m_constRot.data + at), AnimReadFloat(m_constRot.data + at + 4),
                    AnimReadFloat(m_constRot.data + at + 8), AnimReadFloat(m_constRot.data + at + 12));
    return;
  }
  if (!Z_CHECK(flags & (ANIMTRACK_ROT16 | ANIMTRACK_ROT8))) return;
  DecodeRotation(record, lastFrame, time, rotation);
}

// Keys outside their pool make the track as inconsistent as a broken key table.
void ZAnimFile::DecodePosition(const u8* track, u32 lastFrame, float time, ZVec3* position) {
  ZAnimBitTable f2k{m_bits.data, m_bits.size, TrackPosFrameToKey(track)};
  ZAnimBitTable k2f{m_bits.data, m_bits.size, TrackPosKeyToFrame(track)};
  u32 f = u32(time);
  ZAnimKeyAt at = AnimFindKey(f2k, k2f, f);
  u64 keyAt = u64(TrackPosKeys(track)) + u64(at.key) * 12;
  if (!Z_CHECK(m_posKeys.Holds(keyAt, 12))) return;
  *position = AnimReadVec3(m_posKeys.data + keyAt);
  float a;
  // The key in force is already stored, so leaving here returns it unblended. A key on the last
  // frame has no successor to read. With keys at frames 0 and 10, time 4 gives a = 0.4.
  if (at.frame == lastFrame || !AnimNextFraction(k2f, at, time, f, &a)) return;
  if (!Z_CHECK(m_posKeys.Holds(keyAt + 12, 12))) return;
  *position = Vec3Lerp(*position, AnimReadVec3(m_posKeys.data + keyAt + 12), a);
}

bool ZAnimFile::ReadRotKey(const u8* track, u32 key, ZQuat* rotation) const {
  // The 16-bit form wins when both flags are set: four components take 8 bytes there and 4 bytes
  // in the 8-bit form.
  u32 size = (TrackFlags(track) & ANIMTRACK_ROT16) ? 8 : 4;
  u64 at = u64(TrackRotKeys(track)) + u64(key) * size;
  if (!Z_CHECK(m_rotKeys.Holds(at, size))) return false;
  *rotation = size == 8 ? AnimReadQuat16(m_rotKeys.data + at) : AnimReadQuat8(m_rotKeys.data + at);
  return true;
}

void ZAnimFile::DecodeRotation(const u8* track, u32 lastFrame, float time, ZQuat* rotation) {
  ZAnimBitTable f2k{m_bits.data, m_bits.size, TrackRotFrameToKey(track)};
  ZAnimBitTable k2f{m_bits.data, m_bits.size, TrackRotKeyToFrame(track)};
  u32 f = u32(time);
  ZAnimKeyAt at = AnimFindKey(f2k, k2f, f);
  ZQuat key;
  if (!ReadRotKey(track, at.key, &key)) return;
  *rotation = key;
  float a;
  ZQuat next;
  // The next key is read only after the tables have shown that one exists; if any step fails,
  // rotation keeps the key in force.
  if (at.frame == lastFrame || !AnimNextFraction(k2f, at, time, f, &a) ||
      !ReadRotKey(track, at.key + 1, &next))
    return;
  QuatSlerp(*rotation, key, next, a);
}
