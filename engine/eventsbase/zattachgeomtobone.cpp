/*
 * Fastens a geom to a bone of the link object that the routine sits on, and releases it again on
 * request. The properties name the geom, the bone and the drawing option and ask for frame
 * updates; the first frame then does the fastening, and later the two messages attach and detach.
 * m_onLink says whether the owner is a usable link object, and m_attached keeps attaching and
 * detaching from being repeated. Link and GeomOfRef are asked anew at each use, so a geom that has
 * gone is noticed.
 */
#include "engine/eventsbase/zattachgeomtobone.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_AttachGeomToBone, "AttachGeomToBone", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);

namespace {

const char* NameOf(ZGEOM* geom) { return geom ? geom->GetShownName() : "<NONAME>"; }

}  // namespace

ZLNKOBJ* ZGEOM_AttachGeomToBone::Link() const {
  // Null until properties, a copy or a load have set m_onLink, which turns attaching and detaching
  // into no-ops.
  return m_onLink ? dynamic_cast<ZLNKOBJ*>(GetAttachedGeom()) : nullptr;
}

void ZGEOM_AttachGeomToBone::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // Each entry is optional and read only when its type fits; a missing geom entry gives 0 and so
  // ends in the removal below.
  m_geomToAttach =
      NextEntryIs(reader, DBLK_GEOMREF) || NextEntryIs(reader, DBLK_LONG) ? u32(reader->GetInt()) : 0;
  if (!GeomOfRef(s32(m_geomToAttach))) {
    ZLOG("ERROR: ZAttachGeomToBone on %s has no geom to attach", NameOf(owner));
    MarkForRemoval();
    return;
  }
  m_bone = NextEntryIs(reader, DBLK_LONG) ? reader->GetInt() : 0;
  m_useOwnerDraw = NextEntryIs(reader, DBLK_LONG) ? reader->GetInt() : 0;
  m_attached = false;
  // Without an owner the message ids are not registered here and no frame updates are requested.
  if (!owner) return;
  if (!owner->IsKindOf(ZLNKOBJ::TypeId)) {
    ZLOG("ERROR: ZAttachGeomToBone is placed on non-lnkobj %s", NameOf(owner));
    MarkForRemoval();
    return;
  }
  m_onLink = true;
  // Puts the fastening off to the first frame instead of doing it while properties are still being
  // read.
  UpdateTimer(EVENT_FRAME);
  m_msgAttach = EngineMessageId("AttachToBone");
  m_msgDetach = EngineMessageId("DetachFromBone");
}

void ZGEOM_AttachGeomToBone::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZGEOM_AttachGeomToBone*>(other);
  // A source of another class passes on only what the base copies.
  if (!source) return;
  m_msgAttach = source->m_msgAttach;
  m_msgDetach = source->m_msgDetach;
  m_geomToAttach = source->m_geomToAttach;
  m_bone = source->m_bone;
  m_useOwnerDraw = source->m_useOwnerDraw;
  // m_attached is left out: being fastened belongs to the source's link object, not to the copy's.
  m_onLink = source->m_onLink;
}

bool ZGEOM_AttachGeomToBone::FastenGeom() {
  ZGEOM* geom = GeomOfRef(s32(m_geomToAttach));
  ZLNKOBJ* link = Link();
  if (!geom || !link) {
    ZLOG("WARNING: ZAttachGeomToBone on %s: the geom to attach is gone", NameOf(GetAttachedGeom()));
    return false;
  }
  m_attached = true;
  // Hides the geom's own tree when the owner is to draw it; with any other option the geom's
  // visibility is left alone.
  if (m_useOwnerDraw == OwnerDraws) geom->GetNode()->SetTreeHidden(true);
  link->AttachBaseGeomToBone(geom->GetNode(), u32(m_bone), nullptr, nullptr);
  return true;
}

void ZGEOM_AttachGeomToBone::OnFrameUpdate() {
  if (m_attached) return;
  FastenGeom();
  // Cleared whether or not the fastening worked, so it is tried once and not every frame; after a
  // failure, "AttachToBone" can try again.
  ClearTimerFlags(EVENT_FRAME, false);
}

void ZGEOM_AttachGeomToBone::AttachToBone() {
  if (!m_attached && Link()) FastenGeom();
}

void ZGEOM_AttachGeomToBone::DetachFromBone() {
  ZLNKOBJ* link = Link();
  if (!m_attached || !link) return;
  // Cleared before the geom is looked up, so the routine counts as detached even when the geom has
  // gone.
  m_attached = false;
  if (ZGEOM* geom = GeomOfRef(s32(m_geomToAttach))) link->DetachBaseGeom(geom->GetNode(), u32(m_bone));
}

int ZGEOM_AttachGeomToBone::OnMessage(u16 message, uword) {
  if (IsMessage(message, m_msgAttach)) AttachToBone();
  if (IsMessage(message, m_msgDetach)) DetachFromBone();
  return 0;
}

bool ZGEOM_AttachGeomToBone::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  ZEngineDataBase* database = EngineDataBase();
  ZLNKOBJ* link = Link();
  // Written as 0 when the owner is not a usable link object; LoadState then leaves m_onLink false.
  writer->WriteInt32(s32(database && link ? database->RefFromGeom(link) : 0));
  WriteFlag(writer, m_attached);
  writer->WriteInt32(s32(m_geomToAttach))->WriteInt32(m_bone)->WriteInt32(m_useOwnerDraw);
  writer->Write(m_msgAttach)->Write(m_msgDetach);
  return true;
}

bool ZGEOM_AttachGeomToBone::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 link = 0, geom = 0;
  reader->Read(&link);
  ReadFlag(reader, &m_attached);
  reader->Read(&geom);
  reader->Read(&m_bone);
  reader->Read(&m_useOwnerDraw);
  // The message ids come from the save, in the order SaveState wrote them; the names are not
  // registered again here.
  reader->Read(&m_msgAttach);
  reader->Read(&m_msgDetach);
  m_geomToAttach = u32(geom);
  // The saved object must be the one the routine sits on.
  ZGEOM* saved = GeomOfRef(link);
  m_onLink = saved && saved == GetAttachedGeom() && saved->IsKindOf(ZLNKOBJ::TypeId);
  // On a failed read the result is false, but the fields have already been overwritten.
  return !reader->HasFailed();
}
