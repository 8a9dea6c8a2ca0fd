// The hero's standing and ground locomotion in a loaded scene (the shared hero scene). The tests set the
// control flags and the wanted velocity directly, script the random draws and drive the states' steps with
// the displacements they choose.
#include "LWBackground/zlwheromovement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwheromovementstand.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/lwbackground/herotestsupport.h"

namespace {

// A hero that notes its foot effects (the time they were emitted) and its footsteps (true: right).
class MovingHero : public ZLWHERO {
 public:
  // HeroScene gets this id for the hero it describes and the registration below ties it to the
  // class, so the load builds a MovingHero in place of a plain ZLWHERO. The fixture's dynamic_cast
  // depends on that.
  static constexpr u32 TypeId = 0x2F0E40;
  MovingHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLWHERO(info, name, node) {}
  void EmitBoneParticles(float seconds) override { effects.push_back(seconds); }
  // Both overrides replace the base behaviour and do not call it, so a step only leaves an entry
  // in its list, in the order the steps came.
  u32 PlayFootstep(bool rightFoot) override {
    footsteps.push_back(rightFoot);
    return 0;
  }
  std::vector<float> effects;
  std::vector<bool> footsteps;
};

// A state the tests file in a free slot: it wants control and lets go as told, and counts the polls
// and its own deletion.
class ProbeMovement : public ZMovement {
 public:
  // The counter may be null. If one is given it must outlive the probe, because the destructor
  // writes through it and the hero decides when that runs.
  ProbeMovement(ZPlayer* owner, s32 index, int* deleted = nullptr)
      : ZMovement(owner, index), m_deleted(deleted) {}
  ~ProbeMovement() override {
    if (m_deleted) ++*m_deleted;
  }
  // The comma operator counts the poll before giving the answer, so a refused poll is counted too.
  bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) override { return ++polls, wants; }
  bool Leave(bool) override { return letsGo; }
  bool wants = false;
  bool letsGo = true;
  int polls = 0;

 private:
  int* m_deleted;
};

}  // namespace

ZGEOM_CLASSINFO(MovingHero, "ZLWHERO", MovingHero::TypeId, 0);

namespace {

// The move bits (walk, run) say whether the hero moves, and the direction bits only modify them:
// BitBack | BitLeft without a move bit still stands.
constexpr u32 BitWalk = 0x1, BitRun = 0x2, BitBack = 0x4, BitLeft = 0x8, BitRight = 0x10, BitTurnLeft = 0x20,
              BitTurnRight = 0x40;
constexpr u32 BitSneak = 0x400, BitDrag = 0x800, BitWading = 0x4000000, BitSwimming = 0x8000000,
              BitCloseCombat = 0x10000000;

ZMat3 Identity() {
  ZMat3 mat;
  mat.SetIdentity();
  return mat;
}

class HeroMovementTest : public HeroSceneTest {
 protected:
  // A failed load leaves hero null instead of ending the test, since a fatal assertion cannot be
  // used in a constructor. That is why the tests check hero before they touch a state.
  HeroMovementTest() {
    int place = 0;
    hero = dynamic_cast<MovingHero*>(LoadHeroScene(HeroScene(MovingHero::TypeId, &place), place));
    if (hero) hero->SetControlFlags(0);
    // The expected numbers rest on this 0.02 s, such as the 25 x 0.02 / 24 by which the standing
    // phase advances. A test that needs another frame time sets its own.
    system->SetFrameDuration(0.02f);
    system->SetTimeDelta(0.02f);
  }

