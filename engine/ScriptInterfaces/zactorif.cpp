/*
 * Lets compiled scripts drive an actor: a call arrives, the method table picks a handler, and the
 * handler reads its arguments from numbered slots, resolves the actor and passes the request on.
 * The interface keeps a reference and not a pointer, so handlers resolve it anew and leave the
 * work undone when it no longer leads to an actor. Calls that the table does not take go on to
 * ZLinkIf. The MoveTo handlers meet in WalkTo, the Beam handlers end in PlaceAt, and both group
 * moves share Regroup for their checks.
 */
#include "engine/ScriptInterfaces/zactorif.h"

#include <algorithm>

#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZActorIf::s_methodDefs[] = {
    {"EnablePathfinder", ScriptMethod<&ZActorIf::EnablePathfinder>},                        // 0
    {"SetPathLookAhead", ScriptMethod<&ZActorIf::SetPathLookAhead>},                        // 1
    {"Die", ScriptMethod<&ZActorIf::Die>},                                                  // 2
    {"Revive", ScriptMethod<&ZActorIf::Revive>},                                            // 3
    {"Unimplemented", ScriptMethod<&ZActorIf::Unimplemented>},                              // 4
    {"ReplaceMove", ScriptMethod<&ZActorIf::ReplaceMove>},                                  // 5
    {"SetHoldWeaponUBAnim", ScriptMethod<&ZActorIf::SetHoldWeaponUBAnim>},                  // 6
    {"SetMoveType", ScriptMethod<&ZActorIf::SetMoveType>},                                  // 7
    {"MoveTo", ScriptMethod<&ZActorIf::MoveTo>},                                            // 8
    {"MoveToDir", ScriptMethod<&ZActorIf::MoveToDir>},                                      // 9
    {"MoveToSpeed", ScriptMethod<&ZActorIf::MoveToSpeed>},                                  // 10
    {"MoveToDirSpeed", ScriptMethod<&ZActorIf::MoveToDirSpeed>},                            // 11
    {"MoveToSceneLocation", ScriptMethod<&ZActorIf::MoveToSceneLocation>},                  // 12
    {"MoveToSceneLocationOnGround", ScriptMethod<&ZActorIf::MoveToSceneLocationOnGround>},  // 13
    {"BeamToRef", ScriptMethod<&ZActorIf::BeamToRef>},                                      // 14
    {"BeamActorToRef", ScriptMethod<&ZActorIf::BeamActorToRef>},                            // 15
    {"BeamTo", ScriptMethod<&ZActorIf::BeamTo>},                                            // 16
    {"SetSpeedFactor", ScriptMethod<&ZActorIf::SetSpeedFactor>},                            // 17
    {"SetPathStopDistance", ScriptMethod<&ZActorIf::SetPathStopDistance>},                  // 18
    {"SetMaxPathLength", ScriptMethod<&ZActorIf::SetMaxPathLength>},                        // 19
    {"SetPathNotifyDistance", ScriptMethod<&ZActorIf::SetPathNotifyDistance>},              // 20
    {"SetPathNotifyOnStride", ScriptMethod<&ZActorIf::SetPathNotifyOnStride>},              // 21
    {"SetPathStopVolume", ScriptMethod<&ZActorIf::SetPathStopVolume>},                      // 22
    {"SuppressPathOptionOnce", ScriptMethod<&ZActorIf::SuppressPathOptionOnce>},            // 23
    {"SetPathOption", ScriptMethod<&ZActorIf::SetPathOption>},                              // 24
    {"StopMoving", ScriptMethod<&ZActorIf::StopMoving>},                                    // 25
    {"SetShootIntoGround", ScriptMethod<&ZActorIf::SetShootIntoGround>},                    // 26
    {"SetGroundMaskBit", ScriptMethod<&ZActorIf::SetGroundMaskBit>},                        // 27
    {"SetGroundProbeOption", ScriptMethod<&ZActorIf::SetGroundProbeOption>},                // 28
    {"GetInitialRefPos", ScriptMethod<&ZActorIf::GetInitialRefPos>},                        // 29
    {"GetInitialPosDir", ScriptMethod<&ZActorIf::GetInitialPosDir>},                        // 30
    {"SetSightTargetValue", ScriptMethod<&ZActorIf::SetSightTargetValue>},                  // 31
    {"AddSightTarget", ScriptMethod<&ZActorIf::AddSightTarget>},                            // 32
    {"RemoveSightTarget", ScriptMethod<&ZActorIf::RemoveSightTarget>},                      // 33
    {"SetLookAtRef", ScriptMethod<&ZActorIf::SetLookAtRef>},                                // 34
    {"LookAt", ScriptMethod<&ZActorIf::LookAt>},                                            // 35
    {"SetDestination", ScriptMethod<&ZActorIf::SetDestination>},                            // 36
    {"SnapToWalkable", ScriptMethod<&ZActorIf::SnapToWalkable>},                            // 37
    {"BeamToMoveTarget", ScriptMethod<&ZActorIf::BeamToMoveTarget>},                        // 38
    {"GetNearestWalkable", ScriptMethod<&ZActorIf::GetNearestWalkable>},                    // 39
    {"GetSoundSet", ScriptMethod<&ZActorIf::GetSoundSet>},                                  // 40
    {"GetSpeechParam", ScriptMethod<&ZActorIf::GetSpeechParam>},                            // 41
    {"EnableMoveSounds", ScriptMethod<&ZActorIf::EnableMoveSounds>},                        // 42
    {"SetVisRange", ScriptMethod<&ZActorIf::SetVisRange>},                                  // 43
    {"SetVisLightMultiplier", ScriptMethod<&ZActorIf::SetVisLightMultiplier>},              // 44
    {"SetDetectable", ScriptMethod<&ZActorIf::SetDetectable>},                              // 45
    {"MoveIntoGroupStatic", ScriptMethod<&ZActorIf::MoveIntoGroupStatic>},                  // 46
    {"MoveIntoGroupDynamic", ScriptMethod<&ZActorIf::MoveIntoGroupDynamic>},                // 47
    {"SetRoom", ScriptMethod<&ZActorIf::SetRoom>},                                          // 48
    {"SetMoveAnimLock", ScriptMethod<&ZActorIf::SetMoveAnimLock>},                          // 49
    {"SetActorName", ScriptMethod<&ZActorIf::SetActorName>},                                // 50
    {"EnableActorCollision", ScriptMethod<&ZActorIf::EnableActorCollision>},                // 51
    {"NoOperation", ScriptMethod<&ZActorIf::NoOperation>},                                  // 52
};

