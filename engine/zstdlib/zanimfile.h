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
// Animation sets. A scene's packed animation data is a directory: a chunk image whose children are
// the sets, each holding the set's full name as its data and its animation file as its first child.
// In a set every animation chunk's data is an animation header (ZAnimRecord), whose track table in
// the data pool lists the set's 36-byte track records, the first word of each its bone id; the
// track of entry n belongs to the bone of entry n of the animation's bone table. A fit-bones record
// {0, skeleton key, fit index} names a skeleton's fit table: one 28-byte record per bone.
//
// Files come from outside: every read is checked against the pool it reads from. A set is checked
// whole when it opens (headers, links, track tables, tracks and every key a frame reaches): a set
// that fails does not open, so an open set never reads outside its pools.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// An animation header of a set: the data of its animation chunk, read in place (little-endian words;
// at least Size bytes). Its name ends within the bytes before IndexAt.
struct ZAnimRecord {
  static constexpr u32 Size = 0x84;
  static constexpr u32 NameSize = 32;  // what a playing job keeps of the name, terminator included
  static constexpr u32 IndexAt = 0x44;
  static constexpr u32 LinkAt = 0x48;
  static constexpr u32 StartOffsetAt = 0x5C;
  static constexpr u32 FirstFrameAt = 0x60;
  static constexpr u32 LastFrameAt = 0x64;
  static constexpr u32 FramesPerSecondAt = 0x6C;
  static constexpr u32 WordsAt = 0x70;
  static constexpr u32 FlagsAt = 0x7C;
  static constexpr u32 TracksAt = 0x80;
  // Flags.
  static constexpr u32 Loopable = 0x1;
  static constexpr u32 PhaseSynchronised = 0x2;
  static constexpr u32 RootMotionAtEnd = 0x8;
  static constexpr u32 Protected = 0x10;      // also anim sound channel 2
  static constexpr u32 SoundChannel1 = 0x20;  // also an animation that needs no bones
  static constexpr u32 NeedsNoBones = 0x20;
  static constexpr u32 SurvivesKeepingStop = 0x30;
  static constexpr u32 HasSounds = 0x80;
  static constexpr u32 HasStartOffset = 0x80000000u;

  const char* Name() const { return reinterpret_cast<const char*>(this); }
  // Its place among the set's animation chunks.
  s32 Index() const { return Word(IndexAt); }
  // The offset of a linked animation's header from the file image's start; negative for none.
  s32 LinkOffset() const { return Word(LinkAt); }
  // In frames; used when the flags have HasStartOffset.
  s32 StartOffset() const { return Word(StartOffsetAt); }
  s32 FirstFrame() const { return Word(FirstFrameAt); }
  s32 LastFrame() const { return Word(LastFrameAt); }
  s32 FramesPerSecond() const { return Word(FramesPerSecondAt); }
  // The three words every job of the animation copies (n from 0).
  u32 CopiedWord(int n) const { return u32(Word(WordsAt + 4 * u32(n))); }
  u32 Flags() const { return u32(Word(FlagsAt)); }
  // The data-pool offset of the track table: a count, then one track record offset per track.
  u32 TrackTable() const { return u32(Word(TracksAt)); }

 private:
  s32 Word(u32 at) const;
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
  // A fit record: one per bone of a fitted skeleton.
  static constexpr u32 FitRecordBytes = 28;

  ZAnimFile() = default;
  ZAnimFile& operator=(const ZAnimFile&) = delete;
  // An open set leaves the list of open sets.
  ~ZAnimFile() override;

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

  // Sets ------------------------------------------------------------------------------------------
  // Opens the set of the name in a packed animation directory of size bytes. Names are compared
  // without regard to case, '/' matching '\\'. The fit table of the skeleton key goes to *fit when
  // the set has one that holds boneCount records. False, with the object closed and *fit null, for
  // a directory without the name, a damaged directory or a damaged set.
  bool OpenSet(const u8** fit, const char* name, u32 skeletonKey, u32 boneCount, const void* directory,
               u32 size);
  // Whether a packed animation directory of size bytes is whole: one chunk image of that size, each
  // set named and holding a file that passes the checks a set opens with. failure receives what did
  // not hold.
  static bool IsWholeDirectory(const void* directory, u32 size, std::string* failure);
  bool IsOpenSet() const { return m_setName != nullptr; }
  // The set's name as the directory holds it; null while no set is open.
  const char* GetAnimData() const { return m_setName; }
  // The animation whose name equals the name with its '*' characters dropped, compared without
  // regard to case; null when the set has none.
  const ZAnimRecord* FindAnim(const char* name) const;
  // Whether the header is one of this set's.
  bool OwnsHeader(const ZAnimRecord* header) const;
  // The set's animations in file order (n from 0); null past them.
  u32 GetAnimCount() const { return u32(m_headers.size()); }
  const ZAnimRecord* GetAnim(u32 n) const;
  // The header's linked animation; null when it names none. The header must be the set's.
  const ZAnimRecord* GetLinkedAnim(const ZAnimRecord* header) const;
  // The header's tracks: their count and the n-th (from 0; null past them). The header must be the
  // set's.
  u32 GetTrackCount(const ZAnimRecord* header) const;
  const u8* GetTrack(const ZAnimRecord* header, u32 n) const;
  // The track of the bone of that name (case-insensitive, '*' wildcards); null when none.
  const u8* FindTrack(const ZAnimRecord* header, const char* boneName) const;
  // The bone id a track record names: its first word.
  static int GetTrackBoneId(const u8* track);
  // The frame count of a track: its last frame.
  static u32 GetTrackLength(const u8* track);
  // The animation file image of the open set; null while none is open.
  const void* GetFileImage() const { return m_file; }
  // A set that reads the same file: it samples and looks up as this one and is not listed as open.
  std::unique_ptr<ZAnimFile> ShareSet() const;
  // The open set that holds the header; null when none does.
  static const ZAnimFile* FindSetOf(const ZAnimRecord* header);

  const void* GetCurrentAnim() const { return m_anim; }
  // The file's n-th animation chunk (counted from 1); null when it has fewer. The file must be valid.
  static const void* GetAnimation(const void* file, u32 n);

 private:
  struct Pool {
    const u8* data = nullptr;
    u32 size = 0;

    bool Holds(u64 offset, u64 bytes) const { return data && offset + bytes <= size; }
  };

  ZAnimFile(const ZAnimFile&) = default;

  // Null forgets the pools or the current animation.
  void TakePools(const void* file);
  // The set's checks (zanimset.cpp).
  void CloseSet();
  bool TakeSet(const void* set);
  bool CheckHeaders();
  bool CheckHeader(u32 n);
  bool CheckTrack(const u8* track) const;
  bool CheckKeys(u32 keys, u32 keySize, u32 frameToKey, u32 keyToFrame, u32 lastFrame,
                 const Pool& pool) const;
  bool FindFitTable(u32 skeletonKey, u32 boneCount, const u8** fit) const;
  const u8* TrackTable(const ZAnimRecord* header, u32* count) const;
  void ListAsOpen();
  void UnlistAsOpen();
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
  // The open set: its name, file image and animation chunks in file order.
  const char* m_setName = nullptr;
  const void* m_file = nullptr;
  u32 m_fileSize = 0;
  std::vector<const void*> m_anims;
  std::vector<const ZAnimRecord*> m_headers;
  // The list of open sets.
  ZAnimFile* m_prevOpen = nullptr;
  ZAnimFile* m_nextOpen = nullptr;
  bool m_listed = false;
};
