// The spline mover's class, its start, its frame and its messages.
#include "engine/shared/vehicles/zmoveonspline.h"

#include <cmath>
#include <cstring>

#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

// Runs something that travels along a spline: children are sorted out before start, a start
// sequence sets up path, sight registration, wreck and sounds, and a frame call then drives it.
// PreInit must have found the body and boxes before PostInit, or PostLoad after a load, runs the
// start sequence. Each frame the path advances first, then the vehicle hook, the arrival messages,
// the sounds, the child animation and the wreck follow. Sight messages fill a small seer list,
// which GetBestSeer prunes when it is asked. Scripts can remove the mover during a call, so its
// own reference is tested after steps that may reach them.
ZGEOM_CLASSINFO(ZMoveOnSpline, "ZGROUP", ZMoveOnSpline::TypeId, 0);

namespace {

constexpr const char* TrackerName = "TrackLinkObjects";
constexpr const char* TrackerRoutine = "CheckVisible";
constexpr float HalfPi = 1.5707964f;

// A geom without a name matches nothing. WildcardCompare answers 0 for a match, like strcmp.
bool NameMatches(ZGEOM* geom, const char* pattern) {
  return geom->GetName() && WildcardCompare(geom->GetName(), pattern) == 0;
}

// The name alone is not enough: the child must also be a standard object, so a group or helper
// with "Body" in its name is passed over.
bool IsBodyCandidate(ZGEOM* child) {
  return (NameMatches(child, "*CollisionBox*") || NameMatches(child, "*Coli*") ||
          NameMatches(child, "*Body*")) &&
         child->IsKindOf(GEOMTYPE_ZSTDOBJ);
}

// Copies the float's bits rather than converting its value, because table records and message
// words are integers. 1.0f becomes 0x3F800000, not 1; GetFreeGroundBox does the reverse copy.
uword FloatWord(float value) {
  u32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// The message ids are looked up once here, so OnMessage and CheckDestination can work with plain
// numbers. The matrices start as identity because their member initialisers leave them zeroed.
ZMoveOnSpline::ZMoveOnSpline(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZGROUP(info, name, node),
      m_path(std::make_unique<CMoveAlongPath>()),
      m_msgEnterCamera(EngineMessageId("CAM_ENTERCAMERA")),
      m_msgReachedDest(EngineMessageId("MsgReachedDest")),
      m_msgPreReachedDest(EngineMessageId("MsgPreReachedDest")),
      m_msgProjectileHit(EngineMessageId("ProjectileHit")),
      m_msgObjectVisible(EngineMessageId("ObjectVisible")),
      m_msgObjectNotVisible(EngineMessageId("ObjectNotVisible")),
      m_msgAnimDone(EngineMessageId("MOS_AnimDone")),
      m_msgActivate(EngineMessageId("Activate")),
      m_msgTargetForVehicle(EngineMessageId("TargetForVehicle")),
      m_msgNotTargetForVehicle(EngineMessageId("NotTargetForVehicle")) {
  m_homeMat.SetIdentity();
  m_workMat.SetIdentity();
  m_animStartMat.SetIdentity();
  m_animReservedMat.SetIdentity();
  // Pairs with ForgetInGameData in the destructor; without that call the game data would keep a
  // pointer to a deleted mover.
  if (GameData) GameData->AddSplineMover(this);
}

ZMoveOnSpline::~ZMoveOnSpline() { ZGameData::ForgetInGameData(this); }

float ZMoveOnSpline::GameSeconds() { return EngineSeconds(); }
float ZMoveOnSpline::FrameSeconds() { return MoveFrameSeconds(); }

// Properties ----------------------------------------------------------------------------------------

void ZMoveOnSpline::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  // The values are read strictly in block order. The three words must be there; what follows is
  // recognised by its type alone.
  s32 words[3] = {};
  block->GetInts(words, 3);
  m_pathRef = u32(words[0]);
  m_seerListRef = u32(words[1]);
  m_soundSet = u32(words[2]);
  // The optional references fill wreck first, then debris group, and the loop ends at the first
  // entry of another type. A single reference is therefore always the wreck; a debris group cannot
  // be given without one.
  for (u32* ref : {&m_wreck, &m_debrisGroup}) {
    if (block->GetType() != DBLK_GEOMREF) break;
    s32 value = 0;
    block->GetInts(&value, 1);
    *ref = u32(value);
  }
  if (block->GetType() == DBLK_LONG) {
    bool keep = false;
    block->GetBools(&keep, 1);
    m_keepUpdating = keep ? 1 : 0;
  }
  block->NextGroup();
}

// Initialisation ------------------------------------------------------------------------------------

void ZMoveOnSpline::PreInit() {
  if (!CallEvent(EVENT_INIT, 0, 0, nullptr)) return;  // a routine took the mover away
  ZGROUP::PreInit();
  SortOutChildren();
  if (m_bodyRef) {
    AttachBodyForwarder();
    return;
  }
  zstring name;
  GetName(&name, true);
  // Reached when no child passed IsBodyCandidate. The full name is logged before the fatal-error
  // hook, so the message is out even if the hook does not return.
  SysCom->SetSource(ZSRC)->Printf("ERROR: no [*body*] found in vehicle [%s]", name.c_str());
  // Should the hook return, the mover runs without a body.
  CallFatalErrorHook();
}

void ZMoveOnSpline::SortOutChildren() {
  // Cleared first so that a second run does not add the boxes twice.
  m_bodyRef = 0;
  m_exitBoxes.Clear();
  m_groundBoxes.Clear();
  for (ZBaseGeom* node = GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* child = node->GetOwner();
    if (!child) continue;
    // The first candidate in child order becomes the body. Later candidates fall through to the
    // box tests and are otherwise ignored, so the order of the children in the scene matters.
    if (!m_bodyRef && IsBodyCandidate(child)) {
      m_bodyRef = RefOf(child);
    } else if (NameMatches(child, "Exit_Box_*")) {
      child->SetHidden(true);
      m_exitBoxes.Add(RefOf(child));
    } else if (NameMatches(child, "Ground_Box_*")) {
      child->SetHidden(true);
      // The record holds the box's reference in word 0 and four data words after it. Word 1 is the
      // time in seconds at which the reservation ends, as float bits; 0.0 makes the box free as
      // soon as the clock has passed zero.
      uword* record = m_groundBoxes.Add(RefOf(child));
      for (int i = 1; i <= 4; ++i) record[i] = 0;
      record[1] = FloatWord(0.0f);
    }
  }
}

// The body passes what it hears on to the mover.
void ZMoveOnSpline::AttachBodyForwarder() {
  ZGEOM* body = GeomOf(m_bodyRef);
  if (!body) return;
  if (ZEventBase* forwarder = body->CreateEvent("ZGEOM_MsgForward", -1)) {
    // Initialises the routine only while its flag is clear, so one that is already initialised
    // does not get EVENT_INIT twice.
    if (!(forwarder->GetFlags() & ROUTINE_INITIALISED)) forwarder->CallTimed(EVENT_INIT, 0, 0);
  }
  body->SetExtraFlag(true);
}

void ZMoveOnSpline::PostInit() {
  // The reference is taken before the group's PostInit, which starts the script. If the script
  // deletes the mover, members can no longer be read, but the local copy can still be tested.
  u32 self = RefOf(this);
  ZGROUP::PostInit();
  if (!RefAlive(self)) return;
  RunStartSequence();
}

void ZMoveOnSpline::PostLoad() {
  ZGROUP::PostLoad();
  // Runs before the start sequence adds the frame call, so the animation has its keys, or has been
  // dropped, before a frame can use it.
  RestoreAnimChunk();
  RunStartSequence();
}

// The keys live with the scene, not in the save: a running animation finds them on its child again.
void ZMoveOnSpline::RestoreAnimChunk() {
  ZGEOM* child = GeomOf(m_animChild);
  const u8* chunk = child ? child->FindChunkItem(ZRunMatPosAnim::ChunkTag) : nullptr;
  m_anim.SetChunk(chunk);
  if (!chunk) {
    // Without a child or keys the animation is forgotten rather than left pointing at a child it
    // cannot play on.
    m_animChild = 0;
    return;
  }
  m_anim.SetFrameStart(m_anim.GetFrameStart());
  m_anim.SetFrameEnd(m_anim.GetFrameEnd());
}

void ZMoveOnSpline::RunStartSequence() {
  AddClassCall(EVENT_FRAME, 0);  // FrameUpdate every frame
  SetPath(m_pathRef, 0.0f);
  RegisterWithTracker();
  MakeWreckCopy();
  InitSounds();
}

CCheckVisible* ZMoveOnSpline::Tracker() {
  ZGEOM* tracker = GeomOf(m_trackerRef);
  return tracker ? dynamic_cast<CCheckVisible*>(tracker->FindEvent(TrackerRoutine)) : nullptr;
}

// The mover registers as a seer of every character on its seer list; the characters' sight of it
// comes back as ObjectVisible and ObjectNotVisible.
void ZMoveOnSpline::RegisterWithTracker() {
  // Set to -1 before anything can fail: each early return then leaves the mover unregistered, and
  // IsVisibleTo answers false.
  m_visibilityId = -1;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZGEOM* tracker = root ? root->FindChild(TrackerName) : nullptr;
  m_trackerRef = RefOf(tracker);
  CCheckVisible* checker = Tracker();
  if (!checker) return;
  u16 seerObjectAdd = EngineMessageId("Msg_SeerObjectAdd");
  u16 setVisOffset = EngineMessageId("Msg_SetVisOffset");
  // The sight point is raised by the bounding height plus GetVisHeight. A mover 150 high with the
  // default of 100 gets an offset of (0, 250, 0).
  float height = GetNode()->GetBoundSize().y + GetVisHeight();
  u32 self = RefOf(this);
  auto* list = dynamic_cast<ZLIST*>(GeomOf(m_seerListRef));
  int count = list ? list->GetMemberCount() : 0;
  // Each character takes two messages, first the pair of mover and character, then the offset for
  // the mover. The records are locals, so they only live for the duration of the send.
  for (int i = 0; i < count; ++i) {
    ScriptMessageRecord add;
    add.words[0] = self;
    add.words[1] = list->GetMember(i);
    ZMsgRecord<ScriptMessageRecord> addScope(&add);
    SendMessage(tracker, seerObjectAdd, addScope.Data());
    ScriptMessageRecord offset;
    offset.words[0] = self;
    offset.words[1] = FloatWord(0.0f);
    offset.words[2] = FloatWord(height);
    offset.words[3] = FloatWord(0.0f);
    ZMsgRecord<ScriptMessageRecord> offsetScope(&offset);
    SendMessage(tracker, setVisOffset, offsetScope.Data());
  }
  // Asked for last, since the registration is made by the messages above.
  m_visibilityId = checker->FindSeer(self);
}

// The wreck of the level stays switched off; a copy of it at the root is what demolition shows.
void ZMoveOnSpline::MakeWreckCopy() {
  ZGEOM* wreck = GeomOf(m_wreck);
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // Both are needed before anything changes; otherwise m_wreck keeps the reference it had.
  if (!wreck || !root) return;
  wreck->Deactivate();
  ZMat3 identity;
  identity.SetIdentity();
  ZVec3 origin{};
  ZGEOM* copy = wreck->DuplicateAndInit(root, &identity, &origin, nullptr, nullptr, nullptr, true);
  // From here m_wreck names the copy, so later uses never touch the level's own wreck. The copy is
  // switched off too and stays unseen until it is needed.
  m_wreck = RefOf(copy);
  if (copy) copy->Deactivate();
}

// The frame -------------------------------------------------------------------------------------------

void ZMoveOnSpline::FrameUpdate() {
  // The vehicle hook, the arrival messages and the animation can each lead to the mover's removal.
  // After each of them the reference is tested before another member is used.
  u32 self = RefOf(this);
  if (m_path->GetSpline()) {
    m_path->Update();
    UpdateVehicle();
    if (!RefAlive(self)) return;
    CheckDestination();
    if (!RefAlive(self)) return;
    UpdateSounds();
    UpdateMatPosAnim();
    if (!RefAlive(self)) return;
    UpdateWreck();
  } else if (m_keepUpdating) {
    UpdateVehicle();
    if (RefAlive(self)) UpdateWreck();
  }
}

void ZMoveOnSpline::CheckDestination() {
  u32 self = RefOf(this);
  float distance = m_path->GetDistToDest();
  if (!m_preReachedSent && distance <= m_preReachDistance) {
    // The flag is set before the message goes out. A script that answers with SetDestination
    // clears both flags, and setting this one afterwards would silence the new destination.
    m_preReachedSent = 1;
    ReceiveMessage(m_msgPreReachedDest, 0, this);
    if (!RefAlive(self)) return;
  }
  // Tested after the early notice, so when both distances are met in one frame the script still
  // hears MsgPreReachedDest first.
  if (!m_reachedSent && distance <= ArrivalDistance) {
    m_reachedSent = 1;
    ReceiveMessage(m_msgReachedDest, 0, this);
  }
}

// Messages ---------------------------------------------------------------------------------------------

void* ZMoveOnSpline::OnMessage(u32 message, uword data) {
  if (message == m_msgEnterCamera) {
    if (m_path->GetSpline() || m_keepUpdating) OnEnterCamera();
  } else if (message == m_msgObjectVisible && data) {
    u32 seer = u32(data);
    // The switch only governs telling the seer; the list is kept up to date either way. The notice
    // is also sent when the seer is already listed or the list is full.
    if (m_reportVisibility) OnSeen(seer, m_visibilityValue);
    AddSeer(seer);
  } else if (message == m_msgObjectNotVisible && data) {
    u32 seer = u32(data);
    if (m_reportVisibility) OnUnseen(seer, m_visibilityValue);
    int index = FindSeer(seer);
    if (index >= 0) RemoveSeerAt(index);
  }
  return ZGROUP::OnMessage(message, data);
}

void ZMoveOnSpline::OnSeen(u32 seer, s32 value) {
  ZScriptEventSender("TargetForVehicle", {RefOf(this), value}).SendTo(GeomOf(seer), this);
}

void ZMoveOnSpline::OnUnseen(u32 seer, s32 value) {
  ZScriptEventSender("NotTargetForVehicle", {RefOf(this), value}).SendTo(GeomOf(seer), this);
}

// Seers -------------------------------------------------------------------------------------------------

int ZMoveOnSpline::FindSeer(u32 seer) const {
  for (int i = 0; i < m_seerCount; ++i)
    if (m_seers[i] == seer) return i;
  return -1;
}

void ZMoveOnSpline::AddSeer(u32 seer) {
  if (FindSeer(seer) >= 0) return;
  if (m_seerCount >= MaxSeers) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s is seen by more than %d characters; %s is not kept",
                                    GetShownName(), MaxSeers,
                                    GeomOf(seer) ? GeomOf(seer)->GetShownName() : "<NONAME>");
    return;
  }
  m_seers[m_seerCount++] = seer;
}

