/*
 * Reads a sound bank, one little-endian block whose objects, names and tables refer to each other
 * by byte offset, and turns an offset into something playable. Set takes over the block, checks
 * the header and fills the lists that lookups walk. GetObject is the step from offset to pointer:
 * it checks the object's full size, so later field reads need no check of their own. Offset 0
 * stands for no object. ResolvePlayable writes the play position of sets back into the block,
 * while ResolveSound leaves it unchanged.
 */
#include "engine/audio/soundengine/zsoundbank.h"

#include <cstring>

#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zscalar.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Field positions inside objects.
constexpr u32 NameField = 4;
// An object starts with its kind at byte 0 and its name's offset at byte 4, so these 8 bytes must
// be present before the kind can be read.
constexpr u32 HeadSize = 8;
constexpr u32 WaveWordField = 8, WaveDurationField = 12, WaveSize = 16;
constexpr u32 SoundWaveField = 8, SoundDistanceField = 12, SoundVolumeField = 16, SoundFlagsField = 20,
              SoundSize = 24;
constexpr u32 SetCountField = 8, SetModeField = 10, SetTableField = 16, SetStateField = 20, SetSize = 24;
constexpr u32 MappingObjectField = 8, MappingFirstField = 12, MappingSecondField = 16, MappingSize = 20;
constexpr u32 HeaderSize = 48;
// Six 4-byte counts fill bytes 0 to 23 of the header and six table offsets bytes 24 to 47, which
// makes the 48 of HeaderSize.
constexpr u32 HeaderTableField = 24;
constexpr u32 WaveLoopBit = 1;

const char* const ListTitles[ZSoundBank::LIST_COUNT] = {
    "Waves", "Sounds", "Sound Sets", "Materials", "Material Mappings", "Rooms"};

constexpr const char* DumpLine = "----------------------------------";
constexpr const char* ListEndLine = "--------------------";

// The bytes an object of the kind takes; unknown kinds are their head alone.
u32 ObjectSize(u32 kind) {
  switch (kind) {
    case SOUNDBANK_WAVE:
      return WaveSize;
    case SOUNDBANK_SOUND:
      return SoundSize;
    case SOUNDBANK_SOUNDSET:
      return SetSize;
    case SOUNDBANK_MAPPING:
      return MappingSize;
    case SOUNDBANK_ROOM:
      return ZSoundBank::RoomSize;
    default:
      return HeadSize;
  }
}

float FloatAt(const u8* at) {
  u32 word = LoadLE32(at);
  float value;
  memcpy(&value, &word, sizeof value);
  return value;
}

// An index from a random fraction, kept inside 0..count - 1.
u32 ClampedIndex(float scaled, u32 count) {
  // The count must be at least 1, or count - 1 would wrap. With 5 entries a scaled value of 5.0
  // truncates to 5 and comes back as 4, and a negative index becomes 0.
  s32 index = TruncToInt32(scaled);
  if (index < 0) return 0;
  return u32(index) < count ? u32(index) : count - 1;
}

const char* Shown(const char* name) { return name ? name : "(null)"; }

}  // namespace

// The block ----------------------------------------------------------------------------------------

void ZSoundBank::Set(u8* block, s32 size) {
  // A different block frees the old one and zeroes the lists; ReadHeader then fills in just those
  // that pass its checks. The same pointer is not freed, as it stays in use.
  if (block != m_block) Release();
  if (!block) return;
  m_block = block;
  m_size = size > 0 ? u32(size) : 0;
  ReadHeader();
  WarnAboutLargeNoRepeatSets();
}

void ZSoundBank::Release() {
  EngineFree(m_block);
  m_block = nullptr;
  m_size = 0;
  for (int list = 0; list < LIST_COUNT; ++list) m_counts[list] = 0, m_tables[list] = 0;
}

void ZSoundBank::ReportDamage(u32 offset, const char* part, const char* what) const {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: ZDllSound::SetBankData - sound bank of %u bytes damaged at byte %u (%s): %s", m_size, offset,
      part, what);
}

