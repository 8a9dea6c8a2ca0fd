// Open-addressing hash table with double hashing: a power-of-two array of key/value entries and a
// bitmap of the occupied slots. The entry kind supplies the two hashes of a key and key equality.
// Entries are never removed one by one; a table is emptied by rehashing or deleting it.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZHashEntry {
  uword key;
  uword value;
};

class ZHashTable {
 public:
  static constexpr u32 MinCapacity = 32;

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
  u32 StartIndex(u32 firstHash) const;
  // Takes a walk of that many probes into the running average.
  void NoteProbeCount(u32 probes) { m_averageProbes = 0.1f * float(probes) + 0.9f * m_averageProbes; }

 private:
  void AllocateArrays(u32 capacity);
  void FreeArrays();
  // Probes for the key; returns the slot (free or holding the key) or -1 after capacity probes.
  s64 Probe(uword key, u32* probes);

  u32* m_bitmap = nullptr;
  u32 m_capacity = 0;
  u32 m_requested = 0;
  u32 m_count = 0;
  u32 m_largestProbes = 0;
  ZHashEntry* m_entries = nullptr;
  float m_averageProbes = 0.0f;
};

// The two hashes of a text: both start at 0; for each byte c (signed), first = rotl(first ^ c, 8)
// and second = rotl(second ^ c, 9).
void HashStringPair(const char* text, u32* first, u32* second);

// A table keyed by texts (the caller keeps the texts alive), compared case-sensitively.
class ZStringHashTable : public ZHashTable {
 public:
  explicit ZStringHashTable(u32 initialCapacity) : ZHashTable(initialCapacity) {}
  void GetKeyHashes(uword key, u32* first, u32* second) override;
  bool KeyEquals(const ZHashEntry* entry, uword key) override;

  bool Insert(const char* key, uword value, bool grow) { return ZHashTable::Insert(uword(key), value, grow); }
  ZHashEntry* Find(const char* key) { return ZHashTable::Find(uword(key)); }
};
