// The actor interface's methods that need more than one call of the character: paths and
// positions, debug drawings, messages, targets and squad, placing, ragdoll, speech, weapons, cover
// poses and mission targets.
#include <cmath>
#include <vector>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/cplayerstats.h"
#include "LWBackground/entitytracker.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/lwcoverlist.h"
#include "LWBackground/reservable.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zlwsquad.h"
#include "LWInterfaces/zlwactorif.h"
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zrand.h"

namespace {

constexpr float AwayDistance = 750.0f;
constexpr float SewerReach = 1000.0f;
constexpr float NoSpot = 1000000.0f;
// A high cover's side pose: the step aside and forward, and the turn about the vertical.
constexpr float HighSideStep = 49.268f, HighForwardStep = 22.386f, HighTurn = 2.498792741f;
constexpr float BoxHalfSize = 10.0f;
constexpr float DegreesToRadians = 0.017453292f;
constexpr float TargetSearchRadius = 3000.0f;
constexpr u32 BoxTypeId = 0x2000E1;
constexpr u32 BoxColour = 0x7F7F8F;

const char* NameOf(ZGEOM* geom) { return geom->GetName() ? geom->GetName() : "<NONAME>"; }

ZROOM* Root() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Debug lines take the negated next random number as their colour.
void DrawLine(const ZVec3& from, const ZVec3& to) {
  const s32 random = SysInterface ? SysInterface->Random(ZSRC) : 0;
  if (ZROOM* root = Root()) root->AddDebugLine(from, to, u32(-random));
}

void DrawBox(const ZVec3& at) {
  ZMat3 identity;
  identity.SetIdentity();
  if (ZROOM* root = Root())
    root->AddDebugBox(identity, at, {BoxHalfSize, BoxHalfSize, BoxHalfSize}, BoxColour, 0);
}

u32 ArgumentCount(ScriptCall& c) {
  MethodCall_t* call = c.GetCall();
  return call->arguments ? call->arguments->GetCount() : 0;
}

// Each receiver is resolved just before its turn, so a receiver that deletes another is safe.
void SendToEach(ZGEOM* sender, const std::vector<u32>& receivers, const char* name, const uword (&words)[2]) {
  const u32 senderRef = ZGEOM::RefOf(sender);
  for (u32 receiver : receivers) {
    ZScriptEventSender event(name, {u32(words[0]), u32(words[1])}, ZScriptEventSender::Name::Own);
    event.SendTo(ZGEOM::GeomOf(receiver), ZGEOM::GeomOf(senderRef));
  }
}

ZLWLevelController* LevelController() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

ZGameOSD* PlayerOneHud() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(0) : nullptr;
}

// Key 2 works on targets (kind 0), key 3 on prisoners (kind 1), other keys on nothing (-1).
int ObjectiveKind(ZLWActor* actor) {
  const TeamMember* team = actor ? actor->GetTeam() : nullptr;
  const s32 key = team ? team->GetRole() : 0;
  return key == 2 ? 0 : key == 3 ? 1 : -1;
}

// The head bone in world space, raised by 50.
ZVec3 HeadPosition(ZLWActor* actor) {
  ZMat3 mat;
  ZVec3 pos{};
  actor->GetBoneMatrix(actor->GetHeadBone(), &mat, &pos);
  ZGEOM* parent = actor->GetParent();
  ZVec3 head = parent ? parent->LocalToWorldPoint(pos) : pos;
  head.y += 50.0f;
  return head;
}

bool ParentInactive(ZLWActor* actor) {
  ZGEOM* parent = actor->GetParent();
  ZBaseGeom* node = parent ? parent->GetNode() : nullptr;
  return node && (node->GetFlags() & ZBaseGeom::Inactive) != 0;
}

// How far a cover pose stands out from its spot: the player's side crouches lower.
float CoverHeight(ZLWActor* actor) { return actor->GetTeamId() == 0 ? 50.0f : 65.0f; }

// The path length from the character to the point; -1 without a pathfinder.
float PathLength(ZLWActor* actor, const ZVec3& to) {
  ZPathfinder3* pathfinder = actor->GetPathfinder();
  return pathfinder ? pathfinder->FindPathLength(WorldPositionOf(actor), to) : -1.0f;
}

// The geom carrying the character's visibility checker (its tracked-objects list).
ZGEOM* VisibilityCheckerGeom(ZLWActor* actor) {
  CCheckVisible* checker = actor->GetVisibilityChecker();
  return checker ? checker->GetOwner() : nullptr;
}

// How long a started sound plays; 0 when none started.
float SoundDuration(u32 sound) {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = sound && database ? database->GetSoundObject(sound) : nullptr;
  return record ? record->timeLeft : 0.0f;
}

// Whether the character's bone modifier runs its ragdoll.
bool RagdollActive(ZLWActor* actor) {
  ZBoneModifyBase* modifier = actor->GetBoneModifier();
  return modifier && modifier->IsRagdollActive();
}

