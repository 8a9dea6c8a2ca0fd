// The pool of sound objects and their ids: 1,024 records in one block (made at the first reset and
// kept until the scene is released), a free list through them, an allocator of 32-bit sound ids (a
// 10-bit slot field and a serial above it, AllocRefTab) and an id table from an id's slot field to
// its record's index.
//
// Invariants: a record is in use exactly when its id field is non-zero; then its id is current in
// the allocator and the id table maps the id's slot to the record; the used count is the number of
// records in use. An id that was freed fails the allocator's test from then on, even when its slot
// is issued again, so a kept id never reaches another sound's record.
//
// Saved games keep the pool (SaveState and LoadState of the module): the used records field by
// field, the allocator's state and the table of positions, every value 32-bit. A saved pool is read
// whole and checked before anything of it is taken; a damaged one leaves an empty pool.
#pragma once

#include <memory>

#include "engine/audio/soundengine/zsoundobject.h"

class AllocRefTab;
class ZLoadGame;
class ZSaveGame;
class ZSoundBank;
class ZSoundLinkPool;

class ZSoundObjectManager {
 public:
  static constexpr int PoolSize = 1024;
  static constexpr int SlotBits = 10;

  ZSoundObjectManager();
  ~ZSoundObjectManager();
  ZSoundObjectManager(const ZSoundObjectManager&) = delete;
  ZSoundObjectManager& operator=(const ZSoundObjectManager&) = delete;

  // An empty pool: every record free (index order, start times and ids cleared), a new id allocator
  // and an id table of no entries. The record block is made on first use.
  void Reset();
  // The record block, the allocator and the id table go (the scene is released); every id fails.
  void Release();
  bool HasPool() const { return m_records != nullptr; }

  // A new sound id whose record is cleared whole and given its defaults: no owner, empty lists,
  // direction and world direction (0, 0, 1), volume factor 1, cones of 360 degrees. With every
  // record in use: logs "OUT OF MEMORY" and returns 0. Makes the pool when there is none.
  REF AllocateObject();
  // The record of a current id; null for 0, a freed id, or without a pool.
  ZSoundObject* GetObject(REF id) const;
  // Puts the record of a current id back at the head of the free list (its id cleared); false for
  // any other id.
  bool FreeObject(REF id);
  int GetUsedCount() const { return m_used; }
  // The record at a pool index (used or not); null outside the pool.
  ZSoundObject* GetRecordAt(int index) const;
  // Adds the seconds to the start delay of every used record that is paused and has a delay.
  void ShiftPausedTimes(float seconds);

  // The used count, each used record (lists through the link pool, the time left as the full
  // duration of its wave through the bank), the allocator's state and the position table.
  void Save(ZSaveGame* writer, const ZSoundLinkPool& links, const ZSoundBank& bank) const;
  // Reads a saved pool into a fresh pool and link pool, with its lists rebuilt. A damaged pool
  // (counts, slots, positions, lists, group, state or type out of range, or a buffer that ends
  // early) is logged as an "ERROR:" line where it stood and leaves the pool and the link pool
  // empty; false then.
  bool Load(ZLoadGame* reader, ZSoundLinkPool* links);

 private:
  struct SavedPool;

  // The record's fields after the whole record was cleared.
  static void Clear(ZSoundObject* record, REF id);
  void MakeFreeList();
  bool ReadPool(ZLoadGame* reader, SavedPool* saved, int freeLinks) const;
  bool CheckPool(SavedPool& saved, ZLoadGame* reader) const;
  void TakePool(SavedPool* saved, ZSoundLinkPool* links);
  bool Damaged(ZLoadGame* reader, int record, const char* what) const;

  ZSoundObject* m_records = nullptr;
  s32 m_next[PoolSize] = {};  // the free list: the next free index, -1 at the end
  s32 m_freeHead = -1;
  int m_used = 0;
  std::unique_ptr<AllocRefTab> m_ids;
  s32 m_idTable[PoolSize] = {};  // slot field -> record index, -1: none
};
