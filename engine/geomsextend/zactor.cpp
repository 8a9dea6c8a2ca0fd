// The actor's construction, lifecycle, per-frame update, messages, target list, move types, sound
// events and dying. Path requests: zactorpath.cpp; saved games: zactorsave.cpp.
#include "engine/geomsextend/zactor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zcoliline.h"

// Runs a character's life: construction and teardown, the frame update, messages, placement, move
// types, hearing and death. Scene set-up goes through PreInit, which resets the movement state,
// then PostInit, which finds the pathfinder and hero and starts listening for sounds. After that
// FrameUpdate drives animation and walking, while OnMessage and HandleSoundEvent turn outside
// events into state changes or messages to the actor itself. The placement lives in the record
// m_target while the actor is listed as a target and in its carrier geom otherwise, so changes go
// through SetTransform, which writes both. The move type selects a record of animations, from
// which speeds and stop distances are derived again on each change.
ZGEOM_CLASSINFO(ZActor, "ZLNKWHANDS", ZActor::TypeId, 0);

namespace {

struct ColumnName {
  const char* name;
  s32 column;
};

// Column 11 has no name here, so a lookup by name can't yield it. No entry uses 0, which leaves 0
// free as MoveTypeIdFromName's answer for an unknown name.
const ColumnName ColumnNames[] = {
    {"Stand", 1},
    {"Start", 2},
    {"Stop", 3},
    {"StopLeftLeg", 4},
    {"StopRightLeg", 5},
    {"StairsUp", 6},
    {"StairsDown", 7},
    {"Forward", 8},
    {"ForwardTurnLeft", 9},
    {"ForwardTurnRight", 10},
    {"Backward", 12},
    {"TurnLeft45", 13},
    {"TurnLeft90", 14},
    {"TurnLeft135", 15},
    {"TurnRight45", 16},
    {"TurnRight90", 17},
    {"TurnRight135", 18},
    {"Turn180", 19},
};

// Process-wide state shared by every actor: the console variables' values, the update slot handed
// to the next actor and the two thinning counters.
float g_showPath = 0.0f;
float g_scriptPlot = 0.0f;
s32 g_nextUpdateSlot = 0;

// Advances once per distinct frame clock, whichever actor sees the new clock first.
struct ThinningCounter {
  s32 value = 0;
  s32 lastClock = 0;
  // Actors that ask within one frame get the same number, because the clock differs just for the
  // first of them. If the value is 3 and a new clock arrives, the first caller moves it to 4 and
  // the rest read 4; after 7 it wraps to 0. A frame in which nobody asks is not counted.
  s32 Advance(s32 clock) {
    if (clock != lastClock) {
      value = (value + 1) % ZActor::UpdateSlotCount;
      lastClock = clock;
    }
    return value;
  }
};
ThinningCounter g_hiddenCounter;
ThinningCounter g_outOfViewCounter;

s32 FrameClock() { return SysInterface ? SysInterface->GetClockTime() : 0; }
// The clock counts 1024 units to the second, so 2048 gives 2.0.
float FrameSeconds() { return float(FrameClock()) * (1.0f / 1024.0f); }

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// The root travel of an animation over one cycle: the three words every job copies, as floats.
ZVec3 RootTravel(const ZAnimRecord* anim) {
  // The three words hold float bit patterns, so they are copied bit for bit; a numeric conversion
  // from u32 would give a wrong travel, and a pointer cast would break the aliasing rules.
  float xyz[3];
  for (int i = 0; i < 3; i++) {
    const u32 word = anim->CopiedWord(i);
    memcpy(&xyz[i], &word, sizeof word);
  }
  return {xyz[0], xyz[1], xyz[2]};
}

// MOVE_NONE (0) passes this test because it is a valid index into m_moveTypes. SetMoveType still
// refuses it as long as no record is filed under 0.
bool IsKnownMoveType(s32 index) { return index >= 0 && index < ZActor::MoveTypeCount; }

// What a heard sound event of a kind is called, and how far it carries (negative: any distance).
struct SoundKind {
  const char* message;
  float reach;
};

// Indexed directly by the event's type, so the order of the rows is part of the contract and
// FootStepKind must stay the index of the footstep row. Row 0 has no message, and HandleSoundEvent
// rejects type 0 before reading it.
const SoundKind SoundKinds[] = {
    {nullptr, 0.0f},
    {"Msg_Sound_Shot", -1.0f},
    {"Msg_Sound_Empty", -1.0f},
    {"Msg_Sound_Pain", -1.0f},
    {"Msg_Sound_FootStep", 700.0f},
    {"Msg_Sound_Door", 1000.0f},
    {"Msg_Sound_Impact", 1500.0f},
    {"Msg_Sound_Die", -1.0f},
    {"Msg_Sound_Strangulated", 700.0f},
    {"Msg_Sound_SilentShot", 700.0f},
    {"Msg_Sound_SilentShot", 700.0f},
};
constexpr u32 FootStepKind = 4;
constexpr float RunningFootStepReach = 1200.0f;
// A player's control flag that keeps its footsteps unheard.
constexpr u32 SilentSteps = 0x100;

}  // namespace