// One method list for the whole class, built on first use and shared by its objects. Both
// constructors call Ensure on it, so it has been set up before an object can receive a call.
ScriptInterfaceMethods& ZActorIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZActorIf");
  return methods;
}

namespace {

// The actor of a geom; a geom that is not one fails the check.
u32 ActorRefOf(ZGEOM* geom) {
  // Having no geom is allowed and gives reference 0 without a report. A geom of another type trips
  // the check first, and then gives 0 as well.
  if (!geom) return 0;
  if (!Z_CHECK(dynamic_cast<ZActor*>(geom) != nullptr)) return 0;
  return ZGEOM::RefOf(geom);
}

// Gives null both for a reference that resolves to no geom and for a geom that is not an actor, so
// one null test in the caller covers both.
ZActor* ActorOf(u32 ref) { return dynamic_cast<ZActor*>(ZGEOM::GeomOf(ref)); }

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

ZActorIf::ZActorIf(ZGEOM* geom) : ZLinkIf(geom), m_actorRef(ActorRefOf(geom)) { Methods().Ensure(this); }

// Reads in the order in which Save writes: the ZLinkIf part first, then the actor's reference.
// Changing the order on one side alone would make saved games load wrongly from that point on.
ZActorIf::ZActorIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZLinkIf(stream, buffer), m_actorRef(LoadRef(stream)) {
  Methods().Ensure(this);
}

void ZActorIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZLinkIf::CallMethod(call);
}

// Registers its own rows before those of the base, the same order in which CallMethod tries them.
void ZActorIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZLinkIf::RegisterMethods(list);
}

void ZActorIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZLinkIf::Save(stream, buffer);
  SaveRef(stream, m_actorRef);
}

ZActor* ZActorIf::GetActor() const { return ActorOf(m_actorRef); }

// The name used in messages is that of the actor's parent, not of the actor. A missing parent or a
// parent without a name gives "<NONAME>", but the actor itself must not be null.
const char* ZActorIf::ActorName(ZActor* actor) {
  ZGEOM* parent = actor->GetParent();
  return parent && parent->GetName() ? parent->GetName() : "<NONAME>";
}

// Life and settings that are stored as given --------------------------------------------------------

void ZActorIf::EnablePathfinder(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetPathfinderEnabled(c.Int(0) != 0);
}

// This distance is passed on as given, unlike the stop, length and notify distances below, which
// scripts give in metres and which are multiplied by MetresToUnits.
void ZActorIf::SetPathLookAhead(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetLookAheadDistance(c.Float(0));
}

// Slots count single values and a vector takes three of them: the two vectors fill 0 to 2 and 3 to
// 5, so the ints follow at 6 and 7.
void ZActorIf::Die(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->OnDieMessage(c.Vector(0), c.Vector(3), c.Int(6), u32(c.Int(7)));
}

void ZActorIf::Revive(ScriptCall&) {
  if (ZActor* actor = GetActor()) actor->Revive();
}

// The slot is kept for the method numbers after it; a script that calls it stops here.
void ZActorIf::Unimplemented(ScriptCall&) { Z_FAIL("the actor interface implements the method"); }

// Holds only until the next walk order given through this interface, because WalkTo sets the
// factor again: after SetSpeedFactor with 0.5, a MoveTo puts it back to 1.
void ZActorIf::SetSpeedFactor(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetSpeedFactor(c.Float(0));
}

void ZActorIf::SetPathStopDistance(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetStopShort(c.Float(0) * MetresToUnits);
}

void ZActorIf::SetMaxPathLength(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetMaxPathLength(c.Float(0) * MetresToUnits);
}

void ZActorIf::SetPathNotifyDistance(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetNotifyDistance(c.Float(0) * MetresToUnits);
}

// The int is narrowed to a byte, so only its low eight bits count: 1 stays 1, while 256 arrives as
// 0. SetPathOption and SetMoveAnimLock narrow their argument in the same way.
void ZActorIf::SetPathNotifyOnStride(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetNotifyOnStep(u8(c.Int(0)));
}

void ZActorIf::SetPathStopVolume(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetTargetArea(u32(c.Int(0)));
}

void ZActorIf::SuppressPathOptionOnce(ScriptCall&) {
  if (ZActor* actor = GetActor()) actor->SkipAreaCutOnce();
}

void ZActorIf::SetPathOption(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetNoGoalPoint(u8(c.Int(0)));
}

void ZActorIf::StopMoving(ScriptCall&) {
  if (ZActor* actor = GetActor()) actor->StopPathFollow(2, 4, false);
}

void ZActorIf::SetGroundMaskBit(ScriptCall& c) {
  ZActor* actor = GetActor();
  if (!actor) return;
  // Either branch changes just this one bit; the rest of the probe mask is read back from the
  // actor and kept.
  if (c.Int(0)) {
    actor->SetProbeMask(actor->GetProbeMask() | ZActor::GroundMaskBit);
  } else {
    actor->SetProbeMask(actor->GetProbeMask() & ~ZActor::GroundMaskBit);
  }
}

void ZActorIf::SetGroundProbeOption(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetProbeOption(c.Int(0) != 0);
}

// The row stays in the table to hold its index. A call logs the error and then fails; the actor is
// looked up just to name it in the message.
void ZActorIf::GetInitialRefPos(ScriptCall&) {
  ZActor* actor = GetActor();
  SysCom->SetSource(ZSRC)->Printf("ERROR: %s::GetInitialRefPos(). No longer supported",
                                  actor ? ActorName(actor) : "<NONAME>");
  Z_FAIL("no script calls GetInitialRefPos");
}