void ZMoveOnSpline::RemoveSeerAt(int index) {
  // The last entry fills the gap, so removal is quick but the order changes: removing A from A, B,
  // C leaves C, B. The index must be valid, and a loop must test the same place again.
  m_seers[index] = m_seers[--m_seerCount];
  m_seers[m_seerCount] = 0;
}

bool ZMoveOnSpline::IsSeerUsable(ZGEOM* seer) {
  if (!seer) return false;
  // Actors must be alive, flagged for the game and activated at least once over; players need only
  // be alive. Other kinds of geom count as usable as long as they exist.
  if (seer->IsKindOf(ZActor::TypeId)) {
    auto* actor = dynamic_cast<ZActor*>(seer);
    return actor && !actor->IsDead() && actor->IsGameFlagSet() && actor->GetActivationCount() != 0;
  }
  if (seer->IsKindOf(ZPlayer::TypeId)) {
    auto* player = dynamic_cast<ZPlayer*>(seer);
    return player && !player->IsDead();
  }
  return true;
}

u32 ZMoveOnSpline::GetBestSeer() {
  u32 best = 0;
  u32 player = 0;
  for (int i = 0; i < m_seerCount;) {
    ZGEOM* seer = GeomOf(m_seers[i]);
    if (!IsSeerUsable(seer)) {
      // The last entry moves into this place: it is tested next.
      RemoveSeerAt(i);
      continue;
    }
    if (!best) best = m_seers[i];
    // The loop does not stop at a player: the rest of the list still has to be pruned, and a later
    // player replaces an earlier one.
    if (seer->IsKindOf(ZPlayer::TypeId)) player = m_seers[i];
    ++i;
  }
  return player ? player : best;
}

