// The small routines that configure the objects of cut sequences: substitutes a level offers
// ("ZLIST_CutSequenceObjects" publishes its list, "ZLIST_CutSequenceObject" replaces one object by
// another), a group that starts a sequence at its own place ("ZGROUP_CutSequenceProxy"), moving
// groups to a marker on a message ("ZGEOM_CutSequenceMove"), copies that survive their sequence
// ("ZGEOM_CutSeqDeleteObject") and blood objects that are left out when blood is off
// ("ZGEOM_CutSeqBlood"). They keep nothing but their properties.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

class ZLIST_CutSequenceObject : public ZRoutineBase {
 public:
  // rObject, rReplacement.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // "CutSequence_RootGeom" naming rObject is turned to rReplacement.
  int OnMessage(u16 message, uword data) override;

 private:
  u32 m_object = 0;
  u32 m_replacement = 0;
  u16 m_msgRootGeom = 0;
};

class ZLIST_CutSequenceObjects : public ZRoutineBase {
 public:
  static constexpr const char* ValueName = "rCutSequenceObjects";

  // Publishes the owner list.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  bool LoadState(ZLoadGame* reader) override;

 private:
  void Publish();
};

class ZGROUP_CutSequenceProxy : public ZRoutineBase {
 public:
  // rCutsequenceList.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // "CutSequence_Start": the list is given this group as its position, then the start.
  int OnMessage(u16 message, uword data) override;

 private:
  u32 m_list = 0;
  u16 m_msgStart = 0;
  u16 m_msgSetDestPos = 0;
};

class ZGEOM_CutSequenceMove : public ZRoutineBase {
 public:
  ZGEOM_CutSequenceMove();
  ~ZGEOM_CutSequenceMove() override;

  // rtGroups, rPosObject, msgMove.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // msgMove puts every group at the position object's world placement.
  int OnMessage(u16 message, uword data) override;

 private:
  REFTAB* m_groups;
  u32 m_posObject = 0;
  u16 m_msgMove = 0;
};

class ZGEOM_CutSeqDeleteObject : public ZRoutineBase {
 public:
  // bAllowDelete.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // "MSG_DELETEOBJECT": writes bAllowDelete into the request.
  int OnMessage(u16 message, uword data) override;

  bool GetAllowDelete() const { return m_allowDelete; }

 private:
  bool m_allowDelete = true;
  u16 m_msgDeleteObject = 0;
};

class ZGEOM_CutSeqBlood : public ZRoutineBase {
 public:
  // Hides an active owner: blood objects show only while a sequence uses them.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
};