  // The state is looked up again on every call, so the helper stays valid after CreateMovements or
  // Load has replaced the states. A pointer kept across either could dangle. A slot holding
  // another class gives null.
  ZLWHeroMovement* Ground() const { return dynamic_cast<ZLWHeroMovement*>(hero->GetMovement(3)); }
  ZLWHeroMovementStand* Stand() const { return dynamic_cast<ZLWHeroMovementStand*>(hero->GetMovement(2)); }
  // A null name stands for "no animation expected" and gives null without a lookup, so it compares
  // equal to the header of an absent entry.
  const ZAnimRecord* Anim(const char* name) const { return name ? hero->FindAnim(name) : nullptr; }
  // The header of the entry the ground state picked; null without one.
  const ZAnimRecord* Picked() const {
    return Ground()->GetPicked() ? Ground()->GetPicked()->header : nullptr;
  }
  // One frame of the movement driver from the hero's placement, and the result placed.
  void DriverFrame() {
    ZMat3 mat, newMat;
    ZVec3 pos{}, newPos{};
    // The old placement is read first and kept to the end: Move starts from it and
    // ApplyMovementAnim needs both ends of the step. Only then does SetPlacement overwrite it.
    hero->GetPlacement(&mat, &pos);
    hero->Move(mat, pos, &newMat, &newPos);
    hero->ApplyMovementAnim(mat, pos, newMat, newPos);
    hero->SetPlacement(newMat, newPos);
  }
  ZVec3 Reference() const {
    ZMat3 mat;
    ZVec3 pos{};
    hero->GetPlacement(&mat, &pos);
    return pos;
  }
  // The ground state's phase step over the displacement (facing along -r0 of the identity).
  float Phase(const ZVec3& displacement) {
    const ZAnimRecord* header = nullptr;
    // The old position is the origin, so the displacement itself serves as the new position. The
    // call is not a mere query: it advances the stored phase and may play a footstep, so two calls
    // in a row add up.
    return Ground()->GetAnim(&header, Identity(), {}, Identity(), displacement);
  }
  void SetTime(float seconds) { system->SetEngineTime(ZTimeSecondsToTicks(seconds)); }

