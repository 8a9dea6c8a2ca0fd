/*
 * Lets compiled scripts drive a game character through a table of named entry points. A call
 * arrives in CallMethod, which tries this level's dispatch and hands what it refuses to the
 * engine's actor level. A typical entry point resolves the stored GeomRef through Bound, checks
 * that its arguments are present, makes its call of the character and writes results into the same
 * ScriptCall. Only the reference is kept between calls, so a character that has gone leads to a
 * log line and a default result rather than a stale pointer. Saving and loading must treat the
 * engine part and the reference in the same order.
 */
#include "LWInterfaces/zlwactorif.h"

#include <iterator>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
// Rows 31 and 32 are one entry point.
const ScriptMethodDef ZLWActorIf::s_methodDefs[] = {
    {"CheckPosition", ScriptMethod<&ZLWActorIf::CheckPosition>},                          // 0
    {"GetPathLengthToPos", ScriptMethod<&ZLWActorIf::GetPathLengthToPos>},                // 1
    {"GetPathLengthToRef", ScriptMethod<&ZLWActorIf::GetPathLengthToRef>},                // 2
    {"SetPathfinderLinks", ScriptMethod<&ZLWActorIf::SetPathfinderLinks>},                // 3
    {"PullWeapon", ScriptMethod<&ZLWActorIf::PullWeapon>},                                // 4
    {"IsWeaponRefInHand", ScriptMethod<&ZLWActorIf::IsWeaponRefInHand>},                  // 5
    {"HolsterWeapon", ScriptMethod<&ZLWActorIf::HolsterWeapon>},                          // 6
    {"ReachForRef", ScriptMethod<&ZLWActorIf::ReachForRef>},                              // 7
    {"PointHandAtRef", ScriptMethod<&ZLWActorIf::PointHandAtRef>},                        // 8
    {"DrawLineToRef", ScriptMethod<&ZLWActorIf::DrawLineToRef>},                          // 9
    {"DrawLineToPos", ScriptMethod<&ZLWActorIf::DrawLineToPos>},                          // 10
    {"DrawBoxAtRef", ScriptMethod<&ZLWActorIf::DrawBoxAtRef>},                            // 11
    {"DrawBoxAtPos", ScriptMethod<&ZLWActorIf::DrawBoxAtPos>},                            // 12
    {"GetTeam", ScriptMethod<&ZLWActorIf::GetTeam>},                                      // 13
    {"SetTeam", ScriptMethod<&ZLWActorIf::SetTeam>},                                      // 14
    {"SetTeamKey", ScriptMethod<&ZLWActorIf::SetTeamKey>},                                // 15
    {"FirePrimaryWeapon", ScriptMethod<&ZLWActorIf::FirePrimaryWeapon>},                  // 16
    {"FireSecondaryWeapon", ScriptMethod<&ZLWActorIf::FireSecondaryWeapon>},              // 17
    {"NoOperationA", ScriptMethod<&ZLWActorIf::NoOperationA>},                            // 18
    {"GetPrimaryWeaponMode", ScriptMethod<&ZLWActorIf::GetPrimaryWeaponMode>},            // 19
    {"ReleaseWeapons", ScriptMethod<&ZLWActorIf::ReleaseWeapons>},                        // 20
    {"SetAnimVariant", ScriptMethod<&ZLWActorIf::SetAnimVariant>},                        // 21
    {"SetHitPoints", ScriptMethod<&ZLWActorIf::SetHitPoints>},                            // 22
    {"GetHitPoints", ScriptMethod<&ZLWActorIf::GetHitPoints>},                            // 23
    {"GetHitpointMultiplier", ScriptMethod<&ZLWActorIf::GetHitpointMultiplier>},          // 24
    {"SetCloseCombatValue", ScriptMethod<&ZLWActorIf::SetCloseCombatValue>},              // 25
    {"GetCloseCombatValue", ScriptMethod<&ZLWActorIf::GetCloseCombatValue>},              // 26
    {"CheckVisibleTo", ScriptMethod<&ZLWActorIf::CheckVisibleTo>},                        // 27
    {"CanSee", ScriptMethod<&ZLWActorIf::CanSee>},                                        // 28
    {"SetPostureCheck", ScriptMethod<&ZLWActorIf::SetPostureCheck>},                      // 29
    {"GetGroupRef", ScriptMethod<&ZLWActorIf::GetGroupRef>},                              // 30
    {"PostMessageToRef", ScriptMethod<&ZLWActorIf::PostMessageToRef>},                    // 31
    {"PostMessageToRefB", ScriptMethod<&ZLWActorIf::PostMessageToRef>},                   // 32
    {"SendMessageToTeamInRadius", ScriptMethod<&ZLWActorIf::SendMessageToTeamInRadius>},  // 33
    {"SendMessageToSquad", ScriptMethod<&ZLWActorIf::SendMessageToSquad>},                // 34
    {"FindTarget", ScriptMethod<&ZLWActorIf::FindTarget>},                                // 35
    {"EnableSight", ScriptMethod<&ZLWActorIf::EnableSight>},                              // 36
    {"DisableSight", ScriptMethod<&ZLWActorIf::DisableSight>},                            // 37
    {"SetCloseCombatStance", ScriptMethod<&ZLWActorIf::SetCloseCombatStance>},            // 38
    {"SetStateFlag4", ScriptMethod<&ZLWActorIf::SetStateFlag4>},                          // 39
    {"StartCloseCombat", ScriptMethod<&ZLWActorIf::StartCloseCombat>},                    // 40
    {"PushGoal", ScriptMethod<&ZLWActorIf::PushGoal>},                                    // 41
    {"PushGoalQuiet", ScriptMethod<&ZLWActorIf::PushGoalQuiet>},                          // 42
    {"PushGoalIfHigher", ScriptMethod<&ZLWActorIf::PushGoalIfHigher>},                    // 43
    {"PopGoalAndActivate", ScriptMethod<&ZLWActorIf::PopGoalAndActivate>},                // 44
    {"PopGoal", ScriptMethod<&ZLWActorIf::PopGoal>},                                      // 45
    {"PopGoalsAbove", ScriptMethod<&ZLWActorIf::PopGoalsAbove>},                          // 46
    {"PopGoalsAtOrAbove", ScriptMethod<&ZLWActorIf::PopGoalsAtOrAbove>},                  // 47
    {"RemoveGoalsInRange", ScriptMethod<&ZLWActorIf::RemoveGoalsInRange>},                // 48
    {"RemoveGoalsBetween", ScriptMethod<&ZLWActorIf::RemoveGoalsBetween>},                // 49
    {"FindGoal", ScriptMethod<&ZLWActorIf::FindGoal>},                                    // 50
    {"ActivateTopGoal", ScriptMethod<&ZLWActorIf::ActivateTopGoal>},                      // 51
    {"SetMaxHitPoints", ScriptMethod<&ZLWActorIf::SetMaxHitPoints>},                      // 52
    {"GetMaxHitPoints", ScriptMethod<&ZLWActorIf::GetMaxHitPoints>},                      // 53
    {"BeamToRef", ScriptMethod<&ZLWActorIf::BeamToRef>},                                  // 54
    {"LocalToWorldPos", ScriptMethod<&ZLWActorIf::LocalToWorldPos>},                      // 55
    {"ChangeMeshToRef", ScriptMethod<&ZLWActorIf::ChangeMeshToRef>},                      // 56
    {"WalkRunToPosDir", ScriptMethod<&ZLWActorIf::WalkRunToPosDir>},                      // 57
    {"GetSeenObject", ScriptMethod<&ZLWActorIf::GetSeenObject>},                          // 58
    {"StartRagdoll", ScriptMethod<&ZLWActorIf::StartRagdoll>},                            // 59
    {"StopRagdoll", ScriptMethod<&ZLWActorIf::StopRagdoll>},                              // 60
    {"StopRagdollPlayAnim", ScriptMethod<&ZLWActorIf::StopRagdollPlayAnim>},              // 61
    {"GetPelvisOrientation", ScriptMethod<&ZLWActorIf::GetPelvisOrientation>},            // 62
    {"SetSquadStatus", ScriptMethod<&ZLWActorIf::SetSquadStatus>},                        // 63
    {"GetSquadStatus", ScriptMethod<&ZLWActorIf::GetSquadStatus>},                        // 64
    {"GetBoxSidePos", ScriptMethod<&ZLWActorIf::GetBoxSidePos>},                          // 65
    {"FindWalkableBeside", ScriptMethod<&ZLWActorIf::FindWalkableBeside>},                // 66
    {"GetPosAwayFrom", ScriptMethod<&ZLWActorIf::GetPosAwayFrom>},                        // 67
    {"IsReachBlocked", ScriptMethod<&ZLWActorIf::IsReachBlocked>},                        // 68
    {"ClearHitPosition", ScriptMethod<&ZLWActorIf::ClearHitPosition>},                    // 69
    {"SetSpecialAnim", ScriptMethod<&ZLWActorIf::SetSpecialAnim>},                        // 70
    {"SetTracked", ScriptMethod<&ZLWActorIf::SetTracked>},                                // 71
    {"SpeakEnum", ScriptMethod<&ZLWActorIf::SpeakEnum>},                                  // 72
    {"SpeakEnumDirect", ScriptMethod<&ZLWActorIf::SpeakEnumDirect>},                      // 73
    {"SpeakEnumDuration", ScriptMethod<&ZLWActorIf::SpeakEnumDuration>},                  // 74
    {"PlaySoundOnScreen", ScriptMethod<&ZLWActorIf::PlaySoundOnScreen>},                  // 75
    {"SetProximityFactor", ScriptMethod<&ZLWActorIf::SetProximityFactor>},                // 76
    {"SetProximityTarget", ScriptMethod<&ZLWActorIf::SetProximityTarget>},                // 77
    {"ClearProximityTarget", ScriptMethod<&ZLWActorIf::ClearProximityTarget>},            // 78
    {"NextObjectiveBit", ScriptMethod<&ZLWActorIf::NextObjectiveBit>},                    // 79
    {"IsTargetFlagClear", ScriptMethod<&ZLWActorIf::IsTargetFlagClear>},                  // 80
    {"CompleteTarget", ScriptMethod<&ZLWActorIf::CompleteTarget>},                        // 81
    {"SetLevelBit", ScriptMethod<&ZLWActorIf::SetLevelBit>},                              // 82
    {"AwardCharisma", ScriptMethod<&ZLWActorIf::AwardCharisma>},                          // 83
    {"ReplaceSpecialAnim", ScriptMethod<&ZLWActorIf::ReplaceSpecialAnim>},                // 84
    {"SetFirstAidTarget", ScriptMethod<&ZLWActorIf::SetFirstAidTarget>},                  // 85
    {"FindNearbyMarkedSewer", ScriptMethod<&ZLWActorIf::FindNearbyMarkedSewer>},          // 86
    {"GetPosNearPoint", ScriptMethod<&ZLWActorIf::GetPosNearPoint>},                      // 87
    {"GetGroundPosNearPoint", ScriptMethod<&ZLWActorIf::GetGroundPosNearPoint>},          // 88
    {"SetMarkedTarget", ScriptMethod<&ZLWActorIf::SetMarkedTarget>},                      // 89
    {"CountAliveSquadMembers", ScriptMethod<&ZLWActorIf::CountAliveSquadMembers>},        // 90
    {"FindStrongerSquadMember", ScriptMethod<&ZLWActorIf::FindStrongerSquadMember>},      // 91
    {"SetWounded", ScriptMethod<&ZLWActorIf::SetWounded>},                                // 92
    {"DropItem", ScriptMethod<&ZLWActorIf::DropItem>},                                    // 93
    {"GetWeaponHandling", ScriptMethod<&ZLWActorIf::GetWeaponHandling>},                  // 94
    {"IsPrimaryWeaponCategory2", ScriptMethod<&ZLWActorIf::IsPrimaryWeaponCategory2>},    // 95
    {"EnableTargetManager", ScriptMethod<&ZLWActorIf::EnableTargetManager>},              // 96
    {"SetFollowHero", ScriptMethod<&ZLWActorIf::SetFollowHero>},                          // 97
    {"GetCoverSpotPose", ScriptMethod<&ZLWActorIf::GetCoverSpotPose>},                    // 98
    {"GetOffsetPose", ScriptMethod<&ZLWActorIf::GetOffsetPose>},                          // 99
    {"NoOperationB", ScriptMethod<&ZLWActorIf::NoOperationB>},                            // 100
    {"IsSpecialAnimFinished", ScriptMethod<&ZLWActorIf::IsSpecialAnimFinished>},          // 101
    {"GetHandStateFlag", ScriptMethod<&ZLWActorIf::GetHandStateFlag>},                    // 102
    {"SetHandValues", ScriptMethod<&ZLWActorIf::SetHandValues>},                          // 103
};