// Position goes to slots 0 to 2 and direction to 3 to 5. Both are written even without an actor,
// so the script does not read results that were never set.
void ZActorIf::GetInitialPosDir(ScriptCall& c) {
  ZActor* actor = GetActor();
  c.SetVector(0, actor ? actor->GetInitialPosition() : ZVec3{});
  c.SetVector(3, actor ? actor->GetInitialDirection() : ZVec3{});
}

// The value ends up as the actor's push mass. Whether the actor can be targeted is switched
// separately, by the two methods below.
void ZActorIf::SetSightTargetValue(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetPushMass(c.Float(0));
}

void ZActorIf::AddSightTarget(ScriptCall&) {
  if (ZActor* actor = GetActor()) actor->SetTargetable(true);
}

void ZActorIf::RemoveSightTarget(ScriptCall&) {
  if (ZActor* actor = GetActor()) actor->SetTargetable(false);
}

void ZActorIf::SetLookAtRef(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetLookAtRef(u32(c.Int(0)));
}

void ZActorIf::LookAt(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetLookAt(c.Vector(0));
}

void ZActorIf::SetDestination(ScriptCall& c) {
  ZVec3 position = c.CheckedVector(0);
  if (ZActor* actor = GetActor()) actor->SetDestination(&position);
}

// The result is written in either case and is 0 when there is no actor; GetSpeechParam follows the
// same rule.
void ZActorIf::GetSoundSet(ScriptCall& c) {
  ZActor* actor = GetActor();
  c.SetInt(0, actor ? actor->GetSoundSet() : 0);
}

void ZActorIf::GetSpeechParam(ScriptCall& c) {
  ZActor* actor = GetActor();
  c.SetInt(0, actor ? actor->GetSpeechParam() : 0);
}

void ZActorIf::EnableMoveSounds(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetMoveSounds(c.Int(0) != 0);
}

void ZActorIf::SetDetectable(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetGameFlag(c.Int(0) != 0);
}

void ZActorIf::SetMoveAnimLock(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetMoveAnimsLocked(u8(c.Int(0)));
}

void ZActorIf::SetActorName(ScriptCall& c) {
  const char* name = c.Text(0);
  if (ZActor* actor = GetActor()) actor->SetDisplayName(name);
}

void ZActorIf::EnableActorCollision(ScriptCall& c) {
  if (ZActor* actor = GetActor()) actor->SetCollisionEnabled(c.Int(0) != 0);
}

// Move animations ---------------------------------------------------------------------------------

void ZActorIf::ReplaceMove(ScriptCall& c) {
  const char* moveName = c.Text(0);
  const char* typeName = c.Text(1);
  s32 id = c.Int(2);
  ZActor* actor = GetActor();
  if (!actor) return;
  // Usable ids start at 1. For 0 and below the call is logged and the override is left as it was;
  // missing names are printed as empty text, since the format needs real strings.
  if (id <= 0) {
    SysCom->SetSource(ZSRC)->Printf("ZActorIf::ReplaceMove: Trying to replace '%s:%s' with invalid anim.",
                                    moveName ? moveName : "", typeName ? typeName : "");
    return;
  }
  // The override takes an offset and not the script's id, so the id is first resolved to an
  // animation and the actor then turns that into an offset.
  s32 offset = actor->AnimToOffset(ZLNKOBJ::AnimFromId(id));
  s32 column = ZActor::MoveTypeIdFromName(typeName);
  // The column found from the type name is used twice, as the place of the override and to fetch
  // the flags that go with it, so the two cannot disagree.
  actor->SetMoveAnimOverride(ZActor::MoveTypeFromName(moveName), column, offset,
                             s32(ZActor::GetMoveAnimFlags(column)));
}

void ZActorIf::SetHoldWeaponUBAnim(ScriptCall& c) {
  s32 id = c.Int(0);
  ZActor* actor = GetActor();
  if (!actor) return;
  // The same range rule as in ReplaceMove: ids above 0 are resolved, while others are logged and
  // leave the current hold animation in place.
  if (id > 0) {
    actor->SetUpperBodyHoldAnim(ZLNKOBJ::AnimFromId(id));
  } else {
    SysCom->SetSource(ZSRC)->Printf(
        "ZActorIf::SetHoldWeaponUBAnim: script on %s is using ani id's that don't exist", ActorName(actor));
  }
}

