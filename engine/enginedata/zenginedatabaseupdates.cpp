// Update scheduling: the database's list of update objects, their entry into the frame-update list,
// the timer queue and the sorted list, the timer pass, and the making and deleting of routines and
// class-call objects.
#include <algorithm>
#include <new>

#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/updateprofiler.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/geomalloc.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/linkreftab.h"

namespace {

constexpr u32 FrameListCapacity = 1200;
constexpr u32 FrameListPending = 600;
constexpr u32 FrameListThreshold = 600;
constexpr int SortedListBit = 6;  // update kind 0x40
constexpr int SortedAfterEqual = 2;
constexpr u32 ClassCallKind = 0x8000008;
// Ten steps carry the jitter through one whole interval before it starts again at zero.
constexpr float StaggerStep = 0.1f;

// Zero stands for "no handle": callers test for it before they touch the timer queue or the sorted
// list.
REF HandleOf(ZEventBase* object) { return SysMem ? SysMem->RefOf(object) : 0; }

const char* GeomName(const ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; }

// Interval in ticks; at least one, so that a timer always moves on. Intervals come from level data:
// a NaN or one past the tick range converts as engine time does (ztime.h), never undefined.
ZTime IntervalTicks(float interval) { return std::max<ZTime>(ZTimeSecondsToTicks(interval), 1); }

}  // namespace

// Spreads timers with equal intervals so that they don't all fall due at once. Each call places
// the due time a further tenth of the interval ahead: with the jitter at 0 and an interval of 2
// seconds, successive calls give now, then 0.2 and 0.4 seconds from now, up to about 1.8, and then
// now again.
ZTime ZEngineDataBase::StaggeredDueTime(float interval) {
  ZTime due = ZTimeAdd(EngineNow(), ZTimeSecondsToTicks(m_timerJitter * interval));
  m_timerJitter += StaggerStep;
  if (m_timerJitter >= 1.0f) m_timerJitter = 0.0f;
  return due;
}

// Registration ---------------------------------------------------------------------------------

void ZEngineDataBase::RegisterEvent(ZEventBase* object) {
  // The serial comes from a counter that isn't lowered when an object goes, unlike m_objectCount,
  // so a serial noted in m_deletedObjects isn't handed out again while the scene's counter runs
  // on.
  object->m_serial = m_objectCounter++;
  ++m_objectCount;
  object->m_prev = nullptr;
  object->m_next = m_objectHead;
  if (m_objectHead) m_objectHead->m_prev = object;
  m_objectHead = object;
  // The flag keeps objects made at run time out of the deleted-object record, which
  // UnregisterEvent fills only with objects that lack it.
  if (m_runtimeCreation) object->SetFlagWord(object->m_flags | ROUTINE_RUNTIME);
}

void ZEngineDataBase::UnregisterEvent(ZEventBase* object) {
  if (object->IsInFrameList() && m_frameList) m_frameList->NoteGone();
  // No predecessor and not the head means the object isn't linked. Returning here keeps a repeated
  // call from lowering the count or recording the serial twice.
  if (!object->m_prev && m_objectHead != object) return;
  (object->m_prev ? object->m_prev->m_next : m_objectHead) = object->m_next;
  if (object->m_next) object->m_next->m_prev = object->m_prev;
  object->m_prev = object->m_next = nullptr;
  // A saved game learns this way which objects of the loaded scene are gone.
  if (!(object->m_flags & ROUTINE_RUNTIME) && m_deletedObjects) m_deletedObjects->Add(object->m_serial);
  --m_objectCount;
}

ZEventBase* ZEngineDataBase::GetNextUpdateObject(const ZEventBase* object) { return object->m_next; }

// Update lists ---------------------------------------------------------------------------------

void ZEngineDataBase::AddEventUpdates(ZEventBase* object, u32 mask) {
  if (mask & EVENT_FRAME) {
    // Made on first use, since FreeUpdateLists and a scene push both leave the pointer null.
    if (!m_frameList) m_frameList = new EventList(FrameListCapacity, FrameListPending, FrameListThreshold);
    m_frameList->Add(object);
  }
  // The frame list takes the object itself, but the timer queue and the sorted list hold handles,
  // so an object without one can get no further than the frame list.
  REF handle = HandleOf(object);
  if (!handle) return;
  if ((mask & EVENT_TIMER) && !m_timerQueue.Find(handle)) m_timerQueue.Add(handle, object->GetPriority());
  if (mask & EVENT_FLAG) {
    // A reference to the array slot, so that a list made here is stored in the database.
    SORTLINKREFTAB*& list = m_updateLists[SortedListBit];
    if (!list) list = new SORTLINKREFTAB(64, 0);
    if (!list->Contains(handle)) list->AddSorted(handle, float(object->GetPriority()), SortedAfterEqual);
  }
}