namespace {

// The cast decides the binding: null or a geom of another class gives 0, which leaves this level
// unbound while the base constructor still receives the geom itself.
u32 CharacterRefOf(ZGEOM* geom) { return dynamic_cast<ZLWActor*>(geom) ? ZGEOM::RefOf(geom) : 0; }

}  // namespace

ScriptInterfaceMethods& ZLWActorIf::Methods() {
  // One function-local static serves all objects of this class and is built at the first call, so
  // it does not depend on the order in which globals of other source files are initialised. The
  // capacity of 105 covers the 104 rows, 0 to 103, of s_methodDefs.
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZLWActorIf");
  return methods;
}

ZLWActorIf::ZLWActorIf(ZGEOM* geom) : ZActorIf(geom), m_characterRef(CharacterRefOf(geom)) {
  // Both constructors end with this step, so a loaded interface passes through it just as a
  // freshly bound one does.
  Methods().Ensure(this);
}

// The base part is read from the stream before LoadRef, matching the order in Save; changing one
// side alone would make the reference come from the wrong place. The stored number is taken as it
// is, without the class test of CharacterRefOf, so GetCharacter has to make that test later.
ZLWActorIf::ZLWActorIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZActorIf(stream, buffer), m_characterRef(LoadRef(stream)) {
  Methods().Ensure(this);
}

