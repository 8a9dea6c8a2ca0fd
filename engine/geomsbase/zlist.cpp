/*
 * Keeps an ordered set of references to other geoms, and a second table of watchers that get a
 * message when a member comes or goes. References are resolved with GeomOf at each use, and those
 * that give no geom are passed over. Calls that send messages walk a copy of the table, because a
 * handler may change the list during the walk. A null table stands for an empty one. Save and Load
 * must handle the two tables in the same order and layout.
 */
#include "engine/geomsbase/zlist.h"

#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"

namespace {

// Sizes a saved table cannot have: the save game is damaged.
constexpr s32 MostRecordsPerBlock = 4096;
constexpr s32 MostRecordWords = 16;

// Calls the visit with every reference of the table, taken from a copy: handlers may change the
// table.
template <class Visit>
void VisitRefs(REFTAB* table, Visit visit) {
  if (!table) return;
  // Since the walk runs over the copy, a member removed by a handler is still visited and one
  // added is not. Just the first word of each record is copied, so extra words do not reach the
  // visit.
  SMALLREFTAB copy;
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) copy.Add(record[0]);
  copy.StartLoop(&it);
  while (uword* record = copy.GetNextRecordNoCheck(&it)) visit(record[0]);
}

}  // namespace

ZGEOM_CLASSINFO(ZLIST, "ZGEOM", ZLIST::TypeId, 0);

ZLIST::~ZLIST() {
  // The members go first, so a watcher that looks into the list during the messages below finds no
  // member table.
  delete m_members;
  m_members = nullptr;
  // One round is sent per watcher record: with records A and B, both watchers hear of A and then
  // of B. The watcher table is deleted only afterwards, as NotifyWatchers still reads it.
  VisitRefs(m_watchers, [&](uword ref) { NotifyWatchers(u32(ref), false); });
  delete m_watchers;
  m_watchers = nullptr;
}

// Drops both tables without telling the watchers, unlike the destructor; Load uses it to start
// from nothing.
void ZLIST::FreeTables() {
  delete m_members;
  m_members = nullptr;
  delete m_watchers;
  m_watchers = nullptr;
}

bool ZLIST::GetBounds() {
  if (ZBaseGeom* node = GetNode()) {
    node->SetBoundCenter({0, 0, 0});
    node->SetBoundSize({0, 0, 0});
    node->SetBoundRadius(0.0f);
  }
  return false;
}

// Members ----------------------------------------------------------------------------------------

void ZLIST::SendToMembers(u32 message, uword data) {
  VisitRefs(m_members, [&](uword ref) {
    if (ZGEOM* member = GeomOf(u32(ref))) member->ReceiveMessage(message, data, nullptr);
  });
}

void ZLIST::AddGeom(ZGEOM* geom) { AddRef(RefOf(geom)); }

void ZLIST::AddRef(u32 ref) {
  if (!m_members) m_members = new REFTAB(MemberRecords, 0);
  // The test keeps a reference from entering twice. The watchers are told after the entry, so they
  // find the new member in the list.
  if (!m_members->Contains(ref)) m_members->Add(ref);
  NotifyWatchers(ref, true);
}

bool ZLIST::RemoveGeom(ZGEOM* geom) { return RemoveRef(RefOf(geom)); }

bool ZLIST::RemoveRef(u32 ref) {
  if (!m_members) return false;
  // Told before the removal, so that a watcher can still find the member in its place.
  NotifyWatchers(ref, false);
  // The watchers may have deleted the list's members meanwhile, but not the table.
  return m_members && RemoveMember(ref);
}

// Finds the member, moves each later record down one place and drops the last, which is then a
// duplicate. Taking B out of A, B, C, D gives A, C, D, D and then A, C, D.
bool ZLIST::RemoveMember(u32 ref) {
  int count = m_members->GetCount();
  int at = 0;
  while (at < count && m_members->GetAt(at) != ref) ++at;
  if (at == count) return m_members->Remove(ref);
  // Whole records move, because a table made by Load can have more than one word per record.
  size_t recordBytes = size_t(m_members->GetRecordWords()) * sizeof(uword);
  for (int i = at; i + 1 < count; ++i)
    memcpy(m_members->GetRecordAt(i), m_members->GetRecordAt(i + 1), recordBytes);
  return m_members->RemoveRecord(m_members->GetRecordAt(count - 1));
}

u32 ZLIST::GetMember(int index) { return m_members ? u32(m_members->GetAt(index)) : 0; }

int ZLIST::GetMemberCount() { return m_members ? m_members->GetCount() : 0; }

void ZLIST::CollectMemberRefs(REFTAB* table, u32 typeMask) {
  ZGEOM::CollectRefs(table, typeMask);
  VisitRefs(m_members, [&](uword ref) {
    // The table is tested afresh for each member, so one already entered by an earlier member's
    // collection is passed over.
    ZGEOM* member = table->Contains(ref) ? nullptr : GeomOf(u32(ref));
    if (member) member->CollectRefs(table, typeMask);
  });
}