// The name goes through the same lookup that ReplaceMove uses for its first text, so both methods
// accept the same move names.
void ZActorIf::SetMoveType(ScriptCall& c) {
  const char* name = c.Text(0);
  if (ZActor* actor = GetActor()) actor->SetMoveType(ZActor::MoveTypeFromName(name), false);
}

// Walking -----------------------------------------------------------------------------------------

void ZActorIf::WalkTo(ZActor* actor, const ZVec3& position, const ZVec3* direction, float speed) {
  // The factor is set on every walk order and before the move starts, so a speed left from an
  // earlier order does not carry over into this one.
  actor->SetSpeedFactor(speed);
  actor->MoveTo(position, direction);
}

void ZActorIf::MoveTo(ScriptCall& c) {
  if (ZActor* actor = GetActor()) WalkTo(actor, c.Vector(0), nullptr, 1.0f);
}

void ZActorIf::MoveToDir(ScriptCall& c) {
  // The direction is copied into a local because WalkTo takes it by address, where null means that
  // no direction was asked for.
  ZVec3 direction = c.Vector(3);
  if (ZActor* actor = GetActor()) WalkTo(actor, c.Vector(0), &direction, 1.0f);
}

void ZActorIf::MoveToSpeed(ScriptCall& c) {
  // The speed sits in slot 3, right after the three values of the position. A value below
  // MinSpeedFactor or above MaxSpeedFactor is replaced by that limit, so a script cannot push the
  // factor outside the range.
  float speed = std::clamp(c.Float(3), MinSpeedFactor, MaxSpeedFactor);
  if (ZActor* actor = GetActor()) WalkTo(actor, c.Vector(0), nullptr, speed);
}

void ZActorIf::MoveToDirSpeed(ScriptCall& c) {
  ZVec3 direction = c.Vector(3);
  // The direction takes slots 3 to 5 here, which moves the speed to slot 6.
  float speed = std::clamp(c.Float(6), MinSpeedFactor, MaxSpeedFactor);
  if (ZActor* actor = GetActor()) WalkTo(actor, c.Vector(0), &direction, speed);
}

// Spreads the point over two of the box's axes and leaves its offset along row 1 at zero. A draw
// from 0 to 1 is stretched to run from minus to plus the half size: 0.75 with a half[0] of 100
// gives 2 * 0.25 * 100 = 50 along row 2. Bound component 0 belongs to row 2 and component 2 to row
// 0, a pairing that BeamToRef uses too.
ZVec3 ZActorIf::PickBoxPoint(ZGEOM* box, const ZMat3& mat, const ZVec3& pos) {
  const ZVec3& half = box->GetNode()->GetBoundSize();
  float r1 = SysInterface->RandomFloat(ZSRC);
  float r2 = SysInterface->RandomFloat(ZSRC);
  return pos + mat.r[2] * (2.0f * (r1 - 0.5f) * half[0]) + mat.r[0] * (2.0f * (r2 - 0.5f) * half[2]);
}

// Resolves slot 0 to a world placement for the two scene-location moves. A missing actor gives
// false without a message, a missing target gives false with a warning, and mat and pos are filled
// only on true. As true also means that the actor was found, the callers use GetActor() without a
// null test of their own.
bool ZActorIf::SceneLocation(ScriptCall& c, const char* method, ZMat3* mat, ZVec3* pos) {
  ZActor* actor = GetActor();
  ZGEOM* target = ZGEOM::GeomOf(u32(c.Int(0)));
  if (!actor) return false;
  if (!target) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Error in %s() for %s: Target geom is NULL", method,
                                    actor->GetParent() ? actor->GetParent()->GetName() : "");
    return false;
  }
  target->GetWorldMatPos(mat, pos);
  // A box stands for an area, so repeated calls can answer different points in it; other geoms
  // answer their own position. The matrix is the target's in both cases.
  if (target->IsKindOf(ZBoxPrimitive::TypeId)) *pos = PickBoxPoint(target, *mat, *pos);
  return true;
}