void ZLWActorIf::CallMethod(MethodCall_t* call) {
  // A false answer from Dispatch means the call was not handled at this level, and only then does
  // ZActorIf see it. Calling the base unconditionally would offer it calls that were already
  // carried out.
  if (!Methods().Dispatch(this, call)) ZActorIf::CallMethod(call);
}

void ZLWActorIf::RegisterMethods(OpaqueMethodList_t* list) {
  // The own rows are registered before the base's, which gives them the lowest indices. Even a row
  // added at the end of the table would therefore move the inherited methods' indices, on which
  // compiled scripts depend. std::size takes the count from the table itself, so the two cannot
  // drift apart.
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZActorIf::RegisterMethods(list);
}

void ZLWActorIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZActorIf::Save(stream, buffer);
  SaveRef(stream, m_characterRef);
}

// The lookup and the cast are repeated at each call because the reference is only a number and can
// outlive its geom. Use the pointer within the current call and do not store it.
ZLWActor* ZLWActorIf::GetCharacter() const { return dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(m_characterRef)); }

// Null leaves the choice of a default to the caller, so test the result before using it. The
// method text serves the log line alone and has no part in the lookup.
ZLWActor* ZLWActorIf::Bound(const char* method) const {
  ZLWActor* actor = GetCharacter();
  if (!actor) ZLOG("ERROR: ZLWActorIf::%s: the script's character is gone", method);
  return actor;
}