bool ZMoveOnSpline::IsVisibleTo(u32 ref) {
  if (m_visibilityId < 0) return false;
  CCheckVisible* checker = Tracker();
  return checker && checker->CanSee(m_visibilityId, ref);
}

// Path operations --------------------------------------------------------------------------------------

void ZMoveOnSpline::SetPath(u32 pathRef, float start) { m_path->SetPathByRef(pathRef, start); }

void ZMoveOnSpline::SetNextPath(u32 pathRef, float start) { m_path->SetNextPath(pathRef, start); }

void ZMoveOnSpline::SetSpeedParams(float cruise, float acceleration, float deceleration, float curveSpeed) {
  m_path->SetSpeedParams(cruise, acceleration, deceleration);
  m_curveSpeed = curveSpeed;
}

void ZMoveOnSpline::InitAt(float param) { m_path->InitAt(param); }
float ZMoveOnSpline::GetPathLength() { return m_path->GetLength(); }
u32 ZMoveOnSpline::GetPathRef() { return RefOf(m_path->GetSpline()); }
float ZMoveOnSpline::ParamNearestToGeom(u32 ref, float step) { return m_path->ParamNearestToGeom(ref, step); }
float ZMoveOnSpline::GetSplinePos() { return m_path->GetSplinePos(); }
float ZMoveOnSpline::ParamAtDistance(float distance) { return m_path->ParamAtDistance(distance); }