// Construction and lifecycle ----------------------------------------------------------------------

ZActor::ZActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKWHANDS(info, name, node) {
  // Slots go round 0 to 7, so eight actors made one after another take different slots and, while
  // hidden, update in different frames instead of all together.
  m_updateSlot = g_nextUpdateSlot;
  g_nextUpdateSlot = (g_nextUpdateSlot + 1) % UpdateSlotCount;
  m_debugLines = new REFTAB(8, 0);
  RegisterMessages();
  CreateConsoleVariables();
  m_target.owner = this;
  if (GameData) GameData->AddActor(this);
}

ZActor::~ZActor() {
  // Neither list may keep a deleted actor: the player's push step walks the target list every frame.
  ZGameData::ForgetInGameData(this);
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->RemoveSoundEventListener(this);
  RemovePathLines();
  delete m_debugLines;
  ReleasePath();
  delete m_refTable;
  ReleaseConsoleVariables();
}

bool ZActor::IsShowingPath() { return g_showPath != 0.0f; }

// Actors that already exist keep the slots they were given; the rewind affects the numbering of
// those made afterwards and the thinning phase of all.
void ZActor::ResetUpdateCounters() {
  g_nextUpdateSlot = 0;
  g_hiddenCounter = {};
  g_outOfViewCounter = {};
}

// The ids are looked up once here so that OnMessage can compare plain numbers for each message
// that arrives.
void ZActor::RegisterMessages() {
  m_msg.canPenetrate = EngineMessageId("CanPenetrate");
  m_msg.pathResponse = EngineMessageId("PathResponse");
  m_msg.pathRequest = EngineMessageId("PATHREQUEST");
  m_msg.pathFinished = EngineMessageId("PATHFINISHED");
  m_msg.pathCanceled = EngineMessageId("PATHCANCELED");
  m_msg.pathCanceledLockedDoor = EngineMessageId("PATHCANCELEDLOCKEDDOOR");
  m_msg.pathError = EngineMessageId("PATHERROR");
  m_msg.pathOpenDoor = EngineMessageId("PATHOPENDOOR");
  m_msg.isOpen = EngineMessageId("IsOpen");
  m_msg.pathNotify = EngineMessageId("PATHNOTIFY");
  m_msg.camEnter = EngineMessageId("CAM_ENTERCAMERA");
  m_msg.camLeave = EngineMessageId("CAM_LEAVECAMERA");
}

// Each actor makes its own pair of command objects, but they point at the same two process-wide
// floats, so a value set through one of them holds for all actors.
void ZActor::CreateConsoleVariables() {
  m_pathLinesCommand = new CConsoleCommandFloat(
      "TLO_Show_Path", "Draws lines for Actors' movement and ground detection", &g_showPath, SwitchRange);
  m_scriptPlotCommand = new CConsoleCommandFloat(
      "TLO_ScriptPlot", "Display script status above actors' heads", &g_scriptPlot, SwitchRange);
  if (SysInterface) {
    SysInterface->RegisterConsoleCommand(m_pathLinesCommand);
    SysInterface->RegisterConsoleCommand(m_scriptPlotCommand);
  }
}

void ZActor::ReleaseConsoleVariables() {
  // Unregistering comes before the deletes, so the system never holds a pointer to a freed
  // command.
  if (SysInterface) {
    SysInterface->UnregisterConsoleCommand(m_pathLinesCommand);
    SysInterface->UnregisterConsoleCommand(m_scriptPlotCommand);
  }
  delete m_pathLinesCommand;
  delete m_scriptPlotCommand;
  m_pathLinesCommand = m_scriptPlotCommand = nullptr;
}

void ZActor::Reset() {
  // A random number from 0 to 1 gives a factor from 0.9 to 1.1; 0.5 gives exactly 1.0.
  m_speedFactor = 0.9f + 0.2f * (EngineRandomUnit());
  m_activationCount = 0;
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  m_moveTargetPosition = pos;
  m_groundHeightFrom = m_groundHeightTo = pos.y;
  // The actor faces along the negated first row of its world matrix.
  m_initialPosition = pos;
  m_initialDirection = m_heading = -mat.r[0];
  SetMoveTypeUB();
  // Forced, because after an earlier run the type may already be Walk, and an unforced call would
  // then return before recomputing the speeds and stop distances. It must precede SetMoveAnim,
  // which looks its column up in the current move type.
  SetMoveType(MOVE_WALK, true);
  SetMoveAnim(COLUMN_STAND, true);
}