void ZEngineDataBase::RemoveEventUpdates(ZEventBase* object, u32 mask) {
  if ((mask & EVENT_FRAME) && m_frameList) m_frameList->NoteRemoval();
  REF handle = HandleOf(object);
  if (!handle) return;
  // The entry stays linked and only loses its key. TimerUpdate resolves a zero key to no object
  // and removes the entry then.
  if (mask & EVENT_TIMER) {
    // The dead entry leaves the queue when it reaches its head.
    if (TimerQueue::Entry* entry = m_timerQueue.Find(handle)) entry->key = 0;
  }
  if ((mask & EVENT_FLAG) && m_updateLists[SortedListBit]) m_updateLists[SortedListBit]->TryRemove(handle);
}

// Moves the queue entry to the due time the object already holds, so the new due time must be set
// first. An object that isn't queued is left alone.
void ZEngineDataBase::RescheduleTimer(ZEventBase* object) {
  REF handle = HandleOf(object);
  TimerQueue::Entry* entry = handle ? m_timerQueue.Find(handle) : nullptr;
  if (entry) m_timerQueue.Reschedule(entry, object->GetNextDue());
}

void ZEngineDataBase::FreeUpdateLists() {
  for (SORTLINKREFTAB*& list : m_updateLists) {
    delete list;
    list = nullptr;
  }
  delete m_frameList;
  m_frameList = nullptr;
  m_timerQueue.Clear();
}

void ZEngineDataBase::RunFrameList() {
  if (m_frameList) m_frameList->FrameUpdate();
}

// The timer pass -------------------------------------------------------------------------------

void ZEngineDataBase::TimerUpdate() {
  // A late timer runs once for each interval missed. With the clock at 125, a due time of 100 and
  // an interval of 10 ticks, it runs for 100, 110 and 120 and stops at 130.
  while (TimerQueue::Entry* entry = m_timerQueue.GetHead()) {
    auto* object =
        static_cast<ZEventBase*>(entry->key && SysMem ? SysMem->RefToPointer(entry->key) : nullptr);
    // A timer due exactly now still waits, because the clock must have passed its due time.
    // Entries without an object skip this test and are removed below.
    if (object && EngineNow() <= object->GetNextDue()) break;
    ZGEOM* geom = object ? object->GetTargetGeom() : nullptr;
    // An object whose geom is missing, has no node or isn't initialised loses its queue entry, and
    // needs AddEventUpdates to be queued again.
    if (!geom || !geom->GetNode() || !geom->GetNode()->Has(ZBaseGeom::Initialised)) {
      m_timerQueue.Remove(entry);
      continue;
    }
    CheckEventTimer(geom);
    RunTimer(entry, object, geom);
  }
}

void ZEngineDataBase::CheckEventTimer(ZGEOM* geom) {
  // Every geom whose routines or class call take timer calls keeps an event timer.
  if (!geom->PeekExtraData()) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Internal error Geom %s:%x doesn't contain pExData even though it's a TimeUpdate Geom",
        GeomName(geom), u32(uword(geom)));
    Z_FAIL("a geom with timer calls has extra data");
  } else if (!geom->GetEventTimer()) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Internal error Geom %s doesn't contain EventTimer even though it's a TimeUpdate Geom",
        GeomName(geom));
    Z_FAIL("a geom with timer calls has an event timer");
  }
}