// ---- Rows that are one call of the character ---------------------------------------------------

void ZLWActorIf::SetPathfinderLinks(ScriptCall& c) {
  ZLWActor* actor = Bound("SetPathfinderLinks");
  // The count is tested before an argument is read, a pattern the methods below repeat. Without
  // both arguments the call does nothing and logs nothing. Any non-zero second argument counts as
  // true.
  if (actor && c.Has(2)) actor->SetPathfinderLinks(c.Payload(0), c.Int(1) != 0);
}

void ZLWActorIf::PullWeapon(ScriptCall&) {
  if (ZLWActor* actor = Bound("PullWeapon")) actor->PullWeapon(false);
}

// Asks whether the item of reference 0 is in a hand, which it never is.
void ZLWActorIf::IsWeaponRefInHand(ScriptCall& c) {
  ZLWActor* actor = Bound("IsWeaponRefInHand");
  c.SetBool(0, actor && actor->IsWeaponInHand(ZGEOM::GeomOf(0)));
}

void ZLWActorIf::HolsterWeapon(ScriptCall&) {
  if (ZLWActor* actor = Bound("HolsterWeapon")) actor->HolsterWeapon(false);
}

void ZLWActorIf::GetTeam(ScriptCall& c) {
  ZLWActor* actor = Bound("GetTeam");
  // A missing character answers 0, which is also the team id that CoverHeight takes for the
  // player's side, so the number alone does not tell the two cases apart.
  c.SetInt(0, actor ? actor->GetTeamId() : 0);
}

