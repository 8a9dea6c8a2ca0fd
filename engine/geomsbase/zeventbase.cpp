/*
 * Carries a routine from registration to removal and delivers its events. An event passes the
 * order check, goes to the handler inside a fault boundary and, if the routine is still there, has
 * its after-effects applied. A handler may destroy the routine, so the handle and the count of
 * handle changes are taken before the call and checked before a member is touched again.
 * m_eventMask holds the update kinds asked for, m_registrations those entered in the database's
 * lists.
 */
#include "engine/geomsbase/zeventbase.h"

#include <string>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zeventbaseframe.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zfaultboundary.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/linkreftab.h"

namespace {

const char* NameOf(const ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; }

}  // namespace

ZEventBase::ZEventBase() {
  if (ZEngineDataBase* database = EngineDataBase()) {
    m_nextDue = database->StaggeredDueTime(m_interval);
    database->RegisterEvent(this);
  }
}

ZEventBase::~ZEventBase() {
  SetOwner(nullptr);
  if (ZEngineDataBase* database = EngineDataBase()) database->UnregisterEvent(this);
}

// The virtual destructor needs an operator delete to exist, so this one does, and fails when
// reached.
void ZEventBase::operator delete(void*) { Z_FAIL("routines are deleted through their geom"); }

void ZEventBase::ReadProperties(DBREAD*) { Z_FAIL("the routine class reads its own properties"); }

void ZEventBase::OnInit() { Z_FAIL("the routine class provides OnInit"); }

ZGEOM* ZEventBase::GetTargetGeom() const {
  if (m_owner) return m_owner;
  ZEngineDataBase* database = EngineDataBase();
  return database && m_ownerRef ? database->GeomFromRef(s32(m_ownerRef)) : nullptr;
}

u8* ZEventBase::GetDataBlock(u32* size) const {
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  return store ? store->GetLooseBlock(m_dataBlockIndex, size) : nullptr;
}

// Events -----------------------------------------------------------------------------------------

int ZEventBase::CallTimed(u32 type, uword first, uword second) { return CallTimedAs(0, type, first, second); }

int ZEventBase::OrderAnswer(u32 type) {
  if ((type == EVENT_INIT && Initialised()) || (type == EVENT_START && (m_flags & ROUTINE_STARTED))) return 1;
  bool needsInit = (m_eventMask & EVENT_INIT) != 0;
  // With EVENT_INIT in the mask the init has to come first: a frame event (16) sent to a fresh
  // routine of mask 17 is logged and answered 1. A deinit is dropped without a log line.
  if (!Initialised() && needsInit && !(type & EVENT_INIT)) {
    if (type != EVENT_DEINIT) {
      SysCom->SetSource(ZSRC)->PrintfRepeated(
          "IMPORTANT: %s->%s's callevent was ejected, because geom wasn't initialized first; the call is "
          "left out",
          NameOf(m_owner), GetName() ? GetName() : "");
    }
    return 1;
  }
  // Answers 0 for a deinit with nothing to undo. A routine still waiting for its init has already
  // left above.
  if (type == EVENT_DEINIT && (!(m_eventMask & (EVENT_INIT | EVENT_DEINIT)) || !Initialised())) return 0;
  // Catches init combined with other bits, such as 3, before the init was delivered; a plain init
  // runs on to -1, which lets it through.
  if ((type & EVENT_INIT) && type != EVENT_INIT && !Initialised() && needsInit) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Trying to call event %s on geom %s when event has not been initialized yet.",
        GetName() ? GetName() : "", NameOf(m_owner));
    return 1;
  }
  return -1;
}

// Kept out of CallFrame, whose plain delivery the frame list's loop runs inline.
[[gnu::noinline]] int ZEventBase::CallTimedAs(REF handle, u32 type, uword first, uword second) {
  if (HasOrderToKeep(type)) {
    if (int answer = OrderAnswer(type); answer >= 0) return answer;
  }
  const bool profiled = ProfileKept(type);
  // Looked up while the routine surely exists, as it may be gone after the delivery.
  if (!handle && SysMem) handle = SysMem->RefOf(this);
  if (profiled) return CallProfiled(handle, type, first, second);
  const u64 changes = ZSysMem::HandleChanges();
  ZCheckSite failed;
  bool delivered = Deliver(type, first, second, &failed);
  bool survived = Survived(handle, changes);
  if (!delivered) return StopAfterFault(survived, failed);
  return survived ? AfterCall(type) : 0;
}

