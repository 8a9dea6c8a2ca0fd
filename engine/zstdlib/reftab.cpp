/*
 * Stores fixed-size records, each led by a reference word, in a chain of blocks that is kept
 * packed: every block of a plain table but the last is full. Loops, indexing and removal rely on
 * this, and removal keeps it by moving the last record into the hole, so order and record
 * addresses can change. Changes made outside a loop's own RemoveAt set a guard that checked steps
 * report. The other tables vary this scheme with a first block inside the object, a pool whose
 * records stay in place, a key in the last word, or references that are owned text copies.
 */
#include "engine/zstdlib/reftab.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

// Sizes are counted in words: 8 records with 2 extra words give 3 words per record and 24 per
// block.
REFTAB::REFTAB(int recordsPerBlock, int extraWords) {
  if (recordsPerBlock < 1) recordsPerBlock = 1;
  if (extraWords < 0) extraWords = 0;
  m_recordsPerBlock = u32(recordsPerBlock);
  m_wordsPerRecord = u32(extraWords) + 1;
  m_wordsPerBlock = m_recordsPerBlock * m_wordsPerRecord;
}

REFTAB::~REFTAB() { FreeAllBlocks(); }

// Leaves m_count alone, so a caller that goes on using the table must set it.
void REFTAB::FreeAllBlocks() {
  REFTABBLOCK* block = m_first;
  m_first = m_last = nullptr;
  while (block) {
    REFTABBLOCK* next = block->next;
    FreeBlock(block);
    block = next;
  }
}

// The record and block sizes are not taken over, so both tables must have been built with the same
// ones. The other table ends up empty and its destructor has nothing to free.
void REFTAB::TakeBlocksFrom(REFTAB& other) {
  FreeAllBlocks();
  m_first = other.m_first;
  m_last = other.m_last;
  m_count = other.m_count;
  other.m_first = other.m_last = nullptr;
  other.m_count = 0;
}

// Does nothing unless the table changed since the loop started, or when the interface switches the
// check off.
void REFTAB::CheckLoopGuard() {
  if (!LoopGuardSet()) return;
  if (SysInterface && !SysInterface->GetRefTabLoopCheck()) return;
  ZLOG("ERROR: Illegal operation inside REFTAB loop");
  Z_FAIL("a loop's table changes only through the loop's own RemoveAt");
}

// Writes the reference only; the caller fills in the extra words. The returned address holds until
// a removal or a sort moves the record.
uword* REFTAB::Add(uword ref) {
  if (!m_last || m_last->used >= m_wordsPerBlock) {
    REFTABBLOCK* block = AllocBlock();
    if (!block) ZFatalError("REFTAB: out of memory");
    block->prev = m_last;
    block->next = nullptr;
    block->used = 0;
    block->live = 0;
    if (m_last) {
      m_last->next = block;
    } else {
      m_first = block;
    }
    m_last = block;
  }
  uword* record = m_last->Data() + m_last->used;
  record[0] = ref;
  m_last->used += m_wordsPerRecord;
  ++m_count;
  return record;
}

// A linear search precedes each addition. The result does not tell whether the record is new or
// was there before.
uword* REFTAB::AddOnce(uword ref) {
  uword* record = FindRecord(ref);
  return record ? record : Add(ref);
}

void REFTAB::Clear() {
  FreeAllBlocks();
  m_count = 0;
  // The blocks are gone, so a loop still running over them has to be reported at its next checked
  // step.
  SetLoopGuard();
}

void REFTAB::ReleaseItems() { REFTAB::Clear(); }

int REFTAB::GetCount() { return int(m_count); }

int REFTAB::GetRecordWords() { return int(m_wordsPerRecord); }

u32 REFTAB::GetRecordsPerBlock() { return m_recordsPerBlock; }