// The block's first word is the offset of the header. One bad list does not spoil the bank: it is
// reported and skipped, while the remaining lists are still read.
void ZSoundBank::ReadHeader() {
  u32 header = Word(0);
  if (!Holds(0, 4) || header == 0 || !Holds(header, HeaderSize)) {
    ReportDamage(0, "header", "it lies outside the block");
    return;
  }
  for (int list = 0; list < LIST_COUNT; ++list) {
    s32 count = s32(Word(header + 4 * list));
    u32 table = Word(header + HeaderTableField + 4 * list);
    if (count == 0) continue;
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would be 0 in 32 bits and
    // pass as an empty range.
    if (count < 0 || table == 0 || !Holds(table, u64(count) * 4)) {
      ReportDamage(header + 4 * list, ListTitles[list],
                   "its table lies outside the block; the list counts as empty");
      continue;
    }
    m_counts[list] = count;
    m_tables[list] = table;
  }
}

void ZSoundBank::WarnAboutLargeNoRepeatSets() const {
  int large = 0;
  for (int i = 0; i < m_counts[SOUNDSETS]; ++i) {
    const u8* set = GetObject(GetListEntry(SOUNDSETS, i));
    // This mirrors the test in PickForStart, which plays such a set at random; the two must change
    // together.
    if (KindOf(set) == SOUNDBANK_SOUNDSET && LoadLE16(set + SetModeField) == SOUNDSET_NOREPEAT &&
        LoadLE16(set + SetCountField) > NoRepeatLimit)
      ++large;
  }
  if (large == 0) return;
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: ZDllSound::SetBankData - %d no-repeat sound sets hold more than %u entries and play as "
      "random sets",
      large, NoRepeatLimit);
}

u32 ZSoundBank::Word(u32 offset) const { return Holds(offset, 4) ? LoadLE32(m_block + offset) : 0; }

float ZSoundBank::Float(u32 offset) const { return Holds(offset, 4) ? FloatAt(m_block + offset) : 0.0f; }

// Objects --------------------------------------------------------------------------------------------

u8* ZSoundBank::GetObject(u32 offset) const {
  // The head is checked before the kind is read, and the size of that kind afterwards. A sound 10
  // bytes before the end passes the first check with 8 bytes but fails the second, which needs 24.
  if (!m_block || offset == 0 || !Holds(offset, HeadSize)) return nullptr;
  u32 kind = LoadLE32(m_block + offset);
  return Holds(offset, ObjectSize(kind)) ? m_block + offset : nullptr;
}

// Null gives 0, so callers can pass GetObject's result straight on; this relies on no known kind
// having the value 0.
u32 ZSoundBank::KindOf(const u8* object) { return object ? LoadLE32(object) : 0; }

const char* ZSoundBank::GetName(const u8* object) const {
  if (!object) return nullptr;
  u32 name = LoadLE32(object + NameField);
  if (name == 0 || name >= m_size) return nullptr;
  // The name must end inside the block.
  const void* end = memchr(m_block + name, 0, m_size - name);
  return end ? reinterpret_cast<const char*>(m_block + name) : nullptr;
}

ZSoundDef ZSoundBank::ReadSound(const u8* object) {
  ZSoundDef def;
  if (KindOf(object) != SOUNDBANK_SOUND) return def;
  def.wave = LoadLE32(object + SoundWaveField);
  def.distance = FloatAt(object + SoundDistanceField);
  def.volume = FloatAt(object + SoundVolumeField);
  def.flags = LoadLE32(object + SoundFlagsField);
  return def;
}

// Lists -----------------------------------------------------------------------------------------------

u32 ZSoundBank::GetListEntry(List list, int index) const {
  if (index < 0 || index >= m_counts[list]) return 0;
  return Word(m_tables[list] + 4 * u32(index));
}

u32 ZSoundBank::FindInList(List list, const char* pattern) const {
  if (!pattern || !*pattern) return 0;
  for (int i = 0; i < m_counts[list]; ++i) {
    u32 offset = GetListEntry(list, i);
    const char* name = GetNameByOffset(offset);
    if (name && WildcardCompare(name, pattern) == 0) return offset;
  }
  return 0;
}

// Lists are searched in index order, so a wave hides a sound of the same name.
u8* ZSoundBank::FindAnyObject(const char* pattern) const {
  for (int list = 0; list < LIST_COUNT; ++list) {
    if (u32 offset = FindInList(List(list), pattern)) return GetObject(offset);
  }
  return nullptr;
}

// Waves -------------------------------------------------------------------------------------------------