int ZEventBase::CallProfiled(REF handle, u32 type, uword first, uword second) {
  const s64 start = SysInterface->ReadCycleCounter(ZSRC);
  const u64 changes = ZSysMem::HandleChanges();
  ZCheckSite failed;
  bool delivered = Deliver(type, first, second, &failed);
  bool survived = Survived(handle, changes);
  if (!delivered) return StopAfterFault(survived, failed);
  if (!survived) return 0;
  // Added before AfterCall, which can carry out a removal. Calls that fail or end the routine are
  // not counted.
  AddProfileCycles(SysInterface->ReadCycleCounter(ZSRC) - start, type, GetName());
  return AfterCall(type);
}

int ZEventBase::StopAfterFault(bool survived, const ZCheckSite& failed) {
  std::string where = ZFaultBoundary::AtCheck(failed);
  // No member may be read here, so the message names neither the routine nor its geom.
  if (!survived) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: A routine stopped and took its geom with it%s", where.c_str());
    return 0;
  }
  SysCom->SetSource(ZSRC)->Printf("ERROR: Routine %s of %s stopped%s", GetName() ? GetName() : "<unnamed>",
                                  NameOf(m_owner), where.c_str());
  // Its state is not to be trusted: no further events, not even its deinit.
  ClearTimerFlags(EVENT_UPDATEKINDS, false);
  // With ROUTINE_INITIALISED gone, Remove skips OnDeinit. The test below keeps a fault during a
  // removal from starting a second one.
  SetFlagWord(m_flags & ~(ROUTINE_INITIALISED | ROUTINE_REMOVE));
  if (m_owner && !(m_flags & ROUTINE_REMOVING)) Remove(m_owner);
  return 0;
}

bool ZEventBase::RunClassUpdate(REF handle, ZGEOM* geom, void (ZGEOM::*update)()) {
  const u64 changes = ZSysMem::HandleChanges();
  try {
    ZFaultBoundary boundary;
    (geom->*update)();
  } catch (const ZWorkAborted& aborted) {
    std::string where = ZFaultBoundary::AtCheck(aborted.check);
    if (!Survived(handle, changes)) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: The updates of a geom stopped with it%s", where.c_str());
      return false;
    }
    SysCom->SetSource(ZSRC)->Printf("ERROR: The updates of %s stopped%s", NameOf(GetTargetGeom()),
                                    where.c_str());
    // Unlike a routine whose handler failed, the record is not removed; it only leaves the update
    // lists.
    ClearTimerFlags(EVENT_UPDATEKINDS, false);
    return true;
  }
  return Survived(handle, changes);
}

void ZEventBase::Remove(ZGEOM* geom) {
  // OnDeinit has to run while the routine is whole, as DeleteEvent tears it down; nothing touches
  // a member afterwards.
  if (Initialised()) OnDeinit();
  SetFlagWord(m_flags | ROUTINE_REMOVING);
  if (ZEngineDataBase* database = EngineDataBase()) database->DeleteEvent(geom, this);
}

u32 ZEventBase::ModifyFlags(u32 set, u32 kept) {
  // Clears first, then sets: flags 0xC with kept ~0x8 and set 0x10 give 0x14.
  SetFlagWord((m_flags & kept) | set);
  return m_flags;
}

// Update kinds -----------------------------------------------------------------------------------

void ZEventBase::UpdateTimer(u32 kinds) {
  // Kinds already registered fall out: with 8 registered, a request for 24 adds only 16.
  u32 added = kinds & EVENT_UPDATEKINDS & ~m_registrations;
  if (!added) return;
  // Recorded before the test for an inactive geom, so the request outlives that early return.
  SetEventMask(m_eventMask | added);
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* geom = GetTargetGeom();
  // An inactive geom's routine keeps what it asked for until it is switched on.
  if (geom && geom->GetNode() && geom->GetNode()->Has(ZBaseGeom::Inactive)) return;
  m_registrations |= added;
  // m_registrations was written directly, so the flag behind TakesFramesStraight has to be
  // refreshed here.
  NoteFrameState();
  if (!database) return;
  if (added & EVENT_TIMER) m_nextDue = database->StaggeredDueTime(m_interval);
  database->AddEventUpdates(this, added);
}