void ZLWActorIf::SetTeam(ScriptCall& c) {
  ZLWActor* actor = Bound("SetTeam");
  // The team is changed through the character's TeamMember, which can be absent on its own. In
  // that case the call is dropped silently, whereas a missing character is logged by Bound.
  TeamMember* team = actor ? actor->GetTeam() : nullptr;
  if (team && c.Has(1)) team->SetTeam(c.Int(0));
}

// The key alone: the masks follow at the next SetTeam.
void ZLWActorIf::SetTeamKey(ScriptCall& c) {
  // The value is stored as the role that ObjectiveKind reads back: 2 makes the objective methods
  // work on targets, 3 on prisoners, and other values on nothing.
  ZLWActor* actor = Bound("SetTeamKey");
  TeamMember* team = actor ? actor->GetTeam() : nullptr;
  if (team && c.Has(1)) team->SetRole(c.Int(0));
}

void ZLWActorIf::FirePrimaryWeapon(ScriptCall& c) {
  ZLWActor* actor = Bound("FirePrimaryWeapon");
  // The first parameter selects the weapon: false is the primary one here, true the secondary one
  // in the next method.
  if (actor && c.Has(1)) actor->Fire(false, c.CheckedInt(0));
}

void ZLWActorIf::FireSecondaryWeapon(ScriptCall& c) {
  ZLWActor* actor = Bound("FireSecondaryWeapon");
  if (actor && c.Has(1)) actor->Fire(true, c.CheckedInt(0));
}

// Keeps row 18 occupied, so the rows after it hold the indices that compiled scripts call. It does
// not look up the character, so it logs nothing even when that is gone.
void ZLWActorIf::NoOperationA(ScriptCall&) {}

void ZLWActorIf::SetHitPoints(ScriptCall& c) {
  ZLWActor* actor = Bound("SetHitPoints");
  // The value is read as 16 bits, as in the setters for maximum hit points and close combat
  // damage, so a script number outside -32768 to 32767 cannot arrive unchanged.
  if (actor && c.Has(1)) actor->SetHitPoints(c.Int16(0));
}

void ZLWActorIf::GetHitPoints(ScriptCall& c) {
  ZLWActor* actor = Bound("GetHitPoints");
  // A missing character reads as 0 hit points, so a script that tests for 0 sees it like one that
  // has none left.
  c.SetInt(0, actor ? actor->GetHitPoints() : 0);
}

void ZLWActorIf::GetHitpointMultiplier(ScriptCall& c) {
  // The answer comes from the game data and not from the character, so Bound is not used and the
  // method works for an interface whose character is gone. Missing game data or a missing text
  // gives 0.0, not a neutral factor of 1.
  ZLWGameData* data = ZLWGameData::Get();
  const char* kind = c.Has(1) ? c.Text(0) : nullptr;
  c.SetFloat(0, data && kind ? data->GetHitpointMultiplier(kind, -1) : 0.0f);
}

void ZLWActorIf::SetCloseCombatValue(ScriptCall& c) {
  ZLWActor* actor = Bound("SetCloseCombatValue");
  if (actor && c.Has(1)) actor->SetCloseCombatDamage(c.Int16(0));
}

