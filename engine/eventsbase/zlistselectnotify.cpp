/*
 * Keeps a position in the owner list and tells the camera controls when the member at that
 * position changes. Messages and debug keys only move the position; the frame update ends by
 * comparing the member there with the one last announced and sends the event if they differ.
 * Positions are not checked when set, so stepping wraps them into the list and drops dead members
 * on the way.
 */
#include "engine/eventsbase/zlistselectnotify.h"

#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

ZROUT_CLASSINFO(ZLIST_SelectNotify, "SelectNotify", "ZLIST", 10,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

void ZLIST_SelectNotify::OnInit() {
  ZEngineDataBase* database = EngineDataBase();
  s32 list = 0;
  if (database) database->GetSceneCom()->GetLongValue("CameraControlList", &list);
  m_cameraControlList = u32(list);
  m_msgCamFollowGeom = EngineMessageId("CamFollowGeom");
  m_msgChoiceMade = EngineMessageId("MSG_CHOICEMADE");
  m_index = NoPosition;
  m_lastFollowed = 0;
}

// The other routine's position and last announced member are not taken over here.
void ZLIST_SelectNotify::CopyFrom(ZEventBase* other) { ZRoutineBase::CopyFrom(other); }

int ZLIST_SelectNotify::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgChoiceMade)) m_index = s32(data);
  return 0;
}

ZLIST* ZLIST_SelectNotify::OwnerList() const { return GetOwnerAs<ZLIST>(); }

bool ZLIST_SelectNotify::IsPlayer(u32 ref) {
  ZGEOM* geom = GeomOfRef(s32(ref));
  return geom && geom->IsKindOf(ZPlayer::TypeId);
}

// A negative position or a missing owner list gives 0, which stands for no member.
u32 ZLIST_SelectNotify::MemberAt(s32 index) const {
  ZLIST* list = OwnerList();
  return list && index >= 0 ? list->GetMember(index) : 0;
}

void ZLIST_SelectNotify::Step(int n) {
  ZLIST* list = OwnerList();
  while (list) {
    s32 count = list->GetMemberCount();
    if (count < 2) return;
    // A position set by a message may lie anywhere: it is brought into the list first.
    s32 moved = s32((s64(n) + count + m_index) % count);
    // The remainder keeps the sign of the dividend: in a list of 4, position -10 stepped by +1
    // gives -1, which becomes 3. The sum is formed in 64 bits, so a position near the limits of
    // s32 cannot overflow.
    m_index = moved < 0 ? moved + count : moved;
    u32 ref = list->GetMember(m_index);
    if (ZGEOM* geom = GeomOfRef(s32(ref))) {
      SysCom->SetSource(ZSRC)->Printf("Following geom %s", geom->GetShownName());
      return;
    }
    // The members behind the dropped one move up a place: a step forwards finds its next member
    // where the dropped one stood.
    list->RemoveRef(ref);
    // With A, B, C and a step forwards from A, a dead B at 1 is removed and C moves to 1; going
    // back to 0 lets the next round land on C. A step backwards needs no correction, as the
    // members before the dropped one keep their places.
    if (n > 0) --m_index;
  }
}

// Runs every frame but acts only until a member has been announced. Until then the first player in
// the list replaces a position set by a message.
void ZLIST_SelectNotify::MakeFirstChoice() {
  ZLIST* list = OwnerList();
  if (m_lastFollowed || !list || !list->GetMemberTable()) return;
  for (s32 i = 0; i < list->GetMemberCount(); ++i) {
    if (IsPlayer(list->GetMember(i))) {
      m_index = i;
      return;
    }
  }
}

void ZLIST_SelectNotify::WalkBackToPlayer() {
  ZLIST* list = OwnerList();
  u32 current = MemberAt(m_index);
  if (!list || !GeomOfRef(s32(current)) || IsPlayer(current)) return;
  // One pass over the list at most: a list with neither a player nor the member last announced
  // ends where it began.
  for (s32 steps = list->GetMemberCount(); steps > 0; --steps) {
    Step(+1);
    u32 member = MemberAt(m_index);
    if (IsPlayer(member) || member == m_lastFollowed) return;
  }
}

// If the control list does not resolve, the choice stays unrecorded and is tried again next frame.
void ZLIST_SelectNotify::Announce() {
  u32 chosen = MemberAt(m_index);
  if (chosen == m_lastFollowed) return;
  auto* controls = dynamic_cast<ZLIST*>(GeomOfRef(s32(m_cameraControlList)));
  if (!controls) return;
  // The refs are copied first, since a receiver may change the control list while it handles the
  // event.
  std::vector<u32> receivers;
  for (s32 i = 0; i < controls->GetMemberCount(); ++i) receivers.push_back(controls->GetMember(i));
  m_lastFollowed = chosen;
  u32 self = ZGEOM::RefOf(GetAttachedGeom());
  for (u32 ref : receivers) {
    if (ZGEOM* control = GeomOfRef(s32(ref)))
      control->CallEvent(EVENT_MESSAGE, chosen, m_msgCamFollowGeom, nullptr);
    // A receiver may delete this routine's own geom; the loop must then end before it reads
    // another field.
    if (!ZGEOM::RefAlive(self)) return;
  }
}

// The announcement comes last, so several moves within one frame send only the final choice.
void ZLIST_SelectNotify::OnFrameUpdate() {
  MakeFirstChoice();
  if (SysInterface && SysInterface->DebugKeyPressed(BackToPlayerKey)) WalkBackToPlayer();
  ZLIST* list = OwnerList();
  if (list && list->GetMemberCount() > 1 && SysInterface && SysInterface->DebugKeyPressed(NextKey))
    Step(SysInterface->DebugKeyDown(PreviousModifier) ? -1 : +1);
  Announce();
}

bool ZLIST_SelectNotify::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_cameraControlList)->Write(m_msgCamFollowGeom)->Write(m_index);
  writer->Write(m_msgChoiceMade)->Write(m_lastFollowed);
  return true;
}

bool ZLIST_SelectNotify::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_cameraControlList);
  reader->Read(&m_msgCamFollowGeom);
  reader->Read(&m_index);
  reader->Read(&m_msgChoiceMade);
  reader->Read(&m_lastFollowed);
  return true;
}