// A debug line drawn once and moved on later calls.
void ShowLine(int* handle, const ZVec3& from, const ZVec3& to, u32 colour) {
  ZROOM* root = Root();
  if (!root) return;
  if (*handle >= 0) root->RemoveDebugLine(*handle);
  *handle = root->AddDebugLine(from, to, colour);
}

// Without a squad: the preferred character when seen, then the first other hostile character the
// level's tracker finds within 3000 that the character sees (priority 1 either way).
u32 FindOwnTarget(ZLWActor* actor, u32 preferredRef, s32* priority) {
  u32 target = 0;
  ZGEOM* preferred = ZGEOM::GeomOf(preferredRef);
  auto* preferredCharacter = dynamic_cast<ZLNKOBJ*>(preferred);
  if (preferredCharacter && preferredCharacter->GetTeamMember() && actor->CanSee(preferred)) {
    target = preferredRef;
    *priority = 1;
  }
  ZLWGameData* data = ZLWGameData::Get();
  const TeamMember* team = actor->GetTeam();
  if (!data || !data->entityTracker || !team) return target;
  int cursor = -1;
  while (ZLNKOBJ* found = data->entityTracker->FindNear(WorldPositionOf(actor), TargetSearchRadius, &cursor,
                                                        team->GetHostileMask())) {
    if (found == actor || found == preferred || !actor->CanSee(found)) continue;
    *priority = 1;
    return ZGEOM::RefOf(found);
  }
  return target;
}

}  // namespace

// Without a pathfinder every point passes.
void ZLWActorIf::CheckPosition(ScriptCall& c) {
  ZLWActor* actor = Bound("CheckPosition");
  if (!actor || !c.Has(3)) return c.SetInt(0, 0);
  ZPathfinder3* pathfinder = actor->GetPathfinder();
  if (!pathfinder) {
    ZLOG("Warning: Missing pathfinder. LWActor.CheckPosition() returned true");
    return c.SetInt(0, 1);
  }
  c.SetBool(0, pathfinder->IsWalkable(c.Vector(0)));
}

void ZLWActorIf::GetPathLengthToPos(ScriptCall& c) {
  ZLWActor* actor = Bound("GetPathLengthToPos");
  if (!actor || !c.Has(3)) return c.SetFloat(0, 0.0f);
  c.SetFloat(0, PathLength(actor, c.Vector(0)));
}

void ZLWActorIf::GetPathLengthToRef(ScriptCall& c) {
  ZLWActor* actor = Bound("GetPathLengthToRef");
  ZGEOM* target = actor && c.Has(1) ? ZGEOM::GeomOf(c.Payload(0)) : nullptr;
  if (!target) return c.SetFloat(0, 0.0f);
  c.SetFloat(0, PathLength(actor, WorldPositionOf(target)));
}

// Answers what the hand reached for before; 0 lets go at once, a new target replaces the old one.
void ZLWActorIf::ReachForRef(ScriptCall& c) {
  ZLWActor* actor = Bound("ReachForRef");
  const u32 target = c.Has(1) ? u32(c.CheckedInt(0)) : 0;
  const u32 current = actor ? actor->GetLinkTargetRef() : 0;
  c.SetInt(0, s32(current));
  if (!actor || !c.Has(1)) return;
  if (target == 0 || (current != 0 && current != target)) actor->ReleaseLinkTarget(0.0f, nullptr);
  if (target == 0) return;
  actor->SetLinkTarget(target, {0.0f, 0.0f, 0.0f}, 0.5f, nullptr);
  actor->ClearHitCount();
}

// Points the hand at the target, turned aside by the angle (degrees) about the character.
void ZLWActorIf::PointHandAtRef(ScriptCall& c) {
  ZLWActor* actor = Bound("PointHandAtRef");
  ZGEOM* target = actor && c.Has(2) ? ZGEOM::GeomOf(c.Payload(0)) : nullptr;
  if (!target) return;
  const float angle = c.Float(1);
  const ZVec3 to = WorldPositionOf(target);
  if (ZItemWeapon* weapon = actor->GetFirstHandWeapon()) weapon->SetPrecisionFactor(0.0f);
  const ZVec3 line = to - WorldPositionOf(actor);
  ZVec3 side{-line.z, 0.0f, line.x};
  const float sideLength = side.Length();
  if (sideLength > 0.0f) side = side * (line.Length() * std::tan(angle * DegreesToRadians) / sideLength);
  // The hands take a point aim in world space.
  actor->SetLinkTarget(0, {to.x + side.x, to.y + 100.0f, to.z + side.z}, 0.05f, nullptr);
}

void ZLWActorIf::DrawLineToRef(ScriptCall& c) {
  ZLWActor* actor = Bound("DrawLineToRef");
  if (!actor || !c.Has(1)) return;
  ZGEOM* target = ZGEOM::GeomOf(c.Payload(0));
  if (!target) {
    ZLOG("ERROR: %s! ZLWActorIf::DrawLineToRef NULL pointer", NameOf(actor));
    return;
  }
  DrawLine(WorldPositionOf(actor), target->LocalToWorldPoint({0.0f, 100.0f, 0.0f}));
}

