// The flagpole's routine: set-up, the state shown, the marker, the raise and the saved record.
#include "LWBackground/enemyflag.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/mpobjectteam.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwcheats.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zstring.h"

// The level data names the class by its owner and short name.
using ZGEOM_EnemyFlag = EnemyFlag;
// EVENT_FRAME is asked for here, yet OnInit stops the frame updates again in single player and
// leaves them to the view messages. Messages reach the routine whether or not the frame updates
// run, so a raise can proceed and complete out of view.
ZROUT_CLASSINFO(ZGEOM_EnemyFlag, "EnemyFlag", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE | EVENT_RUNWHILEPAUSED |
                    EVENT_KEEPDATA);

namespace {

// The place in the table is the state less the table's base, so reordering the names shows the
// wrong flag. The last place has to agree with SingleNeutral.
constexpr const char* SingleTable[] = {"Flag_Westland", "Flag_Eastland", "Flag_Neutral"};
// Counted from base 3: state 5 is index 2, "Flag_Group2", and the last place, index 4, is state 7,
// MultiNeutral.
constexpr const char* MultiTable[] = {"Flag_Westland", "Flag_Eastland", "Flag_Group2", "Flag_Group3",
                                      "Flag_Neutral"};
// Both counts come from the arrays, so the range check in TableIndexOf follows when a name is
// added.
constexpr int SingleCount = int(std::size(SingleTable));
constexpr int MultiCount = int(std::size(MultiTable));

// The direct children of a group, in order.
template <class Visit>
void ForEachChild(ZGEOM* group, Visit visit) {
  // A null group, or one without a node, is walked as an empty one.
  ZBaseGeom* first = group && group->GetNode() ? group->GetNode()->GetFirstChild() : nullptr;
  // The next sibling is read after the visit returns, so a visitor must not delete or move the
  // child it is given. Nodes without an owner are passed over.
  for (ZBaseGeom* node = first; node; node = node->GetNextSibling())
    if (ZGEOM* child = node->GetOwner()) visit(child);
}

// The first child whose name matches the pattern; 0 when none.
u32 ChildMatching(ZGEOM* group, const char* pattern) {
  u32 found = 0;
  // The walk cannot be broken off, so the test of found keeps later matches from replacing the
  // first. WildcardCompare gives 0 for a match.
  ForEachChild(group, [&](ZGEOM* child) {
    if (!found && child->GetName() && WildcardCompare(child->GetName(), pattern) == 0)
      found = ZGEOM::RefOf(child);
  });
  return found;
}

// A level without game data or without a controller counts as single player. The question can also
// set the controller up, so it is more than a plain read.
bool IsMultiplayerLevel() {
  ZLWGameData* data = ZLWGameData::Get();
  ZLWLevelController* controller = data ? data->levelController : nullptr;
  if (!controller) return false;
  // A controller without a property section reads the level's name before its own first event,
  // which may come after ours: it reads it now, as it would then.
  if (!controller->IsSetUp()) controller->SetUpWithoutProperties();
  return controller->IsMultiplayer();
}

ZLWLevelController* LevelController() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

// The HUD of local player 0-3; null without game data or without a HUD there.
ZGameOSD* PlayerOSD(int player) {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(player) : nullptr;
}

// The HUD of the local player whose hero the character is; null for any other character.
ZGameOSD* HudOf(ZGEOM* character) {
  // Null is turned away first, as it would compare equal to a null VanguardGround and pick that
  // player's HUD.
  if (!character) return nullptr;
  for (int player = 0; player < VanguardPlayerCount; player++)
    if (VanguardGround(player) == character) return PlayerOSD(player);
  return nullptr;
}

}  // namespace

// Properties and set-up ----------------------------------------------------------------------------

void EnemyFlag::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  const char* name = reader->GetString();
  // NameSize counts the terminator: 11 characters fit, and 12 or more are warned about and cut.
  if (std::strlen(name) >= NameSize)
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Flagname must be max 11 characters long. Truncating flag name %.64s", name);
  // A name of 14 characters keeps its first 11, and the terminator goes to index 11, the last byte
  // of the array. The mission variable is then looked up by the shortened name.
  const size_t kept = strnlen(name, NameSize - 1);
  std::memcpy(m_flagName, name, kept);
  m_flagName[kept] = 0;
  // Both states start equal, so a raise that is stopped before any switch finds nothing to take
  // back.
  m_state = m_previousState = reader->GetInt();
  // Two values are read and dropped to bring the reader to the excluded flag; without these reads
  // the flag would come from the wrong property.
  reader->GetInt();
  reader->GetInt();
  m_excluded = reader->GetInt() != 0 ? 1 : 0;
  FindChildren(owner);
}