void ZActorIf::WalkToLocation(ZActor* actor, const ZMat3& mat, const ZVec3& pos) {
  // The actor is to face against the target's row 0: a row of (0, 0, 1) gives the direction (0, 0,
  // -1).
  ZVec3 direction = mat.r[0] * -1.0f;
  WalkTo(actor, pos, &direction, 1.0f);
}

void ZActorIf::MoveToSceneLocation(ScriptCall& c) {
  ZMat3 mat;
  ZVec3 pos;
  if (SceneLocation(c, "MoveToSceneLocation", &mat, &pos)) WalkToLocation(GetActor(), mat, pos);
}

void ZActorIf::MoveToSceneLocationOnGround(ScriptCall& c) {
  ZMat3 mat;
  ZVec3 pos;
  if (!SceneLocation(c, "MoveToSceneLocation", &mat, &pos)) return;
  // With nothing below, the location keeps its own height.
  ZColiLine line;
  // The probe starts at the point already chosen, for a box the random one, and runs 10000 units
  // straight down: from a height of 500 it ends at -9500. Ground above the starting point is
  // therefore not found.
  line.start = pos;
  line.delta = {0.0f, -10000.0f, 0.0f};
  ZROOM* root = RootGroup();
  // The hit point is read only once CollideLine has reported a hit. A missing root group is
  // treated like a miss.
  if (root && root->CollideLine(&line, 0)) pos = line.hitPoint;
  WalkToLocation(GetActor(), mat, pos);
}

// Placing -----------------------------------------------------------------------------------------

void ZActorIf::BeamToRef(ScriptCall& c) {
  ZActor* actor = GetActor();
  ZGEOM* target = ZGEOM::GeomOf(u32(c.Int(0)));
  if (!actor) return;
  if (!target) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Error in BeamToRef() for %s: Target geom is NULL",
                                    actor->GetParent() ? actor->GetParent()->GetName() : "");
    return;
  }
  ZMat3 mat;
  ZVec3 pos;
  target->GetWorldMatPos(&mat, &pos);
  // The kind of target decides the position: a box gives a random point in it, a ZLNKOBJ gives its
  // own position, and other geoms give the centre of their bounds.
  if (target->IsKindOf(ZBoxPrimitive::TypeId)) {
    pos = PickBoxPoint(target, mat, pos);
  } else if (!target->IsKindOf(ZLNKOBJ::TypeId)) {
    const ZVec3& centre = target->GetNode()->GetBoundCenter();
    // The bound centre is given along the geom's own axes, so it is turned by the matrix before it
    // is added: a centre of (10, 0, 0) moves the position 10 units along row 2.
    pos = pos + mat.r[2] * centre[0] + mat.r[1] * centre[1] + mat.r[0] * centre[2];
  }
  actor->PlaceAt(mat, pos);
}

// Places the actor named in slot 0, which need not be the one this interface is bound to; the
// target is in slot 1.
void ZActorIf::BeamActorToRef(ScriptCall& c) {
  // Only an actor can be placed; anything else is ignored.
  ZActor* actor = ActorOf(u32(c.Int(0)));
  ZGEOM* target = ZGEOM::GeomOf(u32(c.Int(1)));
  if (!actor) return;
  if (!target) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Error in BeamActorToRef() for %s: Target geom is NULL",
                                    actor->GetParent() ? actor->GetParent()->GetName() : "");
    return;
  }
  ZMat3 mat;
  ZVec3 pos;
  // The target's own position is used for each kind of geom: unlike in BeamToRef, no random point
  // is picked in a box and no bound centre is added.
  target->GetWorldMatPos(&mat, &pos);
  actor->PlaceAt(mat, pos);
}

void ZActorIf::BeamTo(ScriptCall& c) {
  // Both vectors are read before the actor is looked up, so the arguments are fetched in the same
  // way whether or not there is an actor to place.
  ZVec3 pos = c.CheckedVector(0);
  ZVec3 direction = c.CheckedVector(3);
  ZActor* actor = GetActor();
  if (!actor) return;
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  actor->PlaceAt(mat, pos);
}

