/*
 * Keeps records in a doubly linked order on top of REFTAB's blocks, so adding and removing change
 * links and leave the other records where they are. An adder takes a record from the free list or
 * the blocks and ties it in between its neighbours; removal notes the record for reuse and unlinks
 * it. The sorted tables find a place by value and insert there, and they change a value by moving
 * the entry to a new record. Removing by record sets the loop guard, which the checked loop steps
 * report.
 */
#include "engine/zstdlib/linkreftab.h"

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

// The two added words are the links. With 3 extra words a record has 6 words: reference, 3 extra,
// previous at index 4, next at index 5.
LINKREFTAB::LINKREFTAB(int recordsPerBlock, int extraWords)
    : REFTAB(recordsPerBlock, (extraWords < 0 ? 0 : extraWords) + 2) {}

LINKREFTAB::~LINKREFTAB() { delete m_freeRecords; }

// The free list is deleted as soon as it runs empty, so a non-null list has a record to give. A
// recycled record keeps its old extra words, and the caller must set the links. m_count grows only
// on the block path, because a recycled record is still counted there.
uword* LINKREFTAB::TakeRecord(uword ref) {
  uword* record;
  if (m_freeRecords) {
    REFTABITER it;
    m_freeRecords->StartLoop(&it);
    record = reinterpret_cast<uword*>(m_freeRecords->GetNextNoCheck(&it));
    m_freeRecords->RemoveAt(&it);
    if (m_freeRecords->GetCount() == 0) {
      delete m_freeRecords;
      m_freeRecords = nullptr;
    }
  } else {
    record = REFTAB::Add(ref);
  }
  record[0] = ref;
  return record;
}

void LINKREFTAB::Unlink(uword* record) {
  uword* prev = Prev(record);
  uword* next = Next(record);
  if (prev) {
    Next(prev) = next;
  } else {
    m_head = next;
  }
  if (next) {
    Prev(next) = prev;
  } else {
    m_tail = prev;
  }
  Prev(record) = Next(record) = nullptr;
}

// Stores the address alone and leaves the record's words as they are, so its links stay readable
// until Unlink clears them.
void LINKREFTAB::Recycle(uword* record) {
  if (!m_freeRecords) m_freeRecords = new REFTAB(8, 0);
  m_freeRecords->Add(uword(record));
}

uword* LINKREFTAB::Add(uword ref) {
  uword* record = TakeRecord(ref);
  Prev(record) = m_tail;
  Next(record) = nullptr;
  if (m_tail) {
    Next(m_tail) = record;
  } else {
    m_head = record;
  }
  m_tail = record;
  return record;
}

uword* LINKREFTAB::AddFirst(uword ref) {
  uword* record = TakeRecord(ref);
  Prev(record) = nullptr;
  Next(record) = m_head;
  if (m_head) {
    Prev(m_head) = record;
  } else {
    m_tail = record;
  }
  m_head = record;
  return record;
}

uword* LINKREFTAB::AddLast(uword ref) { return LINKREFTAB::Add(ref); }

uword* LINKREFTAB::InsertBefore(uword* before, uword ref) {
  if (!before) return LINKREFTAB::Add(ref);
  uword* record = TakeRecord(ref);
  uword* prev = Prev(before);
  Prev(record) = prev;
  Next(record) = before;
  if (prev) {
    Next(prev) = record;
  } else {
    m_head = record;
  }
  Prev(before) = record;
  return record;
}

uword* LINKREFTAB::GetPrevOf(uword* record) { return Prev(record); }

uword* LINKREFTAB::GetNextOf(uword* record) { return Next(record); }

void LINKREFTAB::Clear() {
  delete m_freeRecords;
  m_freeRecords = nullptr;
  m_head = m_tail = nullptr;
  REFTAB::Clear();
}

void LINKREFTAB::ReleaseItems() {
  delete m_freeRecords;
  m_freeRecords = nullptr;
  m_head = m_tail = nullptr;
}

// m_count includes the records waiting for reuse, as they still occupy the blocks: 10 made and 3
// waiting give 7.
int LINKREFTAB::GetCount() { return int(m_count) - (m_freeRecords ? m_freeRecords->GetCount() : 0); }