// Searches by address. StartLoop clears the guard for the inner loop, and it is set again after
// the removal so that an outer loop over this table notices.
bool REFTAB::RemoveRecord(uword* record) {
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (r == record) {
      RemoveAt(&it);
      SetLoopGuard();
      return true;
    }
  }
  return false;
}

bool REFTAB::ContainsRecord(const uword* record) {
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (r == record) return true;
  }
  return false;
}

bool REFTAB::Contains(uword ref) { return FindRecord(ref) != nullptr; }

uword* REFTAB::FindRecord(uword ref) {
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (r[0] == ref) return r;
  }
  return nullptr;
}

uword REFTAB::GetAt(int index) {
  uword* record = GetRecordAt(index);
  return record ? record[0] : 0;
}

// Skips whole blocks, which works because the blocks before the last are full. With 4 records per
// block, index 10 passes two blocks and lands on record 2 of the third.
uword* REFTAB::GetRecordAt(int index) {
  if (index < 0 || u32(index) >= m_count) return nullptr;
  REFTABBLOCK* block = m_first;
  u32 i = u32(index);
  while (i >= RecordsPerBlock()) {
    block = block->next;
    i -= RecordsPerBlock();
  }
  return block->Data() + size_t(i) * m_wordsPerRecord;
}

void REFTAB::PrintStatus() {
  int blocks = 0;
  for (REFTABBLOCK* b = m_first; b; b = b->next) ++blocks;
  ZLOG("REFTAB::PrintStatus Nr %d", blocks);
  // Room for the decimal references of one full block, separated by blanks.
  size_t capacity = size_t(RecordsPerBlock()) * 21 + 1;
  // A 64-bit value has at most 20 decimal digits, so 21 characters hold it with its blank, and the
  // one added at the end is for the terminator.
  char* line = static_cast<char*>(EngineAlloc(capacity));
  if (!line) return;
  for (REFTABBLOCK* b = m_first; b; b = b->next) {
    size_t length = 0;
    line[0] = 0;
    for (uword pos = 0; pos < b->used && length < capacity; pos += m_wordsPerRecord) {
      int n = snprintf(line + length, capacity - length, pos ? " %llu" : "%llu",
                       (unsigned long long)b->Data()[pos]);
      if (n > 0) length += size_t(n);
    }
    ZLOG("RefBlk %d -> %s", int(b->used), line);
  }
  EngineFree(line);
}

bool REFTAB::Remove(uword ref) {
  if (TryRemove(ref)) return true;
  ZLOG("WARNING: unable to remove REF %d", int(ref));
  return false;
}

// Removes the first match only; later records with the same reference stay.
bool REFTAB::TryRemove(uword ref) {
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (r[0] == ref) {
      RemoveAt(&it);
      SetLoopGuard();
      return true;
    }
  }
  return false;
}

// A forward iterator stands one record past the one it returned, a backward one stands on it. At
// position 0 a forward iterator's record is therefore the last one of the previous block. Null
// means that there is no such record.
uword* REFTAB::ReturnedRecord(const REFTABITER* it) {
  auto* block = static_cast<REFTABBLOCK*>(it->block);
  intptr_t pos = it->pos;
  if (it->dir > 0) {
    pos -= m_wordsPerRecord;
    if (pos < 0 && block) {
      block = block->prev;
      pos = intptr_t(m_wordsPerBlock - m_wordsPerRecord);
    }
  }
  if (!block || pos < 0) return nullptr;
  return block->Data() + pos;
}

