// The actor's side of teams: its seers in the visibility checker of the tracked-objects list, what
// it sees, the script's target manager, the marked target, the squad status icons on the players'
// displays, and its enemy squad.
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "LWBackground/zplayerhud.h"
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"

namespace {

// Squad status by index: the icon the displays show, and who sees it.
enum class Shown { Everyone, OwnPlayer, SameTeam };
// The table below holds one row for each status number, so its order carries meaning.
// SeesSquadStatus reads a row without checking the index; SetSquadStatus does the check before
// calling it.
struct SquadStatusRow {
  s32 icon;
  Shown shown;
};
// Status 5, for instance, shows icon 8 to players of the same team. Row 0's icon number is not
// drawn, because SetSquadStatus takes index 0 as the order to remove the icon.
constexpr SquadStatusRow SquadStatusTable[ZLWActor::SquadStatusCount] = {
    {0, Shown::Everyone},  {2, Shown::OwnPlayer}, {3, Shown::OwnPlayer},
    {4, Shown::OwnPlayer}, {5, Shown::Everyone},  {8, Shown::SameTeam},
};

// The icon and value a marked target is shown with.
constexpr s32 MarkedTargetIcon = 5;
constexpr float MarkedTargetValue = 0.1f;
// The seen player's control flag that a watchful actor notices.
constexpr u32 NoticedPlayerFlag = 0x400;

TeamMember* TeamOf(ZGEOM* geom) {
  // The cast also turns a null geom into null, so callers may pass the result of a failed lookup.
  // A character can still have no team member, so the result needs its own check.
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  return character ? character->GetTeamMember() : nullptr;
}

bool IsHero(ZGEOM* geom) { return geom && geom->IsKindOf(ZLWActor::HeroTypeId); }

bool IsDeadCharacter(ZGEOM* geom) {
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom);
  return character && character->IsDead();
}

// The actors a squad of the group would hold: those among its children, and those of the
// characters' own groups below it (an actor stands in a group of its own).
int CountActorsOfGroup(ZGEOM* group) {
  int actors = 0;
  // Tolerates a geom without a node, which then counts as having no children.
  auto children = [](ZGEOM* geom) { return geom->GetNode() ? geom->GetNode()->GetFirstChild() : nullptr; };
  for (ZBaseGeom* child = children(group); child; child = child->GetNextSibling()) {
    ZGEOM* owner = child->GetOwner();
    if (dynamic_cast<ZLWActor*>(owner)) actors++;
    // The count goes two levels deep and no further. A group with two subgroups that hold one
    // actor each gives 2, which is just enough for JoinSquad to make a squad.
    for (ZBaseGeom* inner = owner ? children(owner) : nullptr; inner; inner = inner->GetNextSibling())
      if (dynamic_cast<ZLWActor*>(inner->GetOwner())) actors++;
  }
  return actors;
}

// The seer pair {seer, object} to the list.
void AddSeerPair(ZGEOM* list, u32 seer, u32 object) {
  // The pair has a direction: word 0 looks and word 1 is looked at. Two sides that are to see each
  // other need two pairs, as UpdateSeerRegistration adds them.
  ScriptMessageRecord pair;
  pair.words[0] = seer;
  pair.words[1] = object;
  ZMsgRecord<ScriptMessageRecord> record(&pair);
  list->ReceiveMessage(EngineMessageId("Msg_SeerObjectAdd"), record.Data(), nullptr);
}

}  // namespace

// Lookups ----------------------------------------------------------------------------------------------

s32 ZLWActor::GetTeamId() const {
  // Without a team member the answer is -1, which fails the comparison with team 1 in JoinSquad.
  TeamMember* team = GetTeamMember();
  return team ? team->GetTeamId() : -1;
}

ZLIST* ZLWActor::GetTrackList() {
  // The linked list wins; a link that is unset, dead or not a ZLIST falls back to the search.
  if (auto* list = dynamic_cast<ZLIST*>(GeomOf(GetTrackLinkList()))) return list;
  return FindTrackList();
}

CCheckVisible* ZLWActor::GetVisibilityChecker() {
  ZLIST* list = GetTrackList();
  return list ? dynamic_cast<CCheckVisible*>(list->FindEvent(CheckVisibleName)) : nullptr;
}

ZEventBase* ZLWActor::GetEntityTracker() {
  ZLIST* list = GetTrackList();
  return list ? list->FindEvent(EntityTrackerName) : nullptr;
}

ZPlayerHud* ZLWActor::GetPlayerHud() const { return HudOf(GeomOf(m_player)); }

// Seers and sight --------------------------------------------------------------------------------------

