// The actor interface called as compiled scripts call it: its own methods before the engine actor,
// link and geom interfaces', messages to other characters, the goal stack and hit points, position
// queries, the ragdoll, mission targets with their charisma, the saved form and a character gone.
#include "LWInterfaces/zlwactorif.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/cplayerstats.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/zstdlib/dblk.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tests/script/scripttestsupport.h"

namespace {

// Indexes up to 103 belong to the actor interface itself. The dispatch cases below show where the
// levels beneath it start: the engine actor at 104, the link interface at 157 and the geom
// interface at 169, with 220 as the last valid index.
enum Method : u16 {
  CheckPosition = 0,
  GetPathLengthToPos = 1,
  GetPathLengthToRef = 2,
  ReachForRef = 7,
  GetTeam = 13,
  SetTeam = 14,
  SetTeamKey = 15,
  SetAnimVariant = 21,
  SetHitPoints = 22,
  GetHitPoints = 23,
  SetCloseCombatValue = 25,
  PostMessageToRef = 31,
  PostMessageToRefB = 32,
  PushGoalQuiet = 42,
  RemoveGoalsInRange = 48,
  SetMaxHitPoints = 52,
  GetMaxHitPoints = 53,
  StopRagdollPlayAnim = 61,
  GetPosAwayFrom = 67,
  NextObjectiveBit = 79,
  CompleteTarget = 81,
  FindNearbyMarkedSewer = 86,
  GetWeaponHandling = 94,
  IsPrimaryWeaponCategory2 = 95,
  GetCoverSpotPose = 98,
  SetHandValues = 103,
};

// Owns the interfaces a test creates and provides characters for them. Tests reach the interface
// through NativeCall, then check the character, the log or the number of fatal calls.
class ActorIfTest : public LevelControllerTest {
 protected:
  // A derived destructor runs before its base's, so the interfaces are released while the scene
  // they refer to still stands.
  ~ActorIfTest() override {
    for (ZLWActorIf* object : m_interfaces) object->Release();
  }

  // A game character of team 1 at the position, recording what it receives.
  RecordingActor* Character(const char* name, const ZVec3& at = {}) {
    auto* actor = MakeAt<RecordingActor>(name, "RecordingActor", at, root);
    // A TeamMember is attached only when the actor has none, so one that already exists is kept
    // and just moved to team 1.
    if (actor && !actor->GetTeam()) actor->SetTeamMember(new TeamMember(actor, 0));
    if (actor) actor->GetTeam()->SetTeam(1);
    return actor;
  }
  // The fixture keeps the pointer and releases it at the end; a test must not release it as well.
  ZLWActorIf* Interface(ZGEOM* character) {
    m_interfaces.push_back(new ZLWActorIf(character));
    return m_interfaces.back();
  }
  static u32 Ref(ZGEOM* geom) { return ZGEOM::RefOf(geom); }
  // Reads the first three results as x, y and z, so the call must have been made with at least
  // three results.
  static ZVec3 Point(NativeCall& call) {
    return {call.Result(0).GetFloat(), call.Result(1).GetFloat(), call.Result(2).GetFloat()};
  }

  // Counts fatal script errors, so that a test can assert that none happened or exactly one.
  ScopedFatalHook fatal{ScopedFatalHook::Count};

