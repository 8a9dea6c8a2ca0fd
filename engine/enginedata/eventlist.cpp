#include "engine/enginedata/eventlist.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/enginedata/updateprofiler.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbaseframe.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zfaultboundary.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zquicksort.h"

namespace {

const char AreaName[] = "FrameUpdateList";
constexpr u32 CompactAfter = 200;
constexpr u32 PrefetchAhead = 4;
constexpr u32 PrefetchFrom = 4096;
constexpr u32 ClassCallKind = 0x8000010;

template <class Entry>
Entry* NewArray(u32 count) {
  auto* array = static_cast<Entry*>(EngineAlloc(std::max<size_t>(count, 1) * sizeof(Entry)));
  if (!array) ZFatalError("EventList: no memory for %u entries", count);
  return array;
}

const char* GeomName(const ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; }

const char* ClassName(ZEventBase* object) {
  if (ZROUTCLASSINFO* info = object->GetClassInfo()) return info->GetName();
  ZGEOM* geom = object->GetTargetGeom();
  return geom && geom->GetClassInfo() ? geom->GetClassInfo()->GetName() : "";
}

}  // namespace

EventList::EventList(u32 capacity, u32 pendingCapacity, u32 threshold)
    : m_main(NewArray<REF>(capacity)),
      m_objects(NewArray<ZEventBase*>(capacity)),
      m_pending(NewArray<REF>(pendingCapacity)),
      m_capacity(capacity),
      m_pendingCapacity(pendingCapacity),
      m_threshold(threshold) {
  if (SysMem) SysMem->CreateArea(AreaName, capacity * u32(sizeof(REF)));
}

EventList::~EventList() {
  if (SysMem) SysMem->RemoveArea(AreaName);
  EngineFree(m_main);
  EngineFree(m_objects);
  EngineFree(m_pending);
}

ZEventBase* EventList::Resolve(REF handle) {
  return SysMem ? static_cast<ZEventBase*>(SysMem->PointerOf(handle)) : nullptr;
}

bool EventList::WantsFrames(const ZEventBase* object) {
  return (object->GetRegistrations() & EVENT_FRAME) != 0;
}

void EventList::Account(u32 oldCount, u32 newCount) {
  if (!SysMem || oldCount == newCount) return;
  u32 low = std::min(oldCount, newCount), high = std::max(oldCount, newCount);
  u32 bytes = (high - low) * u32(sizeof(REF));
  newCount > oldCount ? SysMem->AddAreaUse(AreaName, low * 4, bytes)
                      : SysMem->SubAreaUse(AreaName, low * 4, bytes);
}

s32 EventList::GetSortKey(ZEventBase* object) { return object->GetPriority(); }

u32 EventList::SecondaryKey(ZEventBase* object) {
  u32 classIndex = 0;
  if (ZROUTCLASSINFO* info = object->GetClassInfo()) {
    classIndex = info->GetIndex();
  } else if (ZGEOM* geom = object->GetTargetGeom(); geom && geom->GetClassInfo()) {
    classIndex = geom->GetClassInfo()->GetIndex();
  }
  return (classIndex << 20) | object->GetSerial();
}

u64 EventList::OrderKey(ZEventBase* object) {
  // The signed priority made to sort as an unsigned number.
  return u64(u32(object->GetPriority()) ^ 0x80000000u) << 32 | SecondaryKey(object);
}

void EventList::Add(ZEventBase* object) {
  if (m_pendingCount >= m_pendingCapacity) {
    if (m_updating) {
      for (u32 i = 0; i < m_pendingCount; ++i) {
        ZEventBase* pending = Resolve(m_pending[i]);
        if (pending)
          SysCom->SetSource(ZSRC)->Printf("Event %20s - %s", ClassName(pending),
                                          GeomName(pending->GetOwner()));
      }
      return;
    }
    Merge();
  }
  REF handle = SysMem ? SysMem->RefOf(object) : 0;
  if (handle && m_pendingCount < m_pendingCapacity) m_pending[m_pendingCount++] = handle;
}

void EventList::NoteRemoval() {
  m_compactDue = 1;
  if (++m_removals > CompactAfter && !m_updating) {
    Compact();
    m_removals = 0;
  }
}

void EventList::Compact() {
  u32 kept = 0;
  for (u32 i = 0; i < m_count; ++i) {
    ZEventBase* object = Resolve(m_main[i]);
    if (!object) continue;
    if (!WantsFrames(object) && object->IsInFrameList()) {
      object->SetInFrameList(false);
      continue;
    }
    m_objects[kept] = object;
    m_main[kept++] = m_main[i];
  }
  Account(m_count, kept);
  m_count = kept;
  m_compactDue = 0;
  // Clearing the flag of an object changes no handle: what was resolved above holds.
  m_resolvedAt = ZSysMem::HandleChanges();
  m_resolved = true;
}