void ZLWActor::UpdateSeerRegistration(bool visible, bool keep) {
  ZLIST* list = GetTrackList();
  CCheckVisible* checker = GetVisibilityChecker();
  TeamMember* own = GetTeamMember();
  // Leaving here keeps the old m_seerIndex, as there is no checker to ask for a new one.
  if (!list || !checker) return;
  const u32 self = RefOf(this);
  // Without keep, the actor is first withdrawn both as seer and as object, so the pairs added
  // below replace the old ones. With keep, the old pairs stay and just the actor's own sight is
  // added, not the others' sight of it.
  if (!keep) {
    list->ReceiveMessage(EngineMessageId("Msg_SeerDel"), self, nullptr);
    list->ReceiveMessage(EngineMessageId("Msg_ObjectDel"), self, nullptr);
  }
  if (visible && own) {
    // The members first: the messages may change the list.
    std::vector<u32> members;
    for (int i = 0; i < list->GetMemberCount(); i++) members.push_back(list->GetMember(i));
    for (u32 ref : members) {
      TeamMember* other = TeamOf(GeomOf(ref));
      if (!other) continue;
      // Hostility is asked from the looking side, so one direction may be registered without the
      // other. Team 2 also looks at heroes it is not hostile to.
      if (own->IsHostileTo(other->GetTeamId()) ||
          (other->GetRole() == TeamMember::RoleHero && own->GetTeamId() == 2))
        AddSeerPair(list, self, ref);
      if (!keep && other->IsHostileTo(own->GetTeamId())) AddSeerPair(list, ref, self);
    }
  }
  // Kept current even when nothing was added: a withdrawn seer has no index.
  m_seerIndex = checker->FindSeer(self);
}

bool ZLWActor::CanSee(ZGEOM* target) {
  // The range is tested before the lookup: an actor that is no seer has a negative index, and this
  // index goes straight into the checker's tables.
  CCheckVisible* checker =
      m_seerIndex >= 0 && m_seerIndex < CCheckVisible::MaxSeers ? GetVisibilityChecker() : nullptr;
  return checker && target && checker->CanSee(m_seerIndex, RefOf(target));
}

ZGEOM* ZLWActor::GetVisibleThreat() {
  CCheckVisible* checker =
      m_seerIndex >= 0 && m_seerIndex < CCheckVisible::MaxSeers ? GetVisibilityChecker() : nullptr;
  if (!checker) return nullptr;
  const u16* states = checker->GetSeer(m_seerIndex)->states;
  // A threat once chosen is kept while its pair stays active, even when it is out of sight for a
  // while. When the pair goes inactive, the loop below looks for another in the same call.
  if (m_threatIndex >= 0 && !(states[m_threatIndex] & CCheckVisible::PairActive)) m_threatIndex = -1;
  // A new threat must be active and visible at once; the lowest object index that has both bits
  // wins, and the loop stops as soon as the index is set.
  constexpr u16 Threat = CCheckVisible::PairActive | CCheckVisible::PairVisible;
  for (int i = 0; m_threatIndex < 0 && i < CCheckVisible::MaxObjects; i++)
    if ((states[i] & Threat) == Threat) m_threatIndex = i;
  return m_threatIndex >= 0 ? GeomOf(checker->GetObject(m_threatIndex)->object) : nullptr;
}

// Players are judged by a control flag and other actors by their move type. Other kinds of object
// go unnoticed, as does everything while m_noticeMovement is off.
bool ZLWActor::NoticesMovementOf(ZGEOM* seen) {
  if (!m_noticeMovement) return false;
  if (auto* player = dynamic_cast<ZPlayer*>(seen))
    return (player->GetControlFlags() & NoticedPlayerFlag) != 0;
  if (auto* actor = dynamic_cast<ZActor*>(seen))
    return actor->GetMoveType() == MOVE_USER0 || actor->GetMoveType() == MOVE_USER1;
  return false;
}

void ZLWActor::OnObjectVisible(ZGEOM* object) {
  if (!object) return;
  TeamMember* own = GetTeamMember();
  if (auto* actor = dynamic_cast<ZLWActor*>(object)) {
    // The script hears of another actor only if it is hostile, alive, has hit points left and may
    // be targeted. A hero is tested for death alone, with no question of hostility.
    if (own && own->IsHostileTo(actor->GetTeamId()) && !actor->IsDead() && actor->GetHitPoints() != 0 &&
        !actor->IsNotATarget())
      SendScriptMessage(EngineMessageId("ObjectVisible"), RefOf(actor));
  } else if (IsHero(object)) {
    if (!IsDeadCharacter(object)) SendScriptMessage(EngineMessageId("ObjectVisible"), RefOf(object));
  } else {
    ZLOG("Ignoring object visible: '%s'", object->GetShownName());
  }
}

void ZLWActor::OfferToSquad(ZGEOM* seen) {
  ZLWSquadRecord* squad = GetSquad();
  // Objects without a team member are not offered, and without a squad the call does nothing.
  if (squad && TeamOf(seen)) ZLWSquad(*squad).AddTarget(seen);
}

void ZLWActor::EnableTargetManager(bool on) {
  // A repeated switch-on must stop here, since making a new manager would throw away the one in
  // use with its contents.
  if (on == IsTargetManagerOn()) {
    ZLOG("Tried to re-enable ot re-disable TargetManager on '%s'", GetShownName());
    return;
  }
  m_targetManager = on ? std::make_unique<TargetManager>() : nullptr;
}