void ZLWActorIf::DrawLineToPos(ScriptCall& c) {
  ZLWActor* actor = Bound("DrawLineToPos");
  if (actor && c.Has(3)) DrawLine(WorldPositionOf(actor), c.Vector(0));
}

void ZLWActorIf::DrawBoxAtRef(ScriptCall& c) {
  ZGEOM* target = Bound("DrawBoxAtRef") && c.Has(1) ? ZGEOM::GeomOf(c.Payload(0)) : nullptr;
  if (target) DrawBox(WorldPositionOf(target));
}

void ZLWActorIf::DrawBoxAtPos(ScriptCall& c) {
  if (Bound("DrawBoxAtPos") && c.Has(3)) DrawBox(c.Vector(0));
}

void ZLWActorIf::GetPrimaryWeaponMode(ScriptCall& c) {
  ZLWActor* actor = Bound("GetPrimaryWeaponMode");
  c.SetInt(0, actor ? actor->GetWeaponMode(false) : -1);
}

void ZLWActorIf::ReleaseWeapons(ScriptCall&) {
  if (ZLWActor* actor = Bound("ReleaseWeapons")) actor->ReleaseWeapons();
}

void ZLWActorIf::SetAnimVariant(ScriptCall& c) {
  ZLWActor* actor = Bound("SetAnimVariant");
  if (actor && c.Has(1)) actor->SetAnimVariant(c.Int16(0));
}

// The character's visibility checker answers into the record it is sent.
void ZLWActorIf::CheckVisibleTo(ScriptCall& c) {
  ZLWActor* actor = Bound("CheckVisibleTo");
  if (!actor || !c.Has(2)) return c.SetInt(0, 0);
  ScriptMessageRecord record;
  record.words[0] = c.Payload(0);
  record.words[1] = c.Payload(1);
  ZGEOM* checker = VisibilityCheckerGeom(actor);
  if (checker) {
    ZMsgRecord<ScriptMessageRecord> scope(&record);
    actor->SendMessageToRef(ZGEOM::RefOf(checker), LevelObjects::Message("Msg_CheckVisibleTo"), scope.Data());
  }
  c.SetInt(0, s32(u8(record.words[2])));
}

void ZLWActorIf::SetPostureCheck(ScriptCall& c) {
  ZLWActor* actor = Bound("SetPostureCheck");
  if (actor && c.Has(1)) actor->SetPostureCheck(c.Int(0) != 0);
}

// Three arguments send {a, 0}, four {a, b}; any other count stops in the fatal-error hook.
void ZLWActorIf::PostMessageToRef(ScriptCall& c) {
  ZLWActor* actor = Bound("PostMessageToRef");
  const u32 count = ArgumentCount(c);
  if (count != 3 && count != 4) {
    ZLOG("RAISE_EXCEPTION %s", "PostMessageToRef takes three or four arguments");
    CallFatalErrorHook();
    return;
  }
  const char* name = c.Text(1);
  if (!actor || !name) return;
  const uword words[2] = {c.Payload(2), count == 4 ? c.Payload(3) : 0u};
  SendToEach(actor, {c.Payload(0)}, name, words);
}

// Every teammate the tracker finds within the radius, this character left out.
void ZLWActorIf::SendMessageToTeamInRadius(ScriptCall& c) {
  ZLWActor* actor = Bound("SendMessageToTeamInRadius");
  if (!actor || !c.Has(4)) return;
  const char* name = c.Text(0);
  const float radius = c.CheckedFloat(1);
  const uword words[2] = {uword(c.CheckedInt(2)), uword(c.CheckedInt(3))};
  if (!name) return;
  auto* tracker = dynamic_cast<EntityTracker*>(actor->GetEntityTracker());
  if (!tracker) return;
  const ZVec3 centre = WorldPositionOf(actor);
  std::vector<u32> receivers;
  int cursor = -1;
  while (ZLNKOBJ* found = tracker->FindNear(centre, radius, &cursor)) {
    const TeamMember* team = found->GetTeamMember();
    if (found == actor || !team || team->GetTeamId() != actor->GetTeamId()) continue;
    if ((WorldPositionOf(found) - centre).LengthSq() <= radius * radius)
      receivers.push_back(ZGEOM::RefOf(found));
  }
  SendToEach(actor, receivers, name, words);
}

void ZLWActorIf::SendMessageToSquad(ScriptCall& c) {
  ZLWActor* actor = Bound("SendMessageToSquad");
  if (!actor || !c.Has(3)) return;
  const char* name = c.Text(0);
  const uword words[2] = {uword(c.CheckedInt(1)), uword(c.CheckedInt(2))};
  ZLWSquadRecord* squad = actor->GetSquad();
  if (!squad || !name) return;
  std::vector<u32> receivers;
  for (u32 member : squad->members)
    if (member != ZGEOM::RefOf(actor)) receivers.push_back(member);
  SendToEach(actor, receivers, name, words);
}