void ZMoveOnSpline::SetDestination(float param, bool brake) {
  m_path->SetDestination(param, brake);
  // Arms both messages for the new destination. The flags start out set, so a mover that was never
  // given a destination sends neither.
  m_reachedSent = 0;
  m_preReachedSent = 0;
}

bool ZMoveOnSpline::IsAheadOnPath(float param) {
  // The facing is flattened to the ground plane and scaled to length 1, unless it is zero, which
  // would divide by zero. Facing (0, 0, 1) with tangent (0.6, 0, 0.8) is about 37 degrees apart
  // and counts as ahead; tangent (0.6, 0, -0.8) is about 143 and does not.
  ZVec3 facing = {m_homeMat.r[0].x, 0.0f, m_homeMat.r[0].z};
  if (!facing.IsZero()) facing = facing * (1.0f / facing.Length());
  ZVec3 point{}, tangent{};
  m_path->GetPointTangent(&point, &tangent, param);
  return MoveAngleBetween(facing, tangent) < HalfPi;
}

// Geoms ------------------------------------------------------------------------------------------------

void ZMoveOnSpline::GetGeomCentreByRef(ZVec3* out, u32 ref) { GetGeomCentre(out, GeomOf(ref)); }

void ZMoveOnSpline::GetGeomCentre(ZVec3* out, ZGEOM* geom) {
  *out = {};
  if (!geom) return;
  auto* character = geom->IsKindOf(ZCTRLIKLNKOBJ::TypeId) ? dynamic_cast<ZCTRLIKLNKOBJ*>(geom) : nullptr;
  if (character) {
    ZVec3 head{}, pelvis{};
    // Bone positions are in the character's own space, so each is taken to world space before the
    // two are averaged.
    character->GetBonePosition(character->GetHeadBone(), &head);
    character->GetBonePosition(character->GetPelvisBone(), &pelvis);
    *out = (character->LocalToWorldPoint(head) + character->LocalToWorldPoint(pelvis)) * 0.5f;
    return;
  }
  ZMat3 mat;
  geom->GetWorldMatPos(&mat, out);
}

