// The base of a cut sequence's timed events: routines on the list geom that the list runs when the
// sequence passes their frame. An event joins the list routine ("CutSequenceList") on its own geom at
// Init2 (again after a load) unless its frame is negative, and leaves the list's table when it goes,
// so the list never holds a gone event. Subclasses read their properties after the frame and do
// their work in Execute, finding the objects they act on through the list's tables: a template the
// sequence copied stands for its copy, an inactive object for the level's substitute of its name.
#pragma once

#include <string>

#include "engine/geomsbase/zroutinebase.h"

class CCutSequenceList;
class REFTAB;

class CCutSequenceEvent : public ZRoutineBase {
 public:
  ~CCutSequenceEvent() override;

  // The frame, then the subclass's properties (ReadEventProperties).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Joins the list of its geom when its frame is 0 or more and keeps the level's substitute list
  // ("rCutSequenceObjects"); without a list it reports so and removes itself.
  void OnStart() override;
  void OnDeinit() override;
  void PostLoad(int pass) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  virtual s32 GetFrame() { return m_frame; }
  virtual void SetFrame(s32 frame) { m_frame = frame; }
  // The event's work, with the list's duplicate and borrowed tables.
  virtual void Execute(REFTAB* duplicates, REFTAB* borrowed) = 0;
  // The last copy, else the last borrowed object, else the last substitute whose name matches (any
  // case); a group answers its IK linked object when it has one. Null when none matches.
  virtual ZGEOM* FindObjectByName(REFTAB* duplicates, REFTAB* borrowed, const char* name);
  // The copy of the object (or the first child of its parent's copy), else the object itself; an
  // inactive one is replaced by the substitute of its name (a linked object's: its parent's); a group
  // answers its IK linked object when it has one. Null when the reference names nothing.
  virtual ZGEOM* FindObjectByRef(REFTAB* duplicates, u32 ref);
  // Reads the frame; subclasses read theirs after it.
  virtual void ReadEventProperties(DBREAD* reader);
  // The list the event joins; the routine on its own geom by default.
  virtual CCutSequenceList* FindList();
  // Logs why no list was found (the event then removes itself).
  virtual void ReportNoList();

  CCutSequenceList* GetList() const;
  u32 GetSubstituteList() const { return m_substituteList; }

 protected:
  // The object a command names: by reference when it has one, else by a non-empty name; else null.
  ZGEOM* FindTarget(REFTAB* duplicates, REFTAB* borrowed, u32 ref, const std::string& name);

 private:
  void LeaveList();
  ZGEOM* SubstituteFor(ZGEOM* object);

  s32 m_frame = -1;
  // The list geom the event joined (0 while it is in no table).
  u32 m_listGeom = 0;
  u32 m_substituteList = 0;
};

// A group answers its IK linked object when it has one; any other geom itself.
ZGEOM* CutSequenceActor(ZGEOM* geom);