void ZActorIf::BeamToMoveTarget(ScriptCall&) {
  ZActor* actor = GetActor();
  if (!actor) return;
  ZMat3 mat;
  ZVec3 pos;
  // The transform is fetched for its matrix, so that the actor keeps its orientation; the position
  // that comes with it is not used, as the move target's replaces it.
  actor->GetTransform(&mat, &pos);
  actor->PlaceAt(mat, *actor->GetMoveTargetPosition());
}

void ZActorIf::SetShootIntoGround(ScriptCall& c) {
  ZActor* actor = GetActor();
  if (!actor) return;
  actor->SetGroundProbing(c.Int(0) != 0);
  // The actor's own state decides here, not the argument. With probing off, the actor stays at the
  // height it has.
  if (!actor->IsGroundProbing()) return;
  ZMat3 mat;
  ZVec3 pos;
  actor->GetTransform(&mat, &pos);
  // The position is passed by address, and whatever ShootIntoGround leaves in it is written back
  // together with the unchanged matrix. Switching probing on thus settles the actor at once.
  actor->ShootIntoGround(&pos, true, true);
  actor->SetTransform(mat, pos);
}

// Walkable ground ---------------------------------------------------------------------------------

void ZActorIf::SnapToWalkable(ScriptCall& c) {
  // The answer starts as 1 and drops to 0 only when a search has failed, so an actor without a
  // pathfinder, or no actor at all, also answers 1.
  c.SetInt(0, 1);
  ZVec3 ranges = c.CheckedVector(0);
  ZActor* actor = GetActor();
  ZPathfinder3* pathfinder = actor ? actor->GetPathfinder() : nullptr;
  if (!pathfinder) return;
  ZMat3 mat;
  ZVec3 pos;
  actor->GetTransform(&mat, &pos);
  // The search starts 30 units above the actor's position, and its three ranges are the components
  // of the script's vector. The actor is moved only if the search succeeds; otherwise the raised
  // position is dropped and the actor stays where it was.
  pos[1] += 30.0f;
  if (pathfinder->FindNearestWalkable(&pos, ranges[0], ranges[1], ranges[2])) {
    actor->PlaceAt(mat, pos);
  } else {
    c.SetInt(0, 0);
  }
}

void ZActorIf::GetNearestWalkable(ScriptCall& c) {
  ZVec3 p = c.CheckedVector(0);
  // Keeps the point as the script gave it, because the search works on p in place and the test
  // below needs both.
  ZVec3 q = p;
  bool walkable = true;
  ZActor* actor = GetActor();
  if (ZPathfinder3* pathfinder = actor ? actor->GetPathfinder() : nullptr) {
    pathfinder->FindNearestWalkable(&p, 10.0f, 10.0f, 1.0f);
    p[1] += 30.0f;
    float dx = p[0] - q[0];
    float dz = p[2] - q[2];
    // The point counts as walkable if the search hardly shifted it: sideways by at most about
    // 0.011 units, the square root of 1/8192, and in height by at most 100. The height compared
    // includes the 30 just added, so a found height from 130 below to 70 above the given one
    // passes: 70 + 30 = 100.
    walkable = dx * dx + dz * dz <= 1.0f / 8192.0f && std::fabs(p[1] - q[1]) <= 100.0f;
  }
  // Both results are written in every case. Without a pathfinder the script gets its own point
  // back, not raised, and true.
  c.SetVector(0, p);
  c.SetBool(3, walkable);
}

// Visibility --------------------------------------------------------------------------------------

void ZActorIf::SendVisMessage(ScriptCall& c, const char* message) {
  ZActor* actor = GetActor();
  if (!actor) return;
  ScriptMessageRecord record;
  record.words[0] = ZGEOM::RefOf(actor);
  // The argument is handed on as its payload without being read as a particular type here, which
  // lets both visibility methods share this code.
  record.words[1] = c.Payload(0);
  ZMsgRecord<ScriptMessageRecord> sent(&record);
  // The receiver is the geom behind the actor's track link list, not the actor; if that resolves
  // to nothing, no message is sent. The actor's reference in word 0 tells the receiver whom the
  // value concerns.
  ZGEOM* target = ZGEOM::GeomOf(actor->GetTrackLinkList());
  if (target) actor->SendMessage(target, EngineMessageId(message), sent.Data());
}