void ZLWActorIf::GetCloseCombatValue(ScriptCall& c) {
  ZLWActor* actor = Bound("GetCloseCombatValue");
  c.SetInt(0, actor ? actor->GetCloseCombatDamage() : 0);
}

void ZLWActorIf::CanSee(ScriptCall& c) {
  ZLWActor* actor = Bound("CanSee");
  // A missing argument becomes reference 0 instead of an early return, so the script still
  // receives a result in slot 0.
  const u32 object = c.Has(1) ? c.Payload(0) : 0;
  c.SetBool(0, actor && actor->CanSee(ZGEOM::GeomOf(object)));
}

// The grandparent when it is a group; 0 otherwise.
void ZLWActorIf::GetGroupRef(ScriptCall& c) {
  ZLWActor* actor = Bound("GetGroupRef");
  // Climbs two levels with a null test at each, since the character or its parent may have nothing
  // above it. The type id is compared for equality with GroupTypeId and is not a class test, so a
  // grandparent with any other id answers 0.
  ZGEOM* parent = actor ? actor->GetParent() : nullptr;
  ZGEOM* group = parent ? parent->GetParent() : nullptr;
  c.SetInt(0, group && group->GetTypeId() == GroupTypeId ? s32(ZGEOM::RefOf(group)) : 0);
}

void ZLWActorIf::EnableSight(ScriptCall&) {
  // Enabling and disabling make the same call and differ in the first flag alone; keep the second
  // one equal in both when changing either.
  if (ZLWActor* actor = Bound("EnableSight")) actor->UpdateSeerRegistration(true, false);
}

void ZLWActorIf::DisableSight(ScriptCall&) {
  if (ZLWActor* actor = Bound("DisableSight")) actor->UpdateSeerRegistration(false, false);
}

void ZLWActorIf::SetCloseCombatStance(ScriptCall& c) {
  ZLWActor* actor = Bound("SetCloseCombatStance");
  if (actor && c.Has(1)) actor->SetCloseCombatStance(c.Int(0) != 0);
}

void ZLWActorIf::SetStateFlag4(ScriptCall& c) {
  ZLWActor* actor = Bound("SetStateFlag4");
  // Despite the row's name, the flag ends up in the character's close combat immunity. The
  // script-facing name belongs to the table, so look for the effect under the other name.
  if (actor && c.Has(1)) actor->SetCloseCombatImmunity(c.Int(0) != 0);
}

void ZLWActorIf::StartCloseCombat(ScriptCall& c) {
  ZLWActor* actor = Bound("StartCloseCombat");
  // The order of the && chain matters: the arguments are read only once the character and both
  // arguments are known to be there. A stop at any step skips CloseCombat, yet the result is still
  // written as false.
  const bool started = actor && c.Has(2) && actor->CloseCombat(c.Payload(0), c.Int(1));
  c.SetBool(0, started);
}

// ---- The goal stack ----------------------------------------------------------------------------

void ZLWActorIf::PushGoalWith(ScriptCall& c, bool notify, const char* method) {
  // Shared body of PushGoal and PushGoalQuiet, which differ only in notify; the method name is
  // handed on so that the log shows the row the script called. The last argument is cut to a
  // signed byte: 127 stays 127, but 200 arrives as -56. False in the result covers a refusal by
  // the character as well as a missing character or argument.
  ZLWActor* actor = Bound(method);
  const bool pushed =
      actor && c.Has(4) && actor->PushGoal(c.Payload(0), c.Int(1), c.Int(2), notify, s8(c.Int(3)));
  c.SetBool(0, pushed);
}

void ZLWActorIf::PushGoal(ScriptCall& c) { PushGoalWith(c, true, "PushGoal"); }

void ZLWActorIf::PushGoalQuiet(ScriptCall& c) { PushGoalWith(c, false, "PushGoalQuiet"); }

