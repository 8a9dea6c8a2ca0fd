#include "engine/eventsbase/ccutsequenceevent.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"

CCutSequenceEvent::~CCutSequenceEvent() { LeaveList(); }

void CCutSequenceEvent::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { ReadEventProperties(reader); }

void CCutSequenceEvent::ReadEventProperties(DBREAD* reader) { m_frame = reader->GetInt(); }

CCutSequenceList* CCutSequenceEvent::FindList() {
  ZGEOM* geom = GetAttachedGeom();
  return geom ? dynamic_cast<CCutSequenceList*>(geom->FindEvent("CutSequenceList")) : nullptr;
}

CCutSequenceList* CCutSequenceEvent::GetList() const {
  ZGEOM* geom = ZGEOM::GeomOf(m_listGeom);
  return geom ? dynamic_cast<CCutSequenceList*>(geom->FindEvent("CutSequenceList")) : nullptr;
}

void CCutSequenceEvent::OnStart() {
  CCutSequenceList* list = FindList();
  if (!list) {
    ZGEOM* geom = GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf("WARNING:(CCutSequenceEvent::Init2): no CCutSequenceList found for %s",
                                    geom ? geom->GetShownName() : "NULL");
    MarkForRemoval();
    return;
  }
  if (m_frame < 0) return;
  LeaveList();
  list->AddEvent(this);
  m_listGeom = ZGEOM::RefOf(list->GetAttachedGeom());
}

void CCutSequenceEvent::OnDeinit() { LeaveList(); }

void CCutSequenceEvent::LeaveList() {
  if (CCutSequenceList* list = GetList()) list->RemoveEvent(this);
  m_listGeom = 0;
}

void CCutSequenceEvent::PostLoad(int pass) {
  if (pass == 0) OnStart();
}

bool CCutSequenceEvent::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_frame);
  return true;
}

bool CCutSequenceEvent::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_frame);
  return true;
}