void ZActorIf::SetVisRange(ScriptCall& c) { SendVisMessage(c, "Msg_SetVisRange"); }

void ZActorIf::SetVisLightMultiplier(ScriptCall& c) { SendVisMessage(c, "Msg_SetVisLightMultiplier"); }

// Groups and rooms --------------------------------------------------------------------------------

bool ZActorIf::Regroup(ScriptCall& c, ZActor* actor, ZGEOM** group, ZGEOM** location) {
  c.SetInt(0, 0);
  *group = ZGEOM::GeomOf(u32(c.Int(0)));
  *location = ZGEOM::GeomOf(u32(c.Int(1)));
  // What moves between groups is the actor's parent, with the actor under it, so an actor without
  // a parent cannot be regrouped.
  ZGEOM* parent = actor ? actor->GetParent() : nullptr;
  // Unresolved references or an actor at the root leave everything as it was.
  if (!parent || !dynamic_cast<ZGROUP*>(*group) || !*location) return false;
  // This is the group being left, so it has to be read before the caller's AddChildGeom changes
  // the parent's place in the tree.
  c.SetInt(0, s32(ZGEOM::RefOf(parent->GetParent())));
  return true;
}

void ZActorIf::MoveIntoGroupStatic(ScriptCall& c) {
  ZActor* actor = GetActor();
  ZGEOM* group = nullptr;
  ZGEOM* location = nullptr;
  if (!Regroup(c, actor, &group, &location)) return;
  ZGEOM* parent = actor->GetParent();
  // A nonzero third argument switches ground probing off; with 0 the setting stays as it was.
  if (c.Int(2)) actor->SetGroundProbing(false);
  parent->GetNode()->SetDynamic(false);
  // The static cast relies on the dynamic cast in Regroup, which has already turned away anything
  // that is not a ZGROUP.
  static_cast<ZGROUP*>(group)->AddChildGeom(parent, false, true);
  actor->SetTargetable(false);
  ZMat3 mat;
  ZVec3 pos;
  // Placing comes after the regrouping and uses the location's world transform, so the spot does
  // not depend on where the actor stood before.
  location->GetWorldMatPos(&mat, &pos);
  actor->PlaceAt(mat, pos);
}

// The counterpart of MoveIntoGroupStatic: the parent's node becomes dynamic and has room
// assignment switched on, the actor can be targeted again, and a nonzero third argument switches
// ground probing on instead of off.
void ZActorIf::MoveIntoGroupDynamic(ScriptCall& c) {
  ZActor* actor = GetActor();
  ZGEOM* group = nullptr;
  ZGEOM* location = nullptr;
  if (!Regroup(c, actor, &group, &location)) return;
  ZGEOM* parent = actor->GetParent();
  static_cast<ZGROUP*>(group)->AddChildGeom(parent, false, true);
  parent->GetNode()->SetDynamic(true);
  parent->GetNode()->SetRoomAssign(true);
  if (c.Int(2)) actor->SetGroundProbing(true);
  actor->SetTargetable(true);
  ZMat3 mat;
  ZVec3 pos;
  location->GetWorldMatPos(&mat, &pos);
  actor->PlaceAt(mat, pos);
}

void ZActorIf::SetRoom(ScriptCall& c) {
  ZActor* actor = GetActor();
  ZROOM* room = dynamic_cast<ZROOM*>(ZGEOM::GeomOf(u32(c.Int(0))));
  ZEngineDataBase* database = EngineDataBase();
  // A reference to a geom that is not a ZROOM has been cast to null, so the call ends here with
  // nothing changed.
  if (!actor || !room || !database) return;
  ZBaseGeom* node = actor->GetNode();
  // If the actor's node names a separate room list node, the hint, the update and the moved-node
  // entry all go to that one instead.
  if (ZBaseGeom* listNode = node->GetRoomListNode()) node = listNode;
  // The hint is set before the assignment is updated, so that the update can take the new room
  // into account.
  node->SetRoomHint(room);
  node->UpdateRoomAssign();
  database->GetMovedNodeList()->AddMovedNode(node);
}
