/*
 * Relays messages that arrive at one geom to other geoms, sent in the owner's name. One class
 * holds a reference to a single target, the other a reference to a list whose members it walks for
 * each message. Targets are kept as references and resolved when a message comes in, so one that
 * no longer resolves is passed over. A ZRelaySendScope on m_sending stands around the sends of
 * both classes, because a receiver may send straight back.
 */
#include "engine/eventsbase/zgeommsgforward.h"

#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zrelaysendscope.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_MsgForward, "MsgForward", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_INACTIVEOWNER);
ZROUT_CLASSINFO(ZGEOM_MsgForwardToActors, "MsgForwardToActors", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);

namespace {

bool AttachedAtRunTime(const ZEventBase* routine) { return (routine->GetFlags() & ROUTINE_MARKED) != 0; }

bool Passes(u16 message, u16 filter) { return filter == 0 || filter == message; }

}  // namespace

// ZGEOM_MsgForward -------------------------------------------------------------------------------

void ZGEOM_MsgForward::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_target = u32(reader->GetInt());
  m_filter = u16(reader->GetShort());
}

void ZGEOM_MsgForward::OnInit() {
  // A forwarder from level data keeps the target and filter it has read; only one attached at run
  // time is set up here.
  if (!AttachedAtRunTime(this)) return;
  ZGEOM* owner = GetAttachedGeom();
  m_target = owner ? ZGEOM::RefOf(owner->GetParent()) : 0;
  m_filter = 0;
}

void ZGEOM_MsgForward::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* forward = dynamic_cast<ZGEOM_MsgForward*>(other);
  if (!forward) return;
  m_target = forward->m_target;
  m_filter = forward->m_filter;
}

int ZGEOM_MsgForward::OnMessage(u16 message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  if ((GetFlags() & ROUTINE_REMOVE) || !owner) return 0;
  ZGEOM* target = ZGEOM::GeomOf(m_target);
  // The owner is refused as a target because the message would come straight back to this method.
  if (!target || target == owner || !Passes(message, m_filter)) return 0;
  // Entered before the send, since the target may itself forward to this geom; the nested call is
  // then refused instead of going round again.
  ZRelaySendScope scope(this, &m_sending);
  if (!scope.Refused()) owner->SendMessage(target, message, data);
  return 0;
}

bool ZGEOM_MsgForward::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads the same fields in this order and with these widths; change both together.
  writer->Write(m_target)->Write(m_filter);
  return true;
}

bool ZGEOM_MsgForward::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_target);
  reader->Read(&m_filter);
  return true;
}

// ZGEOM_MsgForwardToActors -----------------------------------------------------------------------

void ZGEOM_MsgForwardToActors::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  if (AttachedAtRunTime(this)) {
    m_filter = m_forwarded = 0;
    m_range = 0.0f;
    // Without a list reference OnMessage finds no list and leaves early.
    m_list = 0;
    return;
  }
  m_filter = u16(reader->GetShort());
  m_forwarded = u16(reader->GetShort());
  m_range = float(reader->GetFloat());
  FindList();
}

void ZGEOM_MsgForwardToActors::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* forward = dynamic_cast<ZGEOM_MsgForwardToActors*>(other);
  if (!forward) return;
  m_filter = forward->m_filter;
  m_forwarded = forward->m_forwarded;
  m_range = forward->m_range;
  // The copy takes over the list already found, so no new search by name is made.
  m_list = forward->m_list;
}

void ZGEOM_MsgForwardToActors::FindList() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZLIST* list = root ? dynamic_cast<ZLIST*>(root->FindChild(ListName)) : nullptr;
  m_list = ZGEOM::RefOf(list);
  if (!list)
    SysCom->SetSource(ZSRC)->Printf("WARNING: Event MsgForwardToActors, TrackLinkObjects list not found.");
}

// Resolved anew on each call; the cast also gives null when the reference leads to something other
// than a list.
ZLIST* ZGEOM_MsgForwardToActors::GetList() const { return dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_list)); }

// Compares squared distances, which needs no square root. With m_range 2.5 the reach is 250 units:
// a member 240 units away gives 57600 against 62500 and is in range. A member exactly at the reach
// counts as inside.
bool ZGEOM_MsgForwardToActors::InRange(ZGEOM* owner, ZGEOM* member) const {
  if (m_range <= 0.0f) return true;
  ZVec3 apart = owner->LocalToWorldPoint({0.0f, 0.0f, 0.0f}) - member->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  float reach = m_range * RangeUnit;
  return Vec3Dot(apart, apart) <= reach * reach;
}

int ZGEOM_MsgForwardToActors::OnMessage(u16 message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  ZLIST* list = GetList();
  if (!owner || !list || !Passes(message, m_filter)) return 0;
  ZRelaySendScope scope(this, &m_sending);
  if (scope.Refused()) return 0;
  // Receivers may change the list or delete the forwarder: the members are taken first, and the
  // loop ends with the forwarder or its geom.
  std::vector<u32> members;
  for (int i = 0; i < list->GetMemberCount(); ++i) members.push_back(list->GetMember(i));
  // Taken before the first send, because a receiver may delete the geom and the pointer could not
  // be asked afterwards.
  u32 ownerRef = ZGEOM::RefOf(owner);
  u16 sent = m_forwarded ? m_forwarded : message;
  for (u32 ref : members) {
    // Resolved just before its own send, since an earlier receiver may have deleted this member.
    ZGEOM* member = ZGEOM::GeomOf(ref);
    if (!member || member == owner || !InRange(owner, member)) continue;
    owner->SendMessage(member, sent, data);
    // The scope is asked before anything else is read from this routine, which may be gone. An
    // owner without a reference cannot be checked, so the loop then goes on.
    if (!scope.RoutineLives() || (ownerRef && !ZGEOM::RefAlive(ownerRef))) return 0;
  }
  return 0;
}

bool ZGEOM_MsgForwardToActors::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // The list is saved as found or not found, not as a reference; LoadState searches for it again
  // by name.
  writer->Write(m_filter)->Write(m_forwarded)->Write(m_range)->Write(u32(GetList() ? 1 : 0));
  return true;
}

bool ZGEOM_MsgForwardToActors::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 found = 0;
  reader->Read(&m_filter);
  reader->Read(&m_forwarded);
  reader->Read(&m_range);
  reader->Read(&found);
  m_list = 0;
  // A list that was missing when saving stays missing, without a second search or warning.
  if (found) FindList();
  return true;
}