void ZEngineDataBase::RunTimer(TimerQueue::Entry* entry, ZEventBase* object, ZGEOM* geom) {
  // Taken before the entry moves in the queue.
  const REF handle = entry->key;
  // The update is given the time it was due, not the time it actually runs, so this must come
  // before the due time moves on.
  if (SysInterface) SysInterface->SetUpdateTime(object->GetNextDue());
  // Counting from the old due time prevents drift: a timer due at 100 with an interval of 10 that
  // runs at 103 is next due at 110, not 113.
  object->SetNextDue(ZTimeAdd(object->GetNextDue(), IntervalTicks(object->GetInterval())));
  m_timerQueue.Reschedule(entry, object->GetNextDue());
  // The due time has already moved on, so calls held back by the pause or the filter are dropped
  // rather than made up later.
  if (m_paused && !object->RunsWhilePaused()) return;
  if (m_timerFilter && m_timerFilter != object) return;
  UpdateProfiler& profiler = UpdateProfiler::Get();
  // Objects from CreateGeomCallEvent carry an owner ref and go on to the geom's class update;
  // those without one are called directly.
  if (!object->GetOwnerRef()) {
    profiler.Run(
        UpdateProfiler::EventTimeUpdate, [&] { object->CallTimed(EVENT_TIMER, 0, 0); },
        [&] { return object->GetClassInfo() ? object->GetClassInfo()->GetName() : ""; });
    return;
  }
  // Fetched before the update, so that the geom needn't be read again afterwards.
  const char* className = geom->GetClassInfo() ? geom->GetClassInfo()->GetName() : "";
  bool profiled = SysInterface && SysCom && SysCom->GetProfileTable();
  s64 start = profiled ? SysInterface->ReadCycleCounter(ZSRC) : 0;
  bool survived = true;
  profiler.Run(
      UpdateProfiler::ClassTimeUpdate,
      [&] { survived = object->RunClassUpdate(handle, geom, &ZGEOM::TimeUpdate); },
      [&] { return GeomName(geom); });
  // After a false result the object must not be touched, not even for its profile record.
  if (!survived) return;
  if (profiled) {
    object->AddProfileCycles(SysInterface->ReadCycleCounter(ZSRC) - start, ClassCallKind, className);
  } else {
    object->ForgetProfileRecord();
  }
}

// Making and deleting --------------------------------------------------------------------------

ZEventBase* ZEngineDataBase::CreateGeomCallEvent(ZGEOM* geom) {
  if (m_creationForbidden)
    SysCom->SetSource(ZSRC)->Printf("ERROR: Creating Geom Call Event when event creation is locked!!!");
  u32 size = std::max<u32>(64, sizeof(ZEventBase));
  // The memory comes from the scene's store if there is one, otherwise from the general event
  // allocator; DeleteEvent has to return it to the same place.
  void* memory = m_geomStore ? m_geomStore->EventAlloc(size) : EventAlloc(size);
  if (!Z_CHECK(memory)) return nullptr;
  auto* object = new (memory) ZEventBase();
  object->SetNextDue(EngineNow());
  object->SetOwnerRef(RefFromGeom(geom));
  return object;
}

ZEventBase* ZEngineDataBase::CreateEvent(const char* className, int, ZROUTCLASSINFO* info) {
  if (m_creationForbidden) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Creating Event %s when event creation is locked!!!",
                                    className ? className : "");
  }
  // The name is looked up only when the caller passes no class info. An unknown class gives null.
  if (!info) info = static_cast<ZROUTCLASSINFO*>(FindClassInfo(className, CLASSINFO_ROUTINE));
  if (!info) return nullptr;
  ZEventBase* routine = info->CreateInstance();
  if (routine) routine->SetClassInfo(info, -1);
  return routine;
}

void ZEngineDataBase::DeleteEvent(ZGEOM* geom, ZEventBase* routine) {
  if (!routine) return;
  ZGEOM* owner = geom ? geom : routine->GetOwner();
  // Detaching comes first, while the routine is still a whole object.
  if (owner) owner->DetachEvent(routine);
  // The address decides who frees the memory, not whether a store exists: a routine allocated
  // without a store may be deleted while one is present.
  bool inStore = m_geomStore && m_geomStore->IsInEventArea(routine);
  routine->~ZEventBase();
  inStore ? m_geomStore->EventFree(routine) : EventFree(routine);
}

// Profiling ------------------------------------------------------------------------------------

void ZEngineDataBase::InstallProfileLinks() {
  ZProfileLinks links;
  // Null tells the caller that the geom is gone, while an empty string means it exists without a
  // name.
  links.geomName = [](u32 ref) -> const char* {
    ZEngineDataBase* database = EngineDataBase();
    ZGEOM* geom = database ? database->GeomFromRef(s32(ref)) : nullptr;
    return geom ? (geom->GetName() ? geom->GetName() : "") : nullptr;
  };
  links.routineExists = [](u32 handle) { return SysMem && SysMem->RefToPointer(handle) != nullptr; };
  // The handle is resolved at the time of the call, so a routine deleted in the meantime is passed
  // over.
  links.forgetRecord = [](u32 handle) {
    if (void* routine = SysMem ? SysMem->RefToPointer(handle) : nullptr)
      static_cast<ZEventBase*>(routine)->ForgetProfileRecord();
  };
  ZSysCom::SetProfileLinks(links);
}