  MovingHero* hero = nullptr;
};

TEST_F(HeroMovementTest, TheHeroBuildsItsStandingAndGroundStatesWithTheirAnimations) {
  ASSERT_NE(hero, nullptr) << log.text();
  ASSERT_NE(Ground(), nullptr);
  ASSERT_NE(Stand(), nullptr);
  // This guards the comparisons that follow here and in other tests: if lookups gave null, an
  // expected and an actual header could agree simply by both being null.
  EXPECT_NE(Anim("Run_Forward"), nullptr);
  EXPECT_EQ(Ground()->GetStandEntry().header, Anim("Stand"));
  EXPECT_EQ(Stand()->GetEntry(ZLWHeroMovementStand::CloseCombatIdle).header, Anim("CC_Stand_01"));
  // The engine's states keep their places.
  EXPECT_NE(hero->GetMovement(1), nullptr);
  EXPECT_NE(hero->GetMovement(4), nullptr);
}

// The entry -------------------------------------------------------------------------------------------

struct EntryCase {
  const char* name;
  u32 flags;
  const char* anim;  // null: none
};

class HeroEntryTest : public HeroMovementTest, public testing::WithParamInterface<EntryCase> {};

TEST_P(HeroEntryTest, TheFlagsChooseTheSetAndTheDirection) {
  ASSERT_NE(hero, nullptr) << log.text();
  // The hero and the argument of EntryFor get the same flags, so the result cannot depend on a
  // difference between the two.
  hero->SetControlFlags(GetParam().flags);
  const ZMovementAnim* entry = Ground()->EntryFor(GetParam().flags);
  // A missing entry and an entry without a header both count as null here, which matches the cases
  // that name no animation.
  EXPECT_EQ(entry ? entry->header : nullptr, Anim(GetParam().anim));
}

// The cases fix an order of precedence. With a move bit, close combat wins over swimming, and
// swimming over sneaking; without one, sneaking wins over close combat. A missing sideways run
// falls back to the forward run, while a missing backward close combat walk has no fallback.
INSTANTIATE_TEST_SUITE_P(
    Flags, HeroEntryTest,
    testing::Values(
        EntryCase{"NoMoveBitStandsWhateverTheDirection", BitBack | BitLeft, "Stand"},
        EntryCase{"Walk", BitWalk, "Walk_Forward"},
        EntryCase{"WalkBackward", BitWalk | BitBack, "Walk_Backward"},
        EntryCase{"Run", BitRun, "Run_Forward"}, EntryCase{"RunBackward", BitRun | BitBack, "Run_Backwards"},
        EntryCase{"MissingRunLeftIsTheForwardRun", BitRun | BitLeft, "Run_Forward"},
        EntryCase{"MissingRunRightIsTheForwardRun", BitRun | BitRight, "Run_Forward"},
        EntryCase{"SneakStand", BitSneak, "Sneak_Stand"},
        EntryCase{"SneakWalkLeft", BitSneak | BitWalk | BitLeft, "Sneak_Walk_Left"},
        EntryCase{"SneakRunBackward", BitSneak | BitRun | BitBack, "Sneak_Run_Backward"},
        EntryCase{"SwimmingWinsOverSneaking", BitSneak | BitSwimming | BitRun, "Swim_Forward"},
        EntryCase{"SwimStand", BitSneak | BitSwimming, "Swim_Stand"},
        EntryCase{"CloseCombatRight", BitCloseCombat | BitRun | BitRight, "CC_Walk_Right"},
        EntryCase{"CloseCombatEvenWhileSwimming", BitCloseCombat | BitSwimming | BitWalk, "CC_Walk_Forward"},
        EntryCase{"MissingCloseCombatBackwardIsNone", BitCloseCombat | BitWalk | BitBack, nullptr},
        EntryCase{"SneakingInCloseCombatStanceOnTheSpot", BitSneak | BitCloseCombat, "Sneak_Stand"}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// Speed ------------------------------------------------------------------------------------------------

struct SpeedCase {
  const char* name;
  u32 flags;
  float speed;
  u32 shown;
};

// AnimFlagsAt is static and works on its two arguments alone, so this suite needs no hero scene.
class HeroSpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(HeroSpeedTest, TheSmoothedSpeedChoosesStandWalkOrRun) {
  EXPECT_EQ(ZLWHeroMovement::AnimFlagsAt(GetParam().flags, GetParam().speed), GetParam().shown);
}

// Each limit belongs to the faster side: 10 still moves, 200 runs when sneaking and 400 runs
// otherwise. Below a limit only the move bit changes, so BitRun | BitLeft at 9.9 becomes BitLeft.
// A slow backward run is the exception and stays a run at 50.
INSTANTIATE_TEST_SUITE_P(
    Speeds, HeroSpeedTest,
    testing::Values(SpeedCase{"ExactlyTenKeepsTheMoveBits", BitWalk, 10.0f, BitWalk},
                    SpeedCase{"BelowTenStands", BitRun | BitLeft, 9.9f, BitLeft},
                    SpeedCase{"ASlowRunShowsTheWalk", BitRun, 300.0f, BitWalk},
                    SpeedCase{"ARunAtFourHundredRuns", BitRun, 400.0f, BitRun},
                    SpeedCase{"ASlowBackwardRunKeepsTheRun", BitRun | BitBack, 50.0f, BitRun | BitBack},
                    SpeedCase{"ASlowSidewaysRunShowsTheWalk", BitRun | BitLeft, 50.0f, BitWalk | BitLeft},
                    SpeedCase{"SneakingWalksBelowTwoHundred", BitRun | BitSneak, 199.0f, BitWalk | BitSneak},
                    SpeedCase{"SneakingRunsFromTwoHundred", BitRun | BitSneak, 200.0f, BitRun | BitSneak},
                    SpeedCase{"NoMoveBitStaysWithout", BitLeft, 500.0f, BitLeft}),
    [](const testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// The smoothed step e becomes (e + |d|) / 8 with each step d, and the speed is e x 480. A steady
// step therefore settles at e = d / 7, and it takes steps of about 5.84 to hold the 400 at which
// the run set shows.
TEST_F(HeroMovementTest, StepsOfThreeHundredShowTheWalkSetAndOfFourHundredTheRunSet) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  // From rest one step d gives |d| x 0.125 x 480 = 60 |d|.
  Ground()->TakeStep({0, 0, 5});
  EXPECT_FLOAT_EQ(Ground()->GetSpeed(), 300.0f);
  EXPECT_EQ(Picked(), Anim("Walk_Forward"));
  // The flags that choose the animation are kept apart from the control flags: the hero still has
  // BitRun set while the state shows the walk.
  EXPECT_EQ(Ground()->GetAnimFlags(), BitWalk);
  // (0.625 + 7) x 0.125 x 480 = 457.5.
  Ground()->TakeStep({0, 0, 7});
  EXPECT_GE(Ground()->GetSpeed(), 400.0f);
  EXPECT_EQ(Picked(), Anim("Run_Forward"));
}

TEST_F(HeroMovementTest, ANonFiniteStepLeavesTheSpeedEstimate) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  Ground()->TakeStep({0, 0, 5});
  // The estimate feeds back into itself, so a single NaN let in would make every later speed NaN.
  // The step has to be dropped as a whole, leaving the 300 from before.
  Ground()->TakeStep({NAN, 0, 0});
  EXPECT_FLOAT_EQ(Ground()->GetSpeed(), 300.0f);
}

// Motion -------------------------------------------------------------------------------------------

struct MotionCase {
  const char* name;
  u32 flags;
  float length;  // of the velocity; < 0: the entry's speed
  float turn;    // in turn amounts
};

class HeroMotionTest : public HeroMovementTest, public testing::WithParamInterface<MotionCase> {};

TEST_P(HeroMotionTest, TheWantedVelocityTakesTheEntrysSpeedAndTheTurnBitsTheTurn) {
  ASSERT_NE(hero, nullptr) << log.text();
  const MotionCase& c = GetParam();
  hero->SetControlFlags(c.flags);
  // The horizontal part has length 5 and the ratio 3 / 4, so an entry of speed v should give (0.6
  // v, 0, 0.8 v). The -7 is there to show that the vertical part is neither passed on nor counted
  // in the length.
  hero->SetDesiredVelocity({3, -7, 4});
  hero->SetTurnAmount(0.05f);
  ZVec3 velocity{}, rotation{};
  Ground()->ChooseMotion(Identity(), {}, &velocity, &rotation);
  // The picked entry is read only after ChooseMotion, which is the call that picks it. The case
  // without an entry gives its length outright, so the null pointer is not followed.
  const float length = c.length < 0.0f ? Ground()->GetPicked()->speed : c.length;
  EXPECT_NEAR(velocity.Length(), length, 1e-5f);
  EXPECT_EQ(velocity.y, 0.0f) << "the fall is the integration's";
  // The condition keeps a zero velocity from being tested as 0 / 0.
  if (length > 0.0f) EXPECT_NEAR(velocity.x / velocity.z, 0.75f, 1e-5f) << "the direction stays";
  EXPECT_FLOAT_EQ(rotation.y, c.turn * 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Motions, HeroMotionTest,
    testing::Values(MotionCase{"RunAtTheRunSpeed", BitRun, -1.0f, 0.0f},
                    MotionCase{"TurnLeftIsNegative", BitRun | BitTurnLeft, -1.0f, -1.0f},
                    MotionCase{"TurnRightIsPositive", BitWalk | BitTurnRight, -1.0f, 1.0f},
                    MotionCase{"WithoutAnEntryTheLengthIsOne", BitCloseCombat | BitWalk | BitBack, 1.0f,
                               0.0f}),
    [](const testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

TEST_F(HeroMovementTest, AStateThatMovesTheHeroItselfSwitchesOffPropulsionAndTurning) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun | BitTurnLeft);
  hero->SetDesiredVelocity({3, 0, 4});
  Ground()->SetNoPropulsion(true);
  Ground()->SetNoTurning(true);
  // The nines show that ChooseMotion writes zeros itself. Had the vectors started at zero, a call
  // that left them untouched would pass as well.
  ZVec3 velocity{9, 9, 9}, rotation{9, 9, 9};
  Ground()->ChooseMotion(Identity(), {}, &velocity, &rotation);
  EXPECT_TRUE(velocity.IsZero());
  EXPECT_TRUE(rotation.IsZero());
}

TEST_F(HeroMovementTest, TheHeroStandsUprightAfterAStepOnASlope) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  hero->SetDesiredVelocity({0, 0, 1});
  // Pitched 20 degrees about x.
  const float c = std::cos(0.349f), s = std::sin(0.349f);
  ZMat3 slope;
  slope.r[0] = {0, s, c};
  slope.r[1] = {0, c, -s};
  slope.r[2] = {1, 0, 0};
  ZMat3 newMat;
  ZVec3 newPos{}, velocity{};
  // Move is called directly here and not through DriverFrame, so the test supplies the step times
  // itself and sets them to 0 again afterwards.
  Ground()->SetStep(0.02f, 0.02f);
  Ground()->Move(slope, {}, &newMat, &newPos, &velocity);
  Ground()->SetStep(0, 0);
  EXPECT_NEAR(newMat.r[1].y, 1.0f, 1e-6f);
  EXPECT_NEAR(newMat.r[0].y, 0.0f, 1e-6f);
  // The slope's r0 is about (0, 0.342, 0.940). Dropping the y part alone would leave 0.940, so
  // reaching 1 shows that the flattened axis was also brought back to unit length.
  EXPECT_NEAR(newMat.r[0].z, 1.0f, 1e-6f) << "the facing keeps its heading";
}

// Phase --------------------------------------------------------------------------------------------

TEST_F(HeroMovementTest, AStepLongerThanTheStrideAdvancesThePhaseByExactlyOne) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  Ground()->TakeStep({0, 0, 7});
  ASSERT_EQ(Picked(), Anim("Run_Forward"));
  // The phase is set after TakeStep has picked the run, so the step under test starts from exactly
  // this value.
  Ground()->SetPhase(0.375f);
  const ZAnimRecord* header = nullptr;
  const float phase = Ground()->GetAnim(&header, Identity(), {}, Identity(), {0, 0, 250});
  // 250 units are 2.5 strides of 100. Held to one whole cycle, 0.375 goes to 1.375 and wraps back
  // to 0.375; without the limit the phase would end at 0.875.
  EXPECT_FLOAT_EQ(phase, 0.375f);
  EXPECT_EQ(header, Anim("Run_Forward"));
}

TEST_F(HeroMovementTest, FootOneStepsWhenThePhaseCrossesAQuarterUpward) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  // From rest a step of 7 gives 7 x 60 = 420, enough for the run set in one step. The stride used
  // below is that of the run.
  Ground()->TakeStep({0, 0, 7});
  Ground()->SetPhase(0.2f);
  EXPECT_NEAR(Phase({0, 0, 10}), 0.3f, 1e-6f);  // a tenth of the stride of 100
  EXPECT_EQ(hero->footsteps, std::vector<bool>{true});
  EXPECT_NEAR(Phase({0, 0, 10}), 0.4f, 1e-6f);
  // Moving from 0.3 to 0.4 starts beyond the quarter, so the count stays at one: the crossing
  // plays the step, not being past it.
  EXPECT_EQ(hero->footsteps.size(), 1u);
}

TEST_F(HeroMovementTest, ANonFiniteDisplacementLeavesThePhase) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  Ground()->TakeStep({0, 0, 7});
  Ground()->SetPhase(0.6f);
  EXPECT_FLOAT_EQ(Phase({INFINITY, 0, 0}), 0.6f);
  EXPECT_TRUE(hero->footsteps.empty());
}

