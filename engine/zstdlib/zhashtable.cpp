#include "engine/zstdlib/zhashtable.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

ZHashTable::ZHashTable(u32 initialCapacity) {
  m_requested = CapacityFor(initialCapacity);
  AllocateArrays(m_requested);
}

ZHashTable::~ZHashTable() { FreeArrays(); }

u32 ZHashTable::CapacityFor(u32 n) {
  if (n < MinCapacity) n = MinCapacity;
  if (n > 0x80000000u) n = 0x80000000u;
  return std::bit_ceil(n);
}

namespace {

// Index cells for that many keys: at least twice as many, so that runs of taken cells stay short.
u64 IndexCellsFor(u32 count) { return std::bit_ceil(std::max<u64>(u64(count) * 2, 64)); }

// The inverse of an odd number modulo 2^32: each Newton step doubles the correct low bits, and an
// odd number is its own inverse modulo 8.
u32 OddInverse(u32 odd) {
  u32 inverse = odd;
  for (int i = 0; i < 4; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

}  // namespace

void ZHashTable::AllocateArrays(u32 capacity) {
  size_t entryBytes = size_t(capacity) * sizeof(ZHashEntry);
  size_t bitmapBytes = size_t(capacity / 32) * sizeof(u32);
  auto* entries = static_cast<ZHashEntry*>(EngineAlloc(entryBytes));
  auto* bitmap = static_cast<u32*>(EngineAlloc(bitmapBytes));
  auto* signatures = static_cast<u32*>(EngineAlloc(size_t(capacity) * sizeof(u32)));
  if (!entries || !bitmap || !signatures) ZFatalError("ZHashTable: out of memory for %u entries", capacity);
  memset(entries, 0, entryBytes);
  memset(bitmap, 0, bitmapBytes);
  memset(signatures, 0, size_t(capacity) * sizeof(u32));
  m_entries = entries;
  m_bitmap = bitmap;
  m_signatures = signatures;
  m_capacity = capacity;
  AllocateIndex(IndexCellsFor(m_count));
}

void ZHashTable::AllocateIndex(u64 cells) {
  m_index = static_cast<ZHashIndexCell*>(EngineAlloc(cells * sizeof(ZHashIndexCell)));
  if (!m_index)
    ZFatalError("ZHashTable: out of memory for an index of %llu cells", (unsigned long long)cells);
  memset(m_index, 0, cells * sizeof(ZHashIndexCell));
  m_indexCells = cells;
}

void ZHashTable::GrowIndex() {
  EngineFree(m_index);
  AllocateIndex(m_indexCells * 2);
  for (u32 slot = 0; slot < m_capacity; ++slot) {
    if (!IsOccupied(slot)) continue;
    u32 first = 0, second = 0;
    GetKeyHashes(m_entries[slot].key, &first, &second);
    Index(m_entries[slot].key, first, KeyWord(m_entries[slot].key), slot);
  }
}

void ZHashTable::FreeArrays() {
  EngineFree(m_entries);
  EngineFree(m_bitmap);
  EngineFree(m_signatures);
  EngineFree(m_index);
  m_entries = nullptr;
  m_bitmap = nullptr;
  m_signatures = nullptr;
  m_index = nullptr;
  m_indexCells = 0;
  m_capacity = 0;
}

void ZHashTable::Index(uword key, u32 first, u32 keyWord, u32 slot) {
  const u32 hash = IndexHash(key, first);
  u64 cell = IndexStart(hash);
  while (m_index[cell].signature) cell = (cell + 1) & IndexMask();
  m_index[cell] = {slot, SignatureOf(hash, keyWord)};
}

u32 ZHashTable::ProbesTo(u32 slot, u32 first, u32 second) const {
  // slot = start + probes x step (modulo the capacity), and the step is odd.
  return ((slot - StartIndex(first)) * OddInverse(second | 1u)) & (m_capacity - 1);
}

bool ZHashTable::Insert(uword key, uword value, bool grow) {
  if (grow && m_count >= m_capacity) Grow();
  for (;;) {
    u32 first = 0, second = 0, probes = 0;
    GetKeyHashes(key, &first, &second);
    const u32 keyWord = KeyWord(key);
    s64 slot = ProbeWith(
        first, keyWord, [second] { return second; },
        [&](const ZHashEntry* entry) { return KeyEquals(entry, key); }, m_capacity, &probes);
    if (slot < 0) {
      if (!grow) return false;
      Grow();
      continue;
    }
    if (probes > m_largestProbes) m_largestProbes = probes;
    NoteProbeCount(probes);
    m_entries[slot] = {key, value};
    if (!IsOccupied(u32(slot))) {
      if (u64(m_count + 1) * 2 > m_indexCells) GrowIndex();
      m_bitmap[slot / 32] |= 1u << (slot % 32);
      m_signatures[slot] = SignatureOf(first, keyWord);
      Index(key, first, keyWord, u32(slot));
      ++m_count;
    }
    return true;
  }
}

ZHashEntry* ZHashTable::Find(uword key) {
  u32 first = 0, second = 0;
  GetKeyHashes(key, &first, &second);
  return EntryAt(FindIndexed(IndexHash(key, first), KeyWord(key),
                             [&](uword, u32 slot) { return KeyEquals(&m_entries[slot], key); }));
}

void ZHashTable::Rehash(u32 capacity) {
  capacity = CapacityFor(capacity);
  if (capacity < m_count) return;
  ZHashEntry* oldEntries = m_entries;
  u32* oldBitmap = m_bitmap;
  u32* oldSignatures = m_signatures;
  ZHashIndexCell* oldIndex = m_index;
  u32 oldCapacity = m_capacity;
  AllocateArrays(capacity);
  m_count = 0;
  m_largestProbes = 0;
  m_averageProbes = 0.0f;
  for (u32 slot = 0; slot < oldCapacity; ++slot) {
    if ((oldBitmap[slot / 32] >> (slot % 32)) & 1u)
      Insert(oldEntries[slot].key, oldEntries[slot].value, false);
  }
  EngineFree(oldEntries);
  EngineFree(oldBitmap);
  EngineFree(oldSignatures);
  EngineFree(oldIndex);
}

void ZHashTable::Resize(u32 n) {
  u32 capacity = CapacityFor(n);
  if (capacity < m_count) return;
  m_requested = capacity;
  Rehash(capacity);
}

void ZHashTable::Grow() { Rehash(m_capacity * 2); }

void ZHashTable::Shrink() {
  while (m_capacity > m_requested && m_capacity > MinCapacity && m_capacity / 2 >= m_count) {
    Rehash(m_capacity / 2);
  }
}

ZHashTable& ZHashTable::operator=(const ZHashTable& other) {
  if (this == &other) return *this;
  if (m_capacity != other.m_capacity) {
    FreeArrays();
    AllocateArrays(other.m_capacity);
  }
  if (m_indexCells != other.m_indexCells) {
    EngineFree(m_index);
    AllocateIndex(other.m_indexCells);
  }
  memcpy(m_entries, other.m_entries, size_t(m_capacity) * sizeof(ZHashEntry));
  memcpy(m_bitmap, other.m_bitmap, size_t(m_capacity / 32) * sizeof(u32));
  memcpy(m_signatures, other.m_signatures, size_t(m_capacity) * sizeof(u32));
  memcpy(m_index, other.m_index, m_indexCells * sizeof(ZHashIndexCell));
  m_count = other.m_count;
  m_largestProbes = other.m_largestProbes;
  return *this;
}

namespace {

u64 Word64(const char* p) {
  u64 word;
  memcpy(&word, p, sizeof word);
  return word;
}

u32 Word32(const char* p) {
  u32 word;
  memcpy(&word, p, sizeof word);
  return word;
}

// The bytes of a text shorter than eight, each at the place of the word its index gives, without a
// loop over them: two overlapping halves, or the first, middle and last byte.
u64 ShortWord(const char* p, size_t length) {
  if (length >= 4) return Word32(p) | u64(Word32(p + length - 4)) << (8 * (length - 4));
  if (length == 0) return 0;
  return u64(u8(p[0])) | u64(u8(p[length / 2])) << (8 * (length / 2)) |
         u64(u8(p[length - 1])) << (8 * (length - 1));
}

u32 SignedByte(const char* p, size_t i) { return u32(s32(s8(p[i]))); }

// The bytes of a text XORed together by their index modulo eight, each in its place of a word. The
// bytes after the last whole word come from the text's last eight bytes, shifted past those already
// taken.
u64 FoldBytes(const char* p, size_t length) {
  if (length < 8) return ShortWord(p, length);
  u64 folded = 0;
  size_t i = 0;
  // Keys are short: a vectorised loop costs more to set up than it saves. The hint is clang's (GCC
  // has no such loop pragma before version 14).
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#endif
  for (; i + 8 <= length; i += 8) folded ^= Word64(p + i);
  const size_t rest = length - i;
  return folded ^ (rest ? Word64(p + length - 8) >> (64 - 8 * rest) : 0);
}

// The first hash from the bytes folded into the places of a word by their index.
u32 PlaceLanes(u64 folded, size_t length) {
  const u32 lanes = u32(folded) ^ u32(folded >> 32);
  const u32 placed = std::rotr(__builtin_bswap32(lanes), int(8 * ((3 - length % 4) % 4)));
  const u32 negative = placed & 0x80808080u;
  const u32 odd = std::popcount(negative) & 1 ? 0x80808080u : 0u;
  return placed ^ (((negative ^ odd) >> 7) * 0xFFu);
}

// The first hash of a text of known length. Each byte c of n ends up rotated left by 8 x (n - its
// index), which for a byte is a place in the word: the bytes are folded into the four places by
// their index, one word at a time, and the places put in order at the end. A byte with its top bit
// set counts as sign-extended: its three other places take 0xFF, which comes down to a mask by the
// parity of such bytes in each place.
u32 FirstHash(const char* p, size_t length) { return PlaceLanes(FoldBytes(p, length), length); }

// A text's place in a table's lookup index: its folded bytes and length, mixed by a multiplication
// (no reordering of places needed, as the first hash does).
u32 IndexHashOf(const char* p, size_t length) {
  return u32(((FoldBytes(p, length) ^ length) * 0x9E3779B97F4A7C15ull) >> 32);
}

// The second hash of a text of known length, eight bytes at a time: k steps of
// second = rotl(second ^ c, 9) make rotl(second ^ c0, 9k) ^ rotl(c1, 9(k - 1)) ^ ... ^ rotl(c(k-1), 9),
// the rotations taken modulo 32; the bytes' terms do not wait for each other.
u32 SecondHash(const char* p, size_t length) {
  u32 b = 0;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    b = std::rotl(b ^ SignedByte(p, i), 8) ^ std::rotl(SignedByte(p, i + 1), 31) ^
        std::rotl(SignedByte(p, i + 2), 22) ^ std::rotl(SignedByte(p, i + 3), 13) ^
        std::rotl(SignedByte(p, i + 4), 4) ^ std::rotl(SignedByte(p, i + 5), 27) ^
        std::rotl(SignedByte(p, i + 6), 18) ^ std::rotl(SignedByte(p, i + 7), 9);
  }
  for (; i + 4 <= length; i += 4) {
    b = std::rotl(b ^ SignedByte(p, i), 4) ^ std::rotl(SignedByte(p, i + 1), 27) ^
        std::rotl(SignedByte(p, i + 2), 18) ^ std::rotl(SignedByte(p, i + 3), 9);
  }
  for (; i < length; ++i) b = std::rotl(b ^ SignedByte(p, i), 9);
  return b;
}

// Whether two texts of the same length agree in their first n bytes (both hold n bytes at least):
// a word at a time, the last word overlapping the one before.
bool EqualBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (Word64(a + i) != Word64(b + i)) return false;
    }
    return Word64(a + n - 8) == Word64(b + n - 8);
  }
  if (n >= 4) return ((Word32(a) ^ Word32(b)) | (Word32(a + n - 4) ^ Word32(b + n - 4))) == 0;
  // Up to three bytes: the first, the middle and the last cover them all.
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