// Only the values read from the properties are copied. The child references belong to the source's
// look group, and OnInit finds this routine's own through FindChildren.
void EnemyFlag::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<EnemyFlag*>(other);
  if (!source) return;
  std::memcpy(m_flagName, source->m_flagName, sizeof m_flagName);
  m_state = source->m_state;
  m_previousState = source->m_previousState;
  m_excluded = source->m_excluded;
}

void EnemyFlag::FindChildren(ZGEOM* owner) {
  if (!owner) return;
  // The routine may sit on the flag group itself or on a geom inside it; in the second case the
  // parent is searched, so the siblings are found.
  ZGEOM* look = owner->IsGroup() ? owner : owner->GetParent();
  m_lookGroup = ZGEOM::RefOf(look);
  m_flagModel = ChildMatching(look, "MO_Flag_01_*");
  // The second model pattern is tried only when the first finds nothing, so a group with both uses
  // the 01 model.
  if (!m_flagModel) m_flagModel = ChildMatching(look, "MO_Flag_02_*");
  m_pole = ChildMatching(look, "MO_Flag_Vertical_01_*");
  // Cleared before the search because this method runs again at set-up and after loading. An
  // upright pole wins over an inclined one.
  m_inclined = 0;
  if (!m_pole) {
    m_pole = ChildMatching(look, "MO_Flag_Inclined_01_*");
    m_inclined = m_pole ? 1 : 0;
  }
  const u32 hint = ChildMatching(look, "FlagHint");
  // The position is taken once, here, and the marker is drawn there from then on; it does not
  // follow a hint that moves later.
  m_hintPosition = WorldPositionOf(hint ? ZGEOM::GeomOf(hint) : owner);
  m_cameraPosition = 0;
  // Here the last match is kept, whereas ChildMatching keeps the first.
  ForEachChild(look, [&](ZGEOM* child) {
    if (child->GetName() && WildcardCompare(child->GetName(), "*CamPos*") == 0)
      m_cameraPosition = ZGEOM::RefOf(child);
  });
}

void EnemyFlag::OnInit() {
  ZGEOM* owner = GetAttachedGeom();
  JoinFlagList();
  const bool multiplayer = IsMultiplayerLevel();
  // The table has to be chosen before the state is shown, because ShowOnlyCurrentState walks the
  // range set here.
  ChooseTable(multiplayer);
  if (multiplayer) {
    m_markerIcon = NeutralMarkerIcon;
    // The state from the properties is replaced in multiplayer. A property state of 0, for
    // example, would give index -3 in a table that begins at 3.
    m_state = m_previousState = MultiNeutral;
  }
  FindChildren(owner);
  // With a cloth model the state's children are left as they are, since the cloth's speed tells
  // the state.
  if (!m_flagModel) ShowOnlyCurrentState();
  // In single player the view messages switch the updates on.
  if (!multiplayer) LevelObjects::StopFrameUpdates(this);
  // Asks for the camera messages that OnMessage hands to ViewChanged.
  SetViewNotify(owner, true);
}

void EnemyFlag::JoinFlagList() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // The first flag to get here makes the list, and later ones find it by name. An object of that
  // name which is not a ZLIST counts as none.
  auto* list = dynamic_cast<ZLIST*>(ZLWGameData::FindNamed(ListName));
  if (!list && root) {
    list = dynamic_cast<ZLIST*>(root->CreateChild(ListName, "ZLIST", false, true));
    if (!list) return;
    list->PreInit();
    database->GetSceneCom()->SetLongTyped(ListName, s32(ZGEOM::RefOf(list)), COMTYPE_GEOMREF);
  }
  if (!list) return;
  m_flagList = ZGEOM::RefOf(list);
  // An excluded flag still keeps the reference to the list but is not entered in it.
  if (!m_excluded) list->AddGeom(GetAttachedGeom());
}