// Example: in a forward loop over A B C D, removing B copies D into its place, giving A D C, and
// the next step returns D. A backward loop needs no step back, since the record moved into the
// hole comes from the end and was already visited.
void REFTAB::RemoveAt(REFTABITER* it) {
  uword* hole = ReturnedRecord(it);
  if (!hole || !m_count) return;  // no record under the iterator: nothing to remove
  if (it->dir > 0) {
    // Step back onto the record just returned, so that the record moved into the hole comes next.
    it->pos -= m_wordsPerRecord;
    if (it->pos < 0) {
      it->block = static_cast<REFTABBLOCK*>(it->block)->prev;
      it->pos = intptr_t(m_wordsPerBlock - m_wordsPerRecord);
    }
  }
  --m_count;
  m_last->used -= m_wordsPerRecord;
  uword* lastRecord = m_last->Data() + m_last->used;
  if (m_count > 0 && hole != lastRecord) {
    memcpy(hole, lastRecord, m_wordsPerRecord * sizeof(uword));
  } else {
    // The hole was the last record itself, so nothing moves and the words are overwritten with a
    // fill pattern. This must come before the block may be freed below.
    memset(hole, 0x55, m_wordsPerRecord * sizeof(uword));
  }
  if (m_last->used != 0) return;
  REFTABBLOCK* empty = m_last;
  m_last = empty->prev;
  if (m_last) {
    m_last->next = nullptr;
  } else {
    m_first = nullptr;
  }
  FreeBlock(empty);
  // The iterator must not keep the freed block. The end of the block before it suits both
  // directions: a forward step finds no next block and ends, a backward step goes to that block's
  // last record.
  if (it->block == empty) {
    it->block = m_last;
    it->pos = intptr_t(m_wordsPerBlock);
  }
  if (!m_first) {
    it->block = nullptr;
    // With no block left the count has to be 0; anything else means that the table is corrupt.
    if (m_count != 0) ZFatalError("RefPik");
  }
}

// Keeps a change noted earlier, so a checked loop started this way still reports it.
void REFTAB::StartLoopKeepGuard(REFTABITER* it) {
  it->block = m_first;
  it->pos = 0;
  it->dir = 1;
}

void REFTAB::StartLoop(REFTABITER* it) {
  ClearLoopGuard();
  StartLoopKeepGuard(it);
}

// Starts one past the last record, because a backward step moves first and reads afterwards.
void REFTAB::StartLoopBackKeepGuard(REFTABITER* it) {
  it->block = m_last;
  it->pos = m_last ? intptr_t(m_last->used) : 0;
  it->dir = -1;
}

void REFTAB::StartLoopBack(REFTABITER* it) {
  ClearLoopGuard();
  StartLoopBackKeepGuard(it);
}

// Answers 0 at the end, which a stored reference of 0 looks like; tables that may hold 0 need the
// record form.
uword REFTAB::GetNextNoCheck(REFTABITER* it) {
  uword* record = GetNextRecordNoCheck(it);
  return record ? record[0] : 0;
}

uword REFTAB::GetNext(REFTABITER* it) {
  uword* record = GetNextRecord(it);
  return record ? record[0] : 0;
}

uword* REFTAB::GetNextRecordNoCheck(REFTABITER* it) {
  auto* block = static_cast<REFTABBLOCK*>(it->block);
  // The move to the next block is put off until the next step, so after a block's last record the
  // iterator still names that block.
  if (block && it->pos == intptr_t(m_wordsPerBlock)) {
    block = block->next;
    it->block = block;
    it->pos = 0;
  }
  if (!block) return nullptr;
  // Only the last block can end early, at its used mark. Position 2 in a full first block must go
  // on even if the last block also has 2 words used, hence the test for a next block. The mark is
  // read at each step, so records added during the loop are reached.
  if ((m_last && uword(it->pos) != m_last->used) || block->next) {
    uword* record = block->Data() + it->pos;
    it->pos += m_wordsPerRecord;
    return record;
  }
  it->block = nullptr;
  return nullptr;
}

uword* REFTAB::GetNextRecord(REFTABITER* it) {
  CheckLoopGuard();
  return GetNextRecordNoCheck(it);
}

uword REFTAB::GetPrevNoCheck(REFTABITER* it) {
  uword* record = GetPrevRecordNoCheck(it);
  return record ? record[0] : 0;
}