u8* ZSoundBank::GetWave(const u8* object) const {
  switch (KindOf(object)) {
    case SOUNDBANK_WAVE:
      return const_cast<u8*>(object);
    case SOUNDBANK_SOUND: {
      u8* wave = GetObject(LoadLE32(object + SoundWaveField));
      return KindOf(wave) == SOUNDBANK_WAVE ? wave : nullptr;
    }
    default:
      return nullptr;
  }
}

float ZSoundBank::GetWaveDuration(const u8* wave) {
  return KindOf(wave) == SOUNDBANK_WAVE ? FloatAt(wave + WaveDurationField) : 0.0f;
}

u32 ZSoundBank::GetWaveWord(const u8* wave) {
  return KindOf(wave) == SOUNDBANK_WAVE ? LoadLE32(wave + WaveWordField) : 0;
}

// Anything but a wave or a sound is logged and gives 0; a set is not resolved to one of its
// entries first.
float ZSoundBank::GetDuration(u32 offset) const {
  const u8* object = GetObject(offset);
  u32 kind = KindOf(object);
  if (kind == SOUNDBANK_WAVE || kind == SOUNDBANK_SOUND) return GetWaveDuration(GetWave(object));
  SysCom->SetSource(ZSRC)->Printf("Unable to get duration for object %s", Shown(GetName(object)));
  return 0.0f;
}

// For a sound set the answer is that of one randomly picked entry, and the set's play position
// does not move. Where nothing resolves, the answer is false.
bool ZSoundBank::IsLooping(u32 offset) const {
  return (GetWaveWord(GetWave(ResolveSound(offset))) & WaveLoopBit) != 0;
}

// Sound sets -----------------------------------------------------------------------------------------

u32 ZSoundBank::GetSetCount(const u8* set) const {
  if (KindOf(set) != SOUNDBANK_SOUNDSET) return 0;
  u32 count = LoadLE16(set + SetCountField);
  u32 table = LoadLE32(set + SetTableField);
  // A table that does not fit empties the whole set, so loops up to this count stay inside the
  // table.
  if (count == 0 || table == 0 || !Holds(table, u64(count) * 4)) return 0;
  return count;
}

u32 ZSoundBank::GetSetEntry(const u8* set, u32 index) const {
  if (index >= GetSetCount(set)) return 0;
  return Word(LoadLE32(set + SetTableField) + 4 * index);
}

u32 ZSoundBank::PickRandomSetEntry(const u8* set) const {
  u32 count = GetSetCount(set);
  if (count == 0) return 0;
  // The 0.01 shifts the pick down slightly: for 4 entries a fraction of 0.5 gives 1.99 and so
  // entry 1, where the random mode of PickForStart takes entry 2. A fraction of 0 gives -0.01,
  // which truncates to 0.
  return GetSetEntry(set, ClampedIndex(EngineRandomUnit() * float(count) - 0.01f, count));
}

u32 ZSoundBank::FindSetEntryByName(const u8* set, const char* name, int flag) const {
  if (!flag || !name) return 0;
  u32 count = GetSetCount(set);
  for (u32 i = 0; i < count; ++i) {
    u32 entry = GetSetEntry(set, i);
    const char* entryName = GetNameByOffset(entry);
    // An empty or nameless entry ends the search rather than being skipped: with a gap at entry 1,
    // a match at entry 2 is not found.
    if (!entry || !entryName) return 0;
    if (WildcardCompare(entryName, name) == 0) return entry;
  }
  return 0;
}

u32 ZSoundBank::FindInSoundSet(u32 setOffset, const char* name) const {
  if (!setOffset || !name || !m_block) return 0;
  const u8* set = GetObject(setOffset);
  if (KindOf(set) != SOUNDBANK_SOUNDSET) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: FindInSoundSet - index passed is not a sound set");
    return 0;
  }
  return *name ? FindSetEntryByName(set, name, 1) : PickRandomSetEntry(set);
}

