#include "engine/zstdlib/zhashtable.h"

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

void ZHashTable::AllocateArrays(u32 capacity) {
  size_t entryBytes = size_t(capacity) * sizeof(ZHashEntry);
  size_t bitmapBytes = size_t(capacity / 32) * sizeof(u32);
  auto* entries = static_cast<ZHashEntry*>(EngineAlloc(entryBytes));
  auto* bitmap = static_cast<u32*>(EngineAlloc(bitmapBytes));
  if (!entries || !bitmap) ZFatalError("ZHashTable: out of memory for %u entries", capacity);
  memset(entries, 0, entryBytes);
  memset(bitmap, 0, bitmapBytes);
  m_entries = entries;
  m_bitmap = bitmap;
  m_capacity = capacity;
}

void ZHashTable::FreeArrays() {
  EngineFree(m_entries);
  EngineFree(m_bitmap);
  m_entries = nullptr;
  m_bitmap = nullptr;
  m_capacity = 0;
}

u32 ZHashTable::StartIndex(u32 firstHash) const {
  u32 scrambled = firstHash * 0x9E3779B9u;
  return u32((u64(scrambled) * m_capacity) >> 32);
}

s64 ZHashTable::Probe(uword key, u32* probes) {
  u32 first = 0, second = 0;
  GetKeyHashes(key, &first, &second);
  u32 index = StartIndex(first);
  u32 step = second | 1u;
  *probes = 0;
  while (IsOccupied(index)) {
    if (KeyEquals(&m_entries[index], key)) return index;
    if (++*probes > m_capacity) return -1;
    index = (index + step) & (m_capacity - 1);
  }
  return index;
}

bool ZHashTable::Insert(uword key, uword value, bool grow) {
  if (grow && m_count >= m_capacity) Grow();
  for (;;) {
    u32 probes = 0;
    s64 slot = Probe(key, &probes);
    if (slot < 0) {
      if (!grow) return false;
      Grow();
      continue;
    }
    if (probes > m_largestProbes) m_largestProbes = probes;
    NoteProbeCount(probes);
    m_entries[slot] = {key, value};
    if (!IsOccupied(u32(slot))) {
      m_bitmap[slot / 32] |= 1u << (slot % 32);
      ++m_count;
    }
    return true;
  }
}

ZHashEntry* ZHashTable::Find(uword key) {
  u32 probes = 0;
  s64 slot = Probe(key, &probes);
  return slot >= 0 && IsOccupied(u32(slot)) ? &m_entries[slot] : nullptr;
}

void ZHashTable::Rehash(u32 capacity) {
  capacity = CapacityFor(capacity);
  if (capacity < m_count) return;
  ZHashEntry* oldEntries = m_entries;
  u32* oldBitmap = m_bitmap;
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
  memcpy(m_entries, other.m_entries, size_t(m_capacity) * sizeof(ZHashEntry));
  memcpy(m_bitmap, other.m_bitmap, size_t(m_capacity / 32) * sizeof(u32));
  m_count = other.m_count;
  m_largestProbes = other.m_largestProbes;
  return *this;
}

void HashStringPair(const char* text, u32* first, u32* second) {
  u32 a = 0, b = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    u32 c = u32(s32(s8(*p)));
    a = std::rotl(a ^ c, 8);
    b = std::rotl(b ^ c, 9);
  }
  *first = a;
  *second = b;
}

void ZStringHashTable::GetKeyHashes(uword key, u32* first, u32* second) {
  HashStringPair(reinterpret_cast<const char*>(key), first, second);
}

bool ZStringHashTable::KeyEquals(const ZHashEntry* entry, uword key) {
  return strcmp(reinterpret_cast<const char*>(entry->key), reinterpret_cast<const char*>(key)) == 0;
}
