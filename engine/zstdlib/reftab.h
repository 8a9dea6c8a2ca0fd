// Reference tables: the engine's general containers of records, each record a reference word
// followed by words the owner uses as it likes, kept in a chain of equally sized blocks.
//
// Every operation that answers a record answers its first word, the reference: the adders as well
// as the finders and loops. The owner's words are record[1] onwards.
//
// Words are pointer-width in memory so that a record can hold a pointer. Values that are not words
// (floats, small structs) are read and written in a record's words by byte offset through
// WordLoad/WordStore, never by casting the word.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/zstdlib/ztypes.h"

// Block header; the block's data words follow it.
struct REFTABBLOCK {
  REFTABBLOCK* prev;
  REFTABBLOCK* next;
  uword used;  // data words in use, a multiple of the words per record
  uword live;  // live records (pool tables only)

  uword* Data() { return reinterpret_cast<uword*>(this + 1); }
};
static_assert(sizeof(REFTABBLOCK) == 4 * sizeof(uword), "block header is four words");

// A loop over a table, owned by the caller. The loop has ended when `block` is null (a reference
// may itself be 0, so loops test this rather than the returned reference).
struct REFTABITER {
  void* block;   // current block (linked tables: the current record)
  intptr_t pos;  // position in words inside the block
  intptr_t dir;  // +1 forward, -1 backward
};

template <class T>
T WordLoad(const uword* words, size_t byteOffset) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  memcpy(&value, reinterpret_cast<const u8*>(words) + byteOffset, sizeof value);
  return value;
}

template <class T>
void WordStore(uword* words, size_t byteOffset, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  memcpy(reinterpret_cast<u8*>(words) + byteOffset, &value, sizeof value);
}

class REFTAB {
 public:
  static constexpr u32 LoopGuard = 0x80000000u;

  REFTAB(int recordsPerBlock, int extraWords);
  REFTAB(const REFTAB&) = delete;
  REFTAB& operator=(const REFTAB&) = delete;

  virtual ~REFTAB();
  // Appends a record and answers it; its extra words are not initialised.
  virtual uword* Add(uword ref);
  // The first record holding the reference, or a new one.
  virtual uword* AddOnce(uword ref);
  virtual void Clear();
  virtual void ReleaseItems();
  virtual int GetCount();
  virtual int GetRecordWords();
  virtual u32 GetRecordsPerBlock();
  virtual bool RemoveRecord(uword* record);
  virtual bool ContainsRecord(const uword* record);
  virtual bool Contains(uword ref);
  virtual uword* FindRecord(uword ref);
  virtual uword GetAt(int index);
  virtual uword* GetRecordAt(int index);
  virtual void PrintStatus();
  virtual bool Remove(uword ref);
  virtual bool TryRemove(uword ref);
  virtual void RemoveAt(REFTABITER* it);
  virtual void StartLoopKeepGuard(REFTABITER* it);
  virtual void StartLoop(REFTABITER* it);
  virtual void StartLoopBackKeepGuard(REFTABITER* it);
  virtual void StartLoopBack(REFTABITER* it);
  virtual uword GetNextNoCheck(REFTABITER* it);
  virtual uword GetNext(REFTABITER* it);
  virtual uword* GetNextRecordNoCheck(REFTABITER* it);
  virtual uword* GetNextRecord(REFTABITER* it);
  virtual uword GetPrevNoCheck(REFTABITER* it);
  virtual uword GetPrev(REFTABITER* it);
  virtual uword* GetPrevRecordNoCheck(REFTABITER* it);
  virtual uword* GetPrevRecord(REFTABITER* it);
  virtual uword* GetLoopRecord(REFTABITER* it);
  virtual void FreeBlock(REFTABBLOCK* block);
  virtual REFTABBLOCK* AllocBlock();

  bool LoopGuardSet() const { return (m_recordsPerBlock & LoopGuard) != 0; }

  // Calls visit(record) for every record, first to last, as a loop of GetNextRecordNoCheck meets
  // them, without a virtual call per record. Only for a table whose class keeps its records in
  // these blocks (a linked or a pool table keeps them otherwise); visit must not change the table.
  template <class Visit>
  void ForEachBlockRecord(Visit&& visit) const {
    for (REFTABBLOCK* block = m_first; block; block = block->next)
      for (uword pos = 0; pos < block->used; pos += m_wordsPerRecord) visit(block->Data() + pos);
  }