void ZLWActorIf::PushGoalIfHigher(ScriptCall& c) {
  // Takes the same four arguments as PushGoal, with the same cut of the last one to a signed byte,
  // but has no notify choice to pass on.
  ZLWActor* actor = Bound("PushGoalIfHigher");
  const bool pushed =
      actor && c.Has(4) && actor->PushGoalIfHigher(c.Payload(0), c.Int(1), c.Int(2), s8(c.Int(3)));
  c.SetBool(0, pushed);
}

void ZLWActorIf::PopGoalAndActivate(ScriptCall& c) {
  ZLWActor* actor = Bound("PopGoalAndActivate");
  if (!actor || !c.Has(1)) return;
  // The goal is removed first because ActivateTopGoal works on the stack as it then stands. The
  // plain PopGoal row leaves activation out, so a script can pop several goals and activate once
  // at the end.
  actor->PopGoal(c.Int(0));
  actor->ActivateTopGoal();
}

void ZLWActorIf::PopGoal(ScriptCall& c) {
  ZLWActor* actor = Bound("PopGoal");
  if (actor && c.Has(1)) actor->PopGoal(c.Int(0));
}

void ZLWActorIf::PopGoalsAbove(ScriptCall& c) {
  ZLWActor* actor = Bound("PopGoalsAbove");
  if (actor && c.Has(1)) actor->PopGoalsAbove(c.Int(0));
}

void ZLWActorIf::PopGoalsAtOrAbove(ScriptCall& c) {
  ZLWActor* actor = Bound("PopGoalsAtOrAbove");
  // Kept apart from PopGoalsAbove because the two treat a goal equal to the bound differently; the
  // bound itself is passed on unadjusted in both.
  if (actor && c.Has(1)) actor->PopGoalsAtOrAbove(c.Int(0));
}

void ZLWActorIf::RemoveGoalsInRange(ScriptCall& c) {
  ZLWActor* actor = Bound("RemoveGoalsInRange");
  // The two bounds go on in the script's order, without sorting or a range check here. The same
  // holds for RemoveGoalsBetween, so how the ends count is settled in the character's own methods.
  if (actor && c.Has(2)) actor->RemoveGoalsInRange(c.Int(0), c.Int(1));
}

void ZLWActorIf::RemoveGoalsBetween(ScriptCall& c) {
  ZLWActor* actor = Bound("RemoveGoalsBetween");
  if (actor && c.Has(2)) actor->RemoveGoalsBetween(c.Int(0), c.Int(1));
}

// The search's answer is not handed back to the script.
void ZLWActorIf::FindGoal(ScriptCall& c) {
  ZLWActor* actor = Bound("FindGoal");
  if (actor && c.Has(2)) (void)actor->FindGoal(c.Int(0), c.Int(1));
}

void ZLWActorIf::ActivateTopGoal(ScriptCall&) {
  if (ZLWActor* actor = Bound("ActivateTopGoal")) actor->ActivateTopGoal();
}

// ---- Hit points, squad, speech and switches ----------------------------------------------------

void ZLWActorIf::SetMaxHitPoints(ScriptCall& c) {
  ZLWActor* actor = Bound("SetMaxHitPoints");
  // Read as 16 bits like SetHitPoints, which keeps the maximum and the current value within the
  // same range.
  if (actor && c.Has(1)) actor->SetMaxHitPoints(c.Int16(0));
}

void ZLWActorIf::GetMaxHitPoints(ScriptCall& c) {
  ZLWActor* actor = Bound("GetMaxHitPoints");
  c.SetInt(0, actor ? actor->GetMaxHitPoints() : 0);
}

void ZLWActorIf::LocalToWorldPos(ScriptCall& c) {
  ZLWActor* actor = Bound("LocalToWorldPos");
  // A vector fills three argument slots, which is why Has(3) guards a single Vector(0). When they
  // are missing, the default vector is transformed instead; without a character, the default
  // vector is itself the answer.
  const ZVec3 local = c.Has(3) ? c.Vector(0) : ZVec3{};
  c.SetVector(0, actor ? actor->LocalToWorldPoint(local) : ZVec3{});
}