uword REFTAB::GetPrev(REFTABITER* it) {
  uword* record = GetPrevRecord(it);
  return record ? record[0] : 0;
}

uword* REFTAB::GetPrevRecordNoCheck(REFTABITER* it) {
  auto* block = static_cast<REFTABBLOCK*>(it->block);
  if (!block) return nullptr;
  it->pos -= m_wordsPerRecord;
  // Earlier blocks are full, so the step back lands on the last record slot of the previous block.
  if (it->pos < 0) {
    block = block->prev;
    it->block = block;
    if (!block) return nullptr;
    it->pos = intptr_t(m_wordsPerBlock - m_wordsPerRecord);
  }
  return block->Data() + it->pos;
}

uword* REFTAB::GetPrevRecord(REFTABITER* it) {
  CheckLoopGuard();
  return GetPrevRecordNoCheck(it);
}

uword* REFTAB::GetLoopRecord(REFTABITER* it) {
  auto* block = static_cast<REFTABBLOCK*>(it->block);
  return block ? block->Data() + it->pos : nullptr;
}

void REFTAB::FreeBlock(REFTABBLOCK* block) { EngineFree(block); }

// Header and records share one allocation, with the words after the header. Null on failure is
// left to the caller to handle.
REFTABBLOCK* REFTAB::AllocBlock() {
  return static_cast<REFTABBLOCK*>(
      EngineAlloc(sizeof(REFTABBLOCK) + size_t(m_wordsPerBlock) * sizeof(uword)));
}

// ---------------------------------------------------------------------------------------------
// SMALLREFTAB

SMALLREFTAB::SMALLREFTAB() : REFTAB(InlineRecords, 0) {}

// The blocks must go while FreeBlock is still this class's version; the base destructor would pass
// the inline block to EngineFree.
SMALLREFTAB::~SMALLREFTAB() { FreeAllBlocks(); }

// The inline block is part of the object and was not allocated.
void SMALLREFTAB::FreeBlock(REFTABBLOCK* block) {
  if (block != InlineBlock()) EngineFree(block);
}

REFTABBLOCK* SMALLREFTAB::AllocBlock() {
  // Removal frees blocks from the end, so the inline block is the last to go, and no first block
  // means that it is unused.
  if (!m_first) return InlineBlock();
  size_t size = sizeof(REFTABBLOCK) + size_t(m_wordsPerBlock) * sizeof(uword);
  void* block = EngineAlloc(size);
  if (block) memset(block, 0x22, size);
  return static_cast<REFTABBLOCK*>(block);
}

// ---------------------------------------------------------------------------------------------
// POOLREFTAB: each record's last word names its block; a block's `live` counts its used records.

// Lookups, loops and removal by value do not exist for pools; the operation's name says which was
// asked for.
#define PoolUnsupported(operation) Z_FAIL("pools have no " operation)

// The added word holds the owning block. The separate table lists the addresses of the records
// that are not in use.
POOLREFTAB::POOLREFTAB(int recordsPerBlock, int extraWords)
    : REFTAB(recordsPerBlock, (extraWords < 0 ? 0 : extraWords) + 1),
      m_freeRecords(new REFTAB(recordsPerBlock, 0)) {}

POOLREFTAB::~POOLREFTAB() {
  delete m_freeRecords;
  FreeAllBlocks();
}

REFTABBLOCK*& POOLREFTAB::OwnerOf(uword* record) {
  return reinterpret_cast<REFTABBLOCK*&>(record[m_wordsPerRecord - 1]);
}

// Puts the block at the front of the chain. It counts as fully used from the start, since the free
// list and the live count tell which records are taken.
void POOLREFTAB::AddFreshBlock() {
  REFTABBLOCK* block = AllocBlock();
  if (!block) ZFatalError("POOLREFTAB: out of memory");
  block->prev = nullptr;
  block->next = m_first;
  block->used = m_wordsPerBlock;
  block->live = 0;
  if (m_first) {
    m_first->prev = block;
  } else {
    m_last = block;
  }
  m_first = block;
  for (u32 pos = 0; pos < m_wordsPerBlock; pos += m_wordsPerRecord) {
    uword* record = block->Data() + pos;
    OwnerOf(record) = block;
    m_freeRecords->Add(uword(record));
  }
}

