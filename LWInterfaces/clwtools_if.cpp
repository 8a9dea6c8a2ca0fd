// The tools interface's object, its method table, and the methods on machine guns, cover,
// formations, characters, groups and the HUD.
#include "LWInterfaces/clwtools_if.h"

#include <iterator>

#include "LWBackground/formationcontrol.h"
#include "LWBackground/lwcoverlist.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWInterfaces/lwtoolsaids.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zshape.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/shared/vehicles/zmoveonspline.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

using namespace LWToolsAids;

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef CLWTools_if::s_methodDefs[] = {
    {"IsFreeFor", ScriptMethod<&CLWTools_if::IsFreeFor>},                                    // 0
    {"FireWeapon", ScriptMethod<&CLWTools_if::FireWeapon>},                                  // 1
    {"FindFreeMachineGun", ScriptMethod<&CLWTools_if::FindFreeMachineGun>},                  // 2
    {"ReserveMachineGun", ScriptMethod<&CLWTools_if::ReserveMachineGun>},                    // 3
    {"CanMachineGunAim", ScriptMethod<&CLWTools_if::CanMachineGunAim>},                      // 4
    {"FindCoverNear", ScriptMethod<&CLWTools_if::FindCoverNear>},                            // 5
    {"FindCoverThreat", ScriptMethod<&CLWTools_if::FindCoverThreat>},                        // 6
    {"FindCoverNearLeader", ScriptMethod<&CLWTools_if::FindCoverNearLeader>},                // 7
    {"ReserveCover", ScriptMethod<&CLWTools_if::ReserveCover>},                              // 8
    {"AddFormationMember", ScriptMethod<&CLWTools_if::AddFormationMember>},                  // 9
    {"RemoveFormationMember", ScriptMethod<&CLWTools_if::RemoveFormationMember>},            // 10
    {"ResetFormationMember", ScriptMethod<&CLWTools_if::ResetFormationMember>},              // 11
    {"SendFormationEvent_rr", ScriptMethod<&CLWTools_if::SendFormationEvent_rr>},            // 12
    {"IsDead", ScriptMethod<&CLWTools_if::IsDead>},                                          // 13
    {"IsDeadOrWounded", ScriptMethod<&CLWTools_if::IsDeadOrWounded>},                        // 14
    {"IsWounded", ScriptMethod<&CLWTools_if::IsWounded>},                                    // 15
    {"GetActorTeam", ScriptMethod<&CLWTools_if::GetActorTeam>},                              // 16
    {"AliveInList", ScriptMethod<&CLWTools_if::AliveInList>},                                // 17
    {"AliveInGroup", ScriptMethod<&CLWTools_if::AliveInGroup>},                              // 18
    {"AliveInGroupAny", ScriptMethod<&CLWTools_if::AliveInGroupAny>},                        // 19
    {"ShowNotice", ScriptMethod<&CLWTools_if::ShowNotice>},                                  // 20
    {"GetCharismaLevel", ScriptMethod<&CLWTools_if::GetCharismaLevel>},                      // 21
    {"GetFollowerCount", ScriptMethod<&CLWTools_if::GetFollowerCount>},                      // 22
    {"GetSneaking", ScriptMethod<&CLWTools_if::GetSneaking>},                                // 23
    {"CheckSpline", ScriptMethod<&CLWTools_if::CheckSpline>},                                // 24
    {"GetInactiveFromGroup", ScriptMethod<&CLWTools_if::GetInactiveFromGroup>},              // 25
    {"ToInt", ScriptMethod<&CLWTools_if::ToInt>},                                            // 26
    {"SendLevelControllerMessage", ScriptMethod<&CLWTools_if::SendLevelControllerMessage>},  // 27
    {"GetMissionVar", ScriptMethod<&CLWTools_if::GetMissionVar>},                            // 28
    {"SetMissionVar", ScriptMethod<&CLWTools_if::SetMissionVar>},                            // 29
    {"GetLevelName", ScriptMethod<&CLWTools_if::GetLevelName>},                              // 30
    {"GetDifficultyLevel", ScriptMethod<&CLWTools_if::GetDifficultyLevel>},                  // 31
    {"SendMessageToTeamNear", ScriptMethod<&CLWTools_if::SendMessageToTeamNear>},            // 32
    {"IsFlagRaised", ScriptMethod<&CLWTools_if::IsFlagRaised>},                              // 33
    {"SendCommandZip", ScriptMethod<&CLWTools_if::SendCommandZip>},                          // 34
    {"SendMessageInBox", ScriptMethod<&CLWTools_if::SendMessageInBox>},                      // 35
    {"ShowHint", ScriptMethod<&CLWTools_if::ShowHint>},                                      // 36
    {"HideHint", ScriptMethod<&CLWTools_if::HideHint>},                                      // 37
    {"GetSewerController", ScriptMethod<&CLWTools_if::GetSewerController>},                  // 38
    {"GetGrandparentOffsetPos", ScriptMethod<&CLWTools_if::GetGrandparentOffsetPos>},        // 39
    {"PauseScene", ScriptMethod<&CLWTools_if::PauseScene>},                                  // 40
    {"GetMiddlePosDir", ScriptMethod<&CLWTools_if::GetMiddlePosDir>},                        // 41
    {"RotateVector", ScriptMethod<&CLWTools_if::RotateVector>},                              // 42
    {"UseItem", ScriptMethod<&CLWTools_if::UseItem>},                                        // 43
    {"IsDrawn", ScriptMethod<&CLWTools_if::IsDrawn>},                                        // 44
    {"GetActiveRagdollCount", ScriptMethod<&CLWTools_if::GetActiveRagdollCount>},            // 45
    {"GetFreeRagdollCount", ScriptMethod<&CLWTools_if::GetFreeRagdollCount>},                // 46
    {"Distance", ScriptMethod<&CLWTools_if::Distance>},                                      // 47
    {"GetOptionFloat", ScriptMethod<&CLWTools_if::GetOptionFloat>},                          // 48
    {"SetSpecialistTarget", ScriptMethod<&CLWTools_if::SetSpecialistTarget>},                // 49
    {"IsSpecialistTarget", ScriptMethod<&CLWTools_if::IsSpecialistTarget>},                  // 50
    {"GetHeroInventoryItem", ScriptMethod<&CLWTools_if::GetHeroInventoryItem>},              // 51
    {"CountTeamOneAlive", ScriptMethod<&CLWTools_if::CountTeamOneAlive>},                    // 52
};