void ZLWActorIf::ChangeMeshToRef(ScriptCall& c) {
  ZLWActor* actor = Bound("ChangeMeshToRef");
  // The reference is resolved before anything changes, so one that names no geom leaves the
  // character with its present mesh and no log line.
  ZGEOM* mesh = actor && c.Has(1) ? ZGEOM::GeomOf(c.Payload(0)) : nullptr;
  if (mesh) actor->ChangeMesh(mesh);
}

void ZLWActorIf::StopRagdoll(ScriptCall&) {
  ZLWActor* actor = Bound("StopRagdoll");
  if (!actor) return;
  // The same two steps, in the same order, as in StopRagdollPlayAnim. That method also puts the
  // character on the ground beforehand and starts an animation afterwards; here both are left to
  // the script.
  actor->ActivateRagdoll(false, 0);
  actor->SetMoveType(1, false);
}

void ZLWActorIf::SetSquadStatus(ScriptCall& c) {
  ZLWActor* actor = Bound("SetSquadStatus");
  // The script supplies only the status and the flag. The null pointer and 5.0 are fixed here, so
  // changing them affects all scripts that use this row.
  if (actor && c.Has(2)) actor->SetSquadStatus(c.Int(0), c.Int(1) != 0, nullptr, 5.0f);
}

void ZLWActorIf::GetSquadStatus(ScriptCall& c) {
  ZLWActor* actor = Bound("GetSquadStatus");
  c.SetInt(0, actor ? actor->GetSquadStatus() : 0);
}

void ZLWActorIf::ClearHitPosition(ScriptCall&) {
  if (ZLWActor* actor = Bound("ClearHitPosition")) actor->ClearLastHitPosition();
}

void ZLWActorIf::SetSpecialAnim(ScriptCall& c) {
  ZLWActor* actor = Bound("SetSpecialAnim");
  if (actor && c.Has(1)) actor->SetSpecialAnim(c.CheckedInt(0));
}

void ZLWActorIf::SpeakEnum(ScriptCall& c) {
  ZLWActor* actor = Bound("SpeakEnum");
  // The cast keeps only the low byte: 255 stays 255, 256 becomes 0 and 300 becomes 44. The sound
  // that SpeakCategory returns is dropped here, while SpeakEnumDuration makes the same call and
  // turns it into a playing time.
  if (actor && c.Has(1)) actor->SpeakCategory(u8(c.Int(0)), false, nullptr);
}

void ZLWActorIf::SpeakEnumDirect(ScriptCall& c) {
  ZLWActor* actor = Bound("SpeakEnumDirect");
  // Goes to PlayVoice instead of SpeakCategory, with the same cut to the low byte.
  if (actor && c.Has(1)) actor->PlayVoice(u8(c.Int(0)));
}

void ZLWActorIf::SetMarkedTarget(ScriptCall& c) {
  ZLWActor* actor = Bound("SetMarkedTarget");
  // The reference is handed over unresolved, unlike in ChangeMeshToRef, so 0 or a reference whose
  // geom is gone also reaches the character.
  if (actor && c.Has(1)) actor->SetMarkedTarget(c.Payload(0));
}

void ZLWActorIf::EnableTargetManager(ScriptCall&) {
  // This row can only switch on: it takes no argument, and no other row of the table passes false.
  if (ZLWActor* actor = Bound("EnableTargetManager")) actor->EnableTargetManager(true);
}

// Holds row 100 in the way NoOperationA holds row 18; removing it would shift the three rows after
// it and the inherited ones.
void ZLWActorIf::NoOperationB(ScriptCall&) {}

void ZLWActorIf::IsSpecialAnimFinished(ScriptCall& c) {
  ZLWActor* actor = Bound("IsSpecialAnimFinished");
  // A missing character answers false, the same as an animation that is still running, so a script
  // waiting for true gets no sign here that the character has gone.
  c.SetBool(0, actor && actor->IsSpecialAnimFinished());
}

void ZLWActorIf::SetHandValues(ScriptCall& c) {
  ZLWActor* actor = Bound("SetHandValues");
  // A single float feeds the call, despite the plural in the name, so one argument is enough.
  if (actor && c.Has(1)) actor->SetHandValues(c.CheckedFloat(0));
}