// Table, count and base have to change together, since TableIndexOf checks a state against all
// three. LoadState calls this again because the table pointer itself is not saved.
void EnemyFlag::ChooseTable(bool multiplayer) {
  m_multiplayerTable = multiplayer ? 1 : 0;
  m_lookTable = multiplayer ? MultiTable : SingleTable;
  m_lookCount = multiplayer ? MultiCount : SingleCount;
  m_tableBase = multiplayer ? MultiTableBase : SingleTableBase;
}

void EnemyFlag::ShowOnlyCurrentState() {
  // With base 3 and five names the loop covers states 3 to 7. If the current state lies outside
  // the range, every child found is hidden.
  for (s32 state = m_tableBase; state < m_tableBase + m_lookCount; state++)
    if (ZGEOM* child = StateChild(state)) child->SetHidden(state != m_state);
}

void EnemyFlag::OnStart() {
  ZGEOM* owner = GetAttachedGeom();
  m_ownPosition = WorldPositionOf(owner);
  // This has to be resolved before UpdateMarker, which does nothing without the object.
  m_osdObject = ZGEOM::RefOf(ZLWGameData::FindNamed("ObjectDrawOSD"));
  UpdateMarker();
  // RaisedInSinglePlayer sets this variable, so a flag already won comes up on the hero's side
  // without being raised again.
  if (LevelObjects::GetMissionVar(owner, m_flagName) != 0) SetState(0);
}

ZEventBase* EnemyFlag::GetEntityTracker() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZGEOM* list = root ? root->FindChild("TrackLinkObjects") : nullptr;
  return list ? list->FindEvent(ZLWActor::EntityTrackerName) : nullptr;
}

// The state shown ----------------------------------------------------------------------------------

int EnemyFlag::TableIndexOf(s32 state) const {
  // With base 3, state 5 gives 2, while state 1 gives -2 and so -1. Before a table is chosen the
  // answer is also -1.
  const s32 index = state - m_tableBase;
  return m_lookTable && index >= 0 && index < m_lookCount ? int(index) : -1;
}

ZGEOM* EnemyFlag::StateChild(s32 state) const {
  const int index = TableIndexOf(state);
  // The group is resolved at each call, so a group that has been deleted gives no child instead of
  // a stale pointer.
  auto* look = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_lookGroup));
  return index >= 0 && look ? look->FindChild(m_lookTable[index]) : nullptr;
}

ZGEOM* EnemyFlag::AnimatedGeom() const {
  ZGEOM* model = ZGEOM::GeomOf(m_flagModel);
  // Without a model the answer depends on the current state, so it changes with each SetState;
  // don't keep it across one.
  return model ? model : StateChild(m_state);
}

float EnemyFlag::ClothSpeedOf(s32 state) {
  switch (state) {
    case 0:
    case 3:
    case 5:
      return 1.0f;
    case 1:
    case 4:
    case 6:
      return 2.0f;
    // States 2 and 7 end here, and so does a number outside both tables.
    default:
      return 0.0f;
  }
}

void EnemyFlag::ApplyClothSpeed() const {
  ZPrimControlBase* control = GetRendererPrimControl();
  if (m_flagModel && ZGEOM::GeomOf(m_flagModel) && control)
    control->SetClothSpeed(m_flagModel, ClothSpeedOf(m_state));
}

void EnemyFlag::SetState(s32 state) {
  // This only warns: the state is still stored below, and without a cloth model the old child is
  // hidden with none shown in its place.
  if (TableIndexOf(state) < 0)
    SysCom->SetSource(ZSRC)->Printf("WARNING: EnemyFlag %s: state %d has no look; no flag is shown",
                                    m_flagName, int(state));
  if (ZGEOM::GeomOf(m_flagModel)) {
    // The speed is taken from the new state, because m_state still holds the old one and
    // ApplyClothSpeed would set the old speed.
    if (ZPrimControlBase* control = GetRendererPrimControl())
      control->SetClothSpeed(m_flagModel, ClothSpeedOf(state));
  } else {
    // Hiding comes before showing, so setting the state that is already current leaves its child
    // visible.
    if (ZGEOM* old = StateChild(m_state)) old->SetHidden(true);
    if (ZGEOM* shown = StateChild(state)) {
      shown->SetHidden(false);
      Send(shown, "Activate", 0);
    }
  }
  // The previous state is taken over even when nothing changes: setting the same state twice makes
  // both equal, and StopRaise then has nothing to go back to.
  m_previousState = m_state;
  m_state = state;
  // Must follow the assignment, as the marker's colour and icon are worked out from m_state.
  UpdateMarker();
}