namespace {

// The text goes through "%s", so a percent sign in it is printed and not read as a format.
// Warnings that insert a name call Printf themselves.
void Warn(const char* text) { SysCom->SetSource(ZSRC)->Printf("%s", text); }

// Where a character stands to man a gun: behind and beside the gun's centre object (the gun itself
// when it names none).
ZVec3 UsePosition(ZGEOM* gun) {
  const u32 centreRef = Ask(gun, "GetCenter", ZGEOM::RefOf(gun));
  ZGEOM* centre = ZGEOM::GeomOf(centreRef);
  ZMat3 mat;
  ZVec3 pos;
  // The centre reference may resolve to no object, so the gun's own matrix and position are the
  // second fallback.
  WorldMatPos(centre ? centre : gun, &mat, &pos);
  // The offsets run along the rows of the object's world matrix, so the spot turns with the gun.
  // With an unrotated matrix and the centre at (0, 0, 0) the result is (-58, 3.66, -106).
  return pos - mat.r[0] * 58.0f - mat.r[2] * 106.0f + mat.r[1] * 3.66f;
}

// The default cover record, then the spot's when one was found.
void WriteCoverRecord(ScriptCall& c, LWCoverList* list, int index, float weight) {
  // Layout of the twelve words: position 0-2, spot index 3 (-1 for none), height class 4, the two
  // open sides 5 and 6, direction 7-9, the cover list's reference 10, weight 11. Scripts read them
  // by number, so the order must stay.
  c.SetVector(0, {0.0f, 0.0f, 0.0f});
  c.SetInt(3, -1);
  for (u32 i : {4u, 5u, 6u}) c.SetInt(i, 0);
  c.SetVector(7, {0.0f, 0.0f, 0.0f});
  c.SetInt(10, 0);
  c.SetFloat(11, 1.0f);
  // A null list is how the cover methods ask for the defaults alone. A search that found no spot
  // also ends here, because its index is looked up before anything is overwritten.
  const CoverSpot* spot = list ? list->GetSpot(index) : nullptr;
  if (!spot) return;
  s32 kind = spot->GetKind();
  // Every spot is made with a height class; one without it is a broken cover list.
  if (!Z_CHECK(kind >= 0)) kind = 0;
  const ZLWGameData* data = ZLWGameData::Get();
  c.SetVector(0, spot->position);
  c.SetInt(3, index);
  c.SetInt(4, kind);
  c.SetBool(5, (spot->flags & CoverSpot::FlagOpenPositive) != 0);
  c.SetBool(6, (spot->flags & CoverSpot::FlagOpenNegative) != 0);
  c.SetVector(7, spot->direction);
  c.SetInt(10, data ? s32(data->coverListRef) : 0);
  c.SetFloat(11, weight);
}

LWCoverList* CoverList() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->coverList : nullptr;
}

