// The base of a cut sequence's timed events: routines on the list geom that the list runs when the
// sequence passes their frame. An event joins the list routine ("CutSequenceList") on its own geom at
// Init2 (again after a load) unless its frame is negative, and leaves the list's table when it goes,
// so the list never holds a gone event. Subclasses read their properties after the frame and do
// their work in Execute.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class CCutSequenceList;
class REFTAB;

class CCutSequenceEvent : public ZRoutineBase {
 public:
  ~CCutSequenceEvent() override;

  // The frame, then the subclass's properties (ReadEventProperties).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Joins the list of its geom when its frame is 0 or more; without a list it removes itself.
  void OnStart() override;
  void OnDeinit() override;
  void PostLoad(int pass) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  virtual s32 GetFrame() { return m_frame; }
  virtual void SetFrame(s32 frame) { m_frame = frame; }
  // The event's work, with the list's duplicate and borrowed tables.
  virtual void Execute(REFTAB* duplicates, REFTAB* borrowed) = 0;
  // Reads the frame; subclasses read theirs after it.
  virtual void ReadEventProperties(DBREAD* reader);
  // The list the event joins; the routine on its own geom by default.
  virtual CCutSequenceList* FindList();

  CCutSequenceList* GetList() const;

 private:
  void LeaveList();

  s32 m_frame = -1;
  // The list geom the event joined (0 while it is in no table).
  u32 m_listGeom = 0;
};