// Takes the first address in the free list, whose last entry then moves to the front, so records
// are not handed out in address order. A record stays at its address until it is removed.
uword* POOLREFTAB::Add(uword ref) {
  // After Clear the free list is gone; make a new one rather than fail on it.
  if (!m_freeRecords) m_freeRecords = new REFTAB(int(RecordsPerBlock()), 0);
  ++m_count;
  if (m_freeRecords->GetCount() == 0) AddFreshBlock();
  REFTABITER it;
  m_freeRecords->StartLoop(&it);
  auto* record = reinterpret_cast<uword*>(m_freeRecords->GetNextRecordNoCheck(&it)[0]);
  m_freeRecords->RemoveAt(&it);
  ++OwnerOf(record)->live;
  record[0] = ref;
  return record;
}

// The record must be in use and belong to this pool, because its last word is trusted to name the
// block. When the block's live count reaches 0 the whole block is freed, and its other records
// become invalid to hand out.
bool POOLREFTAB::RemoveRecord(uword* record) {
  --m_count;
  REFTABBLOCK* block = OwnerOf(record);
  if (--block->live > 0) {
    m_freeRecords->Add(uword(record));
    return true;
  }
  if (block->prev) {
    block->prev->next = block->next;
  } else {
    m_first = block->next;
  }
  if (block->next) {
    block->next->prev = block->prev;
  } else {
    m_last = block->prev;
  }
  // The block's unused records are still in the free list. They must leave it before the block is
  // freed, or a later Add would return freed memory. RemoveAt steps the loop back, so an entry
  // moved into the hole is tested too.
  const uword* begin = block->Data();
  const uword* end = begin + m_wordsPerBlock;
  REFTABITER it;
  m_freeRecords->StartLoop(&it);
  while (uword* entry = m_freeRecords->GetNextRecordNoCheck(&it)) {
    auto* free = reinterpret_cast<const uword*>(entry[0]);
    if (free >= begin && free < end) m_freeRecords->RemoveAt(&it);
  }
  FreeBlock(block);
  return true;
}

void POOLREFTAB::Clear() {
  delete m_freeRecords;
  m_freeRecords = nullptr;
  REFTAB::Clear();
}

// Drops the free list only; the blocks and the count stay as they are.
void POOLREFTAB::ReleaseItems() {
  delete m_freeRecords;
  m_freeRecords = nullptr;
}