TEST_F(HeroMovementTest, StandingAdvancesThePhaseByTheFrameRateAndASingleFrameKeepsIt) {
  ASSERT_NE(hero, nullptr) << log.text();
  // A zero step leaves the speed at 0, and the call is still needed because it picks the entry
  // that GetAnim then plays.
  Ground()->TakeStep({});
  ASSERT_EQ(Picked(), Anim("Stand"));
  Ground()->SetPhase(0.5f);
  // 25 frames a second over 24 frames, for 0.02 s.
  EXPECT_NEAR(Phase({}), 0.5f + 25.0f * 0.02f / 24.0f, 1e-6f);

  // The swim idle's last frame is its first.
  hero->SetControlFlags(BitSwimming);
  Ground()->TakeStep({});
  ASSERT_EQ(Picked(), Anim("Swim_Stand"));
  // Standing still advances by time divided by the number of frames, and with the last frame equal
  // to the first there are none to divide by. The phase has to stay finite and where it was.
  Ground()->SetPhase(0.25f);
  EXPECT_FLOAT_EQ(Phase({}), 0.25f);
  // The standing state keeps a phase of its own, separate from the ground state's, so it is set
  // and checked separately.
  Stand()->SetPhase(0.25f);
  const ZAnimRecord* header = nullptr;
  EXPECT_FLOAT_EQ(Stand()->GetAnim(&header, Identity(), {}, Identity(), {}), 0.25f);
  EXPECT_EQ(header, Anim("Swim_Stand"));
}

