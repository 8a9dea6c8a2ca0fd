// The frame-update list: the update objects that want a call every frame, run in the order of their
// priority, then their class, then their registration number, so that the routines of one class run
// together and in a stable order. Additions wait in a pending array and are merged in before the
// next pass; removals are found by the objects' flags and compacted lazily: by the merge before a
// pass once one was noted (a removal, an object of the array deleted, an entry a pass found gone or
// no longer wanting its call), and after every 201 removals. A pass calls the objects the last one
// found as long as no handle changed since; otherwise it resolves the handles again.
#pragma once

#include "engine/zstdlib/ztypes.h"

class UpdateProfiler;
class ZEventBase;

class EventList {
 public:
  EventList(u32 capacity, u32 pendingCapacity, u32 threshold);
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;
  virtual ~EventList();

  virtual void Add(ZEventBase* object);
  // One object left the list; it is found by its flags at the next compaction.
  virtual void NoteRemoval();
  // An object of the main array is being deleted; its entry goes at the next merge.
  void NoteGone() { m_compactDue = 1; }
  virtual u32 GetCount() { return m_count; }
  virtual s32 GetSortKey(ZEventBase* object);

  // Runs every object once, in order.
  void FrameUpdate();
  void Merge();
  void Compact();
  void Dump();

  u32 GetPendingCount() const { return m_pendingCount; }
  u32 GetCapacity() const { return m_capacity; }

 private:
  // Priority, then class and registration number.
  static u64 OrderKey(ZEventBase* object);
  static u32 SecondaryKey(ZEventBase* object);
  static ZEventBase* Resolve(REF handle);
  static bool WantsFrames(const ZEventBase* object);
  void SortPending();
  // What a pass decides once for all its objects.
  struct Pass {
    bool paused;
    ZEventBase* filter;
    UpdateProfiler& profiler;
    // The profiler times the routines' calls.
    bool measured;
    // Every routine without an owner reference gets the plain call: the pass is not paused, has no
    // filter, measures nothing and keeps no profile of the calls.
    bool plain;
  };
  // Whether the pass calls the object: not paused unless it runs while paused, and the one object
  // the timer filter names if there is one.
  static bool Runs(const ZEventBase* object, const Pass& pass);
  // The pass's calls of the objects resolved before, in order, until a call changes a handle;
  // answers the index of the first entry not run.
  u32 RunResolved(u64 changes, const Pass& pass);
  // RunResolved with the next objects fetched ahead or not, and for a plain pass or not.
  template <bool FetchAhead, bool Plain>
  u32 RunResolved(u64 changes, const Pass& pass);
  // The pass's call of one entry's object (null when its handle named none); plain is the pass's
  // own, given apart so that a loop may fix it; changes is the count of handle changes, read with
  // nothing changed since.
  inline void RunEntry(REF handle, ZEventBase* object, const Pass& pass, bool plain, u64 changes);
  // An object's call with the profiler measuring it, or a geom's class update.
  void RunObject(REF handle, ZEventBase* object, const Pass& pass);
  void Account(u32 oldCount, u32 newCount);

  REF* m_main;
  // Beside each main-array handle, the object it named when it was last resolved: true while the
  // memory system's count of handle changes is m_resolvedAt and the array was not rewritten.
  ZEventBase** m_objects;
  u64 m_resolvedAt = 0;
  bool m_resolved = false;
  REF* m_pending;
  u32 m_count = 0;
  u32 m_pendingCount = 0;
  u32 m_removals = 0;
  u32 m_capacity;
  u32 m_pendingCapacity;
  [[maybe_unused]] u32 m_threshold;
  u8 m_updating = 0;
  u8 m_compactDue = 0;
};