ZGameOSD* FirstPlayerOSD() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(0) : nullptr;
}

// A group's whole subtree in depth-first order, the group's own node first.
template <class Visit>
void ForEachInGroup(ZGROUP* group, Visit visit) {
  // The visitor returns false to end the walk early. GetNextChild moves on from the current node,
  // so a visitor must not delete the node it is given; the visitors in use only read.
  for (ZBaseGeom* node = group->GetNode(); node; group->GetNextChild(&node))
    if (!visit(node)) return;
}

bool ParentIsInactive(ZBaseGeom* node) {
  // Only the direct parent counts: an inactive node higher up is not noticed, and a node without a
  // parent is taken as active.
  ZBaseGeom* parent = node->GetParent();
  return parent && parent->Has(ZBaseGeom::Inactive);
}

ZGROUP* GroupArgument(ScriptCall& c, const char* warning) {
  // The cast gives null both for a reference that resolves to nothing and for an object that is no
  // group, so one warning serves both cases.
  auto* group = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(c.Payload(0)));
  if (!group) Warn(warning);
  return group;
}

// Counts the living game actors of the group (any: the dead and those under an inactive parent
// too).
s32 CountActorsInGroup(ZGROUP* group, bool any) {
  s32 count = 0;
  ForEachInGroup(group, [&](ZBaseGeom* node) {
    auto* actor = dynamic_cast<ZLWActor*>(node->GetOwner());
    // In a group of five actors, one of them dead and another under an inactive parent, the count
    // is 3, or 5 with any set. Nodes whose owner is no game actor are passed over in both cases.
    if (actor && (any || (!actor->IsDead() && !ParentIsInactive(node)))) ++count;
    return true;
  });
  return count;
}

// Zero hit points count as wounded even when IsWounded says no. The test doesn't look at death, so
// a dead actor with no hit points passes it too.
bool ActorIsWounded(ZLWActor* actor) { return actor->GetHitPoints() == 0 || actor->IsWounded(); }

}  // namespace

ScriptInterfaceMethods& CLWTools_if::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("CLWTools_if");
  return methods;
}

CLWTools_if::CLWTools_if() { Methods().Ensure(this); }

CLWTools_if::CLWTools_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*) : ZScriptGlobalInterface(stream) {
  // A saved object can be the first of its class to exist, so loading also has to make sure that
  // the method array is filled.
  Methods().Ensure(this);
}