void EnemyFlag::UpdateMarker() {
  if (!ZGEOM::GeomOf(m_osdObject)) return;
  const bool neutral = m_state == SingleNeutral || m_state == MultiNeutral;
  // The first state of the table is the hero's side. In multiplayer state 3 gets HeroSideColour, 7
  // NeutralColour, and 4, 5 and 6 EnemyColour.
  m_markerColour = neutral ? NeutralColour : m_state == m_tableBase ? HeroSideColour : EnemyColour;
  // Single player leaves the icon at 0, which OnFrameUpdate takes as no marker.
  if (m_multiplayerTable) m_markerIcon = m_state == MultiNeutral ? NeutralMarkerIcon : MarkerIcon;
}

// Frame update -------------------------------------------------------------------------------------

void EnemyFlag::OnFrameUpdate() {
  ApplyClothSpeed();
  if (m_markerIcon == 0) return;
  DrawMarker();
  StepMarkerAlpha();
}

void EnemyFlag::DrawMarker() const {
  // The stored alpha swings from about 0.4 to 1.1; cutting it here makes the holds at both ends of
  // the blink.
  const float alpha = std::clamp(m_markerAlpha, 0.5f, 1.0f);
  // The alpha goes into the top byte above the 24-bit colour: 0.5 gives 127, so white becomes
  // 0x7FFFFFFF.
  const u32 colour = (m_markerColour & 0xFFFFFF) | u32(alpha * 255.0f) << 24;
  for (int player = 0; player < ZLWGameData::Players; player++)
    if (ZGameOSD* hud = PlayerOSD(player))
      hud->AddMapMarker(m_hintPosition, m_markerIcon, MarkerSize, colour);
}

// The drawn alpha holds at 0.5, rises to 1.0, holds, and falls back.
void EnemyFlag::StepMarkerAlpha() {
  m_markerAlpha += m_alphaStep;
  // The sign of the step is tested as well, so the step turns once at each limit and not again
  // while the value is still beyond it. It also lets the first rise start from 0, below the lower
  // limit. The step is per update, not per second.
  if ((m_markerAlpha < 0.4f && m_alphaStep < 0.0f) || (m_markerAlpha > 1.1f && m_alphaStep > 0.0f))
    m_alphaStep = -m_alphaStep;
}

// The raise-flag state's operations ----------------------------------------------------------------

ZGEOM* EnemyFlag::GetPoleGeom() {
  ZGEOM* pole = ZGEOM::GeomOf(m_pole);
  return pole ? pole : GetAttachedGeom();
}

void EnemyFlag::ActivateFlagAnim() {
  if (ZGEOM* animated = AnimatedGeom()) Send(animated, "Activate", 0);
}

void EnemyFlag::RaiseFor(ZGEOM* character) {
  // The raiser is stored even when no team is found, because FlagRaised reports or rewards this
  // character later.
  m_raiser = ZGEOM::RefOf(character);
  auto* linked = dynamic_cast<ZLNKOBJ*>(character);
  TeamMember* team = linked ? linked->GetTeamMember() : nullptr;
  // The team id is used as the state unchanged: a character of team 4 gives "Flag_Eastland" in the
  // multiplayer table. A character without a team leaves the flag as it was.
  if (team) SetState(team->GetTeamId());
}

void EnemyFlag::StopFlagAnim() {
  ZGEOM* animated = AnimatedGeom();
  if (!animated) return;
  // The receiver may be deleted by the first message, so the geom is looked up again through its
  // reference before the second.
  const u32 ref = ZGEOM::RefOf(animated);
  Send(animated, "StopAnim", 0);
  if (ZGEOM* still = ZGEOM::GeomOf(ref)) Send(still, "FrameCurrent", StoppedFrame);
}

// Messages -----------------------------------------------------------------------------------------

void EnemyFlag::Send(ZGEOM* target, const char* message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  // A null target is dropped without a word, so callers can pass the result of a lookup unchecked.
  if (!target) return;
  // With an owner the message goes out in its name; without one the target receives it with a null
  // sender.
  if (owner)
    owner->SendMessage(target, LevelObjects::Message(message), data);
  else
    target->ReceiveMessage(LevelObjects::Message(message), data, nullptr);
}

