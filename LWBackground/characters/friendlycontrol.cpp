/*
 * Polls two keys on the routine's timer and turns each press into a script event that the attached
 * geom sends to itself. ReadRoutineProperties stores two group references and resolves them, and
 * the two senders then share NextInGroup to choose a child. Each sender keeps its own cursor, the
 * reference of the child it last sent, so the two walks advance independently. References and
 * cursors are saved, so a loaded game carries on each walk where it stood.
 */
#include "LWBackground/friendlycontrol.h"

#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_FriendlyControl = FriendlyControl;
ZROUT_CLASSINFO(ZGEOM_FriendlyControl, "FriendlyControl", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_TIMER);

namespace {

// The event names are kept by address by the script event and outlive every send.
constexpr const char* PositionEvent = "Friendly_Position";
constexpr const char* FollowEvent = "Friendly_Follow";

// Without a SysInterface no key counts as pressed.
bool Pressed(int key) { return SysInterface && SysInterface->InputPressed(key); }

}  // namespace

void FriendlyControl::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_markerGroupRef = u32(reader->GetInt());
  m_friendGroupRef = u32(reader->GetInt());
  Resolve();
}

void FriendlyControl::Resolve() {
  m_markerGroup = ZGEOM::RefOf(ZGEOM::GeomOf(m_markerGroupRef));
  m_friendGroup = ZGEOM::RefOf(ZGEOM::GeomOf(m_friendGroupRef));
}

void FriendlyControl::OnTimer() {
  if (Pressed(PositionKey)) SendPosition();
  if (Pressed(FollowKey)) SendFollow();
}

u32 FriendlyControl::NextInGroup(ZGEOM* group, u32 previous) {
  ZBaseGeom* first = group ? group->FirstChildNode() : nullptr;
  if (!first) return 0;
  for (ZBaseGeom* node = first; node; node = node->GetNextSibling()) {
    // With previous 0 this skips every node, so the loop runs out and the first child is returned
    // below. With children A, B and C, previous A gives B and previous C wraps to A.
    if (!previous || ZGEOM::RefOf(node->GetOwner()) != previous) continue;
    ZBaseGeom* next = node->GetNextSibling();
    return ZGEOM::RefOf((next ? next : first)->GetOwner());
  }
  return ZGEOM::RefOf(first->GetOwner());
}

void FriendlyControl::SendPosition() {
  const u32 next = NextInGroup(ZGEOM::GeomOf(m_markerGroup), m_lastMarker);
  ZGEOM* marker = ZGEOM::GeomOf(next);
  if (!marker) return;
  // The cursor moves only once the marker has resolved, so a failed lookup leaves the walk where
  // it was.
  m_lastMarker = next;
  ZMat3 mat;
  ZVec3 position{};
  marker->GetWorldMatPos(&mat, &position);
  ZGEOM* own = GetAttachedGeom();
  ZScriptEventSender(PositionEvent, {position.x, position.y, position.z}).SendTo(own, own);
}

void FriendlyControl::SendFollow() {
  const u32 next = NextInGroup(ZGEOM::GeomOf(m_friendGroup), m_lastFriendly);
  if (!next) return;
  m_lastFriendly = next;
  ZGEOM* own = GetAttachedGeom();
  ZScriptEventSender(FollowEvent, {next}).SendTo(own, own);
}

bool FriendlyControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_markerGroupRef)->Write(m_friendGroupRef)->Write(m_markerGroup)->Write(m_friendGroup);
  writer->Write(m_lastMarker)->Write(m_lastFriendly);
  return true;
}

bool FriendlyControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The reads follow SaveState's write order field by field; a change to one needs the same change
  // in the other.
  reader->Read(&m_markerGroupRef);
  reader->Read(&m_friendGroupRef);
  reader->Read(&m_markerGroup);
  reader->Read(&m_friendGroup);
  reader->Read(&m_lastMarker);
  reader->Read(&m_lastFriendly);
  return true;
}