// The squad's best target; without a squad the preferred character when seen, replaced by the first
// other hostile character within 3000 that the character sees.
void ZLWActorIf::FindTarget(ScriptCall& c) {
  ZLWActor* actor = Bound("FindTarget");
  const s32 preferredRef = c.Has(1) ? c.CheckedInt(0) : 0;
  u32 target = 0;
  s32 priority = 0;
  if (actor) {
    if (ZLWSquadRecord* squad = actor->GetSquad()) {
      bool seen = false;
      target = ZGEOM::RefOf(ZLWSquad(*squad).FindBestTarget(actor, &seen));
      priority = target && seen ? 1 : 0;
    } else {
      target = FindOwnTarget(actor, u32(preferredRef), &priority);
    }
  }
  c.SetInt(0, s32(target));
  c.SetInt(1, priority);
}

// Onto a random entry of a list: a box entry at a random point of its area.
void ZLWActorIf::BeamToRef(ScriptCall& c) {
  ZLWActor* actor = Bound("BeamToRef");
  auto* list = actor && c.Has(1) ? dynamic_cast<ZLIST*>(ZGEOM::GeomOf(c.Payload(0))) : nullptr;
  const int count = list ? list->GetMemberCount() : 0;
  if (count <= 0) return;
  const u32 entry = list->GetMember(CRand() % count);
  ZGEOM* spot = ZGEOM::GeomOf(entry);
  if (!spot) {
    ZGEOM* parent = actor->GetParent();
    ZLOG("WARNING: Error in BeamToRef() for %s: Target geom is NULL", parent ? NameOf(parent) : "<NONAME>");
    return;
  }
  ZMat3 mat;
  ZVec3 pos;
  spot->GetWorldMatPos(&mat, &pos);
  if (spot->GetTypeId() == BoxTypeId && spot->GetNode()) {
    const ZVec3 half = spot->GetNode()->GetBoundSize();
    const float u1 = EngineRandomUnit();
    const float u2 = EngineRandomUnit();
    pos += mat.r[2] * ((u1 - 0.5f) * 2.0f * half.x);
    pos += mat.r[0] * ((u2 - 0.5f) * 2.0f * half.z);
  }
  actor->PlaceAt(mat, pos);
}

// A script's check that the character stands at a place facing a way: logs the distance and the
// angle, draws the wanted and the actual facing when either is off, and pauses the game.
void ZLWActorIf::WalkRunToPosDir(ScriptCall& c) {
  ZLWActor* actor = Bound("WalkRunToPosDir");
  if (!actor || !c.Has(6)) return;
  const ZVec3 wanted = -c.Vector(3);
  ZMat3 mat;
  ZVec3 at;
  actor->GetTransform(&mat, &at);
  ZVec3 place = c.Vector(0);
  place.y = at.y;
  const ZVec3 facing = actor->LocalToWorldDir({0.0f, 0.0f, 1.0f});
  const float distance = (place - at).Length();
  const float angle = Vec3Angle(wanted, facing);
  static int wantedLine = -1, actualLine = -1, markLine = -1;
  if (distance > 1.0f || angle > 0.1f) {
    ZGEOM* parent = actor->GetParent();
    ZLOG("Actor %s", parent ? NameOf(parent) : "<NONAME>");
    ZLOG("Walk/RunToPosDir failed...");
    ShowLine(&wantedLine, place, place + wanted * 200.0f, 65280);
    const ZVec3 raised = at + ZVec3{0.0f, 1.0f, 0.0f};
    ShowLine(&actualLine, raised, raised + facing * 200.0f, 16711680);
  }
  ZLOG("Distanct to pos : %f", double(distance));
  ZLOG("Angle to dst_dir: %f", double(angle));
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
  const ZVec3 head = WorldPositionOf(actor);
  ShowLine(&markLine, head, head + ZVec3{0.0f, 300.0f, 0.0f}, 16777215);
}

void ZLWActorIf::GetSeenObject(ScriptCall& c) {
  ZLWActor* actor = Bound("GetSeenObject");
  c.SetInt(0, actor ? s32(ZGEOM::RefOf(actor->GetVisibleThreat())) : 0);
}

// Switches the ragdoll on when it is off, then pushes it; answers whether it runs.
void ZLWActorIf::StartRagdoll(ScriptCall& c) {
  ZLWActor* actor = Bound("StartRagdoll");
  if (!actor || !c.Has(7)) return c.SetInt(0, 0);
  if (!RagdollActive(actor)) actor->ActivateRagdoll(true, 1);
  const bool active = RagdollActive(actor);
  if (active) actor->ApplyRagdollImpulse(c.Vector(0), c.Vector(3), c.Float(6));
  c.SetBool(0, active);
}

