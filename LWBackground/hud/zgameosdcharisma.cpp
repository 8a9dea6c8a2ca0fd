// The HUD's charisma, recruiting and squad orders: awards of charisma experience and the level that
// limits the squad, the follower list and the characters that may not be recruited, finding the
// nearest character to recruit, and the player's squad commands turned into orders for the
// followers. Characters are kept as GeomRefs: one that no longer resolves is skipped, so a deleted
// character is never recruited or ordered.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

// Index into the HUD's announcer handles, the number PlayHudSound takes.
constexpr s32 CharismaAnnouncer = 6;
// Reaching 100 experience raises the level by one, and only the remainder stays as experience.
constexpr s32 CharismaPerLevel = 100;
// The charisma text is formatted into a buffer of this size; a longer format is refused.
constexpr size_t CharismaTextSize = 32;
constexpr s32 WoundedStatus = 5;
// The status an order leaves on a follower: stay gives hold, check and attack both give attack,
// form and joining the squad give follow.
constexpr s32 HoldStatus = 1, AttackStatus = 2, FollowStatus = 3;
// Speech categories a character answers with, passed to SpeakAfterCommand. The command numbers
// below are the hero's own lines and go to SpeakHeroCommand, so the two sets are not
// interchangeable.
constexpr s32 RecruitSpeech = 32, RecruitFailedSpeech = 27;
constexpr s32 CommandAttackSpeech = 11, CommandStaySpeech = 13, CommandFormSpeech = 15,
              CommandRecruitSpeech = 17, CommandScoutSpeech = 19, CommandObserveSpeech = 21;
// Stay plays the hold gesture and form the back gesture; a check order shares the attack gesture.
constexpr s32 GestureAttack = 0, GestureHold = 1, GestureBack = 2;
constexpr float GroundProbe = 500.0f;
constexpr u32 GroundMask = 2, AnySurface = 0xFFFFFFFFu;

// What a charisma event type does besides its points.
struct CharismaEvent {
  s32 points;    // default points
  bool sound;    // the charisma announcer plays
  float delay;   // its start delay, seconds
  bool modeOne;  // its play mode becomes 1
  bool music;    // the level controller hears "Msg_Music_Charisma"
  // Stops even when the caller passes explicit points; types 1 and 5 have it set.
  bool stop;     // after its effects: no points, no text
};
// The row's position is the event type, so a new type goes at the end; inserting a row would shift
// the types after it.
constexpr CharismaEvent CharismaEvents[] = {
    {15, true, 1.0f, false, true, false},    // 0
    {0, true, 1.0f, false, false, true},     // 1
    {25, true, 0.0f, true, false, false},    // 2
    {25, true, 2.0f, false, true, false},    // 3
    {15, true, 1.0f, false, false, false},   // 4
    {0, false, 0.0f, false, false, true},    // 5
    {25, true, 1.0f, false, false, false},   // 6
    {25, true, 1.0f, false, false, false},   // 7
    {10, false, 0.0f, false, false, false},  // 8
    {15, true, 0.0f, true, false, false},    // 9
    {25, true, 1.0f, false, false, false},   // 10
};
// Types outside the table award nothing by default and show no effects.
constexpr CharismaEvent UnknownCharismaEvent = {0, false, 0.0f, false, false, false};

// Types below 0 or from 11 up get the unknown row. That row does not stop the award, so explicit
// points given with such a type still count and are still shown.
const CharismaEvent& CharismaEventOf(s32 type) {
  constexpr s32 count = s32(std::size(CharismaEvents));
  return type >= 0 && type < count ? CharismaEvents[type] : UnknownCharismaEvent;
}

// Null when the ref no longer resolves and also when the geom is not a game actor, so callers need
// one test for both.
ZLWActor* ActorOf(u32 ref) { return dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(ref)); }

// The actor must not be null: callers test the pointer first.
bool IsWounded(ZLWActor* actor) { return actor->GetSquadStatus() == WoundedStatus; }