void ZActor::PreInit() {
  ZLNKWHANDS::PreInit();
  Reset();
}

void ZActor::PostInit() {
  ZLNKWHANDS::PostInit();
  if (ZEngineDataBase* database = EngineDataBase()) {
    s32 pathfinderRef = 0;
    database->GetSceneCom()->GetLongValue(ZPathfinder3::SceneValueName, &pathfinderRef);
    // The scene stores the pathfinder as a geom reference. A missing value, or a geom of another
    // class, ends as null here, and pathfinding is then not switched on.
    auto* pathfinder = dynamic_cast<ZPathfinder3*>(GeomOf(u32(pathfinderRef)));
    SetPathfinder(pathfinder);
    if (pathfinder) SetPathfinderEnabled(true);
  }
  ZROOM* root = RootGroup();
  m_trackLinkList = root ? RefOf(root->FindChild(TrackListName)) : 0;
  FindHero();
  SetTargetable(true);
  // The first time step is measured from this moment; left at 0, it would span all the time since
  // the clock started.
  m_lastUpdateTime = FrameSeconds();
  ZGEOM* parent = GetParent();
  m_displayName = parent && parent->GetName() ? parent->GetName() : "<NONAME>";
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->AddSoundEventListener(this);
}

void ZActor::FindHero() {
  ZEngineDataBase* database = EngineDataBase();
  // Without a database, and in a multiplayer game, the hero reference is 0, so code that uses it
  // must cope with having no hero.
  if (!database) return SetHeroRef(0);
  s32 multiplayer = 0;
  database->GetGlobalCom()->GetInteger("Multiplayer", &multiplayer);
  s32 hero = 0;
  if (!multiplayer) database->GetSceneCom()->GetLongValue("VanguardGround", &hero);
  SetHeroRef(u32(hero));
}

void ZActor::PostLoad() {
  ZLNKWHANDS::PostLoad();
  // The loaded byte says whether the actor stood in the target list; the list follows it.
  if (m_inTargetList) {
    // SetTargetable raises the flag again only once the record is really in the list. Clearing it
    // first keeps the loaded value from claiming a membership that could not be restored, for
    // instance when there is no game data.
    m_inTargetList = 0;
    SetTargetable(true);
  } else {
    LeaveTargetList();
  }
  FindHero();
}

// Placement ---------------------------------------------------------------------------------------

void ZActor::SetRootTM(const ZMat3& mat, const ZVec3& pos) {
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: SetRootTM is not allowed on actors. Use Parent()->SetRootTM or MoveToMatPos instead");
  Z_FAIL("an actor is placed through SetTransform");
  SetTransform(mat, pos);
}

void ZActor::SetTransform(const ZMat3& mat, const ZVec3& pos) {
  if (m_inTargetList) {
    m_target.mat = mat;
    m_target.position = pos;
    // Stamping the time also marks the record as placed: from now on FollowCarrierUntilPlaced
    // leaves it alone, and GetTransform answers with what was stored here.
    m_target.placedTime = FrameClock();
  }
  // The carrier follows at once, so the actor stands where it was put before the push step runs.
  PlaceCarrier(mat, pos);
}

void ZActor::GetTransform(ZMat3* mat, ZVec3* pos) {
  if (m_inTargetList) {
    // A listed record that was never placed would still hold the position from the moment of
    // listing, so it is refreshed from the carrier before it is read.
    FollowCarrierUntilPlaced();
    *mat = m_target.mat;
    *pos = m_target.position;
    return;
  }
  PlacementCarrier()->GetWorldMatPos(mat, pos);
}

void ZActor::PlaceCarrier(const ZMat3& mat, const ZVec3& pos) {
  // When the actor is its own carrier, the base class's SetRootTM has to be named explicitly. A
  // virtual call would reach this class's override, which calls SetTransform, which comes back
  // here without end.
  ZGEOM* carrier = PlacementCarrier();
  // An actor that moves itself places its own node: its own SetRootTM is refused to callers.
  carrier == this ? ZLNKWHANDS::SetRootTM(mat, pos) : carrier->SetRootTM(mat, pos);
}

void ZActor::FollowCarrierUntilPlaced() {
  if (m_target.placedTime == ZActorRecord::NeverPlaced)
    PlacementCarrier()->GetWorldMatPos(&m_target.mat, &m_target.position);
}

void ZActor::SetHidden(bool on) {
  ZLNKWHANDS::SetHidden(on);
  // An actor shown while its activation count is 0 stays at its height; the snap waits for an
  // activation.
  if (!on && m_activationCount > 0) SnapToGround();
}

s32 ZActor::SetAlive(s32 alive) {
  const s32 previous = m_alive;
  m_alive = alive;
  return previous;
}