// Puts the character back on the ground out of its ragdoll and plays the animation; an offset that
// names no animation only ends the ragdoll (0).
void ZLWActorIf::StopRagdollPlayAnim(ScriptCall& c) {
  ZLWActor* actor = Bound("StopRagdollPlayAnim");
  if (!actor || !c.Has(1)) return c.SetInt(0, 0);
  const s32 offset = c.Int(0);
  const ZAnimRecord* animation = offset >= 0 ? ZLNKOBJ::AnimFromId(offset) : nullptr;
  if (!animation) {
    ZGEOM* parent = actor->GetParent();
    ZLOG("ZLWActorIf::StopRagdollPlayAnim: script on %s is using ani id's that don't exist",
         parent ? NameOf(parent) : "<NONAME>");
    actor->ActivateRagdoll(false, 0);
    return c.SetInt(0, 0);
  }
  ZMat3 mat;
  ZVec3 pos;
  actor->GetTransform(&mat, &pos);
  actor->ShootIntoGround(&pos, true, true);
  actor->SetTransform(mat, pos);
  actor->ActivateRagdoll(false, 0);
  actor->SetMoveType(1, false);
  c.SetInt(0, StartAnim(animation, 0, 0.0f, -1.0f, 0.0f, 1.0f));
}

// 0 without a ragdoll; else 2 lying face up (the pelvis's third axis points up), 1 face down.
void ZLWActorIf::GetPelvisOrientation(ScriptCall& c) {
  ZLWActor* actor = Bound("GetPelvisOrientation");
  if (!actor || !RagdollActive(actor)) return c.SetInt(0, 0);
  ZMat3 mat;
  ZVec3 pos{};
  actor->GetBoneMatrix(actor->GetPelvisBone(), &mat, &pos);
  // Bones are given in the character's parent frame.
  if (ZGEOM* parent = actor->GetParent()) parent->LocalToWorldMatPos(&mat, &pos);
  c.SetInt(0, mat.r[2].y > 0.0f ? 2 : 1);
}

// The point beside the box nearest the character, on the box's shorter horizontal axis.
void ZLWActorIf::GetBoxSidePos(ScriptCall& c) {
  ZLWActor* actor = Bound("GetBoxSidePos");
  ZGEOM* box = actor && c.Has(1) ? ZGEOM::GeomOf(u32(c.CheckedInt(0))) : nullptr;
  if (!box || !box->GetNode()) return c.SetVector(0, {});
  ZVec3 p = box->WorldToLocalPoint(WorldPositionOf(actor));
  const ZVec3 half = box->GetNode()->GetBoundSize();
  if (half.x < half.z)
    p.x = p.x > 0.0f ? half.x : -half.x;
  else
    p.z = p.z > 0.0f ? half.z : -half.z;
  ZVec3 world = box->LocalToWorldPoint(p);
  world.y += 25.0f;
  c.SetVector(0, world);
}

// A walkable point just outside a box centred at (x, z), on the character's side.
void ZLWActorIf::FindWalkableBeside(ScriptCall& c) {
  ZLWActor* actor = Bound("FindWalkableBeside");
  if (!actor || !c.Has(6)) return c.SetVector(0, {});
  const float x = c.CheckedFloat(0), halfX = c.CheckedFloat(3), z = c.CheckedFloat(2),
              halfZ = c.CheckedFloat(5);
  (void)c.CheckedFloat(1), (void)c.CheckedFloat(4);
  const ZVec3 at = WorldPositionOf(actor);
  const ZVec3 onX{at.x - x > 0.0f ? x + halfX + 30.0f : x - halfX - 30.0f, at.y, at.z};
  const ZVec3 onZ{at.x, at.y, at.z - z > 0.0f ? z + halfZ + 30.0f : z - halfZ - 30.0f};
  const ZVec3& first = halfX < halfZ ? onX : onZ;
  const ZVec3& second = halfX < halfZ ? onZ : onX;
  ZPathfinder3* pathfinder = actor->GetPathfinder();
  c.SetVector(0, !pathfinder || pathfinder->IsWalkable(first) ? first : second);
}

// The point 750 horizontally from the given one on the character's side; the character's own
// position when it stands that far already, or exactly above the point.
void ZLWActorIf::GetPosAwayFrom(ScriptCall& c) {
  ZLWActor* actor = Bound("GetPosAwayFrom");
  if (!actor || !c.Has(3)) return c.SetVector(0, {});
  ZMat3 mat;
  ZVec3 at;
  actor->GetTransform(&mat, &at);
  ZVec3 away = at - c.Vector(0);
  away.y = 0.0f;
  const float distance = away.Length();
  if (distance > 0.0f && distance < AwayDistance) {
    at += away * ((AwayDistance - distance) / distance);
    at.y += 35.0f;
  }
  c.SetVector(0, at);
}

// Blocked once two hits in a row met something other than the reach target.
void ZLWActorIf::IsReachBlocked(ScriptCall& c) {
  ZLWActor* actor = Bound("IsReachBlocked");
  c.SetBool(0, actor && actor->GetHitCount() > 1);
}