void ZEventBase::ClearTimerFlags(u32 kinds, bool keepMask) {
  u32 removed = m_registrations & kinds & EVENT_UPDATEKINDS;
  if (!removed) return;
  m_registrations &= ~removed;
  // Called even when the mask stays the same, because SetEventMask also refreshes the flag behind
  // TakesFramesStraight after the change of m_registrations.
  SetEventMask(keepMask ? m_eventMask : m_eventMask & ~removed);
  if (ZEngineDataBase* database = EngineDataBase()) database->RemoveEventUpdates(this, removed);
}

// Save and load ----------------------------------------------------------------------------------

bool ZEventBase::SaveState(ZSaveGame*) {
  SetFlagWord(m_flags & ~ROUTINE_SAVEMARK);
  return true;
}

bool ZEventBase::LoadState(ZLoadGame*) {
  SetFlagWord(m_flags & ~ROUTINE_SAVEMARK);
  return true;
}

bool ZEventBase::Save(ZSaveGame* writer) {
  // ReadSavedRecord reads these eight fields in the same order, so a change in one needs the same
  // change in the other.
  writer->Write(s32(m_flags))->Write(m_priority)->Write(s32(m_eventMask))->Write(s32(m_registrations));
  writer->Write(m_interval)->Write(s32(m_nextDue))->Write(s32(m_ownerRef))->Write(s32(m_dataBlockIndex));
  return true;
}

ZEventBase::SavedRecord ZEventBase::ReadSavedRecord(ZLoadGame* reader) {
  SavedRecord record;
  reader->Read(&record.flags);
  reader->Read(&record.priority);
  reader->Read(&record.mask);
  reader->Read(&record.registrations);
  reader->Read(&record.interval);
  reader->Read(&record.nextDue);
  reader->Read(&record.ownerRef);
  reader->Read(&record.dataBlock);
  return record;
}

void ZEventBase::TakeSavedRecord(const SavedRecord& record) {
  SetFlagWord(u32(record.flags));
  m_priority = record.priority;
  m_nextDue = record.nextDue;
  // Set before UpdateTimer, which may find the geom through it to see whether it is inactive.
  SetOwnerRef(u32(record.ownerRef));
  m_dataBlockIndex = u32(record.dataBlock);
  m_interval = record.interval;
  UpdateTimer(u32(record.registrations));
  // UpdateTimer only adds, so kinds the save did not have are taken out here: with 24 registered
  // and 8 saved, 16 is removed.
  ClearTimerFlags(EVENT_UPDATEKINDS & ~u32(record.registrations), false);
  // Written after the two calls above, as both can change the mask.
  SetEventMask(u32(record.mask));
  ZEngineDataBase* database = EngineDataBase();
  if ((m_eventMask & EVENT_TIMER) && database) database->RescheduleTimer(this);
}

bool ZEventBase::Load(ZLoadGame* reader) {
  TakeSavedRecord(ReadSavedRecord(reader));
  return true;
}

// Profiling --------------------------------------------------------------------------------------

void ZEventBase::AddProfileCycles(s64 cycles, u32 kind, const char* name) {
  LINKREFTAB* table = SysCom ? SysCom->GetProfileTable() : nullptr;
  if (!table) {
    // The record lives in the table, so the pointer is dropped once there is no table.
    m_profileRecord = nullptr;
    return;
  }
  if (!m_profileRecord) {
    ZEngineDataBase* database = EngineDataBase();
    m_profileRecord = table->Add(0);
    // Fixed when the record is made: later calls of another kind add their cycles to the same
    // record.
    m_profileRecord[ProfileEventKind] = kind;
    m_profileRecord[ProfileGeomRef] = database ? database->RefFromGeom(GetTargetGeom()) : 0;
    m_profileRecord[ProfileMemoryHandle] = SysMem ? SysMem->RefOf(this) : 0;
    // Stores the pointer, not the text, so the name must outlive the record.
    m_profileRecord[ProfileClassName] = uword(name ? name : "");
    m_profileRecord[ProfileIdleFrames] = 0;
  }
  m_profileRecord[ProfileCycles] += uword(cycles);
}
