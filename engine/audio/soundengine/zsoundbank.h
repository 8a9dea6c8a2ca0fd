// The scene's sound bank: one block that catalogues what can be played. Waves, sounds (a wave with
// distance, volume and loop settings), sound sets (entries of which one is picked), materials,
// material mappings (the sound two touching materials make) and rooms (reverb settings) are named
// by their byte offsets from the block's start; 0 names nothing. Values are little-endian:
//
//   block + 0    header offset
//   header + 0   six counts: waves, sounds, sound sets, materials, material mappings, rooms
//   header + 24  six table offsets; table + 4 i = offset of the list's i-th object
//   object + 0   kind, then the offset of its zero-terminated name, then the kind's fields
//
// The block comes from the scene's files, so nothing in it is trusted: the bank keeps the block's
// size and reads every offset, count, table and name only where it lies inside. A list whose table
// does not fit counts as empty (logged once, when the block is set); a bad offset reads like a
// missing object (0 or null). Sets that hold themselves are followed 16 levels deep at most.
//
// The block is not read-only: a sound set's state word (sequential cursor, or the mask of entries a
// no-repeat set has played) is written each time the set is resolved, and lives as long as the bank.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Kinds of bank objects.
enum : u32 {
  SOUNDBANK_WAVE = 1,
  SOUNDBANK_SOUND = 2,
  SOUNDBANK_SOUNDSET = 3,
  SOUNDBANK_MATERIAL = 4,
  SOUNDBANK_MAPPING = 5,
  SOUNDBANK_ROOM = 16,
};

// SoundSetMode: how a set picks its entry when a sound object starts.
enum : u32 { SOUNDSET_SEQUENTIAL = 0, SOUNDSET_RANDOM = 1, SOUNDSET_NOREPEAT = 2 };

// A sound definition (kind 2) as read from the bank.
struct ZSoundDef {
  u32 wave = 0;           // bank offset
  float distance = 0.0f;  // metres: the minimum distance is 100 x this
  float volume = 0.0f;    // percent
  u32 flags = 0;          // bit 0 loops; the top byte is the AI sound-event type

  bool Loops() const { return (flags & 1) != 0; }
  u32 EventType() const { return flags >> 24; }
};

class ZSoundBank {
 public:
  // The lists, in the order of the header.
  enum List { WAVES, SOUNDS, SOUNDSETS, MATERIALS, MAPPINGS, ROOMS, LIST_COUNT };
  // Levels of sets inside sets that a walk follows before it gives up.
  static constexpr int MaxSetDepth = 16;
  // Objects nested in sets that one dump of an object or a list writes at most: sets that share or
  // repeat nested sets could otherwise ask for more lines than any log can take.
  static constexpr int MaxDumpedObjects = 4096;
  // Entries a no-repeat set can mark in its 32-bit mask; larger ones play as random sets.
  static constexpr u32 NoRepeatLimit = 32;
  // Bytes of a room object: kind, name and the 22 words of its reverb (the ReverbRecord).
  static constexpr u32 RoomSize = 96;

  ZSoundBank() = default;
  ~ZSoundBank() { Release(); }
  ZSoundBank(const ZSoundBank&) = delete;
  ZSoundBank& operator=(const ZSoundBank&) = delete;

  // Takes the block (engine memory, freed by the bank) of the size; checks the header and the list
  // tables (damage logged; a damaged list counts as empty) and warns once of no-repeat sets too
  // large for their mask. A null block leaves no bank.
  void Set(u8* block, s32 size);
  // Frees the block; every query answers 0 or null from now on.
  void Release();
  bool IsSet() const { return m_block != nullptr; }
  const u8* GetData() const { return m_block; }
  s32 GetSize() const { return s32(m_size); }

  // The object at the offset when its kind's fields lie inside the block; null otherwise.
  u8* GetObject(u32 offset) const;
  // The offset of an object of the block; 0 for null.
  u32 OffsetOf(const u8* object) const { return object ? u32(object - m_block) : 0; }
  // The kind of an object GetObject gave; 0 for null.
  static u32 KindOf(const u8* object);
  // The object's name when it ends inside the block; null for null, name offset 0 or a name that
  // runs off the block.
  const char* GetName(const u8* object) const;
  const char* GetNameByOffset(u32 offset) const { return GetName(GetObject(offset)); }
  // The fields of a sound (kind 2); all 0 for anything else.
  static ZSoundDef ReadSound(const u8* object);