// No search is made, so the record must be linked in this table.
bool LINKREFTAB::RemoveRecord(uword* record) {
  Recycle(record);
  Unlink(record);
  SetLoopGuard();
  return true;
}

uword LINKREFTAB::GetAt(int index) {
  uword* record = GetRecordAt(index);
  return record ? record[0] : 0;
}

// Walks the links from the head, so the cost grows with the index; past the end the walk stops on
// null.
uword* LINKREFTAB::GetRecordAt(int index) {
  if (index < 0) return nullptr;
  uword* record = m_head;
  while (record && index--) record = Next(record);
  return record;
}

void LINKREFTAB::PrintStatus() {
  int links = 0;
  for (uword* r = m_head; r; r = Next(r)) ++links;
  ZLOG("Nr Ele %d NrLinks %d", int(m_count), links);
  for (uword* r = m_head; r; r = Next(r)) ZLOG("Ref %d", int(r[0]));
}

// The next step reaches the removed record's successor (forward) or predecessor (backward).
void LINKREFTAB::RemoveAt(REFTABITER* it) {
  auto* record = static_cast<uword*>(it->block);
  if (!record) ZFatalError("Dit Svin");
  Recycle(record);
  // The links must be read before Unlink clears them. Removing the head in a forward loop leaves
  // null here, and the next step then starts at the new head, which is the successor.
  it->block = it->dir > 0 ? Prev(record) : Next(record);
  Unlink(record);
}

void LINKREFTAB::StartLoopKeepGuard(REFTABITER* it) {
  it->block = nullptr;
  it->pos = 0;
  it->dir = 1;
}

void LINKREFTAB::StartLoop(REFTABITER* it) {
  ClearLoopGuard();
  LINKREFTAB::StartLoopKeepGuard(it);
}

void LINKREFTAB::StartLoopBackKeepGuard(REFTABITER* it) {
  it->block = nullptr;
  it->pos = 0;
  it->dir = -1;
}

void LINKREFTAB::StartLoopBack(REFTABITER* it) {
  ClearLoopGuard();
  LINKREFTAB::StartLoopBackKeepGuard(it);
}

// A change during a loop is reported, but the list stays consistent, so the step goes on.
void LINKREFTAB::CheckLinkLoopGuard() {
  if (!LoopGuardSet()) return;
  // Without a SysInterface the change is reported too.
  if (SysInterface && !SysInterface->GetRefTabLoopCheck()) return;
  ZLOG("ERROR: Illegal operation inside LINKREFTAB loop");
}

// Null in the iterator means both not started and ended, so a step after the end starts over from
// the head. A loop must stop at the first null.
uword* LINKREFTAB::GetNextRecordNoCheck(REFTABITER* it) {
  auto* current = static_cast<uword*>(it->block);
  uword* next = current ? Next(current) : m_head;
  it->block = next;
  return next;
}

uword* LINKREFTAB::GetNextRecord(REFTABITER* it) {
  CheckLinkLoopGuard();
  return GetNextRecordNoCheck(it);
}

uword* LINKREFTAB::GetPrevRecordNoCheck(REFTABITER* it) {
  auto* current = static_cast<uword*>(it->block);
  uword* prev = current ? Prev(current) : m_tail;
  it->block = prev;
  return prev;
}

uword* LINKREFTAB::GetPrevRecord(REFTABITER* it) {
  CheckLinkLoopGuard();
  return GetPrevRecordNoCheck(it);
}

uword* LINKREFTAB::GetLoopRecord(REFTABITER* it) { return static_cast<uword*>(it->block); }

// ---------------------------------------------------------------------------------------------
// SORTLINKREFTAB: record = reference, extra words, sort value, previous, next.

SORTLINKREFTAB::SORTLINKREFTAB(int recordsPerBlock, int extraWords)
    : LINKREFTAB(recordsPerBlock, (extraWords < 0 ? 0 : extraWords) + 1) {}

SORTLINKREFTAB::~SORTLINKREFTAB() {}

void SORTLINKREFTAB::Clear() {
  m_insertPoint = nullptr;
  LINKREFTAB::Clear();
}

void SORTLINKREFTAB::ReleaseItems() { m_insertPoint = nullptr; }

bool SORTLINKREFTAB::RemoveRecord(uword* record) {
  // An insertion point left on a removed record would start the next search outside the list.
  if (record == m_insertPoint) m_insertPoint = nullptr;
  return LINKREFTAB::RemoveRecord(record);
}