 protected:
  u32 RecordsPerBlock() const { return m_recordsPerBlock & ~LoopGuard; }
  void SetLoopGuard() { m_recordsPerBlock |= LoopGuard; }
  void ClearLoopGuard() { m_recordsPerBlock &= ~LoopGuard; }
  // The guarded steps: a change of the table since the loop started is a programming error.
  void CheckLoopGuard();
  // Frees every block through FreeBlock and forgets them; the count is left alone.
  void FreeAllBlocks();
  // Takes over the other table's blocks and count (same layout); the other is left empty.
  void TakeBlocksFrom(REFTAB& other);
  // The record a loop returned last.
  uword* ReturnedRecord(const REFTABITER* it);

  REFTABBLOCK* m_first = nullptr;
  REFTABBLOCK* m_last = nullptr;
  u32 m_recordsPerBlock;  // loop guard in the top bit
  u32 m_wordsPerBlock;
  u32 m_count = 0;
  u32 m_wordsPerRecord;
};

// A table of one-word records whose first block of 32 lies inside the object: up to 32 references
// cost no allocation.
class SMALLREFTAB : public REFTAB {
 public:
  static constexpr int InlineRecords = 32;

  SMALLREFTAB();
  ~SMALLREFTAB() override;
  void FreeBlock(REFTABBLOCK* block) override;
  REFTABBLOCK* AllocBlock() override;

 private:
  REFTABBLOCK* InlineBlock() { return reinterpret_cast<REFTABBLOCK*>(m_inline); }

  alignas(REFTABBLOCK) u8 m_inline[sizeof(REFTABBLOCK) + InlineRecords * sizeof(uword)];
};

// Records that never move and are reused through a free list. Only adding and removing by record
// address are supported; lookups and loops are not.
class POOLREFTAB : public REFTAB {
 public:
  POOLREFTAB(int recordsPerBlock, int extraWords);
  ~POOLREFTAB() override;

  uword* Add(uword ref) override;
  uword* AddOnce(uword ref) override;
  void Clear() override;
  void ReleaseItems() override;
  bool RemoveRecord(uword* record) override;
  bool ContainsRecord(const uword* record) override;
  bool Contains(uword ref) override;
  uword* FindRecord(uword ref) override;
  uword GetAt(int index) override;
  uword* GetRecordAt(int index) override;
  void PrintStatus() override;
  bool Remove(uword ref) override;
  bool TryRemove(uword ref) override;
  void RemoveAt(REFTABITER* it) override;
  void StartLoopKeepGuard(REFTABITER* it) override;
  void StartLoop(REFTABITER* it) override;
  void StartLoopBackKeepGuard(REFTABITER* it) override;
  void StartLoopBack(REFTABITER* it) override;
  uword GetNextNoCheck(REFTABITER* it) override;
  uword GetNext(REFTABITER* it) override;
  uword* GetNextRecordNoCheck(REFTABITER* it) override;
  uword* GetNextRecord(REFTABITER* it) override;
  uword GetPrevNoCheck(REFTABITER* it) override;
  uword GetPrev(REFTABITER* it) override;
  uword* GetPrevRecordNoCheck(REFTABITER* it) override;
  uword* GetPrevRecord(REFTABITER* it) override;

 private:
  void AddFreshBlock();
  REFTABBLOCK*& OwnerOf(uword* record);

  REFTAB* m_freeRecords;
};

// Records with an integer key in their last word, which can be sorted by key (stable).
class KEYSORTREFTAB : public REFTAB {
 public:
  KEYSORTREFTAB(int recordsPerBlock, int extraWords);
  ~KEYSORTREFTAB() override;
  void PrintStatus() override;
  uword* AddWithKey(uword ref, s32 key);
  void SortByKey();

 private:
  void SortWide();

  s32 m_minKey = 0;
  s32 m_maxKey = 0;
};

// Records with an integer key in their last word, found by key.
class KEYREFTAB : public REFTAB {
 public:
  KEYREFTAB(int recordsPerBlock, int extraWords);
  ~KEYREFTAB() override;
  void PrintStatus() override;
  uword* FindByKey(s32 key);
  uword* AddWithKey(uword ref, s32 key);
};

// A table of texts it owns (copies), compared without regard to ASCII case.
class STRINGREFTAB : public REFTAB {
 public:
  explicit STRINGREFTAB(int recordsPerBlock, int extraWords = 0);
  ~STRINGREFTAB() override;
  void Clear() override;
  void ReleaseItems() override;
  void PrintStatus() override;
  void RemoveAt(REFTABITER* it) override;

  uword* FindString(const char* text);
  // The new record of a copy of the text; null when an equal text is already there.
  uword* AddOnce(const char* text);
  // The new record of a copy of the text.
  uword* AddCopy(const char* text);
  bool RemoveString(const char* text);
  bool Contains(const char* text);
  void Sort();

  using REFTAB::AddOnce;
  using REFTAB::Contains;

  static const char* Text(const uword* record) { return reinterpret_cast<const char*>(record[0]); }

 private:
  void FreeTexts();
};