// REFTAB's walks treat a block as packed records up to its used mark, while a pool block can have
// unused ones between those in use. These overrides report the call and, if that returns, give an
// empty result where one is due: null, false or 0.
uword* POOLREFTAB::AddOnce(uword) { return PoolUnsupported("AddOnce"), nullptr; }
bool POOLREFTAB::ContainsRecord(const uword*) { return PoolUnsupported("ContainsRecord"), false; }
bool POOLREFTAB::Contains(uword) { return PoolUnsupported("Contains"), false; }
uword* POOLREFTAB::FindRecord(uword) { return PoolUnsupported("FindRecord"), nullptr; }
uword POOLREFTAB::GetAt(int) { return PoolUnsupported("GetAt"), 0; }
uword* POOLREFTAB::GetRecordAt(int) { return PoolUnsupported("GetRecordAt"), nullptr; }
void POOLREFTAB::PrintStatus() { PoolUnsupported("PrintStatus"); }
bool POOLREFTAB::Remove(uword) { return PoolUnsupported("Remove"), false; }
bool POOLREFTAB::TryRemove(uword) { return PoolUnsupported("TryRemove"), false; }
void POOLREFTAB::RemoveAt(REFTABITER*) { PoolUnsupported("RemoveAt"); }
void POOLREFTAB::StartLoopKeepGuard(REFTABITER*) { PoolUnsupported("StartLoopKeepGuard"); }
void POOLREFTAB::StartLoop(REFTABITER*) { PoolUnsupported("StartLoop"); }
void POOLREFTAB::StartLoopBackKeepGuard(REFTABITER*) { PoolUnsupported("StartLoopBackKeepGuard"); }
void POOLREFTAB::StartLoopBack(REFTABITER*) { PoolUnsupported("StartLoopBack"); }
uword POOLREFTAB::GetNextNoCheck(REFTABITER*) { return PoolUnsupported("GetNextNoCheck"), 0; }
uword POOLREFTAB::GetNext(REFTABITER*) { return PoolUnsupported("GetNext"), 0; }
uword* POOLREFTAB::GetNextRecordNoCheck(REFTABITER*) {
  return PoolUnsupported("GetNextRecordNoCheck"), nullptr;
}
uword* POOLREFTAB::GetNextRecord(REFTABITER*) { return PoolUnsupported("GetNextRecord"), nullptr; }
uword POOLREFTAB::GetPrevNoCheck(REFTABITER*) { return PoolUnsupported("GetPrevNoCheck"), 0; }
uword POOLREFTAB::GetPrev(REFTABITER*) { return PoolUnsupported("GetPrev"), 0; }
uword* POOLREFTAB::GetPrevRecordNoCheck(REFTABITER*) {
  return PoolUnsupported("GetPrevRecordNoCheck"), nullptr;
}
uword* POOLREFTAB::GetPrevRecord(REFTABITER*) { return PoolUnsupported("GetPrevRecord"), nullptr; }

// ---------------------------------------------------------------------------------------------
// Keyed tables: the key is the record's last word.

namespace {

// The key is stored sign-extended to a full word, so negative keys come back unchanged.
s32 RecordKey(const uword* record, int wordsPerRecord) { return s32(intptr_t(record[wordsPerRecord - 1])); }

void SetRecordKey(uword* record, int wordsPerRecord, s32 key) {
  record[wordsPerRecord - 1] = uword(intptr_t(key));
}

void PrintKeyedStatus(REFTAB& table) {
  int words = table.GetRecordWords();
  REFTABITER it;
  // Keeping the guard lets a table be printed inside a loop without hiding a change from that
  // loop.
  table.StartLoopKeepGuard(&it);
  while (uword* r = table.GetNextRecordNoCheck(&it)) {
    ZLOG("Ref %llx %d", (unsigned long long)r[0], RecordKey(r, words));
  }
}

}  // namespace

KEYSORTREFTAB::KEYSORTREFTAB(int recordsPerBlock, int extraWords)
    : REFTAB(recordsPerBlock, (extraWords < 0 ? 0 : extraWords) + 1) {}

KEYSORTREFTAB::~KEYSORTREFTAB() {}

void KEYSORTREFTAB::PrintStatus() { PrintKeyedStatus(*this); }

// The range must be updated before Add raises the count, as a count of 0 starts it afresh.
// Removals do not narrow it, so it can be wider than the keys present.
uword* KEYSORTREFTAB::AddWithKey(uword ref, s32 key) {
  if (m_count == 0) {
    m_minKey = m_maxKey = key;
  } else {
    m_minKey = std::min(m_minKey, key);
    m_maxKey = std::max(m_maxKey, key);
  }
  uword* record = Add(ref);
  SetRecordKey(record, int(m_wordsPerRecord), key);
  return record;
}

