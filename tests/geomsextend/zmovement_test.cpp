/*
 * Checks how a player's movements turn control flags into an animation, a velocity and a turn, and
 * how they advance phases, sound footsteps, push players apart, save themselves and follow a
 * ladder. The order of calls matters: animations are registered first, FindAnims lets the
 * movements look them up, the flags are set, ChooseMotion picks an entry, and GetAnim turns the
 * distance moved into a phase of that entry. Tables of cases cover the flag combinations. The
 * ladder cases share a placement that Enter sets and each Climb replaces with the position
 * reached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zmovementclimbladder.h"
#include "engine/geomsextend/zmovementrun.h"
#include "engine/geomsextend/zmovementstand.h"
#include "tests/audio/soundscenetest.h"
#include "tests/geomsextend/itemtestsupport.h"
#include "tests/geomsextend/playermovetestsupport.h"

namespace {

// The cast is unchecked and relies on the slot for this type holding a run movement. The fixture's
// player must already have its movements, or the callers would use a null pointer.
ZMovementRun* RunOf(ZPlayer* who) { return static_cast<ZMovementRun*>(who->GetMovement(ZMovement::TypeRun)); }
ZMovementStand* StandOf(ZPlayer* who) {
  return static_cast<ZMovementStand*>(who->GetMovement(ZMovement::TypeStand));
}
ZMovementClimbLadder* LadderOf(ZPlayer* who) {
  return static_cast<ZMovementClimbLadder*>(who->GetMovement(ZMovement::TypeClimbLadder));
}

// With this matrix forward is -z and left is +x, which gives the signs of the expected velocities
// below.
ZMat3 Identity() {
  ZMat3 mat;
  mat.SetIdentity();
  return mat;
}

// Facing +z: the character faces along -r0.
ZMat3 FacingPlusZ() {
  ZMat3 mat;
  mat.r[0] = {0, 0, -1};
  mat.r[1] = {0, 1, 0};
  mat.r[2] = {-1, 0, 0};
  return mat;
}

using MovementTest = PlayerMoveTest;

// Selection and run --------------------------------------------------------------------------------

TEST_F(MovementTest, ReleasingTheKeysKeepsRunCurrentForItsLingerThenStand) {
  player->SetControlFlags(ZMovement::ControlRun);
  Frame(player);
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeRun);
  player->SetControlFlags(0);
  // Engine time counts 1/1024 s. At 101 ticks run is still current and at 102, about 0.0996 s, it
  // is not, so the two checks pin the limit to a single tick.
  system->SetEngineTime(1000 + 101);
  Frame(player);
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeRun) << "101/1024 s after the last input";
  system->SetEngineTime(1000 + 102);
  Frame(player);
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeStand);
}

// One set of control flags with the motion it must give. The name also becomes the suffix of the
// generated test, so it has to be unique and alphanumeric.
struct MotionCase {
  const char* name;
  u32 flags;
  ZVec3 velocity;  // identity matrix: r0 = +z, r2 = +x
  // Radians about y: negative turns left, positive turns right. The value 0.08726647 in the table
  // is 5 degrees.
  float turn;
  const char* entry;  // null: none chosen
};

class RunMotionTest : public PlayerMoveTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(RunMotionTest, TheControlFlagsChooseEntryDirectionAndTurn) {
  const MotionCase& c = GetParam();
  // Every animation travels 57.6 over 24 frames: speed 1 per tick.
  for (const char* pattern : {"Run_Forward", "Run*Str*Left", "Run*Backward*", "Walk_Forward", "Walk_Backward",
                              "Walk_Left*", "Walk_Right*", "Turn*L*", "Turn*R*", "Lean_Out_Left",
                              "LeanOut*L*Shoot", "LeanOut*R*Shoot", "Sneak_Forward*", "Drag_Forward*"})
    Anim(player, pattern, {0, 0, 57.6f});
  // Must follow the registrations above, since the movements look up their entries in this call
  // and not when a motion is chosen.
  FindAnims(player);
  player->SetControlFlags(c.flags);
  ZMovementRun* run = RunOf(player);
  // The nines are not a possible answer, so an output that ChooseMotion leaves unwritten fails the
  // comparisons, also in the cases that expect zero.
  ZVec3 velocity{9, 9, 9}, rotation{9, 9, 9};
  run->ChooseMotion(Identity(), {}, &velocity, &rotation);
  EXPECT_TRUE(Near(velocity, c.velocity)) << velocity.x << " " << velocity.y << " " << velocity.z;
  EXPECT_NEAR(rotation.y, c.turn, 1e-6f);
  if (!c.entry) {
    EXPECT_EQ(run->GetCurrentEntry(), nullptr);
    return;
  }
  ASSERT_NE(run->GetCurrentEntry(), nullptr);
  // The expected header is found again by the same pattern, so the table can name animations
  // without holding pointers to them.
  EXPECT_EQ(run->GetCurrentEntry()->header, player->FindActionAnim(c.entry));
}

// Forward and strafe of 0.7071 each make a vector of length 1, so running diagonally is no faster
// than running straight ahead.
const float Diagonal = std::sqrt(0.5f);

// The flags add up bit by bit. 0x5 is walk 0x1 with backward 0x4, and 0xA is run 0x2 with left
// 0x8. 0xC01 has both sneak 0x400 and drag 0x800, and drag wins. 0x8000 mirrors the lean: 0x12000
// steps to +x and 0x1A000 to -x, with the same animation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunMotionTest,
    ::testing::Values(MotionCase{"Nothing", 0x0, {0, 0, 0}, 0.0f, nullptr},
                      MotionCase{"Walk", 0x1, {0, 0, -1}, 0.0f, "Walk_Forward"},
                      MotionCase{"WalkBack", 0x5, {0, 0, 1}, 0.0f, "Walk_Backward"},
                      MotionCase{"Run", 0x2, {0, 0, -1}, 0.0f, "Run_Forward"},
                      MotionCase{"RunBack", 0x6, {0, 0, 1}, 0.0f, "Run*Backward*"},
                      MotionCase{"RunStrafeLeft", 0xA, {Diagonal, 0, -Diagonal}, 0.0f, "Run*Str*Left"},
                      // Without its own animation the right strafe runs with the forward run.
                      MotionCase{"RunStrafeRight", 0x12, {-Diagonal, 0, -Diagonal}, 0.0f, "Run_Forward"},
                      MotionCase{"StrafeLeft", 0x8, {1, 0, 0}, 0.0f, "Walk_Left*"},
                      MotionCase{"Sneak", 0x401, {0, 0, -1}, 0.0f, "Sneak_Forward*"},
                      MotionCase{"Drag", 0xC01, {0, 0, -1}, 0.0f, "Drag_Forward*"},
                      MotionCase{"TurnLeft", 0x20, {0, 0, 0}, -0.08726647f, "Turn*L*"},
                      MotionCase{"TurnRight", 0x40, {0, 0, 0}, 0.08726647f, "Turn*R*"},
                      MotionCase{"Lean", 0x2000, {0, 0, 0}, 0.0f, "Lean_Out_Left"},
                      // The lean-and-shoot side steps go at 6 per tick.
                      MotionCase{"LeanShootLeft", 0x12000, {6, 0, 0}, 0.0f, "LeanOut*L*Shoot"},
                      MotionCase{"LeanShootLeftMirrored", 0x1A000, {-6, 0, 0}, 0.0f, "LeanOut*L*Shoot"},
                      MotionCase{"LeanShootRight", 0x14000, {-6, 0, 0}, 0.0f, "LeanOut*R*Shoot"},
                      MotionCase{"LeanShootRightMirrored", 0x1C000, {6, 0, 0}, 0.0f, "LeanOut*R*Shoot"}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

// No animation is registered before FindAnims, so the run entry has no header. The run flag alone
// must then give no velocity, or the player would slide without an animation.
TEST_F(MovementTest, ChoosingAnAnimationThatWasNotFoundStopsTheMotion) {
  FindAnims(player);
  player->SetControlFlags(ZMovement::ControlRun);
  ZVec3 velocity{}, rotation{};
  RunOf(player)->ChooseMotion(Identity(), {}, &velocity, &rotation);
  EXPECT_TRUE(Near(velocity, {0, 0, 0}));
}

// The run phase follows the distance over the entry's stride.
TEST_F(MovementTest, TheRunPhaseAdvancesByDistanceOverTheStride) {
  const ZAnimRecord* run = Anim(player, "Run_Forward", {0, 0, 57.6f});
  FindAnims(player);
  player->SetControlFlags(ZMovement::ControlRun);
  ZVec3 velocity{}, rotation{};
  // GetAnim measures against the stride of the entry chosen here, so this call has to come first.
  RunOf(player)->ChooseMotion(Identity(), {}, &velocity, &rotation);
  const ZAnimRecord* header = nullptr;
  // The player goes 15 along -z, which is forward. 15 / 57.6 is about 0.26, just past the contact
  // at 0.25, so one step sounds.
  const float phase = RunOf(player)->GetAnim(&header, Identity(), {0, 100, 0}, Identity(), {0, 100, -15});
  EXPECT_EQ(header, run);
  EXPECT_NEAR(phase, 15.0f / 57.6f, 1e-5f);
  EXPECT_EQ(player->footsteps, std::vector<bool>{true}) << "the right foot lands at 0.25";
  EXPECT_TRUE(player->IsRunning()) << "running and nothing else";
}

TEST_F(MovementTest, AStrideOfZeroLeavesTheRunPhase) {
  // The travel is only vertical, so the stride over the ground is zero. Dividing the 40 units
  // moved by it has no result, and the phase set beforehand must stay.
  const ZAnimRecord* still = Anim(player, "Run_Forward", {0, 30, 0});
  FindAnims(player);
  RunOf(player)->SetPhase(0.2f);
  player->SetControlFlags(ZMovement::ControlRun);
  ZVec3 velocity{}, rotation{};
  RunOf(player)->ChooseMotion(Identity(), {}, &velocity, &rotation);
  const ZAnimRecord* header = nullptr;
  EXPECT_NEAR(RunOf(player)->GetAnim(&header, Identity(), {}, Identity(), {0, 0, -40}), 0.2f, 1e-6f);
  EXPECT_EQ(header, still);
  EXPECT_TRUE(player->footsteps.empty());
}

// Footsteps ----------------------------------------------------------------------------------------

struct FootCase {
  const char* name;
  u32 flags;
  float from, to;
  int foot;  // 1 right, 0 left, -1 none
};

class FootstepTest : public PlayerMoveTest, public ::testing::WithParamInterface<FootCase> {};

// Forward, the right foot lands at 0.25 and the left at 0.75. Backward the feet swap: going from
// 0.8 down to 0.7 passes 0.75 and sounds the right foot.
TEST_P(FootstepTest, TheFootWhoseContactLiesBetweenThePhasesSteps) {
  const FootCase& c = GetParam();
  player->SetControlFlags(c.flags);
  RunOf(player)->PlayFootsteps(c.from, c.to);
  if (c.foot < 0)
    EXPECT_TRUE(player->footsteps.empty());
  else
    EXPECT_EQ(player->footsteps, std::vector<bool>{c.foot == 1});
}

// A change of half a cycle or more counts as a jump and stays silent. 0.1 to 0.6 passes 0.25 but
// differs by 0.5, and 0.9 to 0.3 differs by 0.6. The bit 0x8000000 silences a step that would
// otherwise sound, as the first case has the same phases.
INSTANTIATE_TEST_SUITE_P(Cases, FootstepTest,
                         ::testing::Values(FootCase{"RightForward", 0x1, 0.2f, 0.3f, 1},
                                           FootCase{"LeftForward", 0x1, 0.7f, 0.8f, 0},
                                           FootCase{"RightBackward", 0x5, 0.8f, 0.7f, 1},
                                           FootCase{"LeftBackward", 0x5, 0.3f, 0.2f, 0},
                                           FootCase{"Between", 0x1, 0.3f, 0.7f, -1},
                                           FootCase{"HalfAStepIsAJump", 0x1, 0.1f, 0.6f, -1},
                                           FootCase{"WrapIsAJump", 0x1, 0.9f, 0.3f, -1},
                                           FootCase{"NoFootsteps", 0x8000001, 0.2f, 0.3f, -1}),
                         [](const ::testing::TestParamInfo<FootCase>& info) {
                           return std::string(info.param.name);
                         });

class FootstepPitchTest : public PlayerMoveTest, public TestSoundModule {
 protected:
  // The sound module needs the fixture's system. PlayerMoveTest is listed first among the bases
  // and is therefore constructed first.
  FootstepPitchTest() : TestSoundModule(system) {}
};

TEST_F(FootstepPitchTest, EachStepDrawsItsPitchFromTheGenerator) {
  player->footstepSound = sound->GetObjectManager().AllocateObject();
  ZSoundObject* record = sound->GetSoundObject(player->footstepSound);
  ASSERT_NE(record, nullptr);
  // A pitch other than zero shows that the change is counted from the pitch before: 12 - 5 is 7,
  // and the next step gives -12 - 12 = -24.
  record->pitch = 5;
  // (r - 0.5) x 50 cents, truncated: 12.5 and -12.5.
  system->Push({0.75f, 0.25f});
  RunOf(player)->PlayFootsteps(0.2f, 0.3f);
  // The halves are cut toward zero, so the two draws give 12 and -12 and not 12 and -13.
  EXPECT_EQ(record->pitch, 12);
  EXPECT_EQ(record->pitchChange, 7);
  RunOf(player)->PlayFootsteps(0.7f, 0.8f);
  EXPECT_EQ(record->pitch, -12);
  EXPECT_EQ(record->pitchChange, -24);
}

// Standing -----------------------------------------------------------------------------------------

struct StandCase {
  const char* name;
  u32 flags;
  bool noSneakAnims;
  float random;
  const char* idle;
};

class StandIdleTest : public PlayerMoveTest, public ::testing::WithParamInterface<StandCase> {};

TEST_P(StandIdleTest, TheIdleComesFromThePickerOfThePosture) {
  const StandCase& c = GetParam();
  for (const char* pattern : {"Stand_Do_Nothing", "Stand_Do_Nothing_L*", "Stand_Do_Nothing_R*", "Stand_Rel*",
                              "Drag_Ambient", "Sneak_Ambient"})
    Anim(player, pattern, {}, 50);
  FindAnims(player);
  // With this set the sneak flag no longer selects the sneaking idle, and the ordinary standing
  // picker is used.
  player->SetNoSneakAnims(c.noSneakAnims);
  player->SetControlFlags(c.flags);
  // Queued before GetAnim, which draws from the generator when it picks the idle.
  system->Push({c.random});
  const ZAnimRecord* header = nullptr;
  const float phase = StandOf(player)->GetAnim(&header, Identity(), {}, Identity(), {});
  EXPECT_EQ(header, player->FindActionAnim(c.idle));
  // One step of Step seconds at 25 frames per second, as a share of the 50 frames each idle was
  // registered with.
  EXPECT_NEAR(phase, 25.0f * Step / 50.0f, 1e-6f) << "one frame of the idle";
}

// The stand weights: idle 1.0, left 0.1, right 0.1, relax 0.2, idle again 0.2 (total 1.6).
INSTANTIATE_TEST_SUITE_P(
    Cases, StandIdleTest,
    ::testing::Values(StandCase{"Idle", 0x0, false, 0.0f, "Stand_Do_Nothing"},
                      StandCase{"IdleRight", 0x0, false, 0.7f, "Stand_Do_Nothing_R*"},
                      StandCase{"Relax", 0x0, false, 0.8f, "Stand_Rel*"},
                      StandCase{"Drag", 0x800, false, 0.9f, "Drag_Ambient"},
                      StandCase{"DragBeforeSneak", 0xC00, false, 0.9f, "Drag_Ambient"},
                      StandCase{"Sneak", 0x400, false, 0.9f, "Sneak_Ambient"},
                      StandCase{"SneakWithoutSneakAnims", 0x400, true, 0.0f, "Stand_Do_Nothing"}),
    [](const ::testing::TestParamInfo<StandCase>& info) { return std::string(info.param.name); });

// Collision ----------------------------------------------------------------------------------------

TEST_F(MovementTest, WithCollisionOffPlayersAreStillPushedApart) {
  MakePlayer("Other", {20, 0, 0});
  player->DisableCollision();
  ZVec3 newPos = Reference(player);
  // The same vector goes in as the position and comes back pushed. The answer is false because no
  // box was swept, although the position did change.
  const bool swept = StandOf(player)->Collide(Identity(), newPos, Identity(), &newPos, {});
  EXPECT_FALSE(swept);
  // 15 inside a half-width of 35: moved by 20 x 15 / 17.5 away.
  EXPECT_TRUE(Near(newPos, {-20.0f * 15.0f / 17.5f, 100, 0}));
}

// Saved games --------------------------------------------------------------------------------------

TEST_F(MovementTest, ADamagedPhaseIsRefusedAndReadAsZero) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // Only the phase is written, and it is not a number. Stored unchecked, it would spread into
  // every later sum made with the phase.
  writer.Write(std::nanf(""));
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, writer.GetBuffer(SAVEBUFFER_GEOMSDATA));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // A phase other than zero beforehand shows that the zero afterwards comes from the refused load.
  RunOf(player)->SetPhase(0.5f);
  EXPECT_FALSE(RunOf(player)->Load(&reader));
  EXPECT_EQ(RunOf(player)->GetPhase(), 0.0f);
}

// Ladders ------------------------------------------------------------------------------------------

// A ladder of the guide list: a sloping approach from z = 0 to its foot at z = 100, 400 up, and a
// sloping exit to z = 200 (spline points; the feet stand 105 below them).
class LadderTest : public PlayerMoveTest {
 protected:
  // The guide list has to be filled before Init, which looks it up. The animations likewise have
  // to be registered before FindAnims.
  LadderTest() {
    ladder = AddShape("Ladder", {{0, 95, 0}, {0, 105, 100}, {0, 505, 100}, {0, 515, 200}});
    // Centre and half-size: y from 95 to 515 and z from 0 to 200 take in all four points of the
    // spline.
    ladder->GetNode()->SetBox({0, 305, 100}, {1, 210, 100});
    auto* list =
        static_cast<ZLIST*>(database->GetRootGroup()->CreateChild("T1GuideList", "ZLIST", false, true));
    // A member that is not a spline comes first, so the search has to pass over it to reach the
    // ladder.
    list->AddGeom(Add("NotASpline"));
    list->AddGeom(ladder);
    Anim(player, "Climb_Ladder", {0, 100, 0});
    FindAnims(player);
    LadderOf(player)->Init();
  }
  // Enters at the foot (feet at z = -30, facing +z) or at the top (feet at z = 230, facing -z).
  bool Enter(bool top, u32 flags) {
    // Flags and placement are set even when the ladder is refused, so a test can go on with
    // TryEnter calls of its own after a failed Enter.
    player->SetControlFlags(flags);
    mat = top ? Identity() : FacingPlusZ();
    // The position is 100 above the feet. At the top 510 puts the feet at 410, level with the end
    // of the exit at 515 - 105.
    pos = top ? ZVec3{0, 510, 230} : ZVec3{0, 100, -30};
    return LadderOf(player)->TryEnter(mat, pos, top ? ZVec3{0, 0, -1} : ZVec3{0, 0, 1});
  }
  // One ladder step from the placement; answers the position reached.
  ZVec3 Climb() {
    // The results go to locals first, so Move does not read a placement it is already overwriting.
    // The velocity starts at zero on each step.
    ZMat3 newMat;
    ZVec3 newPos{}, velocity{};
    LadderOf(player)->Move(mat, pos, &newMat, &newPos, &velocity);
    mat = newMat;
    pos = newPos;
    return newPos;
  }

  ZSHAPE* ladder = nullptr;
  ZMat3 mat;
  ZVec3 pos{};
};

TEST_F(LadderTest, ALadderEnteredAtItsTopWithoutWalkingFacesDownIt) {
  ASSERT_TRUE(Enter(true, 0));
  EXPECT_EQ(LadderOf(player)->GetSpline(), ladder);
  // The parameter runs along the spline from 0 at the foot to 1 at the top, so the end where the
  // player entered can be read from it.
  EXPECT_NEAR(LadderOf(player)->GetParameter(), 1.0f, 1e-6f);
  EXPECT_FALSE(LadderOf(player)->IsFromTop());
  // The exit's tangent at the top points up and on; down the ladder is against it.
  ZVec3 exit{0, 10, 100};
  exit.Normalize();
  EXPECT_TRUE(Near(LadderOf(player)->GetDirection(), -exit));
}

TEST_F(LadderTest, AtItsFootALadderIsTakenOnlyWalkingTowardIt) {
  EXPECT_FALSE(Enter(false, 0)) << "not walking";
  player->SetControlFlags(ZMovement::ControlWalk);
  // Each refusal changes a single condition, with the walk flag set: first the velocity points
  // away while the player faces the ladder, then the facing is wrong while the velocity is right.
  EXPECT_FALSE(LadderOf(player)->TryEnter(FacingPlusZ(), {0, 100, -30}, {0, 0, -1})) << "walking away";
  EXPECT_FALSE(LadderOf(player)->TryEnter(Identity(), {0, 100, -30}, {0, 0, 1})) << "facing away";
  EXPECT_TRUE(Enter(false, ZMovement::ControlWalk));
  EXPECT_EQ(LadderOf(player)->GetParameter(), 0.0f);
}

TEST_F(LadderTest, WithoutAGuideListOrADesiredVelocityNoLadderIsTaken) {
  player->SetControlFlags(ZMovement::ControlWalk);
  // The desired velocity is vertical only and gives no direction toward the ladder, so it counts
  // as none.
  EXPECT_FALSE(LadderOf(player)->TryEnter(FacingPlusZ(), {0, 100, -30}, {0, 5, 0}));
  delete database->GetRootGroup()->FindChild("T1GuideList");
  // Init runs again after the list is deleted, so that the movement looks for it anew and finds
  // nothing.
  LadderOf(player)->Init();
  EXPECT_FALSE(Enter(false, ZMovement::ControlWalk));
}

TEST_F(LadderTest, TheLadderSavesItsGuideListByReference) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // 0.25 is exact in binary, so the loaded phase can be compared without a tolerance.
  LadderOf(player)->SetPhase(0.25f);
  ASSERT_TRUE(LadderOf(player)->Save(&writer));
  MovingPlayer* copy = MakePlayer("Copy");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, writer.GetBuffer(SAVEBUFFER_GEOMSDATA));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(LadderOf(copy)->Load(&reader));
  EXPECT_EQ(LadderOf(copy)->GetPhase(), 0.25f);
  // The copy gets the very same list object, since the reference in the record resolves within the
  // same scene.
  EXPECT_EQ(LadderOf(copy)->GetGuideList(), database->GetRootGroup()->FindChild("T1GuideList"));
}

struct LadderEndCase {
  const char* name;
  bool top;
};

class LadderEndTest : public LadderTest, public ::testing::WithParamInterface<LadderEndCase> {};

// The player stands at an end of the spline, so with walk and backward held one step already
// passes it. Spline and parameter are cleared within that step, and no further frame is spent on
// the ladder.
TEST_P(LadderEndTest, ClimbingPastAnEndLeavesTheLadderOnThatStep) {
  ASSERT_TRUE(Enter(GetParam().top, ZMovement::ControlWalk | ZMovement::ControlBackward));
  Climb();
  EXPECT_EQ(LadderOf(player)->GetSpline(), nullptr);
  EXPECT_EQ(LadderOf(player)->GetParameter(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LadderEndTest,
                         ::testing::Values(LadderEndCase{"Foot", false}, LadderEndCase{"Top", true}),
                         [](const ::testing::TestParamInfo<LadderEndCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LadderTest, TheClimbFollowsTheSplineAndItsFirstStepPlaysNoFootstep) {
  // 288 is five times the travel that gives speed 1. FindAnims has to run again, because the
  // constructor called it before this animation existed.
  Anim(player, "Walk_Forward", {0, 0, 288});  // 5 per tick
  FindAnims(player);
  ASSERT_TRUE(Enter(false, ZMovement::ControlWalk));
  const ZAnimRecord* header = nullptr;
  // The cap of 200 steps ends the loop if the ladder never becomes vertical, and the assertion
  // below then fails instead of the test hanging.
  int frames = 0;
  while (!LadderOf(player)->IsVertical() && frames++ < 200) Climb();
  ASSERT_TRUE(LadderOf(player)->IsVertical());
  EXPECT_NEAR(pos.x, 0.0f, 1e-3f);
  const ZVec3 before = pos;
  // The first call after the approach only starts the ladder phase, so whatever distance was
  // covered must not sound a step.
  LadderOf(player)->GetAnim(&header, mat, before, mat, pos);
  EXPECT_EQ(header, player->FindActionAnim("Climb_Ladder"));
  EXPECT_TRUE(player->footsteps.empty()) << "the first climbing step";
  EXPECT_GE(LadderOf(player)->GetLadderPhase(), 0.0f);
  // Sixty steps are enough to rise more than 100 units, the travel of one climbing cycle, so at
  // least one contact is passed.
  for (int i = 0; i < 60; i++) {
    Climb();
    LadderOf(player)->GetAnim(&header, mat, before, mat, pos);
  }
  EXPECT_GT(pos.y, before.y + 100.0f) << "climbing up";
  EXPECT_FALSE(player->footsteps.empty());
  EXPECT_TRUE(LadderOf(player)->IsGuided());
}

}  // namespace