u32 LengthWord(size_t length) {
  return length < ZHashTable::MaxKeyWord ? u32(length) : ZHashTable::MaxKeyWord;
}

}  // namespace

void HashStringPair(const char* text, u32* first, u32* second) {
  const char* p = text ? text : "";
  const size_t length = strlen(p);
  *first = FirstHash(p, length);
  *second = SecondHash(p, length);
}

void ZStringHashTable::GetKeyHashes(uword key, u32* first, u32* second) {
  HashStringPair(reinterpret_cast<const char*>(key), first, second);
}

bool ZStringHashTable::KeyEquals(const ZHashEntry* entry, uword key) {
  return strcmp(reinterpret_cast<const char*>(entry->key), reinterpret_cast<const char*>(key)) == 0;
}

u32 ZStringHashTable::IndexHash(uword key, u32 firstHash) {
  (void)firstHash;
  const char* text = key ? reinterpret_cast<const char*>(key) : "";
  return IndexHashOf(text, strlen(text));
}

u32 ZStringHashTable::KeyWord(uword key) {
  return LengthWord(strlen(key ? reinterpret_cast<const char*>(key) : ""));
}

s64 ZStringHashTable::FindEqual(const char* key) const {
  const char* text = key ? key : "";
  const size_t length = strlen(text);
  const u32 keyWord = LengthWord(length);
  // A matching signature means a text of the same length, unless both are too long to say.
  auto equal = [text, length, keyWord](uword storedKey, u32) {
    const char* stored = reinterpret_cast<const char*>(storedKey);
    return keyWord < MaxKeyWord ? EqualBytes(stored, text, length) : strcmp(stored, text) == 0;
  };
  return FindIndexed(IndexHashOf(text, length), keyWord, equal);
}

s64 ZStringHashTable::FindSlot(const char* key, u32 limit, u32* probes) const {
  s64 slot = FindEqual(key);
  u32 passed = 0;
  // No sequence passes more than capacity - 1 slots before it reaches a key.
  if (slot >= 0 && (probes || limit < GetCapacity() - 1)) {
    u32 first = 0, second = 0;
    HashStringPair(key, &first, &second);
    passed = ProbesTo(u32(slot), first, second);
    if (passed > limit) slot = -1;
  }
  if (probes) *probes = slot >= 0 ? passed : 0;
  return slot;
}
