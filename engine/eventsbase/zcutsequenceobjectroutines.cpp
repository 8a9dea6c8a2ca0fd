/*
 * Small routines that take part in cut sequences, mostly by answering messages. Reading the
 * properties fixes the message ids and references, and OnMessage compares the id and acts on a
 * match. The handlers return 0 even on a match, so an answer travels back inside the record that
 * the sender passed in data. References are turned into geoms at the moment of use, and one that
 * no longer resolves is skipped or reported.
 */
#include "engine/eventsbase/zcutsequenceobjectroutines.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ccutsequencerecords.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZLIST_CutSequenceObject, "CutSequenceObject", "ZLIST", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZLIST_CutSequenceObjects, "CutSequenceObjects", "ZLIST", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZGROUP_CutSequenceProxy, "CutSequenceProxy", "ZGROUP", 1,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZGEOM_CutSequenceMove, "CutSequenceMove", "ZGEOM", 1,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);
ZROUT_CLASSINFO(ZGEOM_CutSeqDeleteObject, "CutSeqDeleteObject", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);
ZROUT_CLASSINFO(ZGEOM_CutSeqBlood, "CutSeqBlood", "ZGEOM", 0,
                EVENT_INIT | EVENT_MESSAGE | EVENT_INACTIVEOWNER);

// ZLIST_CutSequenceObject --------------------------------------------------------------------------

void ZLIST_CutSequenceObject::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_msgRootGeom = EngineMessageId("CutSequence_RootGeom");
  m_object = u32(reader->GetInt());
  m_replacement = u32(reader->GetInt());
}

void ZLIST_CutSequenceObject::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* object = dynamic_cast<ZLIST_CutSequenceObject*>(other)) {
    m_object = object->m_object;
    m_replacement = object->m_replacement;
    // The id is copied too, so the copy can answer without reading properties of its own.
    m_msgRootGeom = object->m_msgRootGeom;
  }
}

int ZLIST_CutSequenceObject::OnMessage(u16 message, uword data) {
  // An id of 0 counts as unset; without the first test, message 0 would match a routine whose id
  // was never filled in.
  if (message == 0 || message != m_msgRootGeom) return 0;
  auto* request = ZMsgRecord<CutSequenceRootGeom>::From(data);
  // Swaps the reference in the sender's record. With m_object 12 and m_replacement 40, a request
  // for 12 leaves as 40 and a request for 7 is unchanged. The test of m_object keeps an unset rule
  // from catching a request whose reference is 0.
  if (request && m_object && request->ref == m_object) request->ref = m_replacement;
  return 0;
}

// ZLIST_CutSequenceObjects -------------------------------------------------------------------------

void ZLIST_CutSequenceObjects::ReadRoutineProperties(ZGEOM*, DBREAD*) { Publish(); }

bool ZLIST_CutSequenceObjects::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Published again after a load, since the properties are not read on this path.
  Publish();
  return true;
}

void ZLIST_CutSequenceObjects::Publish() {
  ZEngineDataBase* database = EngineDataBase();
  // The value is the geom's reference, so there is nothing to publish before the routine is
  // attached.
  if (database && GetAttachedGeom())
    database->GetSceneCom()->SetLongTyped(ValueName, s32(ZGEOM::RefOf(GetAttachedGeom())), COMTYPE_REF);
}

// ZGROUP_CutSequenceProxy --------------------------------------------------------------------------

void ZGROUP_CutSequenceProxy::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_msgStart = EngineMessageId("CutSequence_Start");
  m_msgSetDestPos = EngineMessageId("CutSequence_SetDestPos");
  m_list = u32(reader->GetInt());
}

void ZGROUP_CutSequenceProxy::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* proxy = dynamic_cast<ZGROUP_CutSequenceProxy*>(other)) {
    m_list = proxy->m_list;
    m_msgStart = proxy->m_msgStart;
    m_msgSetDestPos = proxy->m_msgSetDestPos;
  }
}

