// Open-addressing hash table with double hashing: a power-of-two array of key/value entries and a
// bitmap of the occupied slots. The entry kind supplies the two hashes of a key and key equality.
// Entries are never removed one by one; a table is emptied by rehashing or deleting it.
//
// Beside the bitmap every slot has a signature word: 0 while the slot is free, else a tag byte (the
// high bit and seven bits of its key's first hash) under 24 bits the entry kind takes from the key
// (KeyWord: equal keys share it; a text's length). A walk reads the signatures alone and compares
// keys only where a signature matches, so the slots a key passes cost no comparison of keys.
//
// Lookups do not walk that sequence: beside the slots an index of at least twice as many cells as
// keys holds every taken slot with a signature of its own, placed by linear probing from a hash of
// its key (IndexHash). However full the table is, a key's cell is a step or two from where that
// hash points, in one run of adjacent cells, and the cell alone decides whether its key is
// compared. The probe sequence still decides where entries go and what probe counts say; since
// entries are never removed, a key's place in its sequence follows from its slot and its two hashes.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZHashEntry {
  uword key;
  uword value;
};

// A cell of a table's lookup index: a taken slot and its signature (0 for a free cell).
struct ZHashIndexCell {
  u32 slot;
  u32 signature;
};

class ZHashTable {
 public:
  static constexpr u32 MinCapacity = 32;
  // The largest key word a signature holds.
  static constexpr u32 MaxKeyWord = 0xFFFFFFu;

  // Arrays of the capacity that Resize would choose for the initial request.
  explicit ZHashTable(u32 initialCapacity);
  ZHashTable(const ZHashTable&) = delete;

  // Replaces the arrays by zeroed ones of the capacity and inserts every entry again. Ignored for a
  // capacity below the count.
  virtual void Rehash(u32 capacity);
  virtual ~ZHashTable();
  virtual ZHashEntry* GetEntries() { return m_entries; }
  virtual u32 GetEntrySize() { return sizeof(ZHashEntry); }
  virtual void GetKeyHashes(uword key, u32* first, u32* second) = 0;
  virtual bool KeyEquals(const ZHashEntry* entry, uword key) { return entry->key == key; }
  // 24 bits that equal keys share, kept in the signature of the key's slot; 0 unless the entry kind
  // gives more.
  virtual u32 KeyWord(uword key) { return (void)key, 0; }
  // The hash that places a key in the lookup index, given its first hash; the first hash unless
  // the entry kind has one cheaper to compute in a lookup.
  virtual u32 IndexHash(uword key, u32 firstHash) { return (void)key, firstHash; }

  // Stores the value under the key (replacing the value of an equal key). Without the grow flag
  // the insert fails when no free slot is reached within capacity probes; with it the table grows.
  bool Insert(uword key, uword value, bool grow);
  // The entry with an equal key, or null.
  ZHashEntry* Find(uword key);
  // Capacity for n entries: the smallest power of two not below n, at least 32; a capacity below
  // the count is ignored.
  void Resize(u32 n);
  void Grow();
  void Shrink();
  // Copies the other table's capacity, entries, bitmap, count and largest probe count.
  ZHashTable& operator=(const ZHashTable& other);

  u32 GetCapacity() const { return m_capacity; }
  u32 GetRequestedCapacity() const { return m_requested; }
  u32 GetCount() const { return m_count; }
  u32 GetLargestProbeCount() const { return m_largestProbes; }
  float GetAverageProbeCount() const { return m_averageProbes; }
  bool IsOccupied(u32 slot) const { return (m_bitmap[slot / 32] >> (slot % 32)) & 1u; }

  static u32 CapacityFor(u32 n);