// Bucket sort over the key range: every key's list keeps its records in table order, so records
// with equal keys keep their relative order.
void KEYSORTREFTAB::SortByKey() {
  // Computed in 64 bits because the distance between two 32-bit keys can overflow 32. For 100
  // records the buckets are used up to a range of 1424, which is 100 * 4 + 1024.
  s64 range = s64(m_maxKey) - s64(m_minKey) + 1;
  // A sparse key range would make the bucket array far larger than the table.
  if (range > s64(m_count) * 4 + 1024) return SortWide();
  struct Link {
    uword* record;
    int next;
  };
  int count = int(m_count);
  int* heads = static_cast<int*>(EngineAlloc(size_t(range) * sizeof(int)));
  Link* links = static_cast<Link*>(EngineAlloc(size_t(count ? count : 1) * sizeof(Link)));
  std::fill(heads, heads + range, -1);
  int used = 0;
  bool inRange = true;
  REFTABITER it;
  // The backward walk puts each record in front of its bucket's list, which leaves the list in
  // table order. Keys 5, 3, 5 for A, B, C give bucket 0 with B and bucket 2 with A then C, so the
  // result is B, A, C.
  StartLoopBackKeepGuard(&it);
  while (uword* r = GetPrevRecordNoCheck(&it)) {
    s64 bucket = s64(RecordKey(r, int(m_wordsPerRecord))) - m_minKey;
    // The last test also keeps the writes inside the links array.
    if (bucket < 0 || bucket >= range || used >= count) {
      inRange = false;  // a record added without its key
      break;
    }
    links[used] = {r, heads[bucket]};
    heads[bucket] = used++;
  }
  if (inRange && used != count) ZFatalError("MERE NEDTUR");
  // Must have this table's record shape, since TakeBlocksFrom moves blocks without their sizes.
  // The 1 comes off because the constructor adds the reference word itself.
  REFTAB sorted(int(RecordsPerBlock()), int(m_wordsPerRecord) - 1);
  for (s64 key = 0; inRange && key < range; ++key) {
    for (int l = heads[key]; l >= 0; l = links[l].next) {
      memcpy(sorted.Add(links[l].record[0]), links[l].record, m_wordsPerRecord * sizeof(uword));
    }
  }
  EngineFree(heads);
  EngineFree(links);
  // The table has not been touched so far, so the other sort can start from it.
  if (!inRange) return SortWide();
  if (sorted.GetCount() != count) ZFatalError("NEDTUR");
  // Sets the loop guard as well as freeing the old blocks, so a running loop reports the sort.
  // Record pointers from before are no longer valid.
  Clear();
  TakeBlocksFrom(sorted);
}

// Sorts pointers to the records by key and then copies the records in that order. The old blocks
// must live until the last copy, and the stable sort keeps equal keys in table order.
void KEYSORTREFTAB::SortWide() {
  int count = int(m_count);
  auto** order = static_cast<uword**>(EngineAlloc(size_t(count ? count : 1) * sizeof(uword*)));
  int n = 0;
  REFTABITER it;
  StartLoopKeepGuard(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) order[n++] = r;
  int words = int(m_wordsPerRecord);
  std::stable_sort(order, order + n,
                   [words](uword* a, uword* b) { return RecordKey(a, words) < RecordKey(b, words); });
  REFTAB sorted(int(RecordsPerBlock()), words - 1);
  for (int i = 0; i < n; ++i) {
    memcpy(sorted.Add(order[i][0]), order[i], size_t(words) * sizeof(uword));
  }
  EngineFree(order);
  Clear();
  TakeBlocksFrom(sorted);
}

KEYREFTAB::KEYREFTAB(int recordsPerBlock, int extraWords)
    : REFTAB(recordsPerBlock, (extraWords < 0 ? 0 : extraWords) + 1) {}

KEYREFTAB::~KEYREFTAB() {}

void KEYREFTAB::PrintStatus() { PrintKeyedStatus(*this); }

// Linear search that returns the first match in table order.
uword* KEYREFTAB::FindByKey(s32 key) {
  if (key == -1) return nullptr;  // -1 marks records without a key
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (RecordKey(r, int(m_wordsPerRecord)) == key) return r;
  }
  return nullptr;
}