void ZLWActorIf::SetTracked(ScriptCall& c) {
  ZLWActor* actor = Bound("SetTracked");
  if (actor && c.Has(1)) actor->SetTracked(c.Int(0) != 0);
}

void ZLWActorIf::SpeakEnumDuration(ScriptCall& c) {
  ZLWActor* actor = Bound("SpeakEnumDuration");
  const u32 sound = actor && c.Has(1) ? actor->SpeakCategory(u8(c.Int(0)), false, nullptr) : 0;
  c.SetFloat(0, SoundDuration(sound));
}

void ZLWActorIf::PlaySoundOnScreen(ScriptCall& c) {
  ZLWActor* actor = Bound("PlaySoundOnScreen");
  const char* text = actor && c.Has(3) ? c.Text(1) : nullptr;
  const u32 sound = text ? actor->PlaySound_Enum_On_Screen(u8(c.Int(0)), text, c.Int(2) != 0) : 0;
  c.SetFloat(0, SoundDuration(sound));
}

void ZLWActorIf::SetProximityFactor(ScriptCall& c) {
  ZLWActor* actor = Bound("SetProximityFactor");
  if (actor && c.Has(1)) actor->SetProximityFactor(c.Float(0));
}

void ZLWActorIf::SetProximityTarget(ScriptCall& c) {
  ZLWActor* actor = Bound("SetProximityTarget");
  if (actor && c.Has(1)) actor->SetProximityTarget(c.Float(0));
}

void ZLWActorIf::ClearProximityTarget(ScriptCall&) {
  if (ZLWActor* actor = Bound("ClearProximityTarget")) actor->SetProximityTarget(0.0f);
}

// Keys 2 and 3 hand out their kind's next objective bit; other keys write no result.
void ZLWActorIf::NextObjectiveBit(ScriptCall& c) {
  ZLWActor* actor = Bound("NextObjectiveBit");
  const int kind = ObjectiveKind(actor);
  ZLWLevelController* level = LevelController();
  if (kind >= 0 && level) c.SetInt(0, level->NextCounter(kind));
}

void ZLWActorIf::IsTargetFlagClear(ScriptCall& c) {
  ZLWActor* actor = Bound("IsTargetFlagClear");
  const int kind = ObjectiveKind(actor);
  ZLWLevelController* level = LevelController();
  const bool clear = kind >= 0 && level && c.Has(1) && !level->GetTargetFlag(kind, c.Int(0));
  c.SetBool(0, clear);
}

// A target (key 2) or a freed prisoner (key 3, once, with charisma at the head; more when it was
// the sub-zone's last).
void ZLWActorIf::CompleteTarget(ScriptCall& c) {
  ZLWActor* actor = Bound("CompleteTarget");
  const int kind = ObjectiveKind(actor);
  ZLWLevelController* level = LevelController();
  if (kind < 0 || !level || !c.Has(1)) return;
  const s32 target = c.Int(0);
  if (kind == 0) return level->SetTargetFlag(0, target, 1);
  if (level->GetTargetFlag(1, target)) return;
  level->SetTargetFlag(1, target, 1);
  ZGameOSD* hud = PlayerOneHud();
  if (!hud) return;
  const ZVec3 head = HeadPosition(actor);
  hud->CharismaAddExperience(0, head, 1, -1);
  if (level->GetTargetValue(1)) hud->CharismaAddExperience(1, head, 1, -1);
}

void ZLWActorIf::SetLevelBit(ScriptCall& c) {
  ZLWLevelController* level = Bound("SetLevelBit") ? LevelController() : nullptr;
  if (!level || !c.Has(2)) return;
  CPlayerStats* stats = level->GetProfile()->GetStats();
  const u32 bit = 1u << (u32(c.Int(1)) % 32u);
  const u32 bits = stats->GetLevelBits();
  stats->SetLevelBits(c.Int(0) != 0 ? bits | bit : bits & ~bit);
}

void ZLWActorIf::AwardCharisma(ScriptCall&) {
  ZLWActor* actor = Bound("AwardCharisma");
  ZGameOSD* hud = actor && LevelController() ? PlayerOneHud() : nullptr;
  if (hud) hud->CharismaAddExperience(10, HeadPosition(actor), 1, -1);
}

void ZLWActorIf::ReplaceSpecialAnim(ScriptCall& c) {
  ZLWActor* actor = Bound("ReplaceSpecialAnim");
  if (!actor || !c.Has(2)) return;
  const char* move = c.Text(0);
  const s32 animation = c.Int(1);
  if (animation < 0) {
    ZLOG("ERROR: ReplaceSpecialAnim() called with invalid anim handle");
    return;
  }
  c.SetInt(0, actor->ReplaceSpecialAnim(move ? move : "", animation));
}

void ZLWActorIf::SetFirstAidTarget(ScriptCall& c) {
  ZLWActor* actor = Bound("SetFirstAidTarget");
  if (actor && c.Has(1)) actor->SetFirstAidTarget(c.Int(0) != 0);
}

