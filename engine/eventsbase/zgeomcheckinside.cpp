/*
 * Tests on each timer event whether a tracked geom's bound centre lies in the volume the routine
 * is attached to, and sends a message when the answer changes. OnInit fills references left at 0
 * and removes the routine if it has nothing to track. OnTimer then asks TrackedGeom whom to test,
 * Holds for the answer, and Send to tell the target or the members of a list. m_inside keeps the
 * last answer, so staying inside or outside sends nothing after the first test.
 */
#include "engine/eventsbase/zgeomcheckinside.h"

#include <vector>

#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_CheckInside, "CheckInside", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_TIMER | EVENT_KEEPDATA);

namespace {

constexpr u32 ListTypeId = 0x800001A;  // ZLIST
const char TrackListName[] = "TrackLinkObjects";

}  // namespace

ZGEOM_CheckInside::ZGEOM_CheckInside() {
  m_msgFollowQuery = EngineMessageId("MainCameraControl_GetFollowGeom");
}

void ZGEOM_CheckInside::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  ReadFields(reader);
}

// Kept apart from ReadProperties so that LoadState can parse the kept block again. With a null
// reader the fields stay as they are and the camera is still looked up.
void ZGEOM_CheckInside::ReadFields(DBREAD* reader) {
  if (reader) {
    m_track = u32(reader->GetInt());
    m_target = u32(reader->GetInt());
    m_msgEnter = reader->GetWord();
    m_msgLeave = reader->GetWord();
    m_hide = reader->GetBool();
    m_followCamera = reader->GetBool();
    m_broadcast = reader->GetBool();
    m_sendSelf = reader->GetBool();
  }
  m_camera = SceneRef("MainCamera");
}

void ZGEOM_CheckInside::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZGEOM_CheckInside*>(other);
  if (!source) return;
  m_track = source->m_track;
  m_target = source->m_target;
  m_msgEnter = source->m_msgEnter;
  m_msgLeave = source->m_msgLeave;
  m_hide = source->m_hide;
  m_followCamera = source->m_followCamera;
  m_broadcast = source->m_broadcast;
  m_sendSelf = source->m_sendSelf;
  m_camera = source->m_camera;
}

void ZGEOM_CheckInside::OnInit() {
  ZGEOM* volume = GetAttachedGeom();
  if (!volume) return;
  // A broadcasting routine keeps a target of 0 past this line, which sends it on to the track list
  // lookup below.
  if (!m_target && !m_broadcast) m_target = VanguardGroundRef();
  if (!m_track) m_track = VanguardGroundRef();
  if (!m_target) {
    ZEngineDataBase* database = EngineDataBase();
    ZROOM* root = database ? database->GetRootGroup() : nullptr;
    m_target = root ? ZGEOM::RefOf(root->FindChild(TrackListName)) : 0;
    if (m_broadcast)
      SysCom->SetSource(ZSRC)->Printf("MESSAGE: %s CheckInside will broadcast to TrackLinkObjects",
                                      volume->GetShownName());
  }
  if (m_hide) volume->SetHidden(true);
  if (!m_followCamera && !GeomOfRef(s32(m_track))) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Track object is NULL for CheckInside rout on %s",
                                    volume->GetShownName());
    MarkForRemoval();
    return;
  }
  if (m_followCamera && !GeomOfRef(s32(m_camera))) {
    SysCom->SetSource(ZSRC)->Printf("CheckInside %s could not find the camera", volume->GetShownName());
    MarkForRemoval();
    return;
  }
  volume->SetDebugBit4(true);
}

ZGEOM* ZGEOM_CheckInside::TrackedGeom() {
  if (!m_followCamera) return GeomOfRef(s32(m_track));
  ZGEOM* camera = GeomOfRef(s32(m_camera));
  u32 followed = 0;
  if (camera) {
    // The camera is handed the address of followed through this record, so the query stays inside
    // its scope; if nothing is written, followed stays 0.
    ZMsgRecord<u32> asked(&followed);
    camera->ReceiveMessage(m_msgFollowQuery, asked.Data(), nullptr);
  }
  ZGEOM* geom = GeomOfRef(s32(followed));
  return geom ? geom : VanguardGround();
}

bool ZGEOM_CheckInside::PointInside(ZGEOM* geom) {
  ZGEOM* volume = GetAttachedGeom();
  ZVec3 centre;
  if (!volume || !WorldBoundCentre(geom, &centre)) return false;
  // The point is turned into the volume's own space first. One point decides: a geom that reaches
  // in with its edge while its centre is outside does not count.
  return volume->ContainsPoint(volume->WorldToLocalPoint(centre), InsideMargin);
}

bool ZGEOM_CheckInside::Holds(ZGEOM* geom) {
  if (!geom->IsKindOf(ListTypeId)) return PointInside(geom);
  auto* list = dynamic_cast<ZLIST*>(geom);
  if (!list) return false;
  for (int i = 0; i < list->GetMemberCount(); ++i) {
    ZGEOM* member = GeomOfRef(s32(list->GetMember(i)));
    // One member inside is enough, and an empty list is never inside.
    if (member && PointInside(member)) return true;
  }
  return false;
}

void ZGEOM_CheckInside::OnTimer() {
  if (ZGEOM* tracked = TrackedGeom()) {
    if (Holds(tracked)) {
      // m_first lets the first test send the enter message even if m_inside is already set.
      // Starting outside, the tests outside, inside, inside, outside send nothing, enter, nothing,
      // leave.
      if (!m_inside || m_first) {
        m_inside = true;
        Send(m_msgEnter);
      }
    } else if (m_inside) {
      m_inside = false;
      Send(m_msgLeave);
    }
  }
  m_first = false;
}

void ZGEOM_CheckInside::Send(u16 message) {
  ZGEOM* volume = GetAttachedGeom();
  if (!message || !volume) return;
  u32 self = ZGEOM::RefOf(volume);
  auto* list = m_broadcast ? dynamic_cast<ZLIST*>(GeomOfRef(s32(m_target))) : nullptr;
  // With broadcast off, or a target that is no list, there is one receiver. Unless m_sendSelf is
  // set, its data word is the tracked reference, where a broadcast gives each member its own.
  if (!list) {
    volume->SendMessageToRef(m_target, message, m_sendSelf ? self : m_track);
    return;
  }
  // Receivers may change the list or remove the volume: the members are taken first.
  std::vector<u32> members;
  for (int i = 0; i < list->GetMemberCount(); ++i) members.push_back(list->GetMember(i));
  for (u32 member : members) {
    volume->SendMessageToRef(member, message, m_sendSelf ? self : member);
    if (!ZGEOM::RefAlive(self)) return;
  }
}

bool ZGEOM_CheckInside::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  WriteFlag(writer, m_inside);
  WriteFlag(writer, m_first);
  writer->Write(m_target)->Write(m_track);
  return true;
}

bool ZGEOM_CheckInside::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 size = 0;
  if (u8* kept = GetDataBlock(&size)) {
    // The block goes in first and the saved references after it: a target of 0 in the properties
    // may have been filled by OnInit, and the other order would put the 0 back.
    DBREAD properties(kept, kept + size);
    ReadFields(&properties);
  }
  ReadFlag(reader, &m_inside);
  ReadFlag(reader, &m_first);
  reader->Read(&m_target);
  reader->Read(&m_track);
  return true;
}