int EnemyFlag::OnMessage(u16 message, uword data) {
  using LevelObjects::Message;
  // Zero is turned away before the comparisons, so it cannot match a message name whose id is 0.
  if (message == 0) return 0;
  if (message == ZEngineDataBase::MsgCamEnter) {
    ViewChanged(true);
  } else if (message == ZEngineDataBase::MsgCamLeave) {
    ViewChanged(false);
  } else if (message == Message("StartFlagRaise")) {
    // Only the progress is noted here; the state changes when RaiseFor is called.
    m_raiseInProgress = 1;
  } else if (message == Message("StopFlagRaise")) {
    StopRaise();
  } else if (message == Message("FlagRaiseInProgress")) {
    // The answer is written into the sender's record, not returned; without a record the question
    // goes unanswered.
    if (s32* answer = ZMsgRecord<s32>::From(data)) *answer = m_raiseInProgress ? 1 : 0;
  } else if (message == Message("FlagRaised")) {
    FlagRaised();
  } else if (message == Message("Msg_GuardGroup")) {
    CountGuards(u32(data));
  } else if (message == Message("Msg_InPosition")) {
    RecordInPosition(u32(data));
  } else if (message == Message("Msg_SetSpecificFlag")) {
    SetState(s32(data));
  }
  return 0;
}

void EnemyFlag::ViewChanged(bool inView) {
  // Done in both modes and before the timer is touched, so the cloth has its speed as the flag
  // comes into view.
  if (inView) ApplyClothSpeed();
  if (m_multiplayerTable) return;
  if (inView)
    UpdateTimer(EVENT_FRAME);
  else
    ClearTimerFlags(EVENT_FRAME, false);
}

// An aborted raise shows what the flag showed before it; nothing changes when the raise had not
// switched the flag yet.
void EnemyFlag::StopRaise() {
  m_raiseInProgress = 0;
  // If a character of team 0 raised a flag in state 2, the previous state is 2 and the current one
  // 0, so the flag goes back to 2.
  if (m_previousState != m_state) SetState(m_previousState);
}

void EnemyFlag::CountGuards(u32 groupRef) {
  int actors = 0;
  ForEachChild(ZGEOM::GeomOf(groupRef),
               [&](ZGEOM* child) { actors += dynamic_cast<ZLWActor*>(child) != nullptr; });
  // Half the actors, rounded down, plus one: 5 actors give 3, 4 also give 3, and an empty or
  // deleted group gives 1. Until the message arrives the count stays at -1.
  m_guardCount = actors / 2 + 1;
}

void EnemyFlag::RecordInPosition(u32 ref) {
  const float now = ZTimeToSeconds(EngineNow());
  InPosition* free = nullptr;
  // The whole array is searched for the reference before a free entry is used, since it may stand
  // behind a gap; otherwise one guard could hold two entries.
  for (InPosition& entry : m_inPosition) {
    if (entry.ref == ref) {
      entry.time = now;
      return;
    }
    if (!free && entry.ref == 0) free = &entry;
  }
  // When all ten entries are taken, a new reference is dropped.
  if (free) *free = {ref, now};
}

void EnemyFlag::FlagRaised() {
  m_raiseInProgress = 0;
  ZGEOM* controller = LevelObjects::LevelControllerGeom();
  Send(controller, "Msg_Music_FlagRaised", 0);
  if (IsMultiplayerLevel()) {
    // The record lives on this stack frame, so the receiver must use it during the send and not
    // keep a pointer to it.
    MPObjectTeam record{m_raiser, m_state};
    ZMsgRecord<MPObjectTeam> scope(&record);
    Send(ZLWGameData::FindNamed("GameController"), "MSG_MP_MAPCONTROL", scope.Data());
    // Leaves before the charisma, the mission variable and the zone check, which belong to single
    // player.
    return;
  }
  RaisedInSinglePlayer();
}