// The first flagged sewer entrance nearer than 1000.
void ZLWActorIf::FindNearbyMarkedSewer(ScriptCall& c) {
  ZLWActor* actor = Bound("FindNearbyMarkedSewer");
  ZLWGameData* data = ZLWGameData::Get();
  s32 found = 0;
  if (actor && data) {
    const ZVec3 at = WorldPositionOf(actor);
    for (int i = 0; i < data->openSewers.count && !found; i++) {
      const ZLWOpenSewer& sewer = data->openSewers.entries[i];
      ZGEOM* entrance = sewer.open ? ZGEOM::GeomOf(sewer.value) : nullptr;
      if (entrance && (WorldPositionOf(entrance) - at).LengthSq() < SewerReach * SewerReach)
        found = s32(sewer.value);
    }
  }
  c.SetInt(0, found);
}

// A point short of the given one on the character's side, at the distance and a random step
// aside, onto the nearest walkable cell when the character has a pathfinder.
void ZLWActorIf::GetPosNearPoint(ScriptCall& c) {
  ZLWActor* actor = Bound("GetPosNearPoint");
  if (!actor || !c.Has(4)) return c.SetVector(0, {});
  const ZVec3 target = c.Vector(0);
  const float distance = c.Float(3);
  ZVec3 toward = target - WorldPositionOf(actor);
  toward.y = 0.0f;
  ZVec3 point = target;
  if (toward.LengthSq() > 0.0f) {
    toward.Normalize();
    const ZVec3 side{toward.z, 0.0f, -toward.x};
    const float u = EngineRandomUnit();
    point -= toward * distance + side * ((2.0f * u - 1.0f) * distance);
  }
  point.y += 30.0f;
  if (ZPathfinder3* pathfinder = actor->GetPathfinder())
    (void)pathfinder->FindNearestWalkable(&point, 10.0f, 10.0f, 1.0f);
  c.SetVector(0, point);
}

// The point short of the given one by the distance, dropped onto what lies below it.
void ZLWActorIf::GetGroundPosNearPoint(ScriptCall& c) {
  ZLWActor* actor = Bound("GetGroundPosNearPoint");
  if (!actor || !c.Has(4)) return c.SetVector(0, {});
  const ZVec3 target = c.Vector(0);
  ZVec3 toward = target - WorldPositionOf(actor);
  if (toward.LengthSq() > 0.0f) toward.Normalize();
  ZVec3 point = target - toward * c.Float(3);
  ZROOM* root = Root();
  ZColiLine line;
  line.start = point + ZVec3{0.0f, 100.0f, 0.0f};
  line.delta = {0.0f, -500.0f, 0.0f};
  if (root && root->CollideQueryWithRenderer(&line, 0, 0, 0, 1, 1)) point = line.hitPoint;
  c.SetVector(0, point);
}

void ZLWActorIf::CountAliveSquadMembers(ScriptCall& c) {
  ZLWActor* actor = Bound("CountAliveSquadMembers");
  ZLWSquadRecord* record = actor ? actor->GetSquad() : nullptr;
  s32 alive = 0;
  if (record) {
    const ZLWSquad squad(*record);
    for (int i = 0; i < squad.GetMemberCount(); i++) {
      ZLWActor* member = squad.GetMember(i);
      if (member && !member->IsDead()) alive++;
    }
  }
  c.SetInt(0, alive);
}

// The living, active member with the most hit points (or maximum) above the character's own.
void ZLWActorIf::FindStrongerSquadMember(ScriptCall& c) {
  ZLWActor* actor = Bound("FindStrongerSquadMember");
  ZLWSquadRecord* record = actor ? actor->GetSquad() : nullptr;
  if (!record || !c.Has(1)) return c.SetInt(0, 0);
  const ZLWSquad squad(*record);
  const bool byHitPoints = c.Int(0) != 0;
  auto value = [&](ZLWActor* a) { return byHitPoints ? s32(a->GetHitPoints()) : s32(a->GetMaxHitPoints()); };
  s32 best = byHitPoints ? value(actor) - 1 : s32(actor->GetMaxHitPoints());
  ZLWActor* winner = nullptr;
  for (int i = 0; i < squad.GetMemberCount(); i++) {
    ZLWActor* member = squad.GetMember(i);
    if (!member || member->IsDead() || ParentInactive(member)) continue;
    if (value(member) > best) best = value(member), winner = member;
  }
  c.SetInt(0, winner && winner != actor ? s32(ZGEOM::RefOf(winner)) : 0);
}

void ZLWActorIf::SetWounded(ScriptCall& c) {
  ZLWActor* actor = Bound("SetWounded");
  if (actor && c.Has(1)) actor->SetWounded(c.Int(0) != 0);
}