// Duplicate keys are not checked for. A record stored with -1 cannot be found by key.
uword* KEYREFTAB::AddWithKey(uword ref, s32 key) {
  uword* record = Add(ref);
  SetRecordKey(record, int(m_wordsPerRecord), key);
  return record;
}

// ---------------------------------------------------------------------------------------------
// STRINGREFTAB

STRINGREFTAB::STRINGREFTAB(int recordsPerBlock, int extraWords) : REFTAB(recordsPerBlock, extraWords) {}

// The texts are reached through the records, so they must be freed before the base destructor
// frees the blocks.
STRINGREFTAB::~STRINGREFTAB() { FreeTexts(); }

// The records stay in the table with a reference of 0.
void STRINGREFTAB::FreeTexts() {
  REFTABITER it;
  StartLoopKeepGuard(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    EngineFree(reinterpret_cast<void*>(r[0]));
    r[0] = 0;
  }
}

void STRINGREFTAB::Clear() {
  FreeTexts();
  REFTAB::Clear();
}

// The records go with their texts: a record left behind would name freed memory.
void STRINGREFTAB::ReleaseItems() { STRINGREFTAB::Clear(); }

void STRINGREFTAB::PrintStatus() {
  REFTABITER it;
  StartLoopKeepGuard(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) ZLOG("String %s", Text(r));
}

// The text must be freed first, because the base removal overwrites this record with the last one.
// Base methods that remove through RemoveAt free the text this way too.
void STRINGREFTAB::RemoveAt(REFTABITER* it) {
  uword* record = ReturnedRecord(it);
  if (!record) return;
  EngineFree(reinterpret_cast<void*>(record[0]));
  REFTAB::RemoveAt(it);
}

// Ignores case and returns the first match. A null text is replaced before the comparison.
uword* STRINGREFTAB::FindString(const char* text) {
  if (!text) text = "";
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (StrCmpNoCase(Text(r), text) == 0) return r;
  }
  return nullptr;
}

// Unlike REFTAB's AddOnce this answers null when the text is already there, so a non-null result
// means a new record.
uword* STRINGREFTAB::AddOnce(const char* text) { return Contains(text) ? nullptr : AddCopy(text); }

// The table owns the copy and frees it on removal, so the caller keeps its own text.
uword* STRINGREFTAB::AddCopy(const char* text) {
  if (!text) text = "";
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(EngineAlloc(size));
  if (!copy) ZFatalError("STRINGREFTAB: out of memory");
  memcpy(copy, text, size);
  return Add(uword(copy));
}

// Removes the first match only. The guard is set for an outer loop over the same table.
bool STRINGREFTAB::RemoveString(const char* text) {
  if (!text) text = "";
  REFTABITER it;
  StartLoop(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) {
    if (StrCmpNoCase(Text(r), text) == 0) {
      RemoveAt(&it);
      SetLoopGuard();
      return true;
    }
  }
  ZLOG("WARNING: unable to remove string %s", text);
  return false;
}

bool STRINGREFTAB::Contains(const char* text) { return FindString(text) != nullptr; }

// The texts are put back in sorted order; they keep their copies, extra words are not carried over.
void STRINGREFTAB::Sort() {
  int count = int(m_count);
  auto** texts = static_cast<const char**>(EngineAlloc(size_t(count ? count : 1) * sizeof(char*)));
  int n = 0;
  REFTABITER it;
  StartLoopKeepGuard(&it);
  while (uword* r = GetNextRecordNoCheck(&it)) texts[n++] = Text(r);
  SortNoCase(texts, size_t(n));
  // The base version drops the records but not their texts. This class's own Clear would free the
  // very copies that are added back below.
  REFTAB::Clear();
  for (int i = 0; i < n; ++i) Add(uword(texts[i]));
  EngineFree(texts);
}