// Answers 0 without an engine database; the senders here take 0 as "do not send".
u16 MessageId(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

// Squared, so that comparing candidates needs no square root; limits compared with it must be
// squared too.
float SquaredDistance(const ZVec3& a, const ZVec3& b) {
  const ZVec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

// Charisma ----------------------------------------------------------------------------------------

s32 ZGameOSD::CharismaAddExperience(s32 type, const ZVec3& position, u8 show, s32 points) {
  const CharismaEvent& event = CharismaEventOf(type);
  // Sound and music come before the stop test, so a shown type 1 event is heard although it awards
  // nothing.
  if (show && event.sound) StartCharismaSound(event.delay, event.modeOne);
  if (show && event.music) SendToLevelController("Msg_Music_Charisma");
  if (event.stop) return m_charismaExperience;
  // -1 is reserved for "use the table": type 8 with -1 awards 10, while an explicit 0 awards
  // nothing.
  if (points == -1) points = event.points;

  ZEngineDataBase* database = EngineDataBase();
  const char* format = database ? database->GetLocaleText("Menu/HelpText", "CharismaPoint") : nullptr;
  if (!format) format = "";
  // A format of 31 characters still fits with its terminator, one of 32 does not. The refusal
  // leaves before experience or level change, whether or not the event is shown.
  if (std::strlen(format) >= CharismaTextSize) {
    SysCom->SetSource(ZSRC)->Printf("ZGameOSD::CharismaAddExperience -> resource text too big [%s]\n",
                                    format);
    return m_charismaExperience;
  }
  char text[CharismaTextSize];
  ZFormatFromData(text, sizeof text, format, {points});
  if (show) {
    // Announcer 0 keeps the notice silent, because the charisma announcer was already started
    // above.
    ShowNotice(text, CharismaTextColour, 0);
    PlayGuiSound(ZWinSounds::SOUND_SHOW);
  }

  // Wide arithmetic: points come from scripts and cheats.
  long long experience = (long long)m_charismaExperience + points;
  // From 90 experience, 25 points make 115: the level rises by one and 15 remain. One award raises
  // the level at most once: 250 points from 90 make 340, which is one level and 40 left. At the
  // maximum level the experience still wraps.
  if (experience >= CharismaPerLevel) {
    experience %= CharismaPerLevel;
    if (m_charismaLevel < MaxCharismaLevel) ++m_charismaLevel;
  }
  // A deduction stops at 0 and never lowers the level: 10 with -25 points becomes 0, not -15.
  m_charismaExperience = experience < 0 ? 0 : s32(experience);
  if (!show) return m_charismaExperience;

  // The floating notice is given the event type, not the points, so explicit points do not change
  // it.
  AddFloatingNotice(type, position, CharismaNoticeTime);
  // The bar is refreshed only for shown events; an unshown award changes the stored experience
  // alone.
  if (ZOnScreenDisplay* display = GetDisplay()) display->SetCharismaBar(m_charismaExperience);
  return m_charismaExperience;
}

void ZGameOSD::StartCharismaSound(float delay, bool modeOne) {
  const u32 id = PlayHudSound(CharismaAnnouncer);
  ZSoundDllBase* module = EngineSoundModule();
  // The delay and play mode are set on the sound object after the sound was started, so they need
  // a valid id and a sound module. Without either, the settings are skipped.
  ZSoundObject* sound = id && module ? module->GetSoundObject(id) : nullptr;
  if (sound) {
    sound->startDelay = delay;
    if (modeOne) sound->priorityClass = 1;
  }
  // Stored even when it is 0, so the id of an earlier sound does not linger after a failed start.
  m_charismaSound = id;
}

void ZGameOSD::SendToLevelController(const char* message) {
  ZGEOM* controller = ZLWGameData::FindNamed("LevelController");
  if (const u16 id = MessageId(message); controller && id) controller->ReceiveMessage(id, 0, GetOwnerGeom());
}

// Followers ---------------------------------------------------------------------------------------

void ZGameOSD::AddFollower(ZGEOM* character) {
  // Tested before anything else, so with a full squad even a character already following logs the
  // error. At level 3 a character can join while there are 0, 1 or 2 followers; at level 0 none
  // can.
  if (GetFollowerCount() >= m_charismaLevel) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Too many recruits!!!\n");
    return;
  }
  auto* actor = dynamic_cast<ZLWActor*>(character);
  if (!actor || IsOwnFollower(ZGEOM::RefOf(actor)) || m_followers.size() >= size_t(MaxFollowers)) return;
  m_followers.insert(m_followers.begin(), ZGEOM::RefOf(actor));
  // The newcomer sits at the front, so the next single order starts with it. The insertion also
  // moved every other follower one place, which makes the old index meaningless.
  m_saved.followerIndex = 0;
  actor->SetSquadStatus(FollowStatus, true, GetHero(), OrderStatusTime);
  // The answer waits for the length of the hero's last command speech, which CommandRecruit stores
  // before it comes here.
  SpeakAfterCommand(actor, RecruitSpeech);
}

void ZGameOSD::RemoveFollower(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  const auto found = std::find(m_followers.begin(), m_followers.end(), ref);
  if (!ref || found == m_followers.end()) return;
  *found = m_followers.back();
  // The last follower has filled the gap: removing B from A, B, C, D leaves A, D, C. Code that
  // depends on the order must allow for this.
  m_followers.pop_back();
  // Keeps the index inside the shortened list: with three followers and index 2, a removal leaves
  // two and the index becomes 1. In an emptied list it stays 0.
  if (m_saved.followerIndex == GetFollowerCount() && m_saved.followerIndex > 0) --m_saved.followerIndex;
}

bool ZGameOSD::IsOwnFollower(u32 ref) const {
  return ref && std::find(m_followers.begin(), m_followers.end(), ref) != m_followers.end();
}

bool ZGameOSD::IsFollower(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  // Own followers are answered first, so this works without a hero, game data or a multiplayer
  // game.
  if (IsOwnFollower(ref)) return true;
  ZLWGameData* data = ZLWGameData::Get();
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  if (!m_multiplayer || !data || !hero) return false;
  // In a multiplayer game the split-screen players of one team share their followers.
  for (int player = 0; player < ZLWGameData::Players; ++player) {
    ZGameOSD* other = data->GetGameOSD(player);
    auto* otherHero = other && other != this ? dynamic_cast<ZLWHERO*>(other->GetHero()) : nullptr;
    const ZBaseGeom* node = otherHero ? otherHero->GetNode() : nullptr;
    // A null node also covers a missing HUD or hero, so this test must stay ahead of the team
    // comparison, which uses otherHero.
    if (!node || node->Has(ZBaseGeom::Inactive) || otherHero->GetTeamId() != hero->GetTeamId()) continue;
    // Asks only for the other HUD's own list. Calling IsFollower there would have two HUDs of one
    // team asking each other without end.
    if (other->IsOwnFollower(ref)) return true;
  }
  return false;
}

ZGEOM* ZGameOSD::GetFollowerAt(int index) const {
  return index >= 0 && index < int(m_followers.size()) ? ZGEOM::GeomOf(m_followers[size_t(index)]) : nullptr;
}

void ZGameOSD::MarkNotRecruitable(ZGEOM* character) {
  auto* actor = dynamic_cast<ZLWActor*>(character);
  s32& count = m_saved.excludedCount;
  // A repeated character takes no second place; once all 128 places are used, further characters
  // are not recorded.
  if (!actor || IsExcluded(actor) || count >= MaxFollowers) return;
  m_saved.excluded[size_t(count++)] = ZGEOM::RefOf(actor);
}

bool ZGameOSD::IsExcluded(ZGEOM* character) const {
  const u32 ref = ZGEOM::RefOf(character);
  // The count is part of the saved state; the clamp keeps the search within the 128 places
  // whatever value it holds.
  const auto end = m_saved.excluded.begin() + std::clamp(m_saved.excludedCount, 0, MaxFollowers);
  return ref && std::find(m_saved.excluded.begin(), end, ref) != end;
}

void ZGameOSD::MakeRoomForRecruit() {
  // Nobody is sent away while the squad still has a free place.
  if (GetFollowerCount() < m_charismaLevel) return;
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  // RemoveFollower changes the list being walked, which works only because the function returns
  // right after the first removal. Continuing the loop would use invalid iterators.
  for (u32 ref : m_followers) {
    ZLWActor* actor = ActorOf(ref);
    if (!actor || !IsWounded(actor)) continue;
    RemoveFollower(actor);
    // The follower is already off the list when its script hears this, so a script that asks the
    // HUD finds it gone.
    ZScriptEventSender("Follower_Leave", {ZGEOM::RefOf(hero), s32(m_multiplayer)},
                       ZScriptEventSender::Name::Own)
        .SendTo(actor, hero);
    if (hero) hero->RemoveFollower(actor);
    // One wounded follower leaves per call. With nobody wounded, or with the squad more than one
    // over the limit, there is still no room afterwards, so callers must check the count again.
    return;
  }
}

// Recruiting --------------------------------------------------------------------------------------

bool ZGameOSD::IsRecruitable(ZGEOM* character, ZGEOM* hero) {
  auto* actor = dynamic_cast<ZLWActor*>(character);
  const TeamMember* team = actor ? actor->GetTeam() : nullptr;
  // The team pointer is tested before its role is read; heroes, the asking hero included, and the
  // dead are never candidates.
  if (!actor || actor == hero || !team || team->GetRole() == TeamMember::RoleHero || actor->IsDead())
    return false;
  // IsFollower also covers teammates' squads in a multiplayer game, so one player cannot recruit
  // another teammate's follower.
  return !IsExcluded(actor) && !IsFollower(actor) && !IsWounded(actor);
}

// Despite the name it answers the character itself. It walks the tracker's characters around the
// hero that match his team mask and keeps the nearest one IsRecruitable accepts.
ZGEOM* ZGameOSD::GetRecruitPosition(float* distance) {
  EntityTracker* tracker = GetEntityTracker();
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  const TeamMember* team = hero ? hero->GetTeam() : nullptr;
  if (!tracker || !team) return nullptr;
  const ZVec3 centre = WorldPositionOf(hero);
  ZGEOM* best = nullptr;
  float bestDistance = RecruitRange * RecruitRange;
  // -1 starts the tracker's walk; FindNear advances the value on each call and ends the walk with
  // null.
  int iterator = -1;
  while (ZLNKOBJ* character = tracker->FindNear(centre, RecruitRange, &iterator, team->GetOwnTeamMask())) {
    if (!IsRecruitable(character, hero)) continue;
    const float d = SquaredDistance(WorldPositionOf(character), centre);
    // Of two equally distant characters the first one found stays. The extra test of best lets the
    // first candidate stand exactly at the limit of 1500 units.
    if (d > bestDistance || (best && d == bestDistance)) continue;
    best = character, bestDistance = d;
  }
  // Written only when someone was found; otherwise the caller's value is left as it was.
  if (best && distance) *distance = std::sqrt(bestDistance);
  return best;
}

// AddFollower reports nothing, so success is read from the follower count. The candidate hears
// "Friendly_Follow" before it is added, even if the addition is then refused.
bool ZGameOSD::RecruitCandidate(ZLWHERO* hero, ZGEOM* candidate) {
  const s32 before = GetFollowerCount();
  ZScriptEventSender("Friendly_Follow", {ZGEOM::RefOf(hero)}).SendTo(candidate, hero);
  AddFollower(candidate);
  return GetFollowerCount() > before;
}

void ZGameOSD::CommandRecruit(u8 all) {
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  if (!hero) return;
  // Must come before any recruiting: the recruits' answers are delayed by this length.
  m_commandSpeech = SpeakHeroCommand(hero, CommandRecruitSpeech, all ? 1 : 0);
  if (all) {
    while (GetFollowerCount() < m_charismaLevel) {
      ZGEOM* candidate = GetRecruitPosition(nullptr);
      // A refused candidate would still be the nearest at the next pass, so failure has to end the
      // loop. A successful one is now a follower and is passed over by the next search.
      if (!candidate || !RecruitCandidate(hero, candidate)) return;
    }
    return;
  }
  // Searched before room is made, so no wounded follower is dismissed when there is nobody to
  // recruit.
  ZGEOM* candidate = GetRecruitPosition(nullptr);
  if (!candidate) return;
  MakeRoomForRecruit();
  if (GetFollowerCount() < m_charismaLevel) {
    RecruitCandidate(hero, candidate);
    return;
  }
  // Reached when the squad is full and nobody wounded could leave; the candidate is told and
  // speaks the refusal.
  ZScriptEventSender("Friendly_Follow_Failed", {ZGEOM::RefOf(hero)}).SendTo(candidate, hero);
  if (auto* actor = dynamic_cast<ZLWActor*>(candidate)) SpeakAfterCommand(actor, RecruitFailedSpeech);
}

// Commands ----------------------------------------------------------------------------------------

void ZGameOSD::CommandStay(u8 all) {
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  if (!hero) return;
  PlayHeroGesture(hero, GestureHold);
  // Stored before the orders go out, because each follower's answer in GiveOrder waits for this
  // length.
  m_commandSpeech = SpeakHeroCommand(hero, CommandStaySpeech, all);
  all ? OrderAll(OrderStay) : OrderNext(OrderStay);
}

void ZGameOSD::CommandForm(u8 all) {
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  if (!hero) return;
  PlayHeroGesture(hero, GestureBack);
  m_commandSpeech = SpeakHeroCommand(hero, CommandFormSpeech, all);
  // Only a form order to the whole squad sends this to the hero, and it goes out before the
  // followers get their own orders.
  if (all) SendToHero(hero, "FormFormationAll", 0);
  all ? OrderAll(OrderForm) : OrderNext(OrderForm);
  TellOrderListener("Friendly_Form");
}

void ZGameOSD::CommandAttack(u8 all) {
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  if (!hero) return;
  ZCamHelper* helper = GetCamHelper();
  // Kept in a member because FindOrderTarget reads it again for each follower; should the target
  // vanish partway, the remaining followers get no attack order.
  m_attackTarget = helper ? helper->FindAimTarget() : 0;
  if (ZGEOM::GeomOf(m_attackTarget)) {
    m_commandSpeech = SpeakHeroCommand(hero, CommandAttackSpeech, all);
    PlayHeroGesture(hero, GestureAttack);
    all ? OrderAll(OrderAttack) : OrderNext(OrderAttack);
    TellOrderListener("Friendly_Attack");
    return;
  }
  PlayHeroGesture(hero, GestureAttack);
  // With nothing under the aim the command becomes a check order. The random draw only picks which
  // of two lines the hero speaks.
  m_commandSpeech =
      SpeakHeroCommand(hero, EngineRandomUnit() > 0.5f ? CommandScoutSpeech : CommandObserveSpeech, all);
  all ? OrderAll(OrderCheck) : OrderNext(OrderCheck);
  TellOrderListener("Friendly_Check");
}

void ZGameOSD::SetOrderListener(ZGEOM* listener) { m_saved.orderListener = s32(ZGEOM::RefOf(listener)); }

void ZGameOSD::TellOrderListener(const char* message) {
  // Resolved at each message, so a listener that has since been deleted is skipped.
  ZGEOM* listener = ZGEOM::GeomOf(u32(m_saved.orderListener));
  if (const u16 id = MessageId(message); listener && id) listener->ReceiveMessage(id, 0, GetOwnerGeom());
}

void ZGameOSD::OrderAll(s32 type) {
  const int count = GetFollowerCount();
  // An empty list must leave here: the clamp below would get an upper bound of -1 and the copy
  // would be indexed without elements.
  if (count == 0) return;
  // One follower picked at random answers first, so the same voice does not always lead.
  const int first = std::clamp(int(std::lround(EngineRandomUnit() * float(count - 1))), 0, count - 1);
  // The list may change while orders go out (a follower's script may answer at once): copy it.
  const std::vector<u32> followers = m_followers;
  // With four followers a draw of 0.4 gives 1.2, rounded to 1, so the second in the list goes
  // first and the loop then skips it. A follower that is gone arrives as null, which GiveOrder
  // ignores.
  GiveOrder(type, ZGEOM::GeomOf(followers[size_t(first)]), 1);
  for (int i = 0; i < count; ++i)
    if (i != first) GiveOrder(type, ZGEOM::GeomOf(followers[size_t(i)]), 1);
}

void ZGameOSD::OrderNext(s32 type) {
  const int count = GetFollowerCount();
  if (count == 0) return;
  // An index that no longer fits the list starts the walk at the front.
  const int start = m_saved.followerIndex >= 0 && m_saved.followerIndex < count ? m_saved.followerIndex : 0;
  for (int step = 0; step < count; ++step) {
    // Wraps round once: with three followers and start 2 the walk visits 2, 0, 1.
    const int index = (start + step) % count;
    ZLWActor* actor = ActorOf(m_followers[size_t(index)]);
    if (!actor || IsWounded(actor) || actor->IsDead()) continue;
    // Form orders move on from where the walk stood; others from the follower that took the order.
    m_saved.followerIndex = ((type == OrderForm ? start : index) + 1) % count;
    // The index is moved before the order goes out, since the follower's script may change the
    // list. With four followers, start 1 and follower 1 wounded, follower 2 takes the order; the
    // next start is 3 after a stay order but 2 after a form order.
    GiveOrder(type, actor, 0);
    return;
  }
}

// Orders ------------------------------------------------------------------------------------------

bool ZGameOSD::PointerTarget(ZCamHelper* helper, OrderTarget* order) {
  if (!helper->TraceAimRay(&order->point)) return false;
  // Without a surface normal the marker stands upright.
  if (!helper->GetHitSurfaceNormal(&order->direction)) order->direction = {0.0f, 1.0f, 0.0f};
  return true;
}

bool ZGameOSD::FindOrderTarget(s32 type, ZGEOM* hero, OrderTarget* order) {
  ZCamHelper* helper = GetCamHelper();
  // Only a player aiming precisely points at a place: the pointer mode follows the weapon in hand, so
  // with it every armed hero would send his squad to wherever the view happens to end.
  const bool pointer = helper && helper->IsPrecisionAim();
  // With debug options the markers are placed even when the player is not aiming precisely.
  const bool markers = pointer || (SysInterface && SysInterface->HasDebugOptions());
  switch (type) {
    case OrderStay:
      *order = {pointer ? "Friendly_Defend" : "Friendly_Stay", HoldStatus,
                EngineRandomUnit() > 0.5f ? 34 : 35, markers ? DefendMarker : -1};
      // The helper cannot be null here, because pointer is only true with one.
      if (pointer) return PointerTarget(helper, order);
      if (!hero) return false;
      order->point = WorldPositionOf(hero);
      // The result may be ignored: without ground the point stays at the hero's position and the
      // direction keeps its upward default.
      DropToGround(&order->point, &order->direction);
      return true;
    case OrderCheck:
      *order = {"Friendly_Check", AttackStatus, 37, markers ? ScoutMarker : -1};
      if (pointer) return PointerTarget(helper, order);
      // Without precise aim the order still needs the camera's aim point; failing that, no order
      // is given.
      if (!helper || !helper->GetAimPoint(&order->point)) return false;
      DropToGround(&order->point, &order->direction);
      return true;
    case OrderAttack:
      *order = {"Friendly_Attack", AttackStatus, 33};
      order->target = m_attackTarget;
      // The aimed target may have been deleted since the command, so it is resolved again for each
      // follower.
      return ZGEOM::GeomOf(order->target) != nullptr;
    case OrderForm:
      *order = {"Friendly_Form", FollowStatus, 36};
      return true;
    default:
      return false;
  }
}

void ZGameOSD::GiveOrder(s32 type, ZGEOM* character, u8 all) {
  auto* actor = dynamic_cast<ZLWActor*>(character);
  OSDActorRecord* record = actor ? FindActorRecord(actor) : nullptr;
  // A record implies a valid actor, so testing the record first also guards the IsWounded call.
  if (!record || IsWounded(actor)) return;
  ZGEOM* hero = GetHero();
  OrderTarget order;
  // The target is worked out per follower and before anything is changed, so a failed search
  // leaves status, marker and speech untouched.
  if (!FindOrderTarget(type, hero, &order)) return;
  if (order.marker >= 0) PlaceOrderMarker(record, order);
  actor->SetSquadStatus(order.status, true, hero, OrderStatusTime);
  const u32 heroRef = ZGEOM::RefOf(hero);
  const s32 flag = all ? 1 : 0;
  const auto own = ZScriptEventSender::Name::Own;
  // The event's values depend on the order: stay and check add the point's three coordinates to
  // the flag and hero, attack adds the target's ref, form adds nothing. Scripts read them in this
  // order.
  if (type == OrderStay || type == OrderCheck) {
    const ZVec3& p = order.point;
    ZScriptEventSender(order.message, {flag, heroRef, p.x, p.y, p.z}, own).SendTo(actor, hero);
  } else if (type == OrderAttack) {
    ZScriptEventSender(order.message, {flag, heroRef, order.target}, own).SendTo(actor, hero);
  } else {
    ZScriptEventSender(order.message, {flag, heroRef}, own).SendTo(actor, hero);
  }
  SpeakAfterCommand(actor, order.speech);
}

// Actor records -----------------------------------------------------------------------------------

void ZGameOSD::AddActorRecord(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  if (!ref || FindActorRecord(character) || int(m_actorRecords.size()) >= MaxActorRecords) return;
  auto record = std::make_unique<OSDActorRecord>(ref);
  record->drawTarget.drawObject = DrawObjectRef();
  // The records are held by pointer, so they keep their address as this list grows; the active
  // list relies on that.
  m_actorRecords.push_back(std::move(record));
}

const OSDActorRecord* ZGameOSD::FindActorRecord(ZGEOM* character) const {
  return const_cast<ZGameOSD*>(this)->FindActorRecord(character);
}

void ZGameOSD::PlaceOrderMarker(OSDActorRecord* record, const OrderTarget& order) {
  OSDTimedElement& marker = record->elements[size_t(order.marker)];
  marker.Set(order.point, order.direction);
  // Restarting matters for a repeated order: ActivateRecord does nothing for a record already
  // running, so only this renews the marker's time.
  marker.Restart();
  ActivateRecord(record);
}

bool ZGameOSD::GetOrderMarker(ZGEOM* character, int marker, ZVec3* position, ZVec3* direction) const {
  const OSDActorRecord* record = FindActorRecord(character);
  // Either output may be null; on failure neither is written.
  if (!record || marker < 0 || marker >= int(record->elements.size())) return false;
  if (position) *position = record->elements[size_t(marker)].position;
  if (direction) *direction = record->elements[size_t(marker)].direction;
  return true;
}

bool ZGameOSD::IsOrderRecordActive(ZGEOM* character) const {
  const OSDActorRecord* record = FindActorRecord(character);
  return record && std::find(m_activeRecords.begin(), m_activeRecords.end(), record) != m_activeRecords.end();
}

// Collaborators -----------------------------------------------------------------------------------

u32 ZGameOSD::SpeakHeroCommand(ZLWHERO* hero, s32 command, u8 all) {
  return hero->SpeakCommand(command, all);
}

void ZGameOSD::PlayHeroGesture(ZLWHERO* hero, s32 type) { hero->PlayCommandGesture(type); }

void ZGameOSD::SpeakAfterCommand(ZLWActor* character, s32 category) {
  // Capped at the largest s32, as a greater unsigned length would turn into a negative delay.
  character->Speak(category, s32(std::min<u32>(m_commandSpeech, 0x7FFFFFFF)), false);
}

// Casts a line straight down from the point and takes the hit triangle's normal. Both outputs are
// written only after a hit, and callers rely on their old values surviving a miss.
bool ZGameOSD::DropToGround(ZVec3* point, ZVec3* normal) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return false;
  ZColiLine line;
  line.start = *point;
  line.delta = {0.0f, -GroundProbe, 0.0f};
  if (!root->CollideQueryWithRenderer(&line, 0, GroundMask, AnySurface, 1, 0)) return false;
  *point = line.hitPoint;
  const ZVec3* t = line.hitTriangle;
  // The normal's side follows from the triangle's corner order; a triangle without area leaves a
  // zero vector, which the next step does not divide by.
  ZVec3 n = Vec3Cross(t[1] - t[0], t[2] - t[0]);
  n.NormalizeUnlessZero();
  // The triangle is in the hit object's frame.
  if (line.hitObject) {
    ZMat3 mat;
    ZVec3 position{};
    line.hitObject->GetWorldMatPos(&mat, &position);
    // A direction needs only the object's rotation, so the position fetched with the matrix goes
    // unused.
    n = mat.LocalToParent(n);
  }
  *normal = n;
  return true;
}