void CLWTools_if::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void CLWTools_if::RegisterMethods(OpaqueMethodList_t* list) {
  // The table has to fill the capacity exactly: 53 rows, indices 0 to 52. Adding a row at the end
  // without raising MethodCapacity in the header stops the build here.
  static_assert(std::size(s_methodDefs) == MethodCapacity);
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

void CLWTools_if::ClearSceneCaches() {
  m_formationControllerRef = 0;
  m_trackedObjectsRef = 0;
  // The count alone would hide the old flags, since GetFlagRef answers 0 at or past it; the
  // entries are zeroed as well so that no reference from the earlier scene stays behind.
  m_flagCount = 0;
  for (u32& ref : m_flagRefs) ref = 0;
}

bool CLWTools_if::AddFlagRef(u32 ref) {
  // With four flags held, a fifth is refused and the cache stays as it was. Duplicates are not
  // looked for: the same reference added twice takes two of the four places.
  if (m_flagCount >= FlagCacheSize) return false;
  m_flagRefs[m_flagCount++] = ref;
  return true;
}

// Machine guns ---------------------------------------------------------------------------------------

void CLWTools_if::IsFreeFor(ScriptCall& c) {
  if (!c.Has(2)) return;
  // A missing object keeps this 0 and so counts as not free.
  c.SetInt(0, 0);
  ZGEOM* object = ZGEOM::GeomOf(c.Payload(0));
  if (!object) return;
  const u32 actor = c.Payload(1);
  const u32 owner = Ask(object, "GetOwner", 0);
  // Ownership outranks reservation: an owned object is free for its owner alone, whoever has
  // reserved it.
  if (owner != 0) {
    c.SetBool(0, owner == actor);
    return;
  }
  const u32 holder = Ask(object, "GetReservedBy", 0);
  // Reached only without an owner. If actor 7 holds the reservation, the object is free for 7 and
  // not for 9; with no reservation it is free for both.
  c.SetBool(0, holder == 0 || holder == actor);
}

void CLWTools_if::FireWeapon(ScriptCall& c) {
  if (!c.Has(2)) return;
  const s32 shots = c.CheckedInt(0);
  ZGEOM* actor = ZGEOM::GeomOf(c.Payload(1));
  auto* weapon = dynamic_cast<ZItemWeapon*>(ZGEOM::GeomOf(Ask(actor, "GetItemWeapon", 0)));
  if (!actor || !weapon) return;
  // This happens before the shot count is tested, so a count below 1 puts the weapon in IS_NORMAL
  // and leaves it there without activating it.
  weapon->SetState(IS_NORMAL, nullptr);
  if (shots < 1) return;
  // The weapon fires that many shots while the trigger is held and rounds are left.
  weapon->SetShotsToFire(shots);
  // The shot count and the trigger are set before IS_ACTIVATE, so both are in place when the
  // weapon changes state.
  weapon->SetTriggerHeld(true);
  weapon->SetState(IS_ACTIVATE, nullptr);
}

void CLWTools_if::FindFreeMachineGun(ScriptCall& c) {
  if (!c.Has(3)) return;
  // Result 0 is the chosen gun's reference and results 1-3 the place to stand. All stay zero when
  // no gun qualifies, so the script should test result 0 before using the position.
  c.SetInt(0, 0);
  c.SetVector(1, {0.0f, 0.0f, 0.0f});
  ZGEOM* requester = ZGEOM::GeomOf(c.Payload(0));
  ZLWGameData* data = ZLWGameData::Get();
  auto* guns = data ? dynamic_cast<ZLIST*>(data->machinegunList) : nullptr;
  if (!requester || !guns) return;
  const u32 target = c.Payload(1);
  const float radius = c.Float(2);
  const ZVec3 from = WorldPositionOf(requester);
  // Starts far above any distance in a level, so the first gun that passes the tests is taken and
  // later ones must beat it.
  float best = 1e38f;
  ZGEOM* chosen = nullptr;
  for (u32 ref : MemberRefs(guns)) {
    ZGEOM* gun = ZGEOM::GeomOf(ref);
    if (!gun) continue;
    // Distances are compared squared, which saves the root. With a radius of 500 the limit is
    // 250000: a gun 300 away gives 90000 and beats one 400 away with 160000.
    const float d = Vec3DistanceSq(from, WorldPositionOf(gun));
    // The range test comes first, so guns too far away are not sent any question.
    if (d > radius * radius || Ask(gun, "GetTaken", 0) != 0) continue;
    // Target 0 means that none was named: the aim test is skipped and any untaken gun in range
    // will do.
    if (target != 0 && Ask(gun, "CanAimWeaponRef", target) == 0) continue;
    // The comparison is strict, so of two guns at the same distance the one earlier in the list is
    // kept.
    if (d < best) {
      best = d;
      chosen = gun;
    }
  }
  if (!chosen) return;
  // The position is worked out before the gun receives MakeReservation, so the result describes
  // the gun as it was chosen, whatever it does on that message.
  const ZVec3 use = UsePosition(chosen);
  chosen->ReceiveMessage(EngineMessageId("MakeReservation"), ZGEOM::RefOf(requester), nullptr);
  c.SetInt(0, s32(ZGEOM::RefOf(chosen)));
  c.SetVector(1, use);
}

void CLWTools_if::ReserveMachineGun(ScriptCall& c) {
  if (!c.Has(2)) return;
  const u32 gunRef = u32(c.CheckedInt(0));
  const u32 requester = u32(c.CheckedInt(1));
  // The gun argument is handed back before it is resolved, so the script gets it even when no such
  // object exists; only the position then stays zero.
  c.Result(0).Assign(c.Argument(0));
  c.SetVector(1, {0.0f, 0.0f, 0.0f});
  ZGEOM* gun = ZGEOM::GeomOf(gunRef);
  if (!gun) return;
  const ZVec3 use = UsePosition(gun);
  // Unlike FindFreeMachineGun, this asks neither whether the gun is taken nor how far away it is:
  // the caller has already decided on the gun.
  gun->ReceiveMessage(EngineMessageId("MakeReservation"), requester, nullptr);
  c.SetVector(1, use);
}

void CLWTools_if::CanMachineGunAim(ScriptCall& c) {
  if (!c.Has(2)) return;
  c.SetInt(0, 0);
  ZGEOM* gun = ZGEOM::GeomOf(c.Payload(0));
  // The same question FindFreeMachineGun puts to its candidates, here for one gun; a missing gun
  // leaves the answer at 0.
  if (gun) c.SetBool(0, Ask(gun, "CanAimWeaponRef", c.Payload(1)) != 0);
}

// Cover ----------------------------------------------------------------------------------------------

void CLWTools_if::FindCoverNear(ScriptCall& c) {
  if (!c.Has(5)) return;
  // The point fills arguments 1 to 3, which is why the radius is argument 4 and five arguments are
  // needed.
  const ZVec3 point = c.CheckedVector(1);
  const float radius = c.CheckedFloat(4);
  // The full default record goes out before the checks, so an early return still leaves the script
  // twelve valid words with index -1.
  WriteCoverRecord(c, nullptr, -1, 1.0f);
  LWCoverList* list = CoverList();
  ZGEOM* requester = ZGEOM::GeomOf(c.Payload(0));
  if (!list || !requester) return;
  WriteCoverRecord(c, list, list->FindCoverNear(requester, point, radius), 1.0f);
}

void CLWTools_if::FindCoverThreat(ScriptCall& c) {
  if (!c.Has(7)) return;
  // The arguments run: requester 0, threat 1, three numbers for the search 2-4, this offset 5 and
  // a flag 6 where any nonzero value means true.
  const float offset = c.CheckedFloat(5);
  WriteCoverRecord(c, nullptr, -1, 1.0f);
  LWCoverList* list = CoverList();
  ZGEOM* requester = ZGEOM::GeomOf(c.Payload(0));
  ZGEOM* threat = ZGEOM::GeomOf(c.Payload(1));
  if (!list || !requester || !threat) return;
  const int index =
      list->FindCoverThreat(requester, threat, c.Float(2), c.Float(3), c.Float(4), offset, c.Payload(6) != 0);
  // A spot close ahead while the threat is far away is worth nothing.
  const bool worthless = list->GetLastAlong() < 100.0f && list->GetLastDirectionLength() > 900.0f;
  // A worthless spot is still reported with its position and index; only word 11 tells the script
  // to ignore it. An along value of 80 with a direction length of 1200 gives weight 0, while 80
  // with exactly 900 keeps 1. Both values belong to the search just made, so they must be read
  // before the list is searched again.
  WriteCoverRecord(c, list, index, worthless ? 0.0f : 1.0f);
}

void CLWTools_if::FindCoverNearLeader(ScriptCall& c) {
  if (!c.Has(3)) return;
  ZGEOM* requester = ZGEOM::GeomOf(u32(c.CheckedInt(0)));
  ZGEOM* leader = ZGEOM::GeomOf(u32(c.CheckedInt(1)));
  ZGEOM* threat = ZGEOM::GeomOf(u32(c.CheckedInt(2)));
  WriteCoverRecord(c, nullptr, -1, 1.0f);
  LWCoverList* list = CoverList();
  if (!list || !requester || !leader || !threat) return;
  // Mind the order: the script passes requester, leader, threat, but the list takes the threat
  // before the leader.
  WriteCoverRecord(c, list, list->FindCoverNearLeader(requester, threat, leader), 1.0f);
}

void CLWTools_if::ReserveCover(ScriptCall& c) {
  if (!c.Has(4)) return;
  ZGEOM* requester = ZGEOM::GeomOf(u32(c.CheckedInt(0)));
  ZGEOM* threat = ZGEOM::GeomOf(u32(c.CheckedInt(1)));
  // This is the spot index that the cover searches put in word 3 of their record.
  const s32 index = c.CheckedInt(2);
  // Without a cover list the answer stays 0: nothing was reserved.
  c.SetInt(0, 0);
  if (LWCoverList* list = CoverList())
    c.SetBool(0, list->ReserveSpot(requester, threat, index, c.Payload(3) != 0));
}

// Formations -----------------------------------------------------------------------------------------

namespace {

FormationControl* FormationRoutineOf(ZGEOM* geom) {
  // The name "*" matches the geom's first routine whatever it is called. The cast then refuses a
  // routine of another class, even if a FormationControl comes after it.
  return geom ? dynamic_cast<FormationControl*>(geom->FindEvent("*")) : nullptr;
}

}  // namespace

FormationControl* CLWTools_if::LocateFormationController() {
  // Cleared first, so that a failed search can't leave the old reference in the cache.
  m_formationControllerRef = 0;
  ZEngineDataBase* database = EngineDataBase();
  // Starts at 0 so that a missing database or an unpublished property resolves to no geom and ends
  // in the warning below.
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue("ObjectFormationControl", &ref);
  ZGEOM* geom = ZGEOM::GeomOf(u32(ref));
  if (!geom) {
    Warn("WARNING: Unable to find FormationController");
    return nullptr;
  }
  FormationControl* controller = FormationRoutineOf(geom);
  // The reference is kept only when its routine is really a FormationControl; a wrong object is
  // never cached.
  if (controller) m_formationControllerRef = u32(ref);
  return controller;
}

FormationControl* CLWTools_if::FormationController() {
  // The cached reference is resolved again on each call, so a controller deleted meanwhile leads
  // to a new search and not to a stale pointer. A failed search is not remembered: each later call
  // searches again and warns again. When no geom is published, two warnings appear, one from the
  // search and one from here.
  FormationControl* controller = FormationRoutineOf(ZGEOM::GeomOf(m_formationControllerRef));
  if (!controller) controller = LocateFormationController();
  if (!controller) Warn("WARNING: Unable to locate formation base");
  return controller;
}

void CLWTools_if::AddFormationMember(ScriptCall& c) {
  if (!c.Has(3)) return;
  c.SetInt(0, 0);
  if (FormationControl* controller = FormationController())
    c.SetInt(0,
             s32(controller->AddMember(ZGEOM::GeomOf(c.Payload(0)), ZGEOM::GeomOf(c.Payload(1)), c.Int(2))));
}

void CLWTools_if::RemoveFormationMember(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (FormationControl* controller = FormationController())
    controller->RemoveMember(ZGEOM::GeomOf(c.Payload(0)), ZGEOM::GeomOf(c.Payload(1)));
}

void CLWTools_if::ResetFormationMember(ScriptCall& c) {
  if (!c.Has(2)) return;
  if (FormationControl* controller = FormationController())
    controller->ResetMember(ZGEOM::GeomOf(c.Payload(0)), ZGEOM::GeomOf(c.Payload(1)));
}

void CLWTools_if::SendFormationEvent_rr(ScriptCall& c) {
  if (!c.Has(5)) return;
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(u32(c.CheckedInt(0))));
  // Followers hang on a hero, so any other leader, or a reference that resolves to nothing, ends
  // the call with nothing sent.
  if (!hero) {
    Warn("ERROR: Trying to send event to LW-formation leader. But he is not a LWHero");
    return;
  }
  // A nonzero argument 1 only draws the warning; the event is still sent and the value is not
  // used.
  if (c.Payload(1) != 0) Warn("WARNING: Using unsupported feature of SendFormationEvent_rr");
  // The name serves twice: as the name inside the record and, through EngineMessageId, as the
  // message the followers receive. Arguments 3 and 4 are the two words the record carries.
  const char* name = c.Text(2);
  if (!name) return;
  // Every follower hears the same record, registered once for the whole walk.
  ScriptEventRecord record =
      ZScriptEventSender(name, {c.Payload(3), c.Payload(4)}, ZScriptEventSender::Name::Own).GetRecord();
  ZMsgRecord<ScriptEventRecord> sent(&record);
  // The record and its registration are locals of this method, so they last until the whole walk
  // over the followers has returned.
  hero->SendToFollowers(EngineMessageId(name), sent.Data());
}