int ZGROUP_CutSequenceProxy::OnMessage(u16 message, uword data) {
  if (message == 0 || message != m_msgStart) return 0;
  ZGEOM* group = GetAttachedGeom();
  // The reference is taken up front because the group may be gone once the first message has been
  // handled, and its pointer must not be touched then.
  const u32 self = ZGEOM::RefOf(group);
  // The list hears of the group as its destination before it is told to start; the other way round
  // it would start without that position.
  group->SendMessageToRef(m_list, m_msgSetDestPos, self);
  // The start message passes on with its data unchanged, but only if the group survived the first
  // send.
  if (ZGEOM::RefAlive(self)) group->SendMessageToRef(m_list, m_msgStart, data);
  return 0;
}

// ZGEOM_CutSequenceMove ----------------------------------------------------------------------------

ZGEOM_CutSequenceMove::ZGEOM_CutSequenceMove() : m_groups(new REFTAB(8, 0)) {}

// The table belongs to this routine alone.
ZGEOM_CutSequenceMove::~ZGEOM_CutSequenceMove() { delete m_groups; }

void ZGEOM_CutSequenceMove::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_groups->Clear();
  reader->GetRefTab(m_groups);
  m_posObject = u32(reader->GetInt());
  // Unlike the ids looked up by engine name elsewhere in these routines, this one comes from the
  // level data.
  m_msgMove = reader->GetWord();
}

void ZGEOM_CutSequenceMove::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* move = dynamic_cast<ZGEOM_CutSequenceMove*>(other);
  if (!move) return;
  m_groups->Clear();
  // The references are copied one by one into this routine's own table. Copying the pointer
  // instead would have both destructors delete the same table.
  for (int i = 0; i < move->m_groups->GetCount(); ++i) m_groups->Add(move->m_groups->GetAt(i));
  m_posObject = move->m_posObject;
  m_msgMove = move->m_msgMove;
}

int ZGEOM_CutSequenceMove::OnMessage(u16 message, uword) {
  if (message == 0 || message != m_msgMove) return 0;
  ZGEOM* position = ZGEOM::GeomOf(m_posObject);
  if (!position) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate pos object");
    return 0;
  }
  ZMat3 mat;
  ZVec3 pos;
  // The pose is read once, before any group moves, so the groups all get the same one even if the
  // position object lies inside one of them.
  position->GetWorldMatPos(&mat, &pos);
  for (int i = 0; i < m_groups->GetCount(); ++i) {
    ZGEOM* group = ZGEOM::GeomOf(u32(m_groups->GetAt(i)));
    if (!group) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate group");
      // A missing group costs only itself; the remaining ones are still moved.
      continue;
    }
    group->SetRootTM(mat, pos);
  }
  return 0;
}

// ZGEOM_CutSeqDeleteObject -------------------------------------------------------------------------

void ZGEOM_CutSeqDeleteObject::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_msgDeleteObject = EngineMessageId("MSG_DELETEOBJECT");
  m_allowDelete = reader->GetBool();
}

void ZGEOM_CutSeqDeleteObject::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* rule = dynamic_cast<ZGEOM_CutSeqDeleteObject*>(other)) {
    m_allowDelete = rule->m_allowDelete;
    m_msgDeleteObject = rule->m_msgDeleteObject;
  }
}

int ZGEOM_CutSeqDeleteObject::OnMessage(u16 message, uword data) {
  if (message == 0 || message != m_msgDeleteObject) return 0;
  // Overwrites whatever answer the record held, so when several rules see the same query the last
  // one decides. Without a record there is nowhere to answer and the message has no effect.
  if (auto* query = ZMsgRecord<CutSequenceDeleteQuery>::From(data)) query->allow = m_allowDelete ? 1 : 0;
  return 0;
}

// ZGEOM_CutSeqBlood --------------------------------------------------------------------------------

void ZGEOM_CutSeqBlood::ReadRoutineProperties(ZGEOM* owner, DBREAD*) {
  // The owner is hidden as soon as its properties are read. One without a node, or one already
  // flagged Inactive, is left as it is.
  if (owner && owner->GetNode() && !owner->GetNode()->Has(ZBaseGeom::Inactive)) owner->SetHidden(true);
}