void ZActor::AddRef() {
  ZBaseGeom* node = GetNode();
  // The count is already 1 when SetHidden runs, and SetHidden snaps to the ground only for a count
  // above 0. Raising the count after the call would lose the snap.
  if (m_activationCount++ == 0 && node && !node->Has(ZBaseGeom::Hidden)) SetHidden(false);
}

void ZActor::Release() {
  ZBaseGeom* node = GetNode();
  // Acts on the step from 1 to 0. Calls must pair with AddRef: a count pushed below 0 would make
  // the next AddRef miss its own test for 0.
  if (m_activationCount-- == 1 && node && !node->Has(ZBaseGeom::Hidden)) SetHidden(true);
}

void ZActor::SetInitialPosDir(const ZVec3& position, const ZVec3& direction) {
  m_initialPosition = position;
  m_initialDirection = direction;
  // Sent after both fields are stored, so a handler that reads them back sees the new values.
  ReceiveMessage(EngineMessageId("NewInitialPosDir"), 0, nullptr);
}

u32 ZActor::GetRoomRef() {
  // Answers from the cache when it is filled. Otherwise the node's room is used, and the root
  // group stands in when the node has none.
  if (m_room) return m_room;
  ZROOM* room = GetNode() ? GetNode()->GetRoom() : nullptr;
  return RefOf(room ? room : RootGroup());
}

// The per-frame update ------------------------------------------------------------------------------

void ZActor::FrameUpdate() {
  // GetRoomRef returns m_room whenever it is set, so the old room has to be cleared first or the
  // actor would never be seen to change rooms.
  m_room = 0;
  m_room = GetRoomRef();
  if (ZBoneModifyBase* modifier = GetBoneModifier()) modifier->ResetFrame();
  // This branch comes before the thinning test, so dead actors and those in a cut sequence are
  // handled in every frame, even hidden or out of view.
  if (IsInCutSequence() || !IsAlive()) return UpdateInCutSequenceOrDead();
  ZProfileScope profile("ZActor");
  if (!TakesThisFrame()) return;
  UpdateAnims();
  const bool hidden = GetNode() && GetNode()->Has(ZBaseGeom::Hidden);
  const bool seen = m_inView && !hidden;
  // Both calls return how far the steering point still lies ahead of the body, which
  // NotifyPathPointWhenDue needs to work out where the body itself is.
  const float covered = seen ? UpdatePathFollow() : UpdatePathFollowCheap();
  // The hands' IK update steps the running hand action too: once a frame.
  UpdateIK();
  NotifyPathPointWhenDue(covered);
  if (seen) {
    UpdateLookAt();
    if (GetHandActionType() == 0) AddUpperBodyPose();
  }
  // The request to walk backwards lasts for one update; whoever wants it must set it again before
  // the next.
  m_walkBackwards = 0;
  m_lastUpdateTime = FrameSeconds();
}

void ZActor::UpdateInCutSequenceOrDead() {
  ClearExternalDrive();
  // An alive actor in a cut sequence gets the update of ZIKLNKOBJ, which skips the walking and
  // look-at steps of this class. A dead one falls through to the two calls below, in a cut
  // sequence or not.
  if (IsAlive()) return ZIKLNKOBJ::FrameUpdate();
  UpdateAnims();
  UpdatePathFollow();
}

// A hidden actor takes one distinct frame in eight, one out of view every other; a skipped frame
// leaves everything as it was, so the next update's time step covers it.
bool ZActor::TakesThisFrame() {
  ZBaseGeom* node = GetNode();
  const s32 clock = FrameClock();
  if (node && node->Has(ZBaseGeom::Hidden)) return g_hiddenCounter.Advance(clock) == m_updateSlot;
  // Compares only the lowest bit: slot 3 runs when the counter is odd, slot 4 when it is even. The
  // alternation survives the wrap from 7 to 0 because the slot count is even.
  if (!m_inView) return (g_outOfViewCounter.Advance(clock) & 1) == (m_updateSlot & 1);
  return true;
}

void ZActor::NotifyPathPointWhenDue(float covered) {
  if (!m_following || m_notifyDistance <= 0.0f) return;
  // m_pathDistance belongs to the steering point, so the lag is subtracted to get the body's
  // distance. With a notify distance of 200, a path distance of 500 and a lag of 250, the body is
  // at 250 and the notice is due; with a lag of 350 it is at 150 and must wait.
  if (!(m_notifyDistance < std::max(0.0f, m_pathDistance - covered))) return;
  if (m_notifyOnStep) {
    // A foot is down near the start and the end of the step cycle.
    const float fraction = m_phase - std::floor(m_phase);
    // Phase 3.5 has the fraction 0.5 and waits; 3.8 passes. The distance stays reached meanwhile,
    // so the notice comes late rather than getting lost.
    if (fraction >= 0.25f && fraction <= 0.75f) return;
  }
  NotifyPathPoint();
}