 private:
  std::vector<ZLWActorIf*> m_interfaces;
};

// Index after the call: what the level that answered saw of it.
struct DispatchCase {
  u16 index;
  // Each level that passes a call down takes its own method count off the index: 156 less the 104
  // own methods leaves 52, and 220 less 104, 53 and 12 leaves 51.
  u16 indexAfter;
  const char* level;
};

// Checks the borders between the levels, where a wrong method count would send a call to the
// neighbouring method.
class ActorIfDispatchTest : public ActorIfTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(ActorIfDispatchTest, EachIndexReachesItsLevel) {
  ZLWActorIf* object = Interface(Character("Guard"));
  NativeCall call(nullptr, GetParam().index);
  // Six results are allowed for whichever method the index reaches; their values are not checked
  // here.
  call.On(object, 6);
  EXPECT_EQ(call.IndexAfterCall(), GetParam().indexAfter) << GetParam().level;
  EXPECT_FALSE(log.Contains("NO SUCH METHOD")) << log.text();
}

// The first and last index of the engine actor level are followed by the first of the link level,
// then by the first and last of the geom level. A method added to or removed from a level shifts
// the indexes after it.
INSTANTIATE_TEST_SUITE_P(Levels, ActorIfDispatchTest,
                         testing::Values(DispatchCase{104, 0, "actor interface, method 0"},
                                         DispatchCase{156, 52, "actor interface, last method"},
                                         DispatchCase{157, 0, "link interface, method 0"},
                                         DispatchCase{169, 0, "geom interface, method 0"},
                                         DispatchCase{220, 51, "geom interface, method 51"}));

TEST_F(ActorIfTest, TheLastOwnIndexSetsTheHandValuesAndPastTheGeomInterfaceIsNoSuchMethod) {
  RecordingActor* guard = Character("Guard");
  ZLWActorIf* object = Interface(guard);
  NativeCall hands(nullptr, SetHandValues);
  hands.Float(0.25f).On(object, 0);
  // An index that is still 103 after the call shows that nothing was subtracted.
  EXPECT_EQ(hands.IndexAfterCall(), SetHandValues) << "answered by the own level";
  EXPECT_EQ(fatal.calls(), 0);
  // 221 is one past the last geom method, so no level is left to take it.
  NativeCall past(nullptr, 221);
  past.On(object, 0);
  EXPECT_TRUE(log.Contains("NO SUCH METHOD")) << log.text();
  EXPECT_EQ(fatal.calls(), 1);
}

struct PostCase {
  u16 index;
  int arguments;  // after the target and the message name
};

class ActorIfPostTest : public ActorIfTest, public testing::WithParamInterface<PostCase> {};

// Both indexes are one method: three or four arguments post, any other count stops in the hook.
TEST_P(ActorIfPostTest, PostMessageToRefTakesThreeOrFourArguments) {
  RecordingActor* guard = Character("Guard");
  RecordingActor* target = Character("Target");
  // Set before the call, so that the record's contents are copied on arrival and can be read back
  // with As afterwards.
  target->received.Copy<ScriptEventRecord>("M");
  NativeCall call(nullptr, GetParam().index);
  // The total includes the target and the message name. With 4 the call passes the target, "M", 3
  // and 4; with 2 it passes just the target and the name.
  const int total = GetParam().arguments;
  if (total >= 1) call.Int(s32(Ref(target)));
  if (total >= 2) call.Text("M");
  for (int i = 2; i < total; i++) call.Int(i + 1);
  call.On(Interface(guard), 0);
  const std::vector<RecordedMessage> got = target->received.Named("M");
  if (total == 3 || total == 4) {
    EXPECT_EQ(fatal.calls(), 0);
    ASSERT_EQ(got.size(), 1u);
    const ScriptEventRecord record = got[0].As<ScriptEventRecord>();
    EXPECT_EQ(u32(record.words[1]), 3u);
    // With three arguments the second data word arrives as 0.
    EXPECT_EQ(u32(record.words[2]), total == 4 ? 4u : 0u);
  } else {
    // A wrong count gives one fatal call and nothing is delivered, so the target never sees a
    // partly filled message.
    EXPECT_EQ(fatal.calls(), 1);
    EXPECT_TRUE(got.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ActorIfPostTest,
                         testing::Values(PostCase{PostMessageToRef, 3}, PostCase{PostMessageToRef, 4},
                                         PostCase{PostMessageToRefB, 3}, PostCase{PostMessageToRefB, 4},
                                         PostCase{PostMessageToRef, 2}, PostCase{PostMessageToRefB, 5}));

TEST_F(ActorIfTest, ATeamKeyLeavesTheTeamAndAMaximumBelowTheHitPointsLowersThem) {
  RecordingActor* guard = Character("Guard");
  ZLWActorIf* object = Interface(guard);
  // The key ends up as the member's role; the team number stays at the 1 that Character gave it.
  NativeCall key(nullptr, SetTeamKey);
  key.Int(3).On(object, 0);
  NativeCall team(nullptr, GetTeam);
  EXPECT_EQ(team.On(object).IntResult(), 1);
  EXPECT_EQ(guard->GetTeam()->GetRole(), 3);

  // The points are set first, so that lowering the maximum has something to cut: 80 points under a
  // maximum of 50 become 50.
  NativeCall points(nullptr, SetHitPoints);
  points.Int(80).On(object, 0);
  NativeCall maximum(nullptr, SetMaxHitPoints);
  maximum.Int(50).On(object, 0);
  NativeCall hitPoints(nullptr, GetHitPoints);
  EXPECT_EQ(hitPoints.On(object).IntResult(), 50);
  NativeCall readMaximum(nullptr, GetMaxHitPoints);
  EXPECT_EQ(readMaximum.On(object).IntResult(), 50);
  EXPECT_EQ(fatal.calls(), 0);
}

// A 16-bit value from a script stops at the end of the range it passes: 65,586 wrapped would be
// 50 hit points, 70,000 a close-combat value of 4,464.
struct NarrowCase {
  Method method;
  s32 value;
  s32 stored;
};
// GoogleTest finds this overload by name and uses it to show the case in a failure message.
void PrintTo(const NarrowCase& c, std::ostream* out) {
  *out << "method " << c.method << " given " << c.value;
}
class ActorIfNarrowTest : public ActorIfTest, public testing::WithParamInterface<NarrowCase> {
 protected:
  // Pairs a setter with the getter for the value it changes, so one test body serves them all.
  // SetAnimVariant falls to the default branch; a new setter in the cases needs its own branch, or
  // it would be compared with the animation variant.
  static s32 Stored(Method method, ZLWActor* actor) {
    switch (method) {
      case SetHitPoints:
        return actor->GetHitPoints();
      case SetMaxHitPoints:
        return actor->GetMaxHitPoints();
      case SetCloseCombatValue:
        return actor->GetCloseCombatDamage();
      default:
        return actor->GetAnimVariant();
    }
  }
};

TEST_P(ActorIfNarrowTest, AValueBeyondSixteenBitsStopsAtTheRangesEnd) {
  RecordingActor* guard = Character("Guard");
  NativeCall set(nullptr, GetParam().method);
  set.Int(GetParam().value).On(Interface(guard), 0);
  EXPECT_EQ(Stored(GetParam().method, guard), GetParam().stored);
  EXPECT_EQ(fatal.calls(), 0);
}

// The limits are -32768 and 32767, except that 65,586 hit points end at DefaultHitPoints. Wrapping
// would have turned -70,000 into -4,464 and the variant 65,537 into 1. The values 60 and 32,767
// show that numbers within the range pass unchanged.
INSTANTIATE_TEST_SUITE_P(Setters, ActorIfNarrowTest,
                         testing::Values(NarrowCase{SetHitPoints, 65586, ZLWActor::DefaultHitPoints},
                                         NarrowCase{SetHitPoints, -70000, -32768},
                                         NarrowCase{SetHitPoints, 60, 60},
                                         NarrowCase{SetMaxHitPoints, 70000, 32767},
                                         NarrowCase{SetMaxHitPoints, 32767, 32767},
                                         NarrowCase{SetCloseCombatValue, 70000, 32767},
                                         NarrowCase{SetCloseCombatValue, -70000, -32768},
                                         NarrowCase{SetAnimVariant, 65537, 32767}));

// The range's bounds come high first: swapped they enclose nothing.
TEST_F(ActorIfTest, RemoveGoalsInRangeTakesTheHighBoundFirst) {
  RecordingActor* guard = Character("Guard");
  ZLWActorIf* object = Interface(guard);
  // Pushes six goals with priorities 1 to 6 and returns the resulting count.
  auto fill = [&] {
    for (s32 priority = 1; priority <= 6; priority++) {
      NativeCall push(nullptr, PushGoalQuiet);
      push.Int(priority).Int(100 + priority).Int(0).Int(0).On(object);
    }
    return guard->GetGoals().GetCount();
  };
  const u32 full = fill();
  // Guards the later counts: if pushes were merged or refused, the subtraction below would prove
  // nothing.
  ASSERT_EQ(full, 6u);
  NativeCall swapped(nullptr, RemoveGoalsInRange);
  // High bound 2 and low bound 5: no priority is both at most 2 and at least 5, so nothing goes.
  swapped.Int(2).Int(5).On(object, 0);
  EXPECT_EQ(guard->GetGoals().GetCount(), full);
  NativeCall range(nullptr, RemoveGoalsInRange);
  // Both bounds are included: priorities 2, 3, 4 and 5 go, which leaves 1 and 6.
  range.Int(5).Int(2).On(object, 0);
  EXPECT_EQ(guard->GetGoals().GetCount(), full - 4);
}

TEST_F(ActorIfTest, WithoutAPathfinderEveryPointPassesAndNoPathHasALength) {
  RecordingActor* guard = Character("Guard");
  RecordingActor* other = Character("Other", {100.0f, 0.0f, 0.0f});
  ZLWActorIf* object = Interface(guard);
  NativeCall check(nullptr, CheckPosition);
  // The check answers 1 for a point it could not test, and the warning in the log is the one sign
  // of that.
  EXPECT_EQ(check.Float(1.0f).Float(2.0f).Float(3.0f).On(object).IntResult(), 1);
  EXPECT_TRUE(log.Contains("Warning: Missing pathfinder. LWActor.CheckPosition() returned true"));
  NativeCall toPos(nullptr, GetPathLengthToPos);
  // Here -1 stands for no path, which keeps it apart from a length of 0.
  EXPECT_EQ(toPos.Float(1.0f).Float(2.0f).Float(3.0f).On(object).Result().GetFloat(), -1.0f);
  NativeCall toRef(nullptr, GetPathLengthToRef);
  EXPECT_EQ(toRef.Int(s32(Ref(other))).On(object).Result().GetFloat(), -1.0f);
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ActorIfTest, WithAPathfinderThePathLengthsAreZeroWithAWarning) {
  RecordingActor* guard = Character("Guard");
  RecordingActor* other = Character("Other", {100.0f, 0.0f, 0.0f});
  auto* finder = MakeAt<ZPathfinder3>("Finder", "ZPathfinder3", {}, root);
  ASSERT_NE(finder, nullptr);
  // The finder is handed to the guard directly, so the queries below take the branch the previous
  // test could not reach.
  guard->SetPathfinder(finder);
  ZLWActorIf* object = Interface(guard);
  NativeCall toPos(nullptr, GetPathLengthToPos);
  // The length is 0 rather than -1 once a pathfinder is set, though the points are clearly apart.
  // A script cannot read this 0 as having arrived.
  EXPECT_EQ(toPos.Float(1.0f).Float(2.0f).Float(3.0f).On(object).Result().GetFloat(), 0.0f);
  NativeCall toRef(nullptr, GetPathLengthToRef);
  EXPECT_EQ(toRef.Int(s32(Ref(other))).On(object).Result().GetFloat(), 0.0f);
  EXPECT_TRUE(log.Contains("FindPathLength() currently unsupported")) << log.text();
  EXPECT_EQ(fatal.calls(), 0);
  // Detaches the finder so that the guard does not hold a pointer to it while the scene is torn
  // down.
  guard->SetPathfinder(nullptr);
}

TEST_F(ActorIfTest, ReachingForNothingLetsGoAndAnswersTheOldTarget) {
  RecordingActor* guard = Character("Guard");
  RecordingActor* box = Character("Box", {50.0f, 0.0f, 0.0f});
  ZLWActorIf* object = Interface(guard);
  NativeCall reach(nullptr, ReachForRef);
  // The answer is the previous target, which is 0 on the first reach.
  EXPECT_EQ(reach.Int(s32(Ref(box))).On(object).IntResult(), 0);
  EXPECT_EQ(guard->GetLinkTargetRef(), Ref(box));
  EXPECT_TRUE(guard->IsLinkTargetActive());
  NativeCall release(nullptr, ReachForRef);
  // A ref of 0 means let go. The box comes back as the old target and the link is no longer
  // active.
  EXPECT_EQ(release.Int(0).On(object).IntResult(), s32(Ref(box)));
  EXPECT_FALSE(guard->IsLinkTargetActive());
}

struct AwayCase {
  ZVec3 from;
  // An offset from the character, not a point in the scene.
  ZVec3 expected;
};

class ActorIfAwayTest : public ActorIfTest, public testing::WithParamInterface<AwayCase> {};

// The character stands at the origin; the expected points are relative to its position.
TEST_P(ActorIfAwayTest, GetPosAwayFromStepsTo750OnlyFromNearer) {
  RecordingActor* guard = Character("Guard");
  ZMat3 mat;
  ZVec3 at{};
  // The position is read back from the character and added to each expected offset, so the check
  // does not depend on where the actor really ends up.
  guard->GetTransform(&mat, &at);
  NativeCall call(nullptr, GetPosAwayFrom);
  const ZVec3& from = GetParam().from;
  call.Float(from.x).Float(from.y).Float(from.z).On(Interface(guard), 3);
  const ZVec3 got = Point(call);
  const ZVec3 expected = GetParam().expected;
  EXPECT_NEAR(got.x, at.x + expected.x, 1e-3f);
  EXPECT_NEAR(got.y, at.y + expected.y, 1e-3f);
  EXPECT_NEAR(got.z, at.z + expected.z, 1e-3f);
}

// A point 250 away on the negative x side gives a step of 750 - 250 = 500 along positive x, and
// one 600 away gives 150; both are raised by 35 in y. From 750 on, the character's own position
// comes back without the 35. The last case, a point straight above, gives that position as well
// although it is only 500 away.
INSTANTIATE_TEST_SUITE_P(Distances, ActorIfAwayTest,
                         testing::Values(AwayCase{{-250.0f, 0.0f, 0.0f}, {500.0f, 35.0f, 0.0f}},
                                         AwayCase{{0.0f, 0.0f, 600.0f}, {0.0f, 35.0f, -150.0f}},
                                         AwayCase{{-750.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                                         AwayCase{{-900.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                                         AwayCase{{0.0f, 500.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}));

TEST_F(ActorIfTest, ANegativeCoverSpotGivesTheFarPointAndANegativeAnimationOnlyEndsTheRagdoll) {
  RecordingActor* guard = Character("Guard");
  ZLWActorIf* object = Interface(guard);
  NativeCall pose(nullptr, GetCoverSpotPose);
  pose.Int(-1).Int(0).Int(0).On(object, 6);
  // Six results are requested, but just the first three, the position, are checked.
  for (u32 i = 0; i < 3; i++) EXPECT_EQ(pose.Result(i).GetFloat(), 1000000.0f) << i;

  NativeCall stop(nullptr, StopRagdollPlayAnim);
  // The call answers 0, leaves a line in the log and must not start an animation.
  EXPECT_EQ(stop.Int(-1).On(object).IntResult(), 0);
  EXPECT_TRUE(log.Contains("ZLWActorIf::StopRagdollPlayAnim: script on")) << log.text();
  EXPECT_TRUE(guard->playedAnims.empty());
  EXPECT_EQ(fatal.calls(), 0);
}

TEST_F(ActorIfTest, AFreedPrisonerCountsOnceWithCharismaAndTheLastOneMore) {
  ZLWLevelController* controller = Start("xxC03C");
  ASSERT_NE(controller, nullptr);
  data->SetGameOSD(0, &hud);
  // Drops whatever starting the level may have awarded, so that the comparisons below count from
  // an empty list.
  hud.awards.clear();
  RecordingActor* prisoner = Character("Prisoner");
  ZLWActorIf* object = Interface(prisoner);
  NativeCall key(nullptr, SetTeamKey);
  key.Int(3).On(object, 0);
  // Successive calls hand out successive bits. The two taken here make two prisoners to free,
  // which is why completing target 1 below is the last one.
  for (s32 expected : {0, 1}) {
    NativeCall bit(nullptr, NextObjectiveBit);
    EXPECT_EQ(bit.On(object).IntResult(), expected);
  }
  auto complete = [&](s32 target) {
    NativeCall call(nullptr, CompleteTarget);
    call.Int(target).On(object, 0);
  };
  complete(0);
  // The target's flag is set on the level controller in the same call that gives the award.
  EXPECT_TRUE(controller->GetTargetFlag(1, 0));
  EXPECT_EQ(hud.awards, (std::vector<s32>{0}));
  // Repeating a completed target must add no second award.
  complete(0);
  EXPECT_EQ(hud.awards, (std::vector<s32>{0})) << "a prisoner is freed once";
  complete(1);
  // Freeing the last prisoner adds two entries: another 0 for the prisoner and a 1 for having
  // freed them all.
  EXPECT_EQ(hud.awards, (std::vector<s32>{0, 0, 1})) << "the last prisoner frees them all";
  // The game data lets go of the HUD before the fixture is torn down.
  data->SetGameOSD(0, nullptr);
}

struct HandlingCase {
  s32 kind;
  s32 handling;
  // Whether the log must name the weapon as one that actors cannot handle; a handling of 0 alone
  // does not imply it.
  bool warns;
};

class ActorIfHandlingTest : public ActorIfTest, public testing::WithParamInterface<HandlingCase> {};

// Actors aim and fire the kinds up to 7 and throw 11 and 12; the rest they cannot use.
TEST_P(ActorIfHandlingTest, TheWeaponKindDecidesTheHandling) {
  auto* gun = MakeAt<ZItemTemplateWeapon>("Gun", "ZItemTemplateWeapon", {}, root);
  ASSERT_NE(gun, nullptr);
  // The kind is set on the template before the guard creates a weapon from it.
  gun->SetType(GetParam().kind);
  RecordingActor* guard = Character("Guard");
  // The weapon reaches the guard the way level data gives it: the property block names the
  // template by ref, ReadProperties takes it in and CreateWeapons makes the weapon. CreateWeapons
  // must come after ReadProperties, or there would be no template to use.
  std::vector<u8> block = ActorBlock({.team = 1, .weaponTemplate = Ref(gun)});
  DBLK properties(block.data());
  guard->ReadProperties(&properties);
  guard->CreateWeapons();
  ASSERT_NE(guard->GetWeapon(false), nullptr);
  ZLWActorIf* object = Interface(guard);
  NativeCall call(nullptr, GetWeaponHandling);
  EXPECT_EQ(call.Int(0).On(object).IntResult(), GetParam().handling);
  EXPECT_EQ(log.Contains("WARNING: Actors dont know how to handle this type of weapon: Gun"),
            GetParam().warns);
  // Argument 0 asks about the primary weapon and 1 about the secondary, which this guard does not
  // have.
  NativeCall secondary(nullptr, GetWeaponHandling);
  EXPECT_EQ(secondary.Int(1).On(object).IntResult(), 0) << "no secondary weapon";
  // Changed on the template after the weapon exists, so the answer of 1 must follow the template's
  // present setting.
  gun->SetHands(IH_TWOHANDED);
  NativeCall twoHanded(nullptr, IsPrimaryWeaponCategory2);
  EXPECT_EQ(twoHanded.On(object).IntResult(), 1);
  EXPECT_EQ(fatal.calls(), 0);
}

// Takes the edges of the groups: 0 and 7 give handling 1, 11 and 12 give 2, and 8 and 10 give 0
// with a warning. Kind 13 also gives 0 but without the warning.
INSTANTIATE_TEST_SUITE_P(Kinds, ActorIfHandlingTest,
                         testing::Values(HandlingCase{0, 1, false}, HandlingCase{7, 1, false},
                                         HandlingCase{8, 0, true}, HandlingCase{10, 0, true},
                                         HandlingCase{11, 2, false}, HandlingCase{12, 2, false},
                                         HandlingCase{13, 0, false}));

struct SewerCase {
  float distance;
  // The mark on the sewer entry; without it an entrance is ignored at any distance.
  bool open;
  bool found;
};

class ActorIfSewerTest : public ActorIfTest, public testing::WithParamInterface<SewerCase> {};

TEST_P(ActorIfSewerTest, OnlyAMarkedEntranceNearerThan1000IsFound) {
  RecordingActor* guard = Character("Guard");
  LevelMessageRecorder* entrance = Recorder("Sewer", true, {GetParam().distance, 0.0f, 0.0f});
  // The recorder must have entered itself in the sewer list, since the next line writes to entry
  // 0.
  ASSERT_EQ(data->openSewers.count, 1);
  data->openSewers.entries[0].open = GetParam().open ? 1 : 0;
  NativeCall call(nullptr, FindNearbyMarkedSewer);
  const s32 found = call.On(Interface(guard)).IntResult();
  // The answer is the ref of the geom the recorder is attached to, or 0 when nothing qualifies.
  EXPECT_EQ(found, GetParam().found ? s32(Ref(entrance->GetAttachedGeom())) : 0);
}

// The limit itself is excluded: 999 is found and 1000 is not. The unmarked entrance at 10 shows
// that being near is not enough.
INSTANTIATE_TEST_SUITE_P(Entrances, ActorIfSewerTest,
                         testing::Values(SewerCase{999.0f, true, true}, SewerCase{1000.0f, true, false},
                                         SewerCase{10.0f, false, false}));

TEST_F(ActorIfTest, ASavedInterfaceLoadsToTheSameCharacterAndOneWhoseCharacterIsGoneAnswersDefaults) {
  RecordingActor* guard = Character("Guard");
  ZLWActorIf* object = Interface(guard);
  OpaqueObjectSerialBuffer_t out;
  // PrepareSave fills the buffer that Save is then given, so the two calls must keep this order.
  object->PrepareSave(&out);
  SerialInfo_t stream;
  stream.Allocate(64);
  object->Save(&stream, &out);
  stream.Seek(4);  // past the type word, as the loader reads it
  OpaqueObjectSerialBuffer_t in;
  auto* loaded = new ZLWActorIf(&stream, &in);
  EXPECT_EQ(loaded->GetCharacter(), guard);
  NativeCall points(nullptr, GetHitPoints);
  EXPECT_EQ(points.On(loaded).IntResult(), ZLWActor::DefaultHitPoints);
  // Created outside the Interface helper, so the fixture does not know it and the test must
  // release it.
  loaded->Release();

  // The first interface outlives its character from here on. Its queries must answer 0, even
  // CheckPosition, which answers 1 for a living character without a pathfinder.
  Delete(guard);
  for (Method method : {GetHitPoints, GetTeam, GetMaxHitPoints, CheckPosition}) {
    NativeCall call(nullptr, method);
    EXPECT_EQ(call.On(object).IntResult(), 0) << method;
  }
  // A setter without a character must return quietly too: the missing character is logged as an
  // error and never becomes a fatal call.
  NativeCall set(nullptr, SetHitPoints);
  set.Int(10).On(object, 0);
  EXPECT_TRUE(log.Contains("ERROR: ZLWActorIf::GetHitPoints")) << log.text();
  EXPECT_EQ(fatal.calls(), 0);
}

}  // namespace