 protected:
  // The first slot of a key's probe sequence.
  u32 StartIndex(u32 firstHash) const { return u32((u64(firstHash * 0x9E3779B9u) * m_capacity) >> 32); }
  // The signature of a key whose first hash and key word these are (never 0).
  static u32 SignatureOf(u32 firstHash, u32 keyWord) {
    return 0x80u | ((firstHash * 0x85EBCA6Bu) >> 25) | (keyWord & MaxKeyWord) << 8;
  }
  // The entry at a slot that a lookup answered, null for -1.
  ZHashEntry* EntryAt(s64 slot) const { return slot >= 0 ? &m_entries[slot] : nullptr; }
  // Walks the probe sequence of a key with this first hash and key word: the slot holding a key for
  // which equal(entry) holds, else the first free slot; -1 once more than `limit` slots were
  // passed. probes counts the slots passed. second() gives the second hash, asked for only when the
  // first slot is not the answer.
  template <class Second, class Equal>
  s64 ProbeWith(u32 first, u32 keyWord, Second second, Equal equal, u32 limit, u32* probes) const {
    const u32 signature = SignatureOf(first, keyWord);
    u32 index = StartIndex(first);
    auto stops = [&] {
      return !m_signatures[index] || (m_signatures[index] == signature && equal(&m_entries[index]));
    };
    *probes = 0;
    if (stops()) return index;
    const u32 mask = m_capacity - 1, step = second() | 1u;
    for (u32 passed = 1;; ++passed) {
      if (passed > limit) return -1;
      index = (index + step) & mask;
      if (stops()) {
        *probes = passed;
        return index;
      }
    }
  }
  // The slot of a key with this index hash and key word for which equal(stored key, slot) holds,
  // or -1, found through the lookup index.
  template <class Equal>
  s64 FindIndexed(u32 hash, u32 keyWord, Equal equal) const {
    const u32 signature = SignatureOf(hash, keyWord);
    const u64 mask = IndexMask();
    for (u64 cell = IndexStart(hash);; cell = (cell + 1) & mask) {
      const ZHashIndexCell& found = m_index[cell];
      if (!found.signature) return -1;
      if (found.signature == signature && equal(m_entries[found.slot].key, found.slot)) return found.slot;
    }
  }
  // The number of slots the probe sequence of a key with these hashes passes before it reaches
  // the slot (the sequence visits every slot once within the capacity).
  u32 ProbesTo(u32 slot, u32 first, u32 second) const;
  // Takes a walk of that many probes into the running average.
  void NoteProbeCount(u32 probes) { m_averageProbes = 0.1f * float(probes) + 0.9f * m_averageProbes; }

 private:
  // The first index cell to look at for a key with this index hash.
  u64 IndexStart(u32 hash) const { return (u64(hash * 0x9E3779B9u) * m_indexCells) >> 32; }
  u64 IndexMask() const { return m_indexCells - 1; }
  // Enters a newly taken slot into the index.
  void Index(uword key, u32 first, u32 keyWord, u32 slot);
  // The slot arrays of the capacity, zeroed, and an empty index for the count.
  void AllocateArrays(u32 capacity);
  // An empty index of that many cells (a power of two).
  void AllocateIndex(u64 cells);
  // Doubles the index and enters every taken slot again.
  void GrowIndex();
  void FreeArrays();

  u32* m_bitmap = nullptr;
  u32* m_signatures = nullptr;
  u32 m_capacity = 0;
  u32 m_requested = 0;
  u32 m_count = 0;
  u32 m_largestProbes = 0;
  ZHashEntry* m_entries = nullptr;
  float m_averageProbes = 0.0f;
  // The lookup index: a power of two of cells, at least twice the count.
  ZHashIndexCell* m_index = nullptr;
  u64 m_indexCells = 0;
};

// The two hashes of a text: both start at 0; for each byte c (signed), first = rotl(first ^ c, 8)
// and second = rotl(second ^ c, 9).
void HashStringPair(const char* text, u32* first, u32* second);

// A table keyed by texts (the caller keeps the texts alive and unchanged), compared
// case-sensitively. A text's key word is its length (MaxKeyWord for longer ones): texts of equal
// signature are compared over that many bytes without looking for their ends.
class ZStringHashTable : public ZHashTable {
 public:
  explicit ZStringHashTable(u32 initialCapacity) : ZHashTable(initialCapacity) {}
  void GetKeyHashes(uword key, u32* first, u32* second) final;
  bool KeyEquals(const ZHashEntry* entry, uword key) final;
  u32 KeyWord(uword key) final;
  u32 IndexHash(uword key, u32 firstHash) final;

  bool Insert(const char* key, uword value, bool grow) { return ZHashTable::Insert(uword(key), value, grow); }
  // The entry of an equal text, or null: ZHashTable::Find with the text operations called directly.
  ZHashEntry* Find(const char* key) { return EntryAt(FindEqual(key)); }

 protected:
  // The slot of an equal text (null counts as ""), or -1, also when its probe sequence passes more
  // than `limit` slots before it; probes, when given, takes the count of slots passed to it (0 for
  // a text the table does not hold).
  s64 FindSlot(const char* key, u32 limit, u32* probes) const;
  // The slot of an equal text (null counts as ""), or -1.
  s64 FindEqual(const char* key) const;
};