u32 ZSoundBank::GetMaterialMapping(u32 materialA, u32 materialB) const {
  if (!materialA || !materialB) return 0;
  for (int i = 0; i < m_counts[MAPPINGS]; ++i) {
    const u8* mapping = GetObject(GetListEntry(MAPPINGS, i));
    if (KindOf(mapping) != SOUNDBANK_MAPPING) continue;
    u32 first = LoadLE32(mapping + MappingFirstField);
    u32 second = LoadLE32(mapping + MappingSecondField);
    // The pair matches in either order: a mapping of (40, 80) answers for (80, 40) too.
    if ((first == materialA && second == materialB) || (first == materialB && second == materialA))
      return LoadLE32(mapping + MappingObjectField);
  }
  return 0;
}

// Resolving ------------------------------------------------------------------------------------------

void ZSoundBank::LogTooDeep(const char* operation, const u8* set) const {
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::%s - sound set %s nests sets more than %d levels deep",
                                  operation, Shown(GetName(set)), MaxSetDepth);
}

u8* ZSoundBank::ResolveSound(u32 offset) const {
  if (!offset || !m_block || HasNothingToPlay()) return nullptr;
  u8* object = GetObject(offset);
  // A mapping is followed once, at the start; one found behind another mapping or inside a set
  // ends with null.
  if (KindOf(object) == SOUNDBANK_MAPPING) object = GetObject(LoadLE32(object + MappingObjectField));
  for (int depth = 0;; ++depth) {
    u32 kind = KindOf(object);
    if (kind == SOUNDBANK_WAVE || kind == SOUNDBANK_SOUND) return object;
    if (kind != SOUNDBANK_SOUNDSET) return nullptr;
    // This stops sets that contain themselves. Up to MaxSetDepth sets are entered one inside
    // another, and the next one is reported.
    if (depth == MaxSetDepth) {
      LogTooDeep("ResolveSound", object);
      return nullptr;
    }
    object = GetObject(PickRandomSetEntry(object));
  }
}

// Takes the same path as ResolveSound but picks with PickForStart, which can move the position of
// the sets it passes. Call it once per start: an extra call would use up an entry of a sequential
// or no-repeat set.
u32 ZSoundBank::ResolvePlayable(u32 offset) {
  if (!offset || !m_block || HasNothingToPlay()) return 0;
  u8* object = GetObject(offset);
  if (KindOf(object) == SOUNDBANK_MAPPING) object = GetObject(LoadLE32(object + MappingObjectField));
  for (int depth = 0;; ++depth) {
    u32 kind = KindOf(object);
    if (kind == SOUNDBANK_WAVE || kind == SOUNDBANK_SOUND) return OffsetOf(object);
    if (kind != SOUNDBANK_SOUNDSET) return 0;
    if (depth == MaxSetDepth) {
      LogTooDeep("ResolvePlayable", object);
      return 0;
    }
    u32 count = GetSetCount(object);
    if (count == 0) return 0;
    object = GetObject(GetSetEntry(object, PickForStart(object, count)));
  }
}

u32 ZSoundBank::PickForStart(u8* set, u32 count) {
  u32 mode = LoadLE16(set + SetModeField);
  // The mask has a bit for 32 entries only: larger no-repeat sets pick at random.
  if (mode == SOUNDSET_NOREPEAT && count > NoRepeatLimit) mode = SOUNDSET_RANDOM;
  u8* state = set + SetStateField;
  switch (mode) {
    case SOUNDSET_SEQUENTIAL: {
      // The state holds the entry to play now, and its successor is stored for the next start.
      // With 3 entries, a stored 2 plays entry 2 and wraps to 0; an out-of-range 7 also wraps to 0
      // and plays entry 2.
      u32 entry = LoadLE32(state);
      StoreLE32(state, entry + 1 >= count ? 0 : entry + 1);
      return entry < count ? entry : count - 1;
    }
    case SOUNDSET_RANDOM:
      return ClampedIndex(EngineRandomUnit() * float(count), count);
    case SOUNDSET_NOREPEAT: {
      // Bit j is set once entry j has played. With 3 entries and mask 5, entry 1 alone is left,
      // and playing it makes the mask 7.
      u32 mask = LoadLE32(state);
      u32 unplayed[NoRepeatLimit];
      u32 left = 0;
      for (u32 j = 0; j < count; ++j) {
        if (!(mask & (1u << j))) unplayed[left++] = j;
      }
      u32 entry;
      if (left > 0) {
        entry = unplayed[ClampedIndex(EngineRandomUnit() * float(left), left)];
      } else {
        // No entry is left, so a new round starts. The pick is from the full set, which allows the
        // last entry of the old round to come again at once.
        mask = 0;
        entry = ClampedIndex(EngineRandomUnit() * float(count), count);
      }
      StoreLE32(state, mask | (1u << entry));
      return entry;
    }
    default:
      // An unknown mode plays the first entry and leaves the state alone.
      return 0;
  }
}