bool ZMoveOnSpline::IsGeomUsable(u32 ref) {
  ZGEOM* geom = GeomOf(ref);
  if (!geom) return false;
  auto* character = geom->IsKindOf(ZCTRLIKLNKOBJ::TypeId) ? dynamic_cast<ZCTRLIKLNKOBJ*>(geom) : nullptr;
  if (!character) return true;
  return !character->IsDead() && !geom->GetNode()->Has(ZBaseGeom::Inactive);
}

u32 ZMoveOnSpline::GetRandomExitBox() {
  int count = m_exitBoxes.GetCount();
  // An empty table must leave here, as the remainder below would divide by zero.
  if (!count || !SysInterface) return 0;
  return u32(m_exitBoxes.GetAt(SysInterface->Random(ZSRC) % count));
}

u32 ZMoveOnSpline::GetFreeGroundBox() {
  float now = GameSeconds();
  REFTABITER it;
  m_groundBoxes.StartLoop(&it);
  while (uword* record = m_groundBoxes.GetNextRecordNoCheck(&it)) {
    float release;
    u32 bits = u32(record[1]);
    std::memcpy(&release, &bits, sizeof release);
    // A box is free only once its release time lies strictly in the past. Reserving at tick 10240
    // stores (10240 + 20480) / 1024 = 30.0, so the box is handed out again just after second 30.
    if (release < now) {
      record[1] = FloatWord(float(EngineNow() + GroundBoxReserveTicks) * (1.0f / 1024.0f));
      return u32(record[0]);
    }
  }
  return 0;
}
