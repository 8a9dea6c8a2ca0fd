// The tools interface's object, machine guns, cover, formations, characters, groups and the HUD,
// called as compiled scripts call it.
#include "LWInterfaces/clwtools_if.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/formationcontrol.h"
#include "LWBackground/lwcoverlist.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwinterfaces/toolstestsupport.h"

namespace {

using namespace ToolsMethod;
using Strings = std::vector<std::string>;

// The HUD of player 1 keeps the notices it is shown and answers a set number of wounded followers.
class ToolsHud : public LevelHud {
 public:
  // Text, colour and announcer are joined into one string, so a test compares all three at once.
  void ShowNotice(const char* text, u32 colour, s32 announcer) override {
    notices.push_back(std::string(text) + " " + std::to_string(colour) + " " + std::to_string(announcer));
  }
  void HideHint() override { ++hidden; }
  s32 CountWoundedFollowers() override { return wounded; }
  Strings notices;
  // Set by a test, so the follower count can be checked without wounding an actor.
  s32 wounded = 0;
  int hidden = 0;
};

class ToolsCharacterTest : public ToolsTest {
 protected:
  ToolsCharacterTest() { data->SetGameOSD(0, &toolsHud); }
  // The slot is emptied first because toolsHud is destroyed right after this body, while the game
  // data belongs to the base fixture and is torn down later.
  ~ToolsCharacterTest() override { data->SetGameOSD(0, nullptr); }

  // Serves the methods that take one integer, such as a geom reference, and answer one integer.
  s32 IntCall(u16 method, s32 argument) {
    NativeCall call = Call(method);
    return On(call.Int(argument)).IntResult();
  }