void ZActor::UpdateLookAt() {
  ZGEOM* target = GeomOf(m_lookAtRef);
  if (!target) return;
  // Stays at the target's origin unless the target is a character, whose head is looked at
  // instead.
  ZVec3 point{};
  if (auto* character = dynamic_cast<ZIKLNKOBJ*>(target)) {
    ZMat3 mat;
    character->GetBoneMatrix(character->GetHeadBone(), &mat, &point);
  }
  SetLookAt(WorldToLocalPoint(target->LocalToWorldPoint(point)));
}

void ZActor::AddUpperBodyPose() {
  const ZAnimRecord* anim = GetUpperBodyHoldAnim(GetFirstHandItem(), GetSecondHandItem());
  if (anim) AddPoseFrame(anim, m_phase - std::floor(m_phase), 1.0f, false, nullptr);
}

// Messages --------------------------------------------------------------------------------------------

void* ZActor::OnMessage(u32 message, uword data) {
  if (message == m_msg.pathResponse) {
    if (PathResponseData* response = ZMsgRecord<PathResponseData>::From(data)) FindPath(response);
    return nullptr;
  }
  // An id of 0 means that no message was configured, so it must not match. These two messages,
  // like the path response, end here and do not reach the base class.
  if (m_activateMessage && message == m_activateMessage) return AddRef(), nullptr;
  if (m_deactivateMessage && message == m_deactivateMessage) return Release(), nullptr;
  if (message == m_msg.camEnter) {
    m_inView = true;
    SnapToGround();
  } else if (message == m_msg.camLeave) {
    m_inView = false;
  } else if (message == m_msg.canPenetrate) {
    OnCanPenetrate(data);
  }
  // Camera and penetration messages are handled above even during a cut sequence; just the passing
  // on to the base class is held back then.
  if (!IsInCutSequence()) ZLNKWHANDS::OnMessage(message, data);
  return nullptr;
}

// Rifle-calibre rounds pass through an actor.
void ZActor::OnCanPenetrate(uword data) {
  ZCanPenetrateRecord* record = ZMsgRecord<ZCanPenetrateRecord>::From(data);
  // Each step of this chain may come up null, for example when the hit is not from a weapon item.
  // The answer in the record is then left as the sender set it.
  auto* weapon = record ? dynamic_cast<ZItemWeapon*>(record->weapon) : nullptr;
  auto* weaponTemplate = weapon ? dynamic_cast<ZItemTemplateWeapon*>(weapon->GetTemplate()) : nullptr;
  ZItemTemplateAmmo* ammo = weaponTemplate ? weaponTemplate->GetAmmoTemplate(0) : nullptr;
  if (!ammo) return;
  switch (ammo->GetType()) {
    case ZItemTemplateAmmo::AMMO_556:
    case ZItemTemplateAmmo::AMMO_762:
    case ZItemTemplateAmmo::AMMO_MG:
    case ZItemTemplateAmmo::AMMO_SNIPER:
      record->answer = 1;
      break;
    default:
      break;
  }
}

void ZActor::ReadProperties(DBLK* block) {
  ZLNKWHANDS::ReadProperties(block);
  // The block is read in sequence, so the order of the reads from here to NextGroup must match the
  // order in which the properties were written.
  block->GetMsgs(&m_activateMessage, 1);
  block->GetMsgs(&m_deactivateMessage, 1);
  auto* refs = new REFTAB(8, 0);
  block->GetRefTab(refs);
  delete m_refTable;
  // An empty table is stored as null, so that GetRefTable needs no separate count check to say
  // "none". The previous table is freed first, which makes a second read of the properties
  // possible.
  m_refTable = refs->GetCount() > 0 ? refs : (delete refs, nullptr);
  block->GetInts(&m_soundSet, 1);
  if (!m_soundSet) {
    ZGEOM* parent = GetParent();
    SysCom->SetSource(ZSRC)->Printf("WARNING: The actor '%s' is missing a soundset",
                                    parent ? parent->GetShownName() : "<NONAME>");
  }
  block->GetInts(&m_speechParam, 1);
  s32 recordIds[2] = {0, 0};
  block->GetInts(recordIds, 2);
  block->NextGroup();
  ZPrimControlBase* control = GetRendererPrimControl();
  // Runs backwards so that the first id is filed last: if both records name the same move type,
  // the first one wins.
  for (int i = 1; i >= 0; i--) {
    if (recordIds[i] && control) SetMoveTypeEntry(control->GetMoveTypeRecord(u32(recordIds[i])));
  }
}

// Animation --------------------------------------------------------------------------------------------

