// The records a cut sequence's members carry: "ZLIST_CutSequence", the member's timing, and
// "ZLIST_CutSequenceInfo" (CCutSequenceInfo), how one object of the member is set up. Both keep their
// property section and read it again at Init and after a load; they answer the list's requests by
// pointing the request's answer at their record (ZMsgRecord scopes, ccutsequencerecords.h).
#pragma once

#include <string>

#include "engine/eventsbase/ccutsequencerecords.h"
#include "engine/geomsbase/zroutinebase.h"

class ZLIST_CutSequence : public ZRoutineBase {
 public:
  // fStartFrame, fEndFrame, bRestoreObjects.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Reads the kept section again.
  void OnInit() override;
  void CopyFrom(ZEventBase* other) override;
  // "CutSequenceRequestData" is answered with the timing; "Pause" and "UnPause" are only warned about.
  int OnMessage(u16 message, uword data) override;
  bool LoadState(ZLoadGame* reader) override;

  const CutSequenceTiming& GetTiming() const { return m_timing; }

 private:
  void ReadKept();
  void RegisterMessages();

  CutSequenceTiming m_timing;
  u16 m_msgRequestData = 0;
  u16 m_msgPause = 0;
  u16 m_msgUnPause = 0;
};

class CCutSequenceInfo : public ZRoutineBase {
 public:
  // strObjectName, rPosition, strAnimName, fAnimStart, fAnimEnd, rItem, bKill, bKeepPosition,
  // HideObjsInHand.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Reads the kept section again; an info without a name deletes its geom.
  void OnInit() override;
  void CopyFrom(ZEventBase* other) override;
  // "CutSequenceRequestInfo" of its name (any case) is answered with the record.
  int OnMessage(u16 message, uword data) override;
  bool LoadState(ZLoadGame* reader) override;

  const CutSequenceInfoRecord& GetRecord() const { return m_record; }

 private:
  void ReadKept();
  // Points the record's texts at the kept strings and fills the derived bytes.
  void Derive();

  CutSequenceInfoRecord m_record;
  std::string m_name;
  std::string m_animation;
  u16 m_msgRequestInfo = 0;
};