// Characters and groups ------------------------------------------------------------------------------

void CLWTools_if::IsDead(ScriptCall& c) {
  if (!c.Has(1)) return;
  c.SetInt(0, 0);
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  // The answer stays 0 here, so a reference that no longer resolves reads as not dead. A script
  // can't take 0 as proof that the character still exists.
  if (!geom) {
    Warn("Warning: tried to use IsDead() on bad GeomRef");
  } else if (auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom)) {
    c.SetBool(0, character->IsDead());
  } else {
    SysCom->SetSource(ZSRC)->Printf(
        "Warning: tried to use IsDead() on GeomRef (%s) that is not a ZCTRLIKLNKOBJ", geom->GetName());
  }
}

namespace {

// The wound queries: the actor's and the hero's answers, with the method's warnings.
template <class ActorAnswer, class HeroAnswer>
void WoundQuery(ScriptCall& c, const char* method, ActorAnswer actorAnswer, HeroAnswer heroAnswer) {
  if (!c.Has(1)) return;
  // A bad reference or an object of another class keeps this 0, and the warning names the method
  // the script called through the text passed in.
  c.SetInt(0, 0);
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("Warning: tried to use %s() on bad GeomRef", method);
  } else if (auto* actor = dynamic_cast<ZLWActor*>(geom)) {
    c.SetBool(0, actorAnswer(actor));
  } else if (auto* hero = dynamic_cast<ZLWHERO*>(geom)) {
    c.SetBool(0, heroAnswer(hero));
  } else {
    SysCom->SetSource(ZSRC)->Printf(
        "Warning: tried to use %s() on GeomRef (%s) that is neither a ZLWActor nor a ZLWHERO", method,
        geom->GetName());
  }
}

}  // namespace