ZLnkAnimJob* ZActor::PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                              float speed) {
  constexpr u32 WalkingAnim = 0x40;
  constexpr u32 KeepWalking = 4;
  if (m_following && header && (header->Flags() & WalkingAnim)) {
    if (m_locomotionState == StateOnPathway) return nullptr;
    const ZVec3 travel = RootTravel(header);
    // The travel is compared squared, so the limit is a length of about 0.011 units. An animation
    // that stays below it plays without stopping the walk, and so does one started with the
    // KeepWalking flag.
    if (!(flags & KeepWalking) && Vec3Dot(travel, travel) > 1.0f / 8192.0f) {
      StopPathFollow(2, 1, false);
      m_following = 0;
      FinishPathFollow(IsAlive() != 0);
    }
  }
  return ZLNKWHANDS::PlayAnim(header, flags, startFrame, endFrame, speed);
}

bool ZActor::CanPlayMovingAnim(const ZAnimRecord* header, float from, float to, const ZMat3& mat,
                               const ZVec3& pos, float unused1, float unused2) {
  if (m_following && m_locomotionState == StateOnPathway) return false;
  return ZLNKWHANDS::CanPlayMovingAnim(header, from, to, mat, pos, unused1, unused2);
}

bool ZActor::UpdateTurn() { return m_following ? false : ZLNKWHANDS::UpdateTurn(); }

// The target list ----------------------------------------------------------------------------------

void ZActor::SetTargetable(bool on) {
  if (!on) return LeaveTargetList();
  if (!GameData) return;
  ZGEOM* carrier = PlacementCarrier();
  const s32 ref = s32(RefOf(carrier));
  // The list holds one record per carrier. If this actor's own record is found, just the flag is
  // brought in line; if another record already stands for the same carrier, nothing is added and
  // the flag is not raised.
  for (ZActorRecord* entry : GameData->actorRecords) {
    if (entry->ref != ref) continue;
    if (entry == &m_target) m_inTargetList = 1;
    return;
  }
  m_target.ref = ref;
  m_target.owner = this;
  m_target.pushRadius = ZActorRecord::DefaultPushRadius;
  m_target.pushMass = ZActorRecord::DefaultPushMass;
  m_target.pushable = 1;
  m_target.placedTime = ZActorRecord::NeverPlaced;
  carrier->GetWorldMatPos(&m_target.mat, &m_target.position);
  // The flag follows the list's answer, since GetTransform trusts the record whenever it is set.
  if (GameData->AddActorRecord(&m_target)) m_inTargetList = 1;
}

void ZActor::LeaveTargetList() {
  if (GameData) {
    auto& list = GameData->actorRecords;
    const s32 ref = s32(RefOf(PlacementCarrier()));
    for (int i = 0; i < list.count; i++) {
      if (list.entries[i]->ref == ref) {
        list.RemoveAt(i);
        break;
      }
    }
    // An entry named by another reference is still this actor's record: it goes as well.
    list.Remove(&m_target);
  }
  m_inTargetList = 0;
}

// Move types ----------------------------------------------------------------------------------------

s32 ZActor::MoveTypeFromName(const char* name) {
  if (!name) return MOVE_NONE;
  if (StrCmpNoCase(name, "Walk") == 0) return MOVE_WALK;
  if (StrCmpNoCase(name, "Run") == 0) return MOVE_RUN;
  // "User1" gives 1 + 3 = 4, and a bare "User" gives 3 because atoi answers 0 for no digits. The
  // number is not checked: "User5" gives 8, which SetMoveType refuses.
  if (StrNCmpNoCase(name, "User", 4) == 0) return atoi(name + 4) + MOVE_USER0;
  return MOVE_NONE;
}

s32 ZActor::MoveTypeIdFromName(const char* name) {
  for (const ColumnName& entry : ColumnNames) {
    if (name && StrCmpNoCase(entry.name, name) == 0) return entry.column;
  }
  SysCom->SetSource(ZSRC)->Printf("WARNING: MoveTypeId %s does not exist", name ? name : "");
  return 0;
}

u32 ZActor::GetMoveAnimFlags(s32 column) { return column >= 6 && column <= 10 ? 0x40c : 0x400; }

const ZAnimRecord* ZActor::SetMoveTypeUB() {
  m_upperBodyAnim = FindAnim("UB_Hold_Rifle");
  return m_upperBodyAnim;
}

void ZActor::SetMoveTypeEntry(const ZMoveTypeRecord* record) {
  if (!record) return;
  if (!IsKnownMoveType(record->moveType)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Move type %d of a move-type record is not 0 to 4",
                                    int(record->moveType));
    return;
  }
  // Only the pointer is kept, so the record must outlive the actor's use of it. A later record of
  // the same type replaces the earlier one, but the speeds follow only after a forced SetMoveType.
  m_moveTypes[record->moveType] = record;
}

const ZMoveTypeRecord* ZActor::CurrentRecord() const {
  return IsKnownMoveType(m_moveType) ? m_moveTypes[m_moveType] : nullptr;
}