void EventList::SortPending() {
  u32 live = 0;
  for (u32 i = 0; i < m_pendingCount; ++i) {
    if (Resolve(m_pending[i])) m_pending[live++] = m_pending[i];
  }
  m_pendingCount = live;
  if (live < 2) return;
  // The core library's key sort by priority, then each run of one priority by the secondary key.
  std::vector<u32> keys(live);
  std::vector<void*> handles(live);
  for (u32 i = 0; i < live; ++i) {
    keys[i] = u32(Resolve(m_pending[i])->GetPriority()) ^ 0x80000000u;
    handles[i] = reinterpret_cast<void*>(uword(m_pending[i]));
  }
  QuickSortKeys(keys.data(), handles.data(), 0, int(live) - 1);
  for (u32 first = 0; first < live;) {
    u32 end = first;
    while (end < live && keys[end] == keys[first]) ++end;
    std::vector<u32> secondary(end - first);
    for (u32 i = first; i < end; ++i) secondary[i - first] = SecondaryKey(Resolve(REF(uword(handles[i]))));
    if (end - first > 1) QuickSortKeys(secondary.data(), handles.data() + first, 0, int(end - first) - 1);
    first = end;
  }
  for (u32 i = 0; i < live; ++i) m_pending[i] = REF(uword(handles[i]));
}

void EventList::Merge() {
  if (m_compactDue) Compact();
  SortPending();
  if (m_pendingCount == 0) return;
  u32 oldCount = m_count;
  std::vector<REF> main(m_main, m_main + m_count);
  // More objects than the array holds: it grows rather than dropping any.
  if (m_count + m_pendingCount > m_capacity) {
    m_capacity = std::max(m_capacity * 2, m_count + m_pendingCount);
    EngineFree(m_main);
    EngineFree(m_objects);
    m_main = NewArray<REF>(m_capacity);
    m_objects = NewArray<ZEventBase*>(m_capacity);
  }
  m_resolved = false;
  u32 written = 0, a = 0, b = 0;
  auto takePending = [&](REF handle) {
    ZEventBase* object = Resolve(handle);
    if (!object || !WantsFrames(object) || object->IsInFrameList()) return;
    object->SetInFrameList(true);
    m_main[written++] = handle;
  };
  while (a < main.size() && b < m_pendingCount) {
    ZEventBase* inMain = Resolve(main[a]);
    ZEventBase* pending = Resolve(m_pending[b]);
    if (inMain && OrderKey(pending) < OrderKey(inMain)) {
      takePending(m_pending[b++]);
    } else {
      m_main[written++] = main[a++];
    }
  }
  while (a < main.size()) m_main[written++] = main[a++];
  while (b < m_pendingCount) takePending(m_pending[b++]);
  Account(oldCount, written);
  m_count = written;
  m_pendingCount = 0;
}

void EventList::FrameUpdate() {
  Merge();
  m_updating = 1;
  ZEngineDataBase* database = EngineDataBase();
  if (SysInterface) SysInterface->SetUpdateTime(SysInterface->GetEngineTime());
  UpdateProfiler& profiler = UpdateProfiler::Get();
  Pass pass{database && database->IsPaused(), database ? database->GetTimerFilter() : nullptr, profiler,
            profiler.Measures(UpdateProfiler::EventFrameUpdate), false};
  // Whether a profile is kept is looked at once a pass rather than once a routine: a profile
  // switched on by a routine starts with the next frame.
  const bool profiled = SysInterface && SysCom && SysCom->GetProfileTable();
  pass.plain = !pass.paused && !pass.filter && !pass.measured && !profiled;
  // Objects added during the pass wait in the pending array for the next frame. The objects lie
  // apart in memory: in a long list the next ones are fetched while this one runs; a short one
  // stays in the caches from frame to frame, where the fetch only costs.
  const u64 changes = ZSysMem::HandleChanges();
  // One boundary for the pass: a routine's failure unwinds to the catch of its own call
  // (CallFrameUnprofiled), which stops that routine alone.
  ZFaultBoundary boundary;
  u32 i = 0;
  // The objects resolved before are used as they are until a routine changes a handle...
  if (m_resolved && m_resolvedAt == changes) i = RunResolved(changes, pass);
  // ...and from then on every entry is resolved again.
  for (; i < m_count; ++i) {
    if (i + PrefetchAhead < m_count && SysMem) SysMem->Prefetch(m_main[i + PrefetchAhead]);
    RunEntry(m_main[i], m_objects[i] = Resolve(m_main[i]), pass, pass.plain, ZSysMem::HandleChanges());
  }
  // Every entry was resolved or kept while no handle changed: the objects hold for the next pass.
  m_resolvedAt = changes;
  m_resolved = ZSysMem::HandleChanges() == changes;
  m_updating = 0;
}