void SORTLINKREFTAB::RemoveAt(REFTABITER* it) {
  if (it->block == m_insertPoint) m_insertPoint = nullptr;
  LINKREFTAB::RemoveAt(it);
}

void SORTLINKREFTAB::PrintStatus() {
  for (uword* r = m_head; r; r = Next(r)) {
    ZLOG("Ref %llx Sort Value %f", (unsigned long long)r[0], double(Value(r)));
  }
}

// The search starts at the record inserted last, which makes nearly ordered insertions cheap.
uword* SORTLINKREFTAB::AddSorted(uword ref, float value, int mode) {
  // Example: values 1, 3, 3, 5 with the insertion point on 5, adding 3. Mode 0 walks back to the
  // second 3 and inserts before it, mode 1 walks on to 1 and then forward to the first 3, and mode
  // 2 goes forward from the second 3 to 5.
  uword* at = m_insertPoint;
  if (at) {
    while (at && value < Value(at)) at = Prev(at);
    if (mode == 1) {
      while (at && !(value > Value(at))) at = Prev(at);
    }
    // The search ran off the front, so the new value comes first. InsertBefore with null would
    // append it at the end instead.
    if (!at) {
      uword* record = AddFirst(ref);
      WordStore(record, ValueOffset(), value);
      m_insertPoint = record;
      return record;
    }
  } else {
    at = m_head;
  }
  while (at && Value(at) < value) at = Next(at);
  if (mode == 2) {
    while (at && !(Value(at) > value)) at = Next(at);
  }
  uword* record = InsertBefore(at, ref);
  WordStore(record, ValueOffset(), value);
  m_insertPoint = record;
  return record;
}

float SORTLINKREFTAB::GetSortValue(const uword* record) { return Value(record); }

// The new record is added while the old one is still linked, so the old one cannot be reused for
// it and its words are intact for the copy. The copy stops before the sort value and links, which
// AddSorted has set.
uword* SORTLINKREFTAB::Resort(uword* record, float value) {
  uword* moved = AddSorted(record[0], value, 0);
  memcpy(moved, record, (m_wordsPerRecord - 3) * sizeof(uword));
  RemoveRecord(record);
  return moved;
}

// ---------------------------------------------------------------------------------------------
// SORTLINKREFTAB2: record = reference, extra words, two key words, previous, next. The keys lie
// together at the first key word's offset.

SORTLINKREFTAB2::SORTLINKREFTAB2(int recordsPerBlock, int extraWords)
    : LINKREFTAB(recordsPerBlock, (extraWords < 0 ? 0 : extraWords) + 2) {}

SORTLINKREFTAB2::~SORTLINKREFTAB2() {}

// Searches from the head. With (1,9), (2,8), (2,4), adding (2,5) passes (2,8), because 8 is
// greater than 5, and stops at (2,4). An equal pair also stops the search, so the new record goes
// in front of it.
uword* SORTLINKREFTAB2::AddSorted(uword ref, float first, float second) {
  REFTABITER it;
  StartLoop(&it);
  uword* at;
  while ((at = GetNextRecord(&it)) != nullptr) {
    SORTKEYS keys = GetSortKeys(at);
    if (keys.first > first || (keys.first == first && !(keys.second > second))) break;
  }
  uword* record = InsertBefore(at, ref);
  WordStore(record, KeysOffset(), SORTKEYS{first, second});
  return record;
}

SORTKEYS SORTLINKREFTAB2::GetSortKeys(const uword* record) {
  return WordLoad<SORTKEYS>(record, KeysOffset());
}

uword* SORTLINKREFTAB2::Resort(uword* record, float first, float second) {
  uword* moved = AddSorted(record[0], first, second);
  memcpy(moved, record, (m_wordsPerRecord - 4) * sizeof(uword));
  RemoveRecord(record);
  return moved;
}

// The entry moves even when the key is unchanged, so callers must go on with the returned record.
uword* SORTLINKREFTAB2::SetFirstKey(uword* record, float key) {
  return Resort(record, key, GetSortKeys(record).second);
}

uword* SORTLINKREFTAB2::SetSecondKey(uword* record, float key) {
  return Resort(record, GetSortKeys(record).first, key);
}
