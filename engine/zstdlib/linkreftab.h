// Linked reference tables: ordered lists of records whose addresses never change. Records live in
// REFTAB blocks; removed records are kept for reuse instead of filling holes.
//
// Record: reference, extra words, previous record, next record. A loop's iterator holds the current
// record in its `block` word (null before the first step and after the end) and its direction.
#pragma once

#include "engine/zstdlib/reftab.h"

class LINKREFTAB : public REFTAB {
 public:
  LINKREFTAB(int recordsPerBlock, int extraWords);
  ~LINKREFTAB() override;

  uword* Add(uword ref) override;
  void Clear() override;
  void ReleaseItems() override;
  int GetCount() override;
  bool RemoveRecord(uword* record) override;
  uword GetAt(int index) override;
  uword* GetRecordAt(int index) override;
  void PrintStatus() override;
  void RemoveAt(REFTABITER* it) override;
  void StartLoopKeepGuard(REFTABITER* it) override;
  void StartLoop(REFTABITER* it) override;
  void StartLoopBackKeepGuard(REFTABITER* it) override;
  void StartLoopBack(REFTABITER* it) override;
  uword* GetNextRecordNoCheck(REFTABITER* it) override;
  uword* GetNextRecord(REFTABITER* it) override;
  uword* GetPrevRecordNoCheck(REFTABITER* it) override;
  uword* GetPrevRecord(REFTABITER* it) override;
  uword* GetLoopRecord(REFTABITER* it) override;

  // Each adder answers the new record, as REFTAB's do.
  virtual uword* AddFirst(uword ref);
  virtual uword* AddLast(uword ref);
  // Inserts in front of the record; a null record appends at the end.
  virtual uword* InsertBefore(uword* record, uword ref);
  virtual uword* GetPrevOf(uword* record);
  virtual uword* GetNextOf(uword* record);

 protected:
  uword*& Prev(uword* record) { return reinterpret_cast<uword*&>(record[m_wordsPerRecord - 2]); }
  uword*& Next(uword* record) { return reinterpret_cast<uword*&>(record[m_wordsPerRecord - 1]); }
  // A record for a new entry: a recycled one when there is one, else a new one from the blocks.
  uword* TakeRecord(uword ref);
  void Unlink(uword* record);
  void Recycle(uword* record);

  uword* m_head = nullptr;
  uword* m_tail = nullptr;
  REFTAB* m_freeRecords = nullptr;

 private:
  void CheckLinkLoopGuard();
};

// Kept in ascending order of a float sort value.
class SORTLINKREFTAB : public LINKREFTAB {
 public:
  SORTLINKREFTAB(int recordsPerBlock, int extraWords);
  ~SORTLINKREFTAB() override;

  void Clear() override;
  void ReleaseItems() override;
  bool RemoveRecord(uword* record) override;
  void PrintStatus() override;
  void RemoveAt(REFTABITER* it) override;

  // Mode 0 inserts before the first equal value the search meets (near the last insertion point),
  // mode 1 before every equal value, mode 2 after all of them. Returns the new record.
  virtual uword* AddSorted(uword ref, float value, int mode);
  virtual float GetSortValue(const uword* record);
  // Moves the record's reference and extra words to a new record at the new value; returns it.
  virtual uword* Resort(uword* record, float value);

 private:
  float Value(const uword* record) const { return WordLoad<float>(record, ValueOffset()); }
  size_t ValueOffset() const { return (m_wordsPerRecord - 3) * sizeof(uword); }

  uword* m_insertPoint = nullptr;
};

struct SORTKEYS {
  float first;
  float second;
};

// Ascending by a first key; among equal first keys, descending by a second key.
class SORTLINKREFTAB2 : public LINKREFTAB {
 public:
  SORTLINKREFTAB2(int recordsPerBlock, int extraWords);
  ~SORTLINKREFTAB2() override;

  virtual uword* AddSorted(uword ref, float first, float second);
  virtual SORTKEYS GetSortKeys(const uword* record);
  virtual uword* Resort(uword* record, float first, float second);
  virtual uword* SetFirstKey(uword* record, float key);
  virtual uword* SetSecondKey(uword* record, float key);

 private:
  size_t KeysOffset() const { return (m_wordsPerRecord - 4) * sizeof(uword); }
};