  ToolsHud toolsHud;
};

TEST_F(ToolsCharacterTest, TheLastMethodCountsTheLivingOfTeamOneAndPastItIsNoSuchMethod) {
  Member("A", 1);
  Member("B", 1);
  Member("C", 1)->SetAlive(0);
  Member("D", 2);
  Member("E", -1);
  NativeCall count = Call(CountTeamOneAlive);
  // A and B count. C is in team 1 but dead, and D and E are in other teams.
  EXPECT_EQ(On(count).IntResult(), 2);
  EXPECT_EQ(fatal.calls(), 0);
  // The capacity is the size of the method table, so used as an index it is the first past the
  // end. Unlike an unknown geom reference, such an index raises a fatal call.
  NativeCall past = Call(CLWTools_if::MethodCapacity);
  On(past, 0);
  EXPECT_TRUE(log.Contains("NO SUCH METHOD"));
  EXPECT_EQ(fatal.calls(), 1);
}

// Machine guns ---------------------------------------------------------------------------------------

class ToolsGunTest : public ToolsCharacterTest {
 protected:
  // A gun group at the position with its stand-in routine, entered into the scene's gun list.
  StandInGun* Gun(const char* name, const ZVec3& position) {
    ZGEOM* gun = Placed(name, "ZGROUP", position);
    auto* routine = dynamic_cast<StandInGun*>(gun->CreateEvent("StandInGun", 0));
    if (routine) routine->CallTimed(EVENT_INIT, 0, 0);
    // The first gun makes the list and later guns join it. The game data is pointed at the same
    // list, which is where the search finds its candidates.
    if (!guns) guns = List("MachinegunList", {});
    guns->AddGeom(gun);
    data->machinegunList = guns;
    return routine;
  }
  ZLIST* guns = nullptr;
};

// With a radius of 0 the distance must be exactly 0. Taken stands in the right place but is in
// use, and Aside is 1 unit away, so Free is the one left.
TEST_F(ToolsGunTest, ARadiusOfZeroFindsOnlyAFreeGunAtTheRequesterAndReservesItThere) {
  const ZVec3 at{100.0f, 0.0f, 50.0f};
  ToolsActor* requester = Member("Gunner", 1, at);
  StandInGun* taken = Gun("Taken", at);
  taken->taken = 1;
  StandInGun* aside = Gun("Aside", at + ZVec3{1.0f, 0.0f, 0.0f});
  StandInGun* free = Gun("Free", at);
  // The centre object turned a quarter about the vertical: the use position follows its rows.
  ZMat3 rows;
  rows.r[0] = {0.0f, 0.0f, -1.0f};
  rows.r[1] = {0.0f, 1.0f, 0.0f};
  rows.r[2] = {1.0f, 0.0f, 0.0f};
  const ZVec3 centreAt{10.0f, 20.0f, 30.0f};
  // A gun with a centre object has its use position measured from that object instead of from
  // itself.
  free->centre = u32(Ref(Placed("Centre", "ZGEOM", centreAt, &rows)));
  // Worked through: minus 58 along row 0 adds 58 to z, minus 106 along row 2 takes 106 from x, and
  // row 1 adds 3.66 to y. From (10, 20, 30) this gives (-96, 23.66, 88).
  const ZVec3 use = centreAt - rows.r[0] * 58.0f - rows.r[2] * 106.0f + rows.r[1] * 3.66f;

  NativeCall call = Call(FindFreeMachineGun);
  // The arguments are requester, target and radius, with 0 for no target. The four results are the
  // gun's reference and the three coordinates of the use position.
  On(call.Int(Ref(requester)).Int(0).Float(0.0f), 4);
  EXPECT_EQ(call.Result(0).GetInt(), Ref(free->GetAttachedGeom()));
  const std::vector<float> position = Floats(call, 1, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(position[size_t(i)], use[i], 1e-3f) << i;
  // The search reserves the gun it answers for the requester, and it leaves the guns it passed
  // over unreserved.
  EXPECT_EQ(free->reservations, std::vector<u32>{u32(Ref(requester))});
  EXPECT_TRUE(taken->reservations.empty());
  EXPECT_TRUE(aside->reservations.empty());

  // Once it is taken as well nothing is found.
  free->taken = 1;
  NativeCall none = Call(FindFreeMachineGun);
  On(none.Int(Ref(requester)).Int(0).Float(0.0f), 4);
  EXPECT_EQ(none.Result(0).GetInt(), 0);
  EXPECT_EQ(Floats(none, 1, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  // Still the one reservation from the first call: a search that finds nothing reserves nothing.
  EXPECT_EQ(free->reservations.size(), 1u);
  EXPECT_EQ(fatal.calls(), 0);
}

// Both guns lie inside the radius of 100, Near at 10 and Far at 50. Near would win by distance,
// but a target was named and Near cannot aim at it.
TEST_F(ToolsGunTest, AGunThatCannotAimAtTheTargetIsPassedOverForTheNextNearest) {
  ToolsActor* requester = Member("Gunner", 1, {});
  ToolsActor* target = Member("Target", 2, {0.0f, 0.0f, 1000.0f});
  StandInGun* near = Gun("Near", {10.0f, 0.0f, 0.0f});
  near->aimable = false;
  StandInGun* far = Gun("Far", {50.0f, 0.0f, 0.0f});
  NativeCall call = Call(FindFreeMachineGun);
  On(call.Int(Ref(requester)).Int(Ref(target)).Float(100.0f), 4);
  EXPECT_EQ(call.Result(0).GetInt(), Ref(far->GetAttachedGeom()));
  // Asked about one gun at a time, the aim query agrees with the choice the search made.
  NativeCall aim = Call(CanMachineGunAim);
  EXPECT_EQ(On(aim.Int(Ref(near->GetAttachedGeom())).Int(Ref(target))).IntResult(), 0);
  NativeCall aimFar = Call(CanMachineGunAim);
  EXPECT_EQ(On(aimFar.Int(Ref(far->GetAttachedGeom())).Int(Ref(target))).IntResult(), 1);
}

// This gun has no centre object, so the same offsets of 58, 106 and 3.66 are taken from the gun's
// own world matrix.
TEST_F(ToolsGunTest, ReservingAGunAnswersItsArgumentAndTheUsePositionOfTheGunItself) {
  ToolsActor* requester = Member("Gunner", 1, {});
  const ZVec3 at{5.0f, 6.0f, 7.0f};
  StandInGun* gun = Gun("Gun", at);
  NativeCall call = Call(ReserveMachineGun);
  On(call.Int(Ref(gun->GetAttachedGeom())).Int(Ref(requester)), 4);
  EXPECT_EQ(call.Result(0).GetInt(), Ref(gun->GetAttachedGeom()));
  ZMat3 mat;
  ZVec3 pos;
  // The rows are read from the gun instead of being assumed, so the expected position follows
  // whatever orientation it was placed with.
  gun->GetAttachedGeom()->GetWorldMatPos(&mat, &pos);
  const ZVec3 use = pos - mat.r[0] * 58.0f - mat.r[2] * 106.0f + mat.r[1] * 3.66f;
  const std::vector<float> position = Floats(call, 1, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(position[size_t(i)], use[i], 1e-3f) << i;
  EXPECT_EQ(gun->reservations, std::vector<u32>{u32(Ref(requester))});
}

struct FreeForCase {
  const char* name;
  bool ownerIsActor, ownerIsOther, holderIsActor, holderIsOther;
  s32 expected;
};

class ToolsFreeForTest : public ToolsGunTest, public testing::WithParamInterface<FreeForCase> {};

// The owner decides before the holder. An actor that owns the gun gets 1 although another holds
// it, and an actor that merely holds it gets 0 when another owns it. The holder counts just where
// there is no owner, and with neither the gun is free.
TEST_P(ToolsFreeForTest, AnObjectIsFreeForItsOwnerOrHolderOrWhenNobodyHasIt) {
  const FreeForCase& c = GetParam();
  ToolsActor* actor = Member("Actor");
  ToolsActor* other = Member("Other");
  StandInGun* gun = Gun("Gun", {});
  // Zero stands for nobody, for the owner here and for the holder below.
  gun->owner = c.ownerIsActor ? u32(Ref(actor)) : c.ownerIsOther ? u32(Ref(other)) : 0;
  gun->holder = c.holderIsActor ? u32(Ref(actor)) : c.holderIsOther ? u32(Ref(other)) : 0;
  NativeCall call = Call(IsFreeFor);
  EXPECT_EQ(On(call.Int(Ref(gun->GetAttachedGeom())).Int(Ref(actor))).IntResult(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Reservations, ToolsFreeForTest,
                         testing::Values(FreeForCase{"nobody", false, false, false, false, 1},
                                         FreeForCase{"owned by the actor", true, false, false, true, 1},
                                         FreeForCase{"owned by another", false, true, true, false, 0},
                                         FreeForCase{"held by the actor", false, false, true, false, 1},
                                         FreeForCase{"held by another", false, false, false, true, 0}));

TEST_F(ToolsGunTest, ReferencesThatNameNothingLeaveThePresetResults) {
  ToolsActor* actor = Member("Actor");
  Gun("Gun", {});
  // A reference that is not zero, so it is the lookup that has to fail and not a simple test for
  // 0.
  const s32 nothing = 0x7FFF0;
  NativeCall free = Call(IsFreeFor);
  EXPECT_EQ(On(free.Int(nothing).Int(Ref(actor))).IntResult(), 0);
  NativeCall fire = Call(FireWeapon);
  On(fire.Int(3).Int(nothing), 0);
  // An actor that answers no weapon does not fire either.
  NativeCall unarmed = Call(FireWeapon);
  On(unarmed.Int(3).Int(Ref(actor)), 0);
  NativeCall find = Call(FindFreeMachineGun);
  On(find.Int(nothing).Int(0).Float(1000.0f), 4);
  EXPECT_EQ(find.Result(0).GetInt(), 0);
  NativeCall reserve = Call(ReserveMachineGun);
  On(reserve.Int(nothing).Int(Ref(actor)), 4);
  // The first result is preset to the gun argument, so it comes back even though it names no gun.
  // A caller cannot take it as proof of a reservation; the position stays at zeros.
  EXPECT_EQ(reserve.Result(0).GetInt(), nothing);
  EXPECT_EQ(Floats(reserve, 1, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  NativeCall aim = Call(CanMachineGunAim);
  EXPECT_EQ(On(aim.Int(nothing).Int(Ref(actor))).IntResult(), 0);
  NativeCall use = Call(UseItem);
  On(use.Int(nothing).Int(nothing), 0);
  EXPECT_EQ(fatal.calls(), 0);
}

// Cover ----------------------------------------------------------------------------------------------

void ExpectDefaultCoverRecord(NativeCall& call) {
  // A cover query fills twelve results of mixed type, so each index is read with the getter of its
  // own type. Where a spot is found, 0 to 2 are its position, 3 its index, 4 its height class, 10
  // the geom that carries the list and 11 the weight.
  for (u32 i : {0u, 1u, 2u, 7u, 8u, 9u}) EXPECT_EQ(call.Result(i).GetFloat(), 0.0f) << i;
  // No spot is told by -1, because 0 is the index of the first spot.
  EXPECT_EQ(call.Result(3).GetInt(), -1);
  for (u32 i : {4u, 5u, 6u, 10u}) EXPECT_EQ(call.Result(i).GetInt(), 0) << i;
  // The weight defaults to 1, since a 0 is an answer of its own: a spot that was found but weighs
  // nothing.
  EXPECT_EQ(call.Result(11).GetFloat(), 1.0f);
}

// Requester and threat are real characters here, so the default record is due to the absent list
// alone.
TEST_F(ToolsCharacterTest, WithoutACoverListEveryCoverQueryAnswersTheDefaultRecord) {
  ToolsActor* requester = Member("Requester");
  ToolsActor* threat = Member("Threat", 2, {500.0f, 0.0f, 0.0f});
  NativeCall near = Call(FindCoverNear);
  On(near.Int(Ref(requester)).Float(0.0f).Float(0.0f).Float(0.0f).Float(500.0f), 12);
  ExpectDefaultCoverRecord(near);
  NativeCall against = Call(FindCoverThreat);
  On(against.Int(Ref(requester)).Int(Ref(threat)).Float(0.0f).Float(500.0f).Float(200.0f).Float(50.0f).Int(0),
     12);
  ExpectDefaultCoverRecord(against);
  NativeCall leader = Call(FindCoverNearLeader);
  On(leader.Int(Ref(requester)).Int(Ref(requester)).Int(Ref(threat)), 12);
  ExpectDefaultCoverRecord(leader);
  NativeCall reserve = Call(ReserveCover);
  // Reserving differs from the queries in having a single result, 0 when nothing was reserved.
  EXPECT_EQ(On(reserve.Int(Ref(requester)).Int(Ref(threat)).Int(0).Int(1)).IntResult(), 0);
  EXPECT_EQ(fatal.calls(), 0);
}

struct WeightCase {
  float spotAlong, threatDistance, weight;
};

class ToolsCoverWeightTest : public ToolsCharacterTest, public testing::WithParamInterface<WeightCase> {};

// The weight drops to 0 just when both conditions meet. A spot at 50 with the threat at 1000 gives
// 0; bringing the threat to 850 or moving the spot out to 150 gives 1. In each case the spot is
// still found, so the weight does not decide whether there is an answer.
TEST_P(ToolsCoverWeightTest, ACloseSpotAgainstAFarThreatWeighsNothing) {
  const WeightCase& c = GetParam();
  Placed("Pathfinder", "ToolsPathfinder", {});
  ZGEOM* level = Placed("CoverLevel", "ZGEOM", {});
  auto* list = dynamic_cast<LWCoverList*>(level->CreateEvent("ZGEOM_LWCoverList", 0));
  ASSERT_NE(list, nullptr);
  // The list is made and initialised by hand, and this comes before the first spot is added.
  list->OnInit();
  // Spot and threat both lie on the x axis, so the numbers of a case are their distances along it.
  const ZVec3 spotAt{c.spotAlong, 0.0f, 0.0f};
  ASSERT_TRUE(list->AddSpot(spotAt, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, false, CoverSpot::Medium, 0));
  ToolsActor* requester = Member("Requester");
  ToolsActor* threat = Member("Threat", 2, {c.threatDistance, 0.0f, 0.0f});
  NativeCall call = Call(FindCoverThreat);
  On(call.Int(Ref(requester)).Int(Ref(threat)).Float(0.0f).Float(400.0f).Float(200.0f).Float(50.0f).Int(0),
     12);
  ASSERT_EQ(call.Result(3).GetInt(), 0) << "the one spot";
  EXPECT_EQ(Floats(call, 0, 3), (std::vector<float>{c.spotAlong, 0.0f, 0.0f}));
  EXPECT_EQ(call.Result(4).GetInt(), 1) << "medium";
  EXPECT_EQ(call.Result(10).GetInt(), Ref(level));
  EXPECT_EQ(call.Result(11).GetFloat(), c.weight);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsCharacterTest, ASpotWithoutHeightClassFailsItsCheckAndAnswersClassZero) {
  Placed("Pathfinder", "ToolsPathfinder", {});
  auto* list =
      dynamic_cast<LWCoverList*>(Placed("CoverLevel", "ZGEOM", {})->CreateEvent("ZGEOM_LWCoverList", 0));
  ASSERT_NE(list, nullptr);
  list->OnInit();
  ASSERT_TRUE(
      list->AddSpot({30.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, false, CoverSpot::High, 0));
  // AddSpot is given a height class, so the class bits are cleared afterwards to get a spot
  // without one.
  list->GetSpot(0)->flags &= ~u32(CoverSpot::KindFlags);
  NativeCall call = Call(FindCoverNear);
  On(call.Int(Ref(Member("Requester"))).Float(0.0f).Float(0.0f).Float(0.0f).Float(100.0f), 12);
  EXPECT_EQ(call.Result(3).GetInt(), 0);
  EXPECT_EQ(call.Result(4).GetInt(), 0);
  // The failed check is recorded and the query still finishes: the spot is found under index 0,
  // and its class is answered as 0 instead of a negative value.
  EXPECT_EQ(fatal.checks(), std::vector<std::string>{"kind >= 0"});
}

INSTANTIATE_TEST_SUITE_P(Weights, ToolsCoverWeightTest,
                         testing::Values(WeightCase{50.0f, 1000.0f, 0.0f}, WeightCase{50.0f, 850.0f, 1.0f},
                                         WeightCase{150.0f, 1000.0f, 1.0f}));

// Formations -----------------------------------------------------------------------------------------

TEST_F(ToolsCharacterTest, FormationMethodsFindThePublishedControllerOrWarnAndDoNothing) {
  ToolsActor* leader = Member("Leader");
  ToolsActor* member = Member("Member");
  NativeCall none = Call(AddFormationMember);
  EXPECT_EQ(On(none.Int(Ref(leader)).Int(Ref(member)).Int(0)).IntResult(), 0);
  EXPECT_TRUE(log.Contains("WARNING: Unable to find FormationController"));
  EXPECT_TRUE(log.Contains("WARNING: Unable to locate formation base"));

  // Another routine under the published name is no formation controller.
  ZGEOM* other = Placed("Other", "ZGEOM", {});
  other->CreateEvent("StandInGun", 0);
  // The reference itself resolves here. It is the routine on the geom that is of the wrong class,
  // so the lookup has to check the class as well as the name.
  database->GetSceneCom()->SetLongTyped("ObjectFormationControl", Ref(other), COMTYPE_GEOMREF);
  log.Clear();
  NativeCall wrong = Call(AddFormationMember);
  EXPECT_EQ(On(wrong.Int(Ref(leader)).Int(Ref(member)).Int(0)).IntResult(), 0);
  EXPECT_TRUE(log.Contains("WARNING: Unable to locate formation base"));

  ZGEOM* base = Placed("Formations", "ZGEOM", {});
  auto* controller = dynamic_cast<FormationControl*>(base->CreateEvent("ZGEOM_FormationControl", 0));
  ASSERT_NE(controller, nullptr);
  // Initialising makes the controller the one that is found, in place of the geom published above.
  controller->OnInit();
  NativeCall add = Call(AddFormationMember);
  // A successful add answers the leader's reference, which also serves as the key of the formation
  // in the controller.
  EXPECT_EQ(On(add.Int(Ref(leader)).Int(Ref(member)).Int(3)).IntResult(), Ref(leader));
  ASSERT_NE(controller->Find(u32(Ref(leader))), nullptr);
  EXPECT_EQ(controller->Find(u32(Ref(leader)))->members.size(), 1u);
  EXPECT_EQ(static_cast<CLWTools_if*>(tools)->GetFormationControllerRef(), u32(Ref(base)));
  NativeCall remove = Call(RemoveFormationMember);
  On(remove.Int(Ref(leader)).Int(Ref(member)), 0);
  const FormationControl::Formation* formation = controller->Find(u32(Ref(leader)));
  // Either outcome is accepted: the formation may go with its last member or stay behind empty.
  EXPECT_TRUE(!formation || formation->members.empty());
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsCharacterTest, AFormationEventReachesEveryFollowerOfAHeroWithBothWordsAndNothingFromAnActor) {
  ToolsActor* actor = Member("Actor");
  ToolsActor* first = Member("First");
  ToolsActor* second = Member("Second");
  ZLWHERO* hero = SinglePlayerHero();
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(hero->AddFollower(first));
  ASSERT_TRUE(hero->AddFollower(second));
  // The record is shared by all actors of the class, so whatever was heard while the followers
  // joined is dropped first.
  ToolsActor::heard.clear();

  NativeCall fromActor = Call(SendFormationEvent_rr);
  // The leader has to be a hero, so an ordinary actor gives an error and nobody hears the event.
  On(fromActor.Int(Ref(actor)).Int(0).Text("Msg_Regroup").Int(7).Int(9), 0);
  EXPECT_TRUE(ToolsActor::heard.empty());
  EXPECT_TRUE(log.Contains("ERROR: Trying to send event to LW-formation leader. But he is not a LWHero"));

  NativeCall fromHero = Call(SendFormationEvent_rr);
  // The argument after the hero is 1 instead of 0, which brings the warning but does not stop the
  // event. The followers hear it in the order they were added, with the name in capitals and both
  // words, 7 and 9.
  On(fromHero.Int(Ref(hero)).Int(1).Text("Msg_Regroup").Int(7).Int(9), 0);
  EXPECT_EQ(ToolsActor::heard, (Strings{"First MSG_REGROUP 7 9", "Second MSG_REGROUP 7 9"}));
  EXPECT_TRUE(log.Contains("WARNING: Using unsupported feature of SendFormationEvent_rr"));
}

// Characters and groups ------------------------------------------------------------------------------

TEST_F(ToolsCharacterTest, TheTeamOfACharacterOrOneUnderAVehicleOrMinusOneWithAWarningForNothing) {
  ZGEOM* vehicle = Placed("Truck", "ZMoveOnSpline", {});
  ASSERT_NE(vehicle, nullptr);
  // The seat is a plain geom without a team, so its answer of 1 comes from the vehicle above it.
  ZGEOM* seat = Placed("Seat", "ZGEOM", {}, nullptr, vehicle);
  EXPECT_EQ(IntCall(GetActorTeam, Ref(seat)), 1);
  EXPECT_EQ(IntCall(GetActorTeam, Ref(Member("Enemy", 4))), 4);
  // The crate answers -1 quietly, while the reference 0 gives the same -1 with a warning. The
  // number alone does not tell the two apart.
  EXPECT_EQ(IntCall(GetActorTeam, Ref(Placed("Crate", "ZGEOM", {}))), -1);
  EXPECT_FALSE(log.Contains("GetActorTeam"));
  EXPECT_EQ(IntCall(GetActorTeam, 0), -1);
  EXPECT_TRUE(log.Contains("WARNING: Tried to use GetActorTeam() on null object"));
}

// The tree is Squad with A, Inner and Resting; Inner holds B, who is dead, and C, while Resting
// holds D.
TEST_F(ToolsCharacterTest, GroupQueriesWalkTheWholeSubtreeAndRefuseAList) {
  ZGEOM* group = Placed("Squad", "ZGROUP", {});
  ZGEOM* inner = Placed("Inner", "ZGROUP", {}, nullptr, group);
  ZGEOM* resting = Placed("Resting", "ZGROUP", {}, nullptr, group);
  Member("A", 1, {}, group);
  Member("B", 1, {}, inner)->SetAlive(0);
  Member("C", 1, {}, inner);
  ToolsActor* asleep = Member("D", 1, {}, resting);
  // The flag is set on the group and not on D, so the queries have to respect the state of a
  // parent.
  resting->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  // A and C count, since B is dead and D lies under the inactive group. The Any query below gives
  // 4 because it includes those two as well.
  EXPECT_EQ(IntCall(AliveInGroup, Ref(group)), 2);
  EXPECT_EQ(IntCall(AliveInGroupAny, Ref(group)), 4);
  EXPECT_EQ(IntCall(GetInactiveFromGroup, Ref(group)), Ref(asleep));
  // Inner holds a dead member but nothing inactive, so there is no geom to answer.
  EXPECT_EQ(IntCall(GetInactiveFromGroup, Ref(inner)), 0);

  ZLIST* list = List("Listed", {Member("E"), Member("F")});
  EXPECT_EQ(IntCall(AliveInGroup, Ref(list)), 0);
  EXPECT_TRUE(log.Contains("WARNING: AliveInGroup: Null argument or non-group argument"));
  EXPECT_EQ(IntCall(AliveInList, Ref(list)), 2);
  // The two queries do not stand in for each other: a group handed to the list query gives 0, just
  // as the list gave 0 above.
  EXPECT_EQ(IntCall(AliveInList, Ref(group)), 0);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsCharacterTest, DeathAndWoundQueriesAnswerActorsAndHeroesAndWarnForOthers) {
  ToolsActor* dead = Member("Dead");
  dead->SetAlive(0);
  ToolsActor* hurt = Member("Hurt");
  // Hurt has no hit points but is still alive, which makes it wounded and not dead.
  hurt->SetHitPoints(0);
  ToolsActor* well = Member("Well");
  ZLWHERO* hero = SinglePlayerHero();
  ZGEOM* crate = Placed("Crate", "ZGEOM", {});
  EXPECT_EQ(IntCall(IsDead, Ref(dead)), 1);
  EXPECT_EQ(IntCall(IsDead, Ref(well)), 0);
  EXPECT_EQ(IntCall(IsDead, Ref(hero)), 0);
  EXPECT_EQ(IntCall(IsDeadOrWounded, Ref(dead)), 1);
  EXPECT_EQ(IntCall(IsDeadOrWounded, Ref(hurt)), 1);
  EXPECT_EQ(IntCall(IsWounded, Ref(hurt)), 1);
  EXPECT_EQ(IntCall(IsWounded, Ref(well)), 0);
  EXPECT_EQ(IntCall(IsWounded, Ref(hero)), 0);
  // Checked before the crate is used, to show that actors and heroes cause no warning.
  EXPECT_FALSE(log.Contains("Warning"));
  EXPECT_EQ(IntCall(IsDead, Ref(crate)), 0);
  EXPECT_TRUE(log.Contains("Warning: tried to use IsDead() on GeomRef (Crate) that is not a ZCTRLIKLNKOBJ"));
  EXPECT_EQ(IntCall(IsWounded, Ref(crate)), 0);
  EXPECT_TRUE(log.Contains(
      "Warning: tried to use IsWounded() on GeomRef (Crate) that is neither a ZLWActor nor a ZLWHERO"));
  // With a reference of 0 there is no geom to name, so the text differs from the crate's.
  EXPECT_EQ(IntCall(IsDeadOrWounded, 0), 0);
  EXPECT_TRUE(log.Contains("Warning: tried to use IsDeadOrWounded() on bad GeomRef"));
}

// A squad member a script laid down wounded keeps its hit points: its wounded switch answers.
TEST_F(ToolsCharacterTest, AWoundedMemberWithHitPointsLeftIsWounded) {
  ToolsActor* wounded = Member("Wounded");
  // The hit points are left alone, so the answer rests on the switch.
  wounded->SetWounded(true);
  ToolsActor* healed = Member("Healed");
  healed->SetWounded(true);
  healed->SetWounded(false);
  EXPECT_EQ(IntCall(IsWounded, Ref(wounded)), 1);
  EXPECT_EQ(IntCall(IsDeadOrWounded, Ref(wounded)), 1);
  EXPECT_EQ(IntCall(IsWounded, Ref(healed)), 0);
  EXPECT_EQ(IntCall(IsDeadOrWounded, Ref(healed)), 0);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ToolsCharacterTest, SneakingIsTheHerosWalkModifierAndNoneForOthers) {
  ZLWHERO* hero = SinglePlayerHero();
  ASSERT_NE(hero, nullptr);
  hero->SetWalkModifier(true);
  EXPECT_EQ(IntCall(GetSneaking, Ref(hero)), 1);
  hero->SetWalkModifier(false);
  EXPECT_EQ(IntCall(GetSneaking, Ref(hero)), 0);
  // An actor gets the same 0 as a hero who is not sneaking. The null reference below also gives 0,
  // but it is logged.
  EXPECT_EQ(IntCall(GetSneaking, Ref(Member("Actor"))), 0);
  EXPECT_EQ(IntCall(GetSneaking, 0), 0);
  EXPECT_TRUE(log.Contains("IMPORTANT: CLWTools_if::GetSneaking -> pGeom is null"));
}

TEST_F(ToolsCharacterTest, CheckingASplineDrawsOneRandomNumberAndAnythingElseIsWarnedAbout) {
  ZGEOM* spline = Placed("Path", "ZSHAPE", {});
  ASSERT_NE(spline, nullptr);
  // Supplies the number that the check will draw, and the counter read next gives the base for the
  // comparison.
  system->Push({0.25f});
  const int draws = system->Draws();
  NativeCall call = Call(CheckSpline);
  On(call.Int(Ref(spline)), 0);
  EXPECT_EQ(system->Draws(), draws + 1);
  EXPECT_FALSE(log.Contains("WARNING: Geom is not a spline"));
  NativeCall other = Call(CheckSpline);
  On(other.Int(Ref(Placed("Crate", "ZGEOM", {}))), 0);
  EXPECT_TRUE(log.Contains("WARNING: Geom is not a spline"));
  // A refused geom takes no number, so the random sequence stays where it was for whoever draws
  // next.
  EXPECT_EQ(system->Draws(), draws + 1);
}

TEST_F(ToolsCharacterTest, ToIntGivesThePayloadWhateverTheTag) {
  NativeCall call = Call(ToInt);
  // The bits are handed over unconverted: 1.0 as a single precision float is 0x3F800000, where a
  // conversion would give 1.
  EXPECT_EQ(On(call.Float(1.0f)).IntResult(), 0x3F800000);
}

// HUD ------------------------------------------------------------------------------------------------

TEST_F(ToolsCharacterTest, CharismaAndFollowersComeFromTheHerosHudAndMinusOneWithoutIt) {
  NativeCall noHero = Call(GetCharismaLevel);
  EXPECT_EQ(On(noHero).IntResult(), -1);
  ZLWHERO* hero = SinglePlayerHero();
  ASSERT_NE(hero, nullptr);
  // The charisma query takes no argument, so the hero has to be published in the scene before it
  // can be found.
  database->GetSceneCom()->SetLongTyped("VanguardGround", Ref(hero), COMTYPE_GEOMREF);
  // The qualified name calls the base class version directly, past any override.
  toolsHud.ZGameOSD::SetCharismaLevel(5);
  NativeCall level = Call(GetCharismaLevel);
  EXPECT_EQ(On(level).IntResult(), 5);

  for (const char* name : {"A", "B", "C"}) toolsHud.AddFollower(Member(name));
  toolsHud.wounded = 1;
  NativeCall all = Call(GetFollowerCount);
  EXPECT_EQ(On(all.Int(Ref(hero)).Int(0)).IntResult(), 3);
  NativeCall able = Call(GetFollowerCount);
  // A second argument of 1 leaves out the wounded: 3 followers less 1 gives 2, where 0 counted all
  // 3.
  EXPECT_EQ(On(able.Int(Ref(hero)).Int(1)).IntResult(), 2);
  NativeCall notHero = Call(GetFollowerCount);
  // D is no hero, and -1 keeps that apart from a hero with 0 followers.
  EXPECT_EQ(On(notHero.Int(Ref(Member("D"))).Int(0)).IntResult(), -1);
}

TEST_F(ToolsCharacterTest, NoticesAndHintsGoToTheFirstPlayersHud) {
  NativeCall notice = Call(ShowNotice);
  On(notice.Text("Bridge taken"), 0);
  // The script passes the text alone; the method adds white, 0xFFFFFFFF or 4294967295 in decimal,
  // and announcer 0.
  EXPECT_EQ(toolsHud.notices, Strings{"Bridge taken 4294967295 0"});
  NativeCall hint = Call(ShowHint);
  On(hint.Int(12).Int(1), 0);
  EXPECT_EQ(toolsHud.hints, std::vector<s32>{12});
  NativeCall hide = Call(HideHint);
  On(hide, 0);
  EXPECT_EQ(toolsHud.hidden, 1);

  // With the slot empty the notice is dropped without a fatal call, and the count of 1 below is
  // still the first notice.
  data->SetGameOSD(0, nullptr);
  NativeCall nowhere = Call(ShowNotice);
  On(nowhere.Text("Lost"), 0);
  EXPECT_EQ(toolsHud.notices.size(), 1u);
  EXPECT_EQ(fatal.calls(), 0);
}

}  // namespace