// Watchers ---------------------------------------------------------------------------------------

void ZLIST::AddWatcher(u32 ref, u16 messageOnAdd, u16 messageOnRemove) {
  if (!m_watchers) m_watchers = new REFTAB(WatcherRecords, 1);
  // Both messages share the record's extra word, the one for adding in the low half: 0x12 and 0x34
  // are stored as 0x340012. NotifyWatchers splits them again.
  m_watchers->Add(ref)[1] = uword(messageOnAdd) | uword(messageOnRemove) << 16;
}

void ZLIST::RemoveWatcher(u32 ref) {
  if (!m_watchers) return;
  m_watchers->TryRemove(ref);
  // An emptied table is freed, so that NotifyWatchers can leave at its first test.
  if (m_watchers->GetCount() == 0) {
    delete m_watchers;
    m_watchers = nullptr;
  }
}

void ZLIST::NotifyWatchers(u32 ref, bool added) {
  if (!m_watchers) return;
  // The records are copied first: a watcher may change the watchers.
  REFTAB records(WatcherRecords, 1);
  REFTABITER it;
  m_watchers->StartLoop(&it);
  while (uword* record = m_watchers->GetNextRecordNoCheck(&it)) records.Add(record[0])[1] = record[1];
  records.StartLoop(&it);
  while (uword* record = records.GetNextRecordNoCheck(&it)) {
    // Resolved only when its turn comes, as an earlier watcher's handler may have changed which
    // geoms exist.
    ZGEOM* watcher = GeomOf(u32(record[0]));
    u32 message = added ? record[1] & 0xFFFF : (record[1] >> 16) & 0xFFFF;
    if (watcher) watcher->ReceiveMessage(message, ref, nullptr);
  }
}

// Overrides --------------------------------------------------------------------------------------

int ZLIST::ReceivePostedMessage(u32 message, uword data, ZGEOM* sender) {
  // The caller gets the list's own result; what the members return is dropped.
  int result = ZGEOM::ReceivePostedMessage(message, data, sender);
  VisitRefs(m_members, [&](uword ref) {
    if (ZGEOM* member = GeomOf(u32(ref))) member->ReceivePostedMessage(message, data, sender);
  });
  return result;
}

bool ZLIST::ContainsPoint(const ZVec3& point, float margin) {
  if (!m_members) return false;
  REFTABITER it;
  // Walks the table itself and not a copy, so a member's ContainsPoint must not change this list.
  m_members->StartLoop(&it);
  while (uword* record = m_members->GetNextRecordNoCheck(&it)) {
    ZGEOM* member = GeomOf(u32(record[0]));
    if (member && member->ContainsPoint(point, margin)) return true;
  }
  return false;
}

void ZLIST::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  SMALLREFTAB refs;
  block->GetRefTab(&refs);
  if (!m_members) m_members = new REFTAB(MemberRecords, 0);
  REFTABITER it;
  refs.StartLoop(&it);
  while (uword* record = refs.GetNextRecordNoCheck(&it)) {
    // References that do not resolve at this moment are left out for good, so the members must
    // exist before the list is read. Watchers are not told of these entries.
    if (GeomOf(u32(record[0]))) m_members->Add(record[0]);
  }
  block->NextGroup();
}

bool ZLIST::Save(ZSaveGame* writer) {
  if (!ZGEOM::Save(writer)) return false;
  writer->Write(u8(m_members ? 1 : 0));
  if (m_members) {
    // The loop guard is a transient mark of the table, not part of its layout.
    writer->Write(s32(m_members->GetRecordsPerBlock() & ~REFTAB::LoopGuard));
    // The layout goes ahead of the records because Load has to build a matching table before it
    // can read them. The watcher table's layout is fixed, so it needs no such header.
    writer->Write(s32(m_members->GetRecordWords()));
    writer->WriteRefTabRecords(m_members);
  }
  writer->Write(u8(m_watchers ? 1 : 0));
  if (m_watchers) writer->WriteRefTabRecords(m_watchers);
  return true;
}

bool ZLIST::Load(ZLoadGame* reader) {
  if (!ZGEOM::Load(reader)) return false;
  FreeTables();
  u8 present = 0;
  reader->Read(&present);
  if (present) {
    s32 perBlock = 0, words = 0;
    reader->Read(&perBlock);
    reader->Read(&words);
    perBlock &= ~s32(REFTAB::LoopGuard);
    // Checked before the table is made, so damaged sizes never reach the allocation. On this exit
    // both tables are null.
    if (perBlock < 1 || perBlock > MostRecordsPerBlock || words < 1 || words > MostRecordWords) return false;
    // REFTAB takes the number of words beyond the reference: a saved width of 1 gives 0 extra
    // words, as in AddRef.
    m_members = new REFTAB(perBlock, words - 1);
    reader->ReadRefTabRecords(m_members);
  }
  reader->Read(&present);
  if (present) {
    m_watchers = new REFTAB(WatcherRecords, 1);
    reader->ReadRefTabRecords(m_watchers);
  }
  return !reader->HasFailed();
}