// An actor that is alive with 0 hit points answers true here and in IsWounded. For a hero only
// death counts.
void CLWTools_if::IsDeadOrWounded(ScriptCall& c) {
  WoundQuery(
      c, "IsDeadOrWounded", [](ZLWActor* actor) { return actor->IsDead() || ActorIsWounded(actor); },
      [](ZLWHERO* hero) { return hero->IsDead(); });
}

// A hero always answers false, but without the warning that objects of other classes get.
void CLWTools_if::IsWounded(ScriptCall& c) {
  WoundQuery(c, "IsWounded", ActorIsWounded, [](ZLWHERO*) { return false; });
}

void CLWTools_if::GetActorTeam(ScriptCall& c) {
  if (!c.Has(1)) return;
  // -1 stands for no team: it stays for a missing object and for one that neither test below
  // places.
  c.SetInt(0, -1);
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  if (!geom) {
    Warn("WARNING: Tried to use GetActorTeam() on null object");
    return;
  }
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  // A team record of the character's own comes first. Only without one is the parent looked at: an
  // object attached directly to a ZMoveOnSpline counts as team 1.
  if (TeamMember* team = character ? character->GetTeamMember() : nullptr)
    c.SetInt(0, team->GetTeamId());
  else if (dynamic_cast<ZMoveOnSpline*>(geom->GetParent()))
    c.SetInt(0, 1);
}