void EnemyFlag::RaisedInSinglePlayer() {
  ZGEOM* raiser = ZGEOM::GeomOf(m_raiser);
  // The reward needs the OSD object and a raiser who is a local player's hero; for anyone else
  // HudOf gives null.
  if (ZGEOM::GeomOf(m_osdObject))
    if (ZGameOSD* hud = HudOf(raiser)) hud->CharismaAddExperience(CharismaEvent, m_ownPosition, 0, -1);
  if (LevelObjects::LevelControllerGeom()) {
    SysCom->SetSource(ZSRC)->Printf("FLAG MESSAGE SENT: [%s]", m_flagName);
    // Set before the completion question below, so that this flag can count in the answer.
    LevelObjects::SetMissionVar(GetAttachedGeom(), m_flagName);
  }
  ZLWLevelController* controller = LevelController();
  // The null test on the raiser matters: a deleted raiser would otherwise equal a missing hero.
  // CompleteZone uses the controller unchecked and relies on the test here.
  if (raiser && raiser == VanguardGround() && controller && controller->IsLevelCompleted()) CompleteZone();
  // Sent after every single-player raise, whether or not the zone was completed.
  Send(LevelObjects::LevelControllerGeom(), "Msg_Music_ZoneSecured", 0);
}

// The zone is won: the window opens, the hero cannot be hurt or seen any more (taken back when the
// level is left), and the effects and speech fade.
void EnemyFlag::CompleteZone() {
  ZLWLevelController* controller = LevelController();
  controller->GetProfile()->GetMissions()->CompleteZoneIfDone(controller->GetLevelName());
  controller->OnZoneCompleted();
  ZLWGameData* data = ZLWGameData::Get();
  // The steps below still run after this call.
  if (data && data->DemoNumber == 3) controller->QuitLevel();
  const bool demo = CProfileStore::GetLong("DEMO2A") != 0 || CProfileStore::GetLong("DEMO7A") != 0;
  Send(ZLWGameData::FindNamed(demo ? "SubzoneCompletedMenuDemo" : "SubzoneCompletedMenu"), "Msg_OpenWindow",
       0);
  // The profile notes only a change made here. A value that was already 1 gets no note, so the two
  // cases can be told apart when the change is taken back.
  if (ZLWCheats::GodMode() != 1.0f) {
    CProfileStore::PutLong("CompletedGodMode", 1);
    ZLWCheats::GodMode() = 1.0f;
  }
  if (ZLWCheats::Invisible() != 1.0f) {
    CProfileStore::PutLong("CompletedInvisible", 1);
    ZLWCheats::Invisible() = 1.0f;
  }
  // The mask 5 has bits 0 and 2 set, so two groups fade, over 4 seconds.
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->FadeOutGroups(FadedSoundGroups, FadeSeconds);
}

// Saved record -------------------------------------------------------------------------------------

bool EnemyFlag::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads in exactly this order, so a field added, moved or resized here must change
  // there too. The zero time and the two zero bytes below only hold their places in the record.
  writer->Write(m_flagList)->Write(m_tableBase)->Write(m_multiplayerTable)->Write(ZTime(0));
  writer->Write(m_osdObject)->Write(m_inclined)->Write(m_guardCount);
  for (const InPosition& entry : m_inPosition) writer->Write(entry.ref)->Write(entry.time);
  writer->Write(m_ownPosition)->Write(u8(0))->Write(u8(0));
  writer->Write(m_raiser)->Write(m_lookGroup)->Write(m_state)->Write(m_previousState);
  return true;
}

bool EnemyFlag::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ZTime spare = 0;
  u8 spareBytes[2] = {};
  // Read into a local, because ChooseTable overwrites m_tableBase; the saved value is put back
  // after that call.
  s32 tableBase = 0;
  reader->Read(&m_flagList);
  reader->Read(&tableBase);
  reader->Read(&m_multiplayerTable);
  reader->Read(&spare);
  reader->Read(&m_osdObject);
  reader->Read(&m_inclined);
  reader->Read(&m_guardCount);
  for (InPosition& entry : m_inPosition) {
    reader->Read(&entry.ref);
    reader->Read(&entry.time);
  }
  reader->Read(&m_ownPosition);
  reader->ReadBytes(spareBytes, sizeof spareBytes);
  reader->Read(&m_raiser);
  reader->Read(&m_lookGroup);
  reader->Read(&m_state);
  reader->Read(&m_previousState);
  // A failed read leaves before anything is derived, but the members read so far have already been
  // overwritten.
  if (reader->HasFailed()) return false;
  // The table and the children follow from the flags read; the marker from the state.
  ChooseTable(m_multiplayerTable != 0);
  m_tableBase = tableBase;
  // Also sets the look group and the inclined flag again from the scene, over the values just
  // read.
  FindChildren(GetAttachedGeom());
  // Comes last, since it needs the OSD object, the state and the table base in place.
  UpdateMarker();
  return true;
}