// The driver ----------------------------------------------------------------------------------------

TEST_F(HeroMovementTest, StandingIsCurrentOnlyUntilTheFirstPoll) {
  ASSERT_NE(hero, nullptr) << log.text();
  // Rebuilding puts the driver back to its starting state, so the index can be seen before a frame
  // has polled anything.
  hero->CreateMovements();
  EXPECT_EQ(hero->GetMovementIndex(), 2);
  DriverFrame();
  EXPECT_EQ(hero->GetMovementIndex(), 3);
  EXPECT_TRUE(Ground()->IsCurrent());
}

TEST_F(HeroMovementTest, ASlowRunOnTheFloorKeepsMovingAndShowsTheWalk) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitRun);
  hero->SetDesiredVelocity({0, 0, 1});
  // Each sub-step keeps only an eighth of the old estimate, so after 24 frames nothing measurable
  // is left of the start from rest and the steady value can be compared.
  for (int i = 0; i < 24; i++) DriverFrame();
  const ZVec3 before = Reference();
  DriverFrame();
  const ZVec3 step = Reference() - before;
  EXPECT_NEAR(step.y, 0.0f, 0.01f) << "on the floor";
  EXPECT_GT(step.z, 1.0f) << "forward";
  // One sub-step a frame: the estimate settles at step / 7 x 480, far below the run's 400.
  EXPECT_NEAR(Ground()->GetSpeed(), step.Length() / 7.0f * 480.0f, 1.0f);
  EXPECT_EQ(Picked(), Anim("Walk_Forward"));
  EXPECT_EQ(hero->GetMovementIndex(), 3);
}