// The marked target ------------------------------------------------------------------------------------

void ZLWActor::SetMarkedTarget(u32 ref) {
  // Needs a player already set by SetSquadStatus. A ref of 0 is stored but draws nothing.
  if (ref == m_markedTarget || !m_player) return;
  m_markedTarget = ref;
  if (ref) ShowMarkedTarget();
}

// Draws the icon again for an unchanged target, which SetMarkedTarget would skip.
void ZLWActor::RefreshMarkedTarget() { ShowMarkedTarget(); }

void ZLWActor::ShowMarkedTarget() {
  ZGEOM* target = GeomOf(m_markedTarget);
  ZPlayerHud* osd = GetPlayerHud();
  auto* actor = dynamic_cast<ZLWActor*>(target);
  // Also ends the call when the target no longer resolves, as IsHero answers false for null.
  if (!actor && !IsHero(target)) return;
  // The icon needs a display, but the actor is marked below with or without one.
  if (osd) osd->AddSquadIcon(target, MarkedTargetIcon, MarkedTargetValue);
  if (actor) actor->SetMarked(true);
}

// Squad status -----------------------------------------------------------------------------------------

bool ZLWActor::SeesSquadStatus(s32 index, ZGEOM* player) const {
  switch (SquadStatusTable[index].shown) {
    case Shown::Everyone:
      return true;
    case Shown::OwnPlayer:
      // Refs are compared, so the player counts as the own one only if it is the very object
      // stored in m_player.
      return RefOf(player) == m_player;
    case Shown::SameTeam: {
      TeamMember* own = TeamOf(GeomOf(m_player));
      TeamMember* theirs = TeamOf(player);
      return own && theirs && own->GetTeamId() == theirs->GetTeamId();
    }
  }
  return false;
}

void ZLWActor::SetSquadStatus(s32 index, bool apply, ZGEOM* player, float value) {
  if (index < 0 || index >= SquadStatusCount) {
    ZLOG("WARNING: %s: squad status %d is not one of 0-%d", GetShownName(), int(index), SquadStatusCount - 1);
    return;
  }
  // The status is remembered even when it is not to be shown.
  m_squadStatus = index;
  if (!apply) return;
  // Must come before the loop, since SeesSquadStatus judges each display by m_player.
  if (player) m_player = RefOf(player);
  // Without a living player, statuses tied to a player or a team have nobody to compare with;
  // those for everyone go on.
  if (!GeomOf(m_player) && SquadStatusTable[index].shown != Shown::Everyone) return;
  ZLWGameData* data = ZLWGameData::Get();
  for (int i = 0; data && i < ZLWGameData::Players; i++) {
    ZPlayer* hero = data->GetHero(i);
    ZPlayerHud* osd = ZPlayerHud::OfPlayer(i);
    if (!hero || !osd || !SeesSquadStatus(index, hero)) continue;
    // Row 0 is shown to everyone, so clearing reaches the display of each hero present and not
    // just the own player's.
    if (index == 0) {
      osd->RemoveSquadIcon(this);
    } else {
      osd->AddSquadIcon(this, SquadStatusTable[index].icon, value);
    }
  }
}

// Squads -----------------------------------------------------------------------------------------------

ZLWSquadRecord* ZLWActor::GetSquad() const {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetSquad(m_squadIndex) : nullptr;
}

bool ZLWActor::SetSquad(ZLWSquadRecord* squad) {
  ZLWGameData* data = ZLWGameData::Get();
  // The record must belong to the game data before the actor is added to it, because the actor
  // stores an index and not a pointer. On failure m_squadIndex keeps its value.
  if (!data || !squad || data->GetSquadIndex(squad) < 0 || !ZLWSquad(*squad).AddMember(this)) return false;
  m_squadIndex = data->GetSquadIndex(squad);
  return true;
}

void ZLWActor::LeaveSquad() {
  // The member is removed first: GetSquad finds the record through the index that the next line
  // clears.
  if (ZLWSquadRecord* squad = GetSquad()) ZLWSquad(*squad).RemoveMember(this);
  m_squadIndex = -1;
}

void ZLWActor::JoinSquad() {
  ZLWGameData* data = ZLWGameData::Get();
  ZGEOM* parent = GetParent();
  // The parent is the actor's own group, so the group above it is what squad mates share and what
  // the squad is filed under.
  ZGEOM* key = parent ? parent->GetParent() : nullptr;
  if (!data || !key || GetTeamId() != 1) return;
  if (ZLWSquadRecord* squad = data->FindSquad(key)) {
    SetSquad(squad);
    return;
  }
  // The first actor of the group to get here makes the squad and later ones find it by its key. A
  // lone actor gets none.
  if (CountActorsOfGroup(key) >= 2) SetSquad(data->AddSquad(key));
}