  // Lists: the count (0 for a damaged list) and the offset of the i-th object (0 outside).
  int GetCount(List list) const { return m_counts[list]; }
  u32 GetListEntry(List list, int index) const;
  // The offset of the first object of the list whose name matches the pattern (wildcards '*',
  // any case); 0 for none and for a null or empty pattern.
  u32 FindInList(List list, const char* pattern) const;
  // The first object of any list whose name matches, searched in list order; null for none.
  u8* FindAnyObject(const char* pattern) const;

  // Waves: the wave itself (kind 1) or a sound's wave; null otherwise.
  u8* GetWave(const u8* object) const;
  static float GetWaveDuration(const u8* wave);
  static u32 GetWaveWord(const u8* wave);
  // The duration of a wave or a sound's wave; 0 (logged with the name) for other kinds.
  float GetDuration(u32 offset) const;
  // Bit 0 of the wave word of the wave the offset resolves to (ResolveSound).
  bool IsLooping(u32 offset) const;

  // Sound sets.
  // The set's entry count; 0 for anything but a set or a set whose table runs off the block.
  u32 GetSetCount(const u8* set) const;
  // The entry's offset; 0 outside the set.
  u32 GetSetEntry(const u8* set, u32 index) const;
  // Entry trunc(r x count - 0.01) with r of the system's random source; 0 for an empty set.
  u32 PickRandomSetEntry(const u8* set) const;
  // With a non-zero flag, the first entry whose name matches; the walk stops at a null entry or one
  // without a name. 0 with a zero flag or no match.
  u32 FindSetEntryByName(const u8* set, const char* name, int flag) const;
  // The first entry whose name matches; 0 for none.
  u32 FindSoundSetEntry(const u8* set, const char* name) const { return FindSetEntryByName(set, name, 1); }
  // The object of that entry; null for none.
  u8* FindInSoundSetAndResolve(const u8* set, const char* name) const {
    return GetObject(FindSoundSetEntry(set, name));
  }
  // A null set or name gives 0; an empty name a random entry, another the first match; an offset
  // that is no set is logged and gives 0.
  u32 FindInSoundSet(u32 setOffset, const char* name) const;

  // The mapping's object for two materials in either order; 0 when a or b is 0 or none matches.
  u32 GetMaterialMapping(u32 materialA, u32 materialB) const;

  // A wave or sound the offset leads to, picking at random at every set (queries, priorities,
  // status); null for anything else, an empty set on the way, or sets nested too deep (logged).
  u8* ResolveSound(u32 offset) const;
  // The offset of a wave or sound the offset leads to when a sound object starts: mappings are
  // followed, each set picks by its mode and updates its state word. 0 as ResolveSound gives null.
  u32 ResolvePlayable(u32 offset);

  // Log output: the whole bank, one list, one object (sets with their entries).
  void DumpBank() const;
  void DumpObjectList(List list, const char* title) const;
  void DumpObject(const u8* object) const;
  void DumpObjectByOffset(u32 offset) const { DumpObject(GetObject(offset)); }

  // 1 + steps/1200 above 0, 1 / (1 + |steps|/1200) below: the playback factor of a pitch.
  static float PitchToFactor(s32 steps);

 private:
  bool Holds(u64 offset, u64 length) const { return offset + length <= m_size; }
  u32 Word(u32 offset) const;
  float Float(u32 offset) const;
  // Whether neither waves nor sounds exist: the resolvers then give nothing.
  bool HasNothingToPlay() const { return m_counts[WAVES] == 0 && m_counts[SOUNDS] == 0; }
  void ReadHeader();
  void WarnAboutLargeNoRepeatSets() const;
  // The one way the bank reports damage of its block.
  void ReportDamage(u32 offset, const char* part, const char* what) const;
  // The entry index a set picks for a start, by its mode; updates its state word.
  u32 PickForStart(u8* set, u32 count);
  void LogTooDeep(const char* operation, const u8* set) const;
  void LogDumpCut(const char* what) const;
  // Dumps the object at the depth of nested sets; budget counts the nested objects still to be
  // written.
  void DumpObjectAt(const u8* object, int depth, int* budget) const;

  u8* m_block = nullptr;
  u32 m_size = 0;
  int m_counts[LIST_COUNT] = {};
  u32 m_tables[LIST_COUNT] = {};
};