ZMoveAnimOverride* ZActor::FindOverride(s32 moveType, s32 column) {
  for (ZMoveAnimOverride& entry : m_overrides) {
    // An offset of 0 marks a free slot, so leftover type and column numbers in it must not match.
    if (entry.entry.offset && entry.moveType == moveType && entry.column == column) return &entry;
  }
  return nullptr;
}

const ZMoveAnimEntry* ZActor::GetMoveTypeAnim(s32 column) {
  if (ZMoveAnimOverride* entry = FindOverride(m_moveType, column)) {
    // Every lookup rewrites this flag, and GetUpperBodyHoldAnim reads it, so even a plain query
    // for a column has a side effect.
    m_overrideInUse = 1;
    return &entry->entry;
  }
  m_overrideInUse = 0;
  const ZMoveTypeRecord* record = CurrentRecord();
  if (!record || column < 0 || column >= ZMoveTypeRecord::ColumnCount) return nullptr;
  return record->columns[column].offset ? &record->columns[column] : nullptr;
}

const ZAnimRecord* ZActor::ColumnAnim(s32 column) {
  const ZMoveAnimEntry* entry = GetMoveTypeAnim(column);
  return entry ? OffsetToAnim(entry->offset) : nullptr;
}

bool ZActor::SetMoveType(s32 index, bool force) {
  if (index == m_moveType && !force) return true;
  if (!IsKnownMoveType(index)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Move type %d is not 0 to 4", int(index));
    return false;
  }
  // The current type stays in force when the wanted one has no record, so a caller that needs the
  // change must check the result.
  if (!m_moveTypes[index]) return false;
  // Must be set before the calculations below, which look up their columns through the current
  // move type.
  m_moveType = index;
  ComputeStopDistances();
  m_forwardSpeed = ColumnSpeed(COLUMN_FORWARD, &m_forwardStride);
  float backwardStride = DefaultStride;
  // Stands in when the move type has no backward animation; the backward stride is needed only for
  // the call and is dropped.
  m_backwardSpeed = m_forwardSpeed;
  if (ColumnAnim(COLUMN_BACKWARD)) m_backwardSpeed = ColumnSpeed(COLUMN_BACKWARD, &backwardStride);
  if (m_column) SetMoveAnim(m_column, force);
  return true;
}

void ZActor::ComputeStopDistances() {
  const s32 columns[3] = {COLUMN_STOP, COLUMN_STOPLEFTLEG, COLUMN_STOPRIGHTLEG};
  for (float& distance : m_stopDistances) distance = 0.0f;
  for (int i = 0; i < 3; i++) {
    if (const ZAnimRecord* anim = ColumnAnim(columns[i])) m_stopDistances[i] = RootTravel(anim).Length();
    // Columns without an animation count as 0. Distances of 30, 45 and 0 make the last entry 45.
    m_stopDistances[3] = std::max(m_stopDistances[3], m_stopDistances[i]);
  }
}

// Speed and stride of a column's animation; 10 and 100 without one.
float ZActor::ColumnSpeed(s32 column, float* stride) {
  *stride = DefaultStride;
  const ZAnimRecord* anim = ColumnAnim(column);
  if (!anim) return DefaultSpeed;
  *stride = RootTravel(anim).Length();
  // Both end frames count. Frames 0 to 29 make 30; with a travel of 120 at 30 frames per second
  // the speed is 120 × 30 / 30 = 120 units per second.
  const s32 frames = anim->LastFrame() - anim->FirstFrame() + 1;
  return frames > 0 ? *stride * float(anim->FramesPerSecond()) / float(frames) : DefaultSpeed;
}

void ZActor::SetMoveAnimOverride(s32 moveType, s32 column, s32 offset, s32 extra) {
  // Overriding a column with what its record holds is no override at all.
  const ZMoveTypeRecord* own = IsKnownMoveType(moveType) ? m_moveTypes[moveType] : nullptr;
  if (own && column >= 0 && column < ZMoveTypeRecord::ColumnCount && own->columns[column].offset == offset &&
      own->columns[column].extra == extra)
    offset = 0;
  // With the offset turned to 0 there are two outcomes: an existing override is overwritten with 0
  // and its slot becomes free, or there is none and no slot is touched.
  ZMoveAnimOverride* slot = FindOverride(moveType, column);
  if (!slot && offset) {
    for (ZMoveAnimOverride& entry : m_overrides) {
      if (!entry.entry.offset) {
        slot = &entry;
        break;
      }
    }
    if (!slot) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: All %d move-anim overrides of %s are in use", OverrideCount,
                                      m_displayName.c_str());
      Z_FAIL("a move-anim override slot is free");
      return;
    }
  }
  if (slot) *slot = {moveType, column, {offset, extra}};
  // Forced, because the type stays the same while its animations may have changed; the speeds,
  // stop distances and current column are taken anew.
  SetMoveType(m_moveType, true);
}