u32 EventList::RunResolved(u64 changes, const Pass& pass) {
  // The loop is chosen once a pass, so that what the pass decided costs nothing per entry.
  const bool fetchAhead = m_count >= PrefetchFrom;
  if (pass.plain)
    return fetchAhead ? RunResolved<true, true>(changes, pass) : RunResolved<false, true>(changes, pass);
  return fetchAhead ? RunResolved<true, false>(changes, pass) : RunResolved<false, false>(changes, pass);
}

template <bool FetchAhead, bool Plain>
u32 EventList::RunResolved(u64 changes, const Pass& pass) {
  // No call of the pass rewrites the arrays or their count (additions wait in the pending array,
  // compaction waits for the pass's end): they are read once, not again after every call.
  const REF* const handles = m_main;
  ZEventBase* const* const objects = m_objects;
  const u32 count = m_count;
  for (u32 i = 0; i < count; ++i) {
    if (FetchAhead && i + PrefetchAhead < count) __builtin_prefetch(objects[i + PrefetchAhead]);
    RunEntry(handles[i], objects[i], pass, Plain, changes);
    if (ZSysMem::HandleChanges() != changes) return i + 1;
  }
  return count;
}

[[gnu::always_inline]] inline void EventList::RunEntry(REF handle, ZEventBase* object, const Pass& pass,
                                                       bool plain, u64 changes) {
  // The common case first: one flag says the routine's frame is its OnFrameUpdate call.
  if (plain && object && object->TakesFramesStraight()) [[likely]] {
    object->CallFrameStraight(handle, changes);
  } else if (!object || !WantsFrames(object)) {
    m_compactDue = 1;
  } else if (plain && !object->GetOwnerRef()) {
    object->CallFrameUnprofiled(handle, changes);
  } else if (Runs(object, pass)) {
    // A routine's own call, the common case, made here; the rest out of line.
    if (object->GetOwnerRef() || pass.measured) {
      RunObject(handle, object, pass);
    } else {
      object->CallFrame(handle);
    }
  }
}

bool EventList::Runs(const ZEventBase* object, const Pass& pass) {
  return (!pass.paused || object->RunsWhilePaused()) && (!pass.filter || pass.filter == object);
}

void EventList::RunObject(REF handle, ZEventBase* object, const Pass& pass) {
  UpdateProfiler& profiler = pass.profiler;
  if (!object->GetOwnerRef()) {
    profiler.Run(
        UpdateProfiler::EventFrameUpdate, [&] { object->CallTimedAs(handle, EVENT_FRAME, 0, 0); },
        [&] { return ClassName(object); });
    return;
  }
  ZGEOM* geom = object->GetTargetGeom();
  if (!geom) return;
  zstring label;
  bool profiled = SysInterface && SysCom && SysCom->GetProfileTable();
  s64 start = profiled ? SysInterface->ReadCycleCounter(ZSRC) : 0;
  bool survived = true;
  profiler.Run(
      UpdateProfiler::ClassFrameUpdate,
      [&] { survived = object->RunClassUpdate(handle, geom, &ZGEOM::FrameUpdate); },
      [&] {
        label = zstring(ClassName(object)) + "::" + GeomName(geom);
        return label.c_str();
      });
  if (!survived) return;
  if (profiled) {
    object->AddProfileCycles(SysInterface->ReadCycleCounter(ZSRC) - start, ClassCallKind, ClassName(object));
  } else {
    object->ForgetProfileRecord();
  }
}

void EventList::Dump() {
  SysCom->SetSource(ZSRC)->Printf("-------------------- Frame Update Dump --------------------------");
  for (u32 i = 0; i < m_count; ++i) {
    ZEventBase* object = Resolve(m_main[i]);
    if (!object || !WantsFrames(object)) {
      SysCom->SetSource(ZSRC)->Printf("         (a routine that no longer wants frame updates)");
    } else if (object->GetOwnerRef()) {
      if (!object->GetTargetGeom()) {
        SysCom->SetSource(ZSRC)->Printf("         (a routine whose object is gone)");
      } else {
        SysCom->SetSource(ZSRC)->Printf("%8d Geom frame update %s", int(object->GetSerial()),
                                        ClassName(object));
      }
    } else if (!object->GetOwner()) {
      SysCom->SetSource(ZSRC)->Printf("         (a routine without an object)");
    } else {
      SysCom->SetSource(ZSRC)->Printf("%8d (%x) Rout frame update %s        on geom        %s",
                                      int(object->GetSerial()), SecondaryKey(object), ClassName(object),
                                      GeomName(object->GetOwner()));
    }
  }
  SysCom->SetSource(ZSRC)->Printf("-------------------- end of Frame Update Dump --------------------------");
}