TEST_F(HeroMovementTest, AHigherStateWaitsWhileTheCurrentOneRefusesToLetGoAndIsAskedEachFrame) {
  ASSERT_NE(hero, nullptr) << log.text();
  // The hero takes over both probes with AddMovement and deletes them with its other states, so
  // the test must not delete them.
  auto* busy = new ProbeMovement(hero, 6);
  auto* higher = new ProbeMovement(hero, 9);
  hero->AddMovement(busy);
  hero->AddMovement(higher);
  busy->wants = true;
  busy->letsGo = false;
  DriverFrame();
  ASSERT_EQ(hero->GetCurrentMovement(), busy);
  higher->wants = true;
  DriverFrame();
  DriverFrame();
  EXPECT_EQ(hero->GetCurrentMovement(), busy);
  // One poll for each of the three frames so far: the first while the higher state did not want
  // control, the other two while the busy state blocked it. A refusal to let go does not stop the
  // asking.
  EXPECT_EQ(higher->polls, 3);
  busy->letsGo = true;
  DriverFrame();
  EXPECT_EQ(hero->GetCurrentMovement(), higher);
}

TEST_F(HeroMovementTest, RebuildingTheMovementsDeletesTheOldStates) {
  ASSERT_NE(hero, nullptr) << log.text();
  int deleted = 0;
  hero->AddMovement(new ProbeMovement(hero, 6, &deleted));
  hero->CreateMovements();
  // Exactly one deletion: the old state is neither leaked nor deleted twice.
  EXPECT_EQ(deleted, 1);
  // The rebuild creates only the hero's own states, so one added from outside is gone and has to
  // be added again.
  EXPECT_EQ(hero->GetMovement(6), nullptr);
  ASSERT_NE(Ground(), nullptr);
  EXPECT_EQ(Ground()->GetStandEntry().header, Anim("Stand")) << "the new states look their entries up";
  EXPECT_EQ(hero->GetMovementIndex(), 2);
}

TEST_F(HeroMovementTest, ASavedAndLoadedHeroFindsItsEntriesAgain) {
  ASSERT_NE(hero, nullptr) << log.text();
  // The value differs from a fresh state's likely phase and is exact in binary, so it can come
  // back unchanged through the buffer.
  Ground()->SetPhase(0.625f);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(hero->Save(&writer));
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, writer.GetBuffer(SAVEBUFFER_GEOMSDATA));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(hero->Load(&reader)) << log.text();
  ASSERT_NE(Ground(), nullptr);
  EXPECT_FLOAT_EQ(Ground()->GetPhase(), 0.625f);
  EXPECT_EQ(Ground()->GetRunEntries().forward.header, Anim("Run_Forward"));
  // The fallback of a missing sideways run has to be applied again by the load, not just the plain
  // lookups.
  EXPECT_EQ(Ground()->GetRunEntries().left.header, Anim("Run_Forward"));
  EXPECT_EQ(Stand()->GetEntry(ZLWHeroMovementStand::Idle).header, Anim("Stand"));
}