const ZAnimRecord* ZActor::GetUpperBodyHoldAnim(ZItem* first, ZItem*) {
  if (m_following && m_locomotionState == StateOnPathway) return nullptr;
  if (m_overrideInUse || !m_following || GetFirstHand()->GetReachTarget().IsActive()) return nullptr;
  auto* weapon = dynamic_cast<ZItemWeapon*>(first);
  auto* weaponTemplate = weapon ? dynamic_cast<ZItemTemplateWeapon*>(weapon->GetTemplate()) : nullptr;
  if (!weaponTemplate) return nullptr;
  switch (weaponTemplate->GetType()) {
    case 2:  // SubMachineGun
    case 4:  // Rifle
    case 5:  // PumpGun
    case 6:  // ShotGun
      return m_upperBodyAnim;
    default:
      return nullptr;
  }
}

// Sound events ---------------------------------------------------------------------------------------

void ZActor::HandleSoundEvent(const ZHeardSoundEvents& events) {
  const u32 self = RefOf(this);
  for (int i = 0; i < events.count; i++) {
    const ZHeardSoundEvent& event = events.entries[i];
    // The actor does not react to sounds it made itself.
    if (event.first == self) continue;
    if (event.type == 0 || event.type >= std::size(SoundKinds)) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: undefined sound event");
      return;
    }
    const SoundKind& kind = SoundKinds[event.type];
    float reach = kind.reach;
    if (event.type == FootStepKind) {
      if (IsRunning()) reach = RunningFootStepReach;
      auto* player = dynamic_cast<ZPlayer*>(GeomOf(event.first));
      if (player && (player->GetControlFlags() & SilentSteps)) continue;
    }
    // A door heard at 1200 is dropped because its reach is 1000. A negative reach skips the test,
    // so a shot is delivered from any distance.
    if (reach >= 0.0f && event.distance > reach) continue;
    SendHeard(EngineMessageId(kind.message), event);
  }
}

void ZActor::SendHeard(u16 message, const ZHeardSoundEvent& event) {
  // The second value grows with distance: a sound 250 units away carries 2.5, so a larger number
  // means farther, not louder.
  ZHeardSoundRecord heard{event.position, event.distance * 0.01f, event.first, event.second};
  ZMsgRecord<ZHeardSoundRecord> sent(&heard);
  ReceiveMessage(message, sent.Data(), nullptr);
}

bool ZActor::AreaHolds(ZGEOM* area, const ZVec3& point, float margin) {
  ZBaseGeom* node = area ? area->GetNode() : nullptr;
  if (!node) return false;
  // The test is done in the area's own space, so a rotated box works as well. With a half size of
  // 50 and a margin of 10, a local x of 58 is inside and 61 is outside.
  const ZVec3 local = area->WorldToLocalPoint(point) - node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  return std::abs(local.x) <= half.x + margin && std::abs(local.y) <= half.y + margin &&
         std::abs(local.z) <= half.z + margin;
}

// Dying -----------------------------------------------------------------------------------------------

s32 ZActor::Die() {
  if (!IsAlive()) return 0;
  StopSpeech();
  SetTargetable(false);
  // Cleared before the walk is stopped and the messages go out, so handlers already see a dead
  // actor and a nested Die returns 0.
  m_alive = 0;
  if (m_locomotionState == StateOnPathway) {
    ReleasePathway();
    m_locomotionState = 0;
  }
  // With no column set, a later SetMoveType does not start a move animation on the body.
  m_column = 0;
  // Only a walk in progress is reported as cancelled.
  if (m_following || m_path) {
    StopPathFollow(2, 4, false);
    FinishPathFollow(false);
  }
  CancelHandAction();
  SendMessage(this, EngineMessageId("InventoryOwnerDied"), 0);
  return 1;
}

void ZActor::OnDieMessage(const ZVec3&, const ZVec3&, s32, u32) { Die(); }

void ZActor::Revive() {
  SetAlive(1);
  // Needs the life flag's partner state rebuilt: the record is entered anew at the carrier's
  // present placement and counts as not yet placed. The walk that death stopped is not resumed.
  SetTargetable(true);
}

void ZActor::DumpAI() {
  // A path request shown as 305419896 is RequestInProgress (0x12345678), meaning that RequestPath
  // is still inside the pathfinder's call.
  SysCom->SetSource(ZSRC)->Printf(
      "AI of %s: alive %d, locomotion state %d, destination (%.1f %.1f %.1f), "
      "path request %d, stop reason %d (%d)",
      GetShownName(), int(m_alive), int(m_locomotionState), double(m_destination.x), double(m_destination.y),
      double(m_destination.z), int(m_pendingRequest), int(m_stopReason), int(m_stopValue));
}