void ZLWActorIf::DropItem(ScriptCall& c) {
  ZLWActor* actor = Bound("DropItem");
  ZGEOM* item = actor && c.Has(1) ? ZGEOM::GeomOf(c.Payload(0)) : nullptr;
  if (!item) return;
  // The hands' own drop request: the character hears "MSG_DROPITEM" naming the item.
  CCom values;
  values.SetLongTyped("rItem", s32(ZGEOM::RefOf(item)), COMTYPE_GEOMREF);
  ZMsgRecord<CCom> record(&values);
  actor->ReceiveMessage(LevelObjects::Message("MSG_DROPITEM"), record.Data(), actor);
}

// 1 for the weapons an actor aims and fires, 2 for thrown ones, 0 for what it cannot handle.
void ZLWActorIf::GetWeaponHandling(ScriptCall& c) {
  ZLWActor* actor = Bound("GetWeaponHandling");
  const bool secondary = c.Has(1) && c.CheckedInt(0) != 0;
  ZItemWeapon* weapon = actor ? actor->GetWeapon(secondary) : nullptr;
  auto* weaponTemplate = weapon ? dynamic_cast<ZItemTemplateWeapon*>(weapon->GetTemplate()) : nullptr;
  s32 handling = 0;
  if (weaponTemplate) {
    const s32 kind = weaponTemplate->GetType();
    if (kind >= 0 && kind <= 7) handling = 1;
    if (kind == 11 || kind == 12) handling = 2;
    if (kind >= 8 && kind <= 10)
      ZLOG("WARNING: Actors dont know how to handle this type of weapon: %s", NameOf(weaponTemplate));
  }
  c.SetInt(0, handling);
}

// Whether the primary weapon's template asks for both hands.
void ZLWActorIf::IsPrimaryWeaponCategory2(ScriptCall& c) {
  ZLWActor* actor = Bound("IsPrimaryWeaponCategory2");
  ZItemWeapon* weapon = actor ? actor->GetWeapon(false) : nullptr;
  ZItemTemplate* weaponTemplate = weapon ? weapon->GetTemplate() : nullptr;
  c.SetBool(0, weaponTemplate && weaponTemplate->GetHands() == IH_TWOHANDED);
}

void ZLWActorIf::SetFollowHero(ScriptCall& c) {
  ZLWActor* actor = Bound("SetFollowHero");
  if (!actor || !c.Has(2)) return;
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(u32(c.CheckedInt(0))));
  const bool follow = c.CheckedInt(1) != 0;
  if (!hero) return;
  if (follow)
    hero->AddFollower(actor);
  else
    hero->RemoveFollower(actor);
}

// Where and how to stand at a spot of the level's cover list; 1000000 for a spot that is not there.
void ZLWActorIf::GetCoverSpotPose(ScriptCall& c) {
  ZLWActor* actor = Bound("GetCoverSpotPose");
  ZLWGameData* data = ZLWGameData::Get();
  if (!actor || !c.Has(3)) return;
  const s32 index = c.CheckedInt(0);
  const bool variant = c.Int(1) != 0, mirror = c.Int(2) != 0;
  CoverSpot* spot = data && data->coverList && index >= 0 ? data->coverList->GetSpot(index) : nullptr;
  if (!spot) {
    for (u32 i = 3; i-- > 0;) c.SetFloat(i, NoSpot);
    return;
  }
  int kind = spot->GetKind();
  if (kind < 0) {
    ZLOG("RAISE_EXCEPTION %s", "cover spot without height class");
    CallFatalErrorHook();
    kind = CoverSpot::Low;
  }
  ZVec3 p = spot->position, d = spot->direction;
  const float h = CoverHeight(actor);
  if (kind == CoverSpot::Medium) {
    p += d * h;
    if (!variant) d = -d;
  } else if (kind == CoverSpot::High) {
    p += d * h;
    d = -d;
    if (variant) {
      ZMat3 m;
      Mat3FromDirection(m, &d, nullptr);
      p += m.r[2] * (mirror ? -HighSideStep : HighSideStep);
      p += m.r[0] * HighForwardStep;
      Vec3RotateEuler(d, {0.0f, mirror ? -HighTurn : HighTurn, 0.0f});
    }
  }
  c.SetVector(0, p);
  c.SetVector(3, d);
}

void ZLWActorIf::GetOffsetPose(ScriptCall& c) {
  ZLWActor* actor = Bound("GetOffsetPose");
  if (!actor || !c.Has(8)) return;
  ZVec3 p = c.CheckedVector(0), d = c.CheckedVector(3);
  (void)c.Payload(6);
  const bool mirror = c.Int(7) != 0;
  p += d * CoverHeight(actor);
  d = -d;
  ZMat3 m;
  Mat3FromDirection(m, &d, nullptr);
  p += m.r[2] * (mirror ? -600.0f : 600.0f);
  p += m.r[0] * 200.0f;
  c.SetVector(0, p);
  c.SetVector(3, d);
}

// The byte beside the hands' aim lock: whether the aim has settled.
void ZLWActorIf::GetHandStateFlag(ScriptCall& c) {
  ZLWActor* actor = Bound("GetHandStateFlag");
  c.SetBool(0, actor && actor->IsAimSettled());
}