void CLWTools_if::AliveInList(ScriptCall& c) {
  if (!c.Has(1)) return;
  s32 count = 0;
  // References that no longer resolve and members that are not ZCTRLIKLNKOBJ are left out without
  // a warning. Unlike AliveInGroup, this doesn't look at the parent, so living characters under an
  // inactive parent are counted.
  for (u32 ref : MemberRefs(dynamic_cast<ZLIST*>(ZGEOM::GeomOf(c.Payload(0)))))
    if (auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(ZGEOM::GeomOf(ref)); character && !character->IsDead())
      ++count;
  c.SetInt(0, count);
}

void CLWTools_if::AliveInGroup(ScriptCall& c) {
  if (!c.Has(1)) return;
  c.SetInt(0, 0);
  if (ZGROUP* group = GroupArgument(c, "WARNING: AliveInGroup: Null argument or non-group argument"))
    c.SetInt(0, CountActorsInGroup(group, false));
}

void CLWTools_if::AliveInGroupAny(ScriptCall& c) {
  if (!c.Has(1)) return;
  c.SetInt(0, 0);
  if (ZGROUP* group = GroupArgument(c, "WARNING: AliveInGroup: Null argument or non-group argument"))
    c.SetInt(0, CountActorsInGroup(group, true));
}

void CLWTools_if::GetInactiveFromGroup(ScriptCall& c) {
  if (!c.Has(1)) return;
  c.SetInt(0, 0);
  ZGROUP* group = GroupArgument(c, "WARNING: GetInactiveFromGroup: Null argument or non-group argument");
  if (!group) return;
  ForEachInGroup(group, [&](ZBaseGeom* node) {
    auto* actor = dynamic_cast<ZLWActor*>(node->GetOwner());
    // Returning true carries the walk on past nodes that don't fit. Death is not tested, so a dead
    // actor under an inactive parent can be the one reported.
    if (!actor || !ParentIsInactive(node)) return true;
    c.SetInt(0, s32(ZGEOM::RefOf(actor)));
    // The first match in depth-first order is the answer, so the walk ends here; otherwise a later
    // match would overwrite the result.
    return false;
  });
}

