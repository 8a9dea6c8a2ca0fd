/*
 * Makes a shape findable as a camera guide and tells whoever asks which plane belongs to it.
 * OnInit puts the shape in a shared list under the root group and hides both geoms; OnMessage then
 * answers from the stored reference. Only that reference is saved, and the message id is looked up
 * by name again after a load.
 */
#include "engine/eventsbase/zshapet1guidecontroler.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZSHAPE_T1GuideControler, "T1GuideControler", "ZSHAPE", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);

void ZSHAPE_T1GuideControler::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The unused float must still be read, or the next read would take it for the plane.
  reader->GetFloat();
  m_cameraPlane = u32(reader->GetInt());
}

void ZSHAPE_T1GuideControler::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<ZSHAPE_T1GuideControler*>(other)) m_cameraPlane = source->m_cameraPlane;
}

void ZSHAPE_T1GuideControler::OnInit() {
  // The id is set before the early return below, so the plane can be asked for even when the shape
  // is not registered.
  m_msgGetCameraPlane = EngineMessageId("MSG_GETCAMERAPLANE");
  ZGEOM* shape = GetAttachedGeom();
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!shape || !root) return;
  ZGEOM* found = root->FindChild(ListName);
  // The list is created only when the search fails, so later guides join the one already there.
  if (!found) found = root->CreateChild(ListName, "ZLIST", false, true);
  shape->SetPos(shape->GetNode() ? shape->GetNode()->GetPos() : ZVec3{});
  if (auto* list = dynamic_cast<ZLIST*>(found)) list->AddGeom(shape);
  if (ZGEOM* plane = GeomOfRef(s32(m_cameraPlane))) plane->SetHidden(true);
  shape->SetHidden(true);
}

int ZSHAPE_T1GuideControler::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgGetCameraPlane)) return 0;
  // From gives null when the data is no live record, and the message is then left unanswered.
  if (u32* answer = ZMsgRecord<u32>::From(data)) *answer = m_cameraPlane;
  return 0;
}

bool ZSHAPE_T1GuideControler::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_cameraPlane);
  return true;
}

bool ZSHAPE_T1GuideControler::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_cameraPlane);
  m_msgGetCameraPlane = EngineMessageId("MSG_GETCAMERAPLANE");
  return true;
}