// Rises in a straight line and falls by the reciprocal, so opposite steps cancel out: 1200 gives
// 2.0 and -1200 gives 0.5, while 600 gives 1.5 and -600 about 0.667. Low steps approach 0 without
// going negative.
float ZSoundBank::PitchToFactor(s32 steps) {
  if (steps > 0) return 1.0f + float(steps) / 1200.0f;
  if (steps < 0) return 1.0f / (1.0f - float(steps) / 1200.0f);
  return 1.0f;
}

// Dumps --------------------------------------------------------------------------------------------------

void ZSoundBank::DumpBank() const {
  SysCom->SetSource(ZSRC)->Printf("%s", DumpLine);
  for (int list = 0; list < LIST_COUNT; ++list) DumpObjectList(List(list), ListTitles[list]);
  SysCom->SetSource(ZSRC)->Printf("%s", DumpLine);
}

void ZSoundBank::DumpObjectList(List list, const char* title) const {
  SysCom->SetSource(ZSRC)->Printf("%s count %d", Shown(title), m_counts[list]);
  // The list's sets share one budget of nested objects.
  int budget = MaxDumpedObjects;
  for (int i = 0; i < m_counts[list]; ++i) DumpObjectAt(GetObject(GetListEntry(list, i)), 0, &budget);
  // Below 0 means that a nested object was left out; a budget that ends at exactly 0 still covered
  // the last one.
  if (budget < 0) LogDumpCut(title);
  SysCom->SetSource(ZSRC)->Printf("%s", ListEndLine);
}

void ZSoundBank::DumpObject(const u8* object) const {
  int budget = MaxDumpedObjects;
  DumpObjectAt(object, 0, &budget);
  if (budget < 0) LogDumpCut(Shown(GetName(object)));
}

void ZSoundBank::LogDumpCut(const char* what) const {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: ZDllSound::DumpObject - %s nests more than %d objects, dump cut short", what, MaxDumpedObjects);
}

void ZSoundBank::DumpObjectAt(const u8* object, int depth, int* budget) const {
  // Objects named by a list are always written; those nested in sets spend the budget.
  if (depth > 0 && --*budget < 0) return;
  if (!object) {
    SysCom->SetSource(ZSRC)->Printf("(null)");
    return;
  }
  const char* name = Shown(GetName(object));
  switch (KindOf(object)) {
    case SOUNDBANK_WAVE:
    case SOUNDBANK_SOUND:
    case SOUNDBANK_MATERIAL:
    case SOUNDBANK_ROOM:
      SysCom->SetSource(ZSRC)->Printf("SoundObj %s", name);
      return;
    case SOUNDBANK_SOUNDSET: {
      u32 count = GetSetCount(object);
      SysCom->SetSource(ZSRC)->Printf("SoundSet %s Entries=%u", name, count);
      // The depth limit ends cycles, while the budget bounds the volume: a set of 10 sets with 10
      // entries each already nests 110 objects.
      if (depth == MaxSetDepth) {
        LogTooDeep("DumpObject", object);
        return;
      }
      for (u32 i = 0; i < count && *budget >= 0; ++i) {
        if (u32 entry = GetSetEntry(object, i)) DumpObjectAt(GetObject(entry), depth + 1, budget);
      }
      return;
    }
    case SOUNDBANK_MAPPING: {
      u32 first = LoadLE32(object + MappingFirstField);
      u32 second = LoadLE32(object + MappingSecondField);
      const char* firstName = first ? Shown(GetNameByOffset(first)) : "None";
      const char* secondName = second ? Shown(GetNameByOffset(second)) : "None";
      SysCom->SetSource(ZSRC)->Printf("Mapping %s (%d,%d) (%s,%s)", name, s32(first), s32(second), firstName,
                                      secondName);
      return;
    }
    default:
      // The bank is outside data: an unknown kind is damage to report, not a fault of the program.
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::DumpObject - Unknown object type %d",
                                      s32(KindOf(object)));
      return;
  }
}