void CLWTools_if::GetSneaking(ScriptCall& c) {
  if (!c.Has(1)) return;
  c.SetInt(0, 0);
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  // Only a missing object is logged; one that is no hero answers 0 silently.
  if (!geom)
    ZLOG("IMPORTANT: CLWTools_if::GetSneaking -> pGeom is null");
  else if (auto* hero = dynamic_cast<ZLWHERO*>(geom))
    c.SetBool(0, hero->IsWalkModifier());
}

void CLWTools_if::CheckSpline(ScriptCall& c) {
  if (!c.Has(1)) return;
  ZGEOM* geom = ZGEOM::GeomOf(c.Payload(0));
  if (!geom) return;
  // The type id is compared exactly, so an object with any other id is refused. The method writes
  // no result on any path.
  if (geom->GetTypeId() != GEOMTYPE_ZSHAPE) {
    Warn("WARNING: Geom is not a spline");
    return;
  }
  // The check draws one number that nothing uses; the draw stays so the generator's sequence does.
  if (SysInterface) (void)SysInterface->RandomFloat(ZSRC);
}

void CLWTools_if::ToInt(ScriptCall& c) {
  if (c.Has(1)) c.SetInt(0, c.Int(0));
}

void CLWTools_if::UseItem(ScriptCall& c) {
  if (!c.Has(2)) return;
  auto* character = dynamic_cast<ZLNKWHANDS*>(ZGEOM::GeomOf(c.Payload(0)));
  auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(c.Payload(1)));
  if (!character || !item) return;
  // The hand action under way is cancelled before the new use is sent; the other way round, the
  // cancel could hit the use just asked for.
  character->CancelHandAction();
  character->SendUseItem(item, 1);
}

void CLWTools_if::CountTeamOneAlive(ScriptCall& c) {
  // Needs no arguments, and the count is always written: without game data it is 0.
  s32 count = 0;
  if (ZLWGameData* data = ZLWGameData::Get())
    for (ZActor* actor : data->actors) {
      // The actor list may hold empty entries, which are passed over. An actor without a team
      // record is not counted, even if GetActorTeam would place it in team 1 through its parent.
      TeamMember* team = actor ? actor->GetTeamMember() : nullptr;
      if (team && team->GetTeamId() == 1 && !actor->IsDead()) ++count;
    }
  c.SetInt(0, count);
}

// HUD ------------------------------------------------------------------------------------------------

void CLWTools_if::ShowNotice(ScriptCall& c) {
  if (!c.Has(1)) return;
  const char* text = c.Text(0);
  // Nothing is shown when either the HUD or the text is missing.
  if (ZGameOSD* hud = FirstPlayerOSD(); hud && text) hud->ShowNotice(text, 0xFFFFFFFFu, 0);
}

void CLWTools_if::GetCharismaLevel(ScriptCall& c) {
  c.SetInt(0, -1);
  // The HUD is reached through the hero and not through the game data as in ShowNotice, so without
  // a hero at index 0 the answer stays -1 even if a first-player HUD exists.
  auto* hero = dynamic_cast<ZLWHERO*>(VanguardGround(0));
  if (ZGameOSD* hud = hero ? hero->GetGameOSD() : nullptr) c.SetInt(0, hud->GetCharismaLevel());
}

void CLWTools_if::GetFollowerCount(ScriptCall& c) {
  if (!c.Has(2)) return;
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(u32(c.CheckedInt(0))));
  // -1 means that there is no hero or no HUD to ask, which differs from 0, a hero without
  // followers.
  c.SetInt(0, -1);
  ZGameOSD* hud = hero ? hero->GetGameOSD() : nullptr;
  if (!hud) return;
  s32 count = hud->GetFollowerCount();
  // A nonzero argument 1 leaves the wounded out: with 5 followers, 2 of them wounded, the answer
  // is 3, and with 0 there it is 5.
  if (c.Payload(1) != 0) count -= hud->CountWoundedFollowers();
  c.SetInt(0, count);
}

void CLWTools_if::ShowHint(ScriptCall& c) {
  if (!c.Has(2)) return;
  // Any nonzero argument 1 is brought down to 1 before it reaches the HUD.
  if (ZGameOSD* hud = FirstPlayerOSD()) hud->ShowHint(c.Int(0), c.Payload(1) != 0 ? 1 : 0);
}

void CLWTools_if::HideHint(ScriptCall&) {
  if (ZGameOSD* hud = FirstPlayerOSD()) hud->HideHint();
}