// Foot effects -------------------------------------------------------------------------------------

TEST_F(HeroMovementTest, AThreeHundredUnitStepEmitsOneEffectAndTheNextStepAnother) {
  ASSERT_NE(hero, nullptr) << log.text();
  Ground()->WalkFootEffects(300.0f);
  EXPECT_EQ(hero->effects.size(), 1u);
  // One call emits at most one effect, however long the step, and 150 of the 300 units stay on the
  // account. One more unit makes 151, which is enough for the next effect.
  EXPECT_FLOAT_EQ(Ground()->GetWalkedDistance(), 150.0f);
  Ground()->WalkFootEffects(1.0f);
  EXPECT_EQ(hero->effects.size(), 2u);
}

TEST_F(HeroMovementTest, WithEffectsOffNoFootEffectOnDryLandButStillInWater) {
  ASSERT_NE(hero, nullptr) << log.text();
  ASSERT_NE(GameData, nullptr);
  // GameData is reached through a global pointer, so the switch is set back at the end. The
  // expectations in between do not end the test when they fail, so that line is still reached.
  GameData->effectsOff = 1;
  hero->SetDesiredVelocity({0, 0, 1});
  auto steps = [this](u32 flags) {
    hero->SetControlFlags(flags);
    for (int i = 0; i < 20; i++) {
      ZMat3 newMat;
      ZVec3 newPos{}, velocity{};
      Ground()->SetStep(1.0f, 1.0f);
      // Each step starts from the origin again, so only the distance the state has added up grows
      // from one step to the next.
      Ground()->Move(Identity(), {}, &newMat, &newPos, &velocity);
      Ground()->SetStep(0, 0);
    }
    // This is the total since the hero was made, not the count of this run. The second check can
    // use it because the first run must have left it at 0.
    return hero->effects.size();
  };
  EXPECT_EQ(steps(BitRun), 0u);
  EXPECT_GT(steps(BitRun | BitWading), 0u);
  GameData->effectsOff = 0;
}

class HeroTreadingTest : public HeroMovementTest, public testing::WithParamInterface<float> {};

TEST_P(HeroTreadingTest, TreadingWaterStrokesEveryHalfToWholeSecond) {
  ASSERT_NE(hero, nullptr) << log.text();
  const float r = GetParam();
  hero->SetControlFlags(BitSwimming);
  system->SetFrameDuration(0.1f);
  std::vector<int> strokes;
  for (int i = 1; i <= 40; i++) {
    // One draw is scripted for each call, so the stroke rate stays constant over all 40 frames. A
    // draw of 0 gives 5 units a frame and a stroke every 10 frames; a draw of 1 gives 10 units and
    // a stroke every 5.
    system->Push({r});
    const size_t before = hero->effects.size();
    Ground()->WalkFootEffects(0.0f);
    if (hero->effects.size() > before) strokes.push_back(i);
  }
  // (r + 1) x 50 units a second against a stride of 50.
  const int interval = int(std::lround(1.0f / (r + 1.0f) / 0.1f));
  // Without this, too few strokes would leave the loop below with nothing to compare and the test
  // would pass.
  ASSERT_GE(strokes.size(), 3u);
  for (size_t i = 1; i < strokes.size(); i++) EXPECT_EQ(strokes[i] - strokes[i - 1], interval);
}

INSTANTIATE_TEST_SUITE_P(Draws, HeroTreadingTest, testing::Values(0.0f, 1.0f));

TEST_F(HeroMovementTest, StandingInWaterStrokesAtOnceThenAfterHalfASecondAndTheDraw) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(BitSwimming);
  const ZAnimRecord* header = nullptr;
  // Each tick the swim idle (a single frame) is picked again with a draw of its own; a stroke draws
  // after it.
  auto tick = [&](float seconds, float strokeDraw) {
    SetTime(seconds);
    // Ticks that expect no stroke pass 0 as the second draw. Should that draw stay unused, it
    // equals the values that follow and cannot shift the script.
    system->Push({0.0f, strokeDraw});
    const size_t before = hero->effects.size();
    Stand()->GetAnim(&header, Identity(), {}, Identity(), {});
    return hero->effects.size() > before;
  };
  EXPECT_TRUE(tick(10.0f, 0.5f));
  EXPECT_FALSE(tick(10.7f, 0.0f));
  EXPECT_TRUE(tick(10.76f, 0.0f));  // 0.5 s + 0.5 x 0.5 s after the first
  // The stroke at 10.76 drew 0, so the next is due at 11.26: 11.2 is too early and 11.3 late
  // enough. The wait runs from the stroke itself, not from the 10.75 at which it was due.
  EXPECT_FALSE(tick(11.2f, 0.0f));
  EXPECT_TRUE(tick(11.3f, 0.0f));  // 0.5 s + 0 after the second
}

// Standing ---------------------------------------------------------------------------------------

struct StandCase {
  const char* name;
  u32 flags;
  bool noSneakAnims;
  const char* anim;  // null: none
};

class HeroStandTest : public HeroMovementTest, public testing::WithParamInterface<StandCase> {};

TEST_P(HeroStandTest, TheStanceChoosesTheIdleSet) {
  ASSERT_NE(hero, nullptr) << log.text();
  hero->SetControlFlags(GetParam().flags);
  hero->SetNoSneakAnims(GetParam().noSneakAnims);
  // The idle set's draw lands on its first entry.
  system->Push({0.0f});
  // The pointer starts out null, so the drag case holds whether GetAnim writes null or leaves the
  // header alone.
  const ZAnimRecord* header = nullptr;
  Stand()->GetAnim(&header, Identity(), {}, Identity(), {});
  EXPECT_EQ(header, Anim(GetParam().anim));
}

// Swimming wins over sneaking and sneaking over close combat. With the sneak animations disabled,
// the same flags fall through to the close combat idle.
INSTANTIATE_TEST_SUITE_P(
    Stances, HeroStandTest,
    testing::Values(StandCase{"Idle", 0, false, "Stand"}, StandCase{"Sneak", BitSneak, false, "Sneak_Stand"},
                    StandCase{"CloseCombat", BitCloseCombat, false, "CC_Stand_01"},
                    StandCase{"SneakingInCloseCombatStance", BitSneak | BitCloseCombat, false, "Sneak_Stand"},
                    StandCase{"HandsFlagDisablesTheSneakSet", BitSneak | BitCloseCombat, true, "CC_Stand_01"},
                    StandCase{"Swim", BitSwimming | BitSneak, false, "Swim_Stand"},
                    StandCase{"DragShowsNothing", BitDrag, false, nullptr}),
    [](const testing::TestParamInfo<StandCase>& info) { return std::string(info.param.name); });

// The weights add up to 1.2, so the draw of 0.95 lands at 1.14, past Stand (up to 1.0) and the
// left fidget (up to 1.1). The four seconds run from 20 s, which places 22 s before the re-pick
// and 24.5 s after it.
TEST_F(HeroMovementTest, AfterAnotherStanceTheIdleKeepsItsFirstEntryForFourSecondsThenDrawsAFidget) {
  ASSERT_NE(hero, nullptr) << log.text();
  const ZAnimRecord* header = nullptr;
  auto show = [&](float seconds, u32 flags) {
    SetTime(seconds);
    hero->SetControlFlags(flags);
    // Wrapping at every call rules out an unfinished animation as the reason for keeping the
    // entry, so at 22 s only the waiting time can hold Stand.
    Stand()->SetPhase(0.999f);  // the running animation wraps now
    Stand()->GetAnim(&header, Identity(), {}, Identity(), {});
    return header;
  };
  // The sneak idle's own pick draws 0; the idle set, not asked, starts its four seconds at 20 s.
  system->Push({0.0f, 0.95f});
  EXPECT_EQ(show(20.0f, BitSneak), Anim("Sneak_Stand"));
  EXPECT_EQ(show(22.0f, 0), Anim("Stand"));
  EXPECT_EQ(system->Draws(), 1) << "no draw before the re-pick time";
  // Stand 1.0, left 0.1, right 0.1: a draw of 0.95 lands on the right fidget.
  EXPECT_EQ(show(24.5f, 0), Anim("Stand_Do_Nothing_R"));
  EXPECT_EQ(system->Draws(), 2);
}

}  // namespace
