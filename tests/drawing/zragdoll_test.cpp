// The ragdoll pool, a ragdoll's pins, steps, body direction and bone solve, a ragdoll falling and
// settling through its character's bone modifier, and the pool's saved form.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/common/savedrecord.h"
#include "tests/drawing/skeletontestsupport.h"

// A room with a wall across z = 100 that answers segment queries.
class WallRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  // Solves start.z + t * delta.z = 100 for t. From z = 0 with a delta of 200, t is 0.5 and the hit
  // lies halfway. A segment parallel to the wall gets t = -1 and so counts as a miss. x and y are
  // not looked at, so the wall has no edges.
  bool CollideLine(ZColiLine* query, uword mask) override {
    // Kept before the hit test, so a query that misses leaves its mask here too.
    lastMask = mask;
    float t = query->delta.z != 0 ? (100.0f - query->start.z) / query->delta.z : -1.0f;
    if (t < 0.0f || t > 1.0f) return false;
    query->hitFraction = t;
    query->hitPoint = query->start + query->delta * t;
    return true;
  }
  uword lastMask = 0;
};
// The test asks Make for the room by this class name.
ZGEOM_CLASSINFO(WallRoom, "ZROOM", 0x107F61, 0);

namespace {

class RagdollPoolTest : public SkeletonTest {};

TEST_F(RagdollPoolTest, ASeventhRequestGetsNoneUntilOneIsGivenBack) {
  ZRagdoll* taken[6];
  // Get alone takes the slot: the count reaches 6 below although no ragdoll has been activated.
  for (ZRagdoll*& ragdoll : taken) ASSERT_NE(ragdoll = Pool()->Get(false), nullptr);
  EXPECT_EQ(Pool()->Get(false), nullptr);
  EXPECT_EQ(Pool()->CountActive(), 6);
  // This leaves exactly one free slot, so the next Get can only return the same ragdoll.
  Pool()->Deactivate(taken[3]);
  EXPECT_EQ(Pool()->CountActive(), 5);
  EXPECT_EQ(Pool()->Get(false), taken[3]) << "the slot given back";
}

TEST_F(RagdollPoolTest, TheExtraRagdollIsFreeWhileItIsNotActive) {
  ZRagdoll* extra = Pool()->Get(true);
  ASSERT_EQ(extra, Pool()->GetExtra());
  // Unlike a pool slot, the extra ragdoll is not taken by Get; it becomes unavailable only once it
  // is activated.
  extra->Activate();
  EXPECT_EQ(Pool()->Get(true), nullptr);
  Pool()->Deactivate(extra);
  EXPECT_EQ(Pool()->Get(true), extra);
  EXPECT_EQ(Pool()->CountActive(), 0) << "the extra ragdoll has no slot";
}

TEST_F(RagdollPoolTest, IndicesMapBothWays) {
  // Index 0 stands for no ragdoll, -1 for the extra one, and 1 to 6 for the slots, counted from
  // one. Numbers outside that range give null.
  EXPECT_EQ(Pool()->IndexOf(nullptr), 0);
  EXPECT_EQ(Pool()->FromIndex(0), nullptr);
  EXPECT_EQ(Pool()->IndexOf(Pool()->GetExtra()), -1);
  EXPECT_EQ(Pool()->FromIndex(-1), Pool()->GetExtra());
  for (int index = 1; index <= 6; ++index) EXPECT_EQ(Pool()->IndexOf(Pool()->FromIndex(index)), index);
  EXPECT_EQ(Pool()->FromIndex(7), nullptr);
  EXPECT_EQ(Pool()->FromIndex(-2), nullptr);
}

TEST_F(RagdollPoolTest, GivingBackAForeignRagdollChangesNothing) {
  ZRagdoll* taken = Pool()->Get(false);
  // This ragdoll belongs to no pool, so it has no slot that could be freed.
  ZRagdoll stranger;
  Pool()->Deactivate(&stranger);
  EXPECT_TRUE(log.Contains("ERROR: Deactivate. Ragdoll has invalid index:"));
  EXPECT_EQ(Pool()->CountActive(), 1);
  EXPECT_EQ(Pool()->IndexOf(taken), 1);
}

TEST_F(RagdollPoolTest, ParametersAndConsoleVariables) {
  ZConsole console;
  // The console has to be in place before the pool is built, or the pool would have nowhere to
  // register its variables.
  system->SetConsole(&console);
  {
    // The inner scope ends the pool's life while the console is still installed, so that a console
    // line can be run after the pool is gone.
    ZRagdollPool pool(6);
    pool.SetParam(1, 0.5f);
    pool.SetParam(3, 2.0f);
    // Parameter 2 also sets the gravity shared by the particle systems, where 1 and 3 set the
    // pool's nailgun and flymo values.
    pool.SetParam(2, 900.0f);
    EXPECT_EQ(pool.GetNailgun(), 0.5f);
    EXPECT_EQ(pool.GetFlymo(), 2.0f);
    EXPECT_EQ(pool.GetParam(), 900.0f);
    EXPECT_EQ(ConstrainedParticleSystem::Gravity(), 900.0f) << "the particle step's acceleration";
    system->ExecuteConsoleLine("forcemult 0.7");
    system->ExecuteConsoleLine("nailgun 0.25");
    EXPECT_FLOAT_EQ(pool.GetForceMult(), 0.7f);
    EXPECT_FLOAT_EQ(pool.GetNailgun(), 0.25f);
  }
  // The pool took its variables with it: nothing writes into the pool that is gone.
  system->ExecuteConsoleLine("forcemult 0.9");
  system->SetConsole(nullptr);
  // Gravity is shared state that outlives the pool, so it is put back for the tests that follow.
  ConstrainedParticleSystem::Gravity() = ConstrainedParticleSystem::DefaultGravity;
}

// A ragdoll built on the standing human.
class RagdollTest : public SkeletonTest {
 protected:
  // The character is declared before the ragdoll and so exists first. Init then builds the body
  // from it, and only after that is the ragdoll activated.
  RagdollTest() : character(AddHuman(human)), ragdoll(Pool()->Get(false)) {
    ragdoll->Init(character);
    ragdoll->Activate();
  }

  ZVec3 Particle(int i) {
    ZVec3 p;
    ragdoll->GetParticle(&p, i);
    return p;
  }
  void Place(int i, const ZVec3& p) { ragdoll->GetParticleSystem()->PlaceParticle(i, p); }

  TestHuman* character;
  ZRagdoll* ragdoll;
};

TEST_F(RagdollTest, BuildingMapsTheBonesAndPlacesTheParticles) {
  // GetSlot answers with a bone index, so slot 0 drives bone 1. A slot whose bone the skeleton
  // lacks holds -1.
  EXPECT_EQ(ragdoll->GetSlot(0), 1) << "the pelvis";
  EXPECT_EQ(ragdoll->GetSlot(12), 13) << "the left hand";
  EXPECT_EQ(ragdoll->GetSlot(21), -1) << "a skeleton without bone 43 still builds";
  EXPECT_EQ(ragdoll->GetSlot(22), -1);
  EXPECT_NEAR(Particle(14).y, 8.0f, 3.0f) << "a foot";
  // The shoulders lie across the chest's frame, 0.8 of its half-width of 20 to each side.
  EXPECT_NEAR(Particle(5).x, -16.0f, 3.0f);
  EXPECT_NEAR(Particle(6).x, 16.0f, 3.0f);
  // The expected height is 95 - 8.7 = 86.3, give or take 3.
  EXPECT_NEAR(ragdoll->GetRootPoint().y, 95.0f - 0.1f * 87.0f, 3.0f) << "the hips point";
  EXPECT_EQ(ragdoll->GetCountdown(), ZRagdoll::StartCountdown);
}

// One pin: how far its target lies from the particle, the pool's nailgun value, and whether the
// pin is expected to give way.
struct PinCase {
  float distance;
  float nailgun;
  bool breaks;
};

class PinTest : public RagdollTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinTest, AFarPinBreaksOnItsTwentiethFarStepUnlessNailed) {
  Pool()->SetNailgun(GetParam().nailgun);
  // The ragdoll is never stepped here, so the particle stays put and each call sees the same
  // distance.
  ZVec3 target = Particle(3) + ZVec3{GetParam().distance, 0, 0};
  ASSERT_TRUE(ragdoll->Pin(3, target));
  // The call before the loop sets the pin and the loop repeats it 19 times. The call after the
  // loop is the twentieth repeat, the one on which a far pin breaks and Pin returns false.
  for (int step = 1; step < 20; ++step) ASSERT_TRUE(ragdoll->Pin(3, target)) << step;
  EXPECT_EQ(ragdoll->Pin(3, target), !GetParam().breaks);
  EXPECT_EQ(ragdoll->IsPinned(3), !GetParam().breaks);
}

// A distance of 50 is still near and 51 is far. The third case is as far as the first, but a
// nailgun value above zero holds it.
INSTANTIATE_TEST_SUITE_P(Pins, PinTest,
                         ::testing::Values(PinCase{51, 0, true}, PinCase{50, 0, false},
                                           PinCase{51, 0.1f, false}));

TEST_F(RagdollTest, APinnedParticleIsHeldAndPulledTowardItsPin) {
  ZVec3 start = Particle(10);
  // The pin lies 30 above the particle, so one step at the limit of 10 covers only a third of the
  // way.
  ragdoll->Pin(10, start + ZVec3{0, 30, 0});
  ZMat3 mat;
  ZVec3 movement;
  ragdoll->Step(&mat, &movement, 0.03f);
  EXPECT_EQ(ragdoll->GetParticleSystem()->GetParticles()[10].mass, ZRagdoll::PinnedWeight);
  EXPECT_NEAR(Particle(10).y - start.y, 10.0f, 2.0f) << "pulled by at most 10 a step";
  ragdoll->Unpin(10);
  // The weight is read after a further step, when the particle takes part as an ordinary one of
  // mass 1 again.
  ragdoll->Step(&mat, &movement, 0.03f);
  EXPECT_EQ(ragdoll->GetParticleSystem()->GetParticles()[10].mass, 1.0f);
}

TEST_F(RagdollTest, WithTheNailgunAnImpulseNailsTheHandToTheWallBehind) {
  auto* wall = static_cast<WallRoom*>(Make("WALL", "WallRoom")->GetOwner());
  // As the root group the wall receives the segment query that ApplyImpulse sends out.
  database->SetRootGroup(wall);
  ZVec3 before = Particle(0);
  ragdoll->ApplyImpulse(Particle(0), {0, 0, 1}, 1.0f);
  EXPECT_FALSE(ragdoll->IsPinned(10)) << "no nailgun: a push only";
  ZMat3 mat;
  ZVec3 movement;
  // The impulse shows up in the particle's position only after a step.
  ragdoll->Step(&mat, &movement, 0.03f);
  EXPECT_GT(Particle(0).z, before.z) << "pushed along the direction";

  Pool()->SetNailgun(0.1f);
  ragdoll->ApplyImpulse(Particle(0), {0, 0, 1}, 1.0f);
  // The mask proves that the wall was really asked, since lastMask starts at 0.
  EXPECT_EQ(wall->lastMask, 32u);
  ASSERT_TRUE(ragdoll->IsPinned(10));
  // The hand goes toward the pin, 20 in front of the wall, at most 50 a step.
  for (int step = 0; step < 5; ++step) ragdoll->Step(&mat, &movement, 0.03f);
  // The aim is used at its own length: 100 - 20 * 1 = 80. Scaled to unit length, its z would be
  // about 0.93 and the pin would sit near 81.4, outside the tolerance.
  EXPECT_NEAR(Particle(10).z, 80.0f, 1.0f) << "20 back along the lifted aim (0, 0.4, 1)";
  // Puts the fixture's own root back, so that the database does not keep the test's room as its
  // root.
  database->SetRootGroup(root);
}

// The time handed to Step, and the time after clamping but before flymo multiplies it.
struct TimeStepCase {
  float given, stepped;
};

class TimeStepTest : public RagdollTest, public ::testing::WithParamInterface<TimeStepCase> {};

TEST_P(TimeStepTest, TheStepIsClampedAndScaledByFlymo) {
  ZMat3 mat;
  ZVec3 movement;
  Pool()->SetFlymo(2.0f);
  ASSERT_TRUE(ragdoll->Step(&mat, &movement, GetParam().given));
  // The clamp comes first and flymo second: 0.1 becomes 0.03 and then 0.06. The other way round,
  // 0.02 would become 0.04 and be cut to 0.03 instead of staying 0.04.
  EXPECT_FLOAT_EQ(ragdoll->GetParticleSystem()->GetLastTimeStep(), 2.0f * GetParam().stepped);
  // The countdown counts steps, not time: it drops by one whatever the length of the step.
  EXPECT_EQ(ragdoll->GetCountdown(), ZRagdoll::StartCountdown - 1);
}

// One time above the range of 0.005 to 0.03, one below it and one inside it, which passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(Steps, TimeStepTest,
                         ::testing::Values(TimeStepCase{0.1f, 0.03f}, TimeStepCase{0.001f, 0.005f},
                                           TimeStepCase{0.02f, 0.02f}));

TEST_F(RagdollTest, WithoutSettlingAllowedItNeverStops) {
  ragdoll->SetSettleAllowed(false);
  ZMat3 mat;
  ZVec3 movement;
  // The run is long enough for the countdown to reach 0, and Step must still report true each
  // time, because the end of the countdown does not stop a ragdoll that may not settle.
  for (int step = 0; step < 1050; ++step) ASSERT_TRUE(ragdoll->Step(&mat, &movement, 0.03f)) << step;
  EXPECT_EQ(ragdoll->GetCountdown(), 0);
  EXPECT_FLOAT_EQ(ragdoll->GetThreshold(), 300.0f) << "the threshold grows to its limit";
  ragdoll->SetSettleAllowed(true);
  EXPECT_EQ(ragdoll->GetCountdown(), ZRagdoll::StartCountdown) << "allowing again starts over";
}

// A body given by its two hips and two feet, with the direction expected from it. The direction is
// not of unit length; its size grows with the body's.
struct BodyCase {
  const char* name;
  ZVec3 hips[2], feet[2];
  ZVec3 direction;
};

class BodyDirectionTest : public RagdollTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyDirectionTest, ALongBodyTurnsTheRootAShortOneLeavesIt) {
  const BodyCase& c = GetParam();
  // Particles 8 and 9 are the hips, 14 and 15 the feet. The others keep their places from the
  // standing pose.
  Place(8, c.hips[0]);
  Place(9, c.hips[1]);
  Place(14, c.feet[0]);
  Place(15, c.feet[1]);
  ZVec3 direction, point;
  ragdoll->BodyDirection(&direction, &point);
  EXPECT_NEAR(direction.x, c.direction.x, 0.01f) << c.name;
  EXPECT_NEAR(direction.y, c.direction.y, 0.01f) << c.name;
  EXPECT_NEAR(direction.z, c.direction.z, 0.01f) << c.name;
}

// The length is 0.9 of the distance from hips to feet: 60 gives 54, 16.67 gives 15 and 33.33 gives
// 30. At 15 the result is plain forward, and at 54 it is the body's own vector. At 30 it is half
// of each: half of (-30, 0, 0) plus half of (0, 0, 1) is (-15, 0, 0.5).
INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyDirectionTest,
    ::testing::Values(
        // Lying along x, feet at -60: 54 long, turned fully (negated: its side points down).
        BodyCase{"lying", {{0, 10, -10}, {0, 10, 10}}, {{-60, 10, -10}, {-60, 10, 10}}, {-54, 0, 0}},
        // 15 long: forward.
        BodyCase{"short", {{0, 10, -10}, {0, 10, 10}}, {{-16.67f, 10, -10}, {-16.67f, 10, 10}}, {0, 0, 1}},
        // 30 long: halfway between.
        BodyCase{"between",
                 {{0, 10, -10}, {0, 10, 10}},
                 {{-33.33f, 10, -10}, {-33.33f, 10, 10}},
                 {-15, 0, 0.5f}}));

TEST_F(RagdollTest, TheBonesFollowTheParticles) {
  // Zeroed so that a bone the solve leaves alone can be told apart; bone 0 is checked for that
  // below.
  ZMatPos bones[32] = {};
  ragdoll->UpdateBones(bones);
  ZVec3 hips = (Particle(8) + Particle(9)) * 0.5f;
  EXPECT_LT(Vec3Distance(bones[1].pos, hips), 1e-3f) << "the pelvis at the hips";
  ZVec3 up = Particle(5) + Particle(6);
  // The variable first holds the sum of the two shoulders. Halved, it is their midpoint, and
  // taking away the hips leaves the line of the trunk.
  up = up * 0.5f - hips;
  up.Normalize();
  EXPECT_LT(Vec3Distance(bones[1].mat.ZAxis(), up), 1e-3f) << "the pelvis's z toward the chest";
  // Bone 7 sits at particle 3 and its z axis points at particle 7: a limb bone starts at one
  // particle and aims at the next.
  ZVec3 upperArm = Particle(7) - Particle(3);
  upperArm.Normalize();
  EXPECT_LT(Vec3Distance(bones[7].mat.ZAxis(), upperArm), 1e-3f);
  EXPECT_LT(Vec3Distance(bones[7].pos, Particle(3)), 1e-3f);
  ZVec3 thigh = Particle(13) - Particle(9);
  thigh.Normalize();
  EXPECT_LT(Vec3Distance(bones[14].mat.ZAxis(), thigh), 1e-3f) << "the right thigh";
  EXPECT_EQ(bones[0].pos, (ZVec3{0, 0, 0}));
  // The unmarked toe follows its foot by its bind pose.
  EXPECT_LT(Vec3Distance(bones[17].pos, bones[16].mat.LocalToParent(human.bind[17].pos) + bones[16].pos),
            1e-3f);
  // Unit axes mean that the solve turns the bones without stretching them.
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(bones[7].mat.r[axis].Length(), 1.0f, 1e-4f);
}

TEST_F(RagdollTest, AxisAngleMatrixTurnsVectorsAboutTheAxis) {
  // The last two arguments are the cosine and the sine of the angle, so 0 and 1 make a quarter
  // turn. About y it carries z onto x, while a vector along the axis stays as it is.
  ZMat3 quarter = ZRagdoll::AxisAngleMatrix({0, 1, 0}, 0.0f, 1.0f);
  EXPECT_LT(Vec3Distance(quarter.LocalToParent({0, 0, 1}), {1, 0, 0}), 1e-6f);
  EXPECT_LT(Vec3Distance(quarter.LocalToParent({0, 1, 0}), {0, 1, 0}), 1e-6f);
}

// Falling through the bone modifier ---------------------------------------------------------------------

class RagdollFallTest : public SkeletonTest {
 protected:
  // The modifier is read from the character, so the character has to stay declared before it.
  RagdollFallTest() : character(AddHuman(human)), modifier(character->GetBoneModifier()) {
    AlignRests(character);
  }
  TestHuman* character;
  ZBoneModifyBase* modifier;
};

TEST_F(RagdollFallTest, AKnockedDownCharacterFallsSettlesAndKeepsTheRagdollsPose) {
  ASSERT_TRUE(modifier->ActivateRagdoll(character, true, false, false));
  // The push is applied at a height of 170 along z, high enough on the body to tip it over.
  modifier->ApplyRagdollImpulse({0, 170, 0}, {0, 0, 1}, 1.0f);
  ZRagdoll* ragdoll = modifier->GetRagdoll();
  // Without this the ragdoll could come to rest within the 90 frames, and the modifier would give
  // it back while the test still reads its particles.
  ragdoll->SetSettleAllowed(false);
  EXPECT_EQ(RunRagdoll(character, 90), 90) << "it does not rest while settling is not allowed";
  ZVec3 head;
  modifier->GetRagdollParticle(&head, 0);
  EXPECT_LT(head.y, 50.0f) << "it fell over";

  // While it simulates, the drawn bones are solved from the particles.
  ZMatPos drawn[32] = {};
  modifier->ApplyRagdollBones(drawn, &human.data, character);
  ZVec3 hips, other;
  modifier->GetRagdollParticle(&hips, 8);
  modifier->GetRagdollParticle(&other, 9);
  // The same rule as in the direct solve: the pelvis, bone 1, sits midway between hip particles 8
  // and 9.
  EXPECT_LT(Vec3Distance(drawn[1].pos, (hips + other) * 0.5f), 1e-3f);

  // A second call on the running ragdoll, now with the third argument true, lets it settle. The
  // run below then ends before its limit of 1000 frames.
  modifier->ActivateRagdoll(character, true, true, false);
  int frames = RunRagdoll(character, 1000);
  EXPECT_LT(frames, 1000) << "it came to rest";
  EXPECT_TRUE(modifier->IsRagdollDone());
  // Once at rest, the ragdoll goes back to the pool and the modifier drops its pointer. Code that
  // holds the earlier pointer must not take it for this character's any longer.
  EXPECT_EQ(modifier->GetRagdoll(), nullptr);
  EXPECT_EQ(Pool()->CountActive(), 0);
  EXPECT_FALSE(modifier->IsAnimDriven());

  // The character keeps the last pose, lying on the floor.
  ZMatPos pose[32];
  // With the ragdoll gone, the pose has to come from the character, which stored it when the fall
  // ended.
  ASSERT_TRUE(character->GetStoredPose(pose));
  EXPECT_LT(pose[5].pos.y, 50.0f) << "the head lies low";
  // Starts at 1 because the solve does not place bone 0. The lower bound of -5 leaves room for
  // joints that sink slightly below the floor.
  for (int bone = 1; bone < human.data.boneCount; ++bone) {
    EXPECT_GT(pose[bone].pos.y, -5.0f) << "bone " << bone << " above the floor";
    EXPECT_LT(pose[bone].pos.y, 60.0f) << "bone " << bone << " lies low";
  }
  ZMat3 mat;
  ZVec3 pos;
  ASSERT_TRUE(modifier->GetBoneWorld(&mat, &pos, 5, character));
  EXPECT_EQ(pos, pose[5].pos) << "bone queries read the stored pose";

  NextFrame();
  // The ragdoll is finished, so there is nothing left to simulate and Update reports false.
  EXPECT_FALSE(modifier->Update(character, &mat, &pos));
  // Passing false as the second argument ends the ragdoll state: animation drives the bones again
  // and the stored pose is dropped.
  modifier->ActivateRagdoll(character, false, true, false);
  EXPECT_TRUE(modifier->IsAnimDriven());
  EXPECT_FALSE(character->HasStoredPose()) << "the character went back to its animation";
}

// Saved games -------------------------------------------------------------------------------------------

class RagdollSaveTest : public RagdollTest {
 protected:
  // The bytes the pool writes to the render buffer, which LoadInto feeds back through the same
  // buffer.
  std::vector<u8> Saved() { return SavedRecord(Pool(), SAVEBUFFER_RENDER); }
  // Loads the bytes into the pool, keeping the reader for the pool's step after the load.
  bool LoadInto(ZRagdollPool* pool, const std::vector<u8>& bytes) {
    reader.SetBuffer(SAVEBUFFER_RENDER, bytes);
    reader.SelectBuffer(SAVEBUFFER_RENDER);
    return pool->Load(&reader);
  }

  ZLoadGame reader;
};

TEST_F(RagdollSaveTest, APoolComesBackWithItsRagdollsAndTheirCharacters) {
  ZMat3 mat;
  ZVec3 movement;
  // Ten steps move the body away from the pose it was built in, so a head that matches after the
  // load must come from the saved bytes and not from a fresh build.
  for (int step = 0; step < 10; ++step) ragdoll->Step(&mat, &movement, 0.03f);
  ZVec3 head = Particle(0);
  std::vector<u8> saved = Saved();

  ZRagdollPool restored(6);
  ASSERT_TRUE(LoadInto(&restored, saved));
  // The fixture's ragdoll took the first slot, so only slot 0 comes back as taken.
  EXPECT_TRUE(restored.IsTaken(0));
  EXPECT_FALSE(restored.IsTaken(1));
  ZRagdoll* back = restored.GetRagdoll(0);
  EXPECT_TRUE(back->IsActive());
  EXPECT_EQ(back->GetRootPoint(), ragdoll->GetRootPoint());
  ZVec3 restoredHead;
  ASSERT_TRUE(back->GetParticle(&restoredHead, 0));
  EXPECT_EQ(restoredHead, head);
  EXPECT_EQ(back->GetCharacter(), nullptr) << "found again after the load";
  // Loading restores the body alone; this later step finds the character and binds it to the
  // ragdoll.
  restored.PostLoad(&reader);
  EXPECT_EQ(back->GetCharacter(), character);
  EXPECT_TRUE(back->IsSettleAllowed());
  EXPECT_TRUE(back->GetParticle(&restoredHead, 0));
  EXPECT_EQ(restoredHead, head) << "binding again keeps the loaded body";
}

// Ragdolls never used have no body; loading them makes none, so the pool saves the same bytes again.
TEST_F(RagdollSaveTest, ALoadedPoolSavesTheRecordItWasLoadedFrom) {
  ZRagdollPool fresh(6);
  const std::vector<u8> unused = SavedRecord(&fresh, SAVEBUFFER_RENDER);
  const std::vector<u8> inUse = Saved();
  // Covers a pool whose ragdolls were all unused and one with a single ragdoll in use. Slot 1 is
  // unused in both, so it must have no particle system after either load.
  for (const std::vector<u8>* record : {&unused, &inUse}) {
    ZRagdollPool restored(6);
    ASSERT_TRUE(LoadInto(&restored, *record));
    EXPECT_EQ(SavedRecord(&restored, SAVEBUFFER_RENDER), *record);
    EXPECT_EQ(restored.GetRagdoll(1)->GetParticleSystem(), nullptr) << "an unused ragdoll";
  }
}

TEST_F(RagdollSaveTest, APoolOfAnotherCountFailsTheLoadCleanly) {
  std::vector<u8> saved = Saved();
  // One slot fewer than the record holds. The load must refuse it and leave no slot taken.
  ZRagdollPool other(5);
  EXPECT_FALSE(LoadInto(&other, saved));
  EXPECT_TRUE(log.Contains("ERROR: The saved ragdoll pool holds 6 ragdolls, the scene's 5"));
  EXPECT_EQ(other.CountActive(), 0);
}

TEST_F(RagdollSaveTest, ARecordThatRunsShortFailsTheLoad) {
  std::vector<u8> saved = Saved();
  // Cuts 30 bytes off the end, so the record starts out well and the reader runs out only later.
  // Load must report that and not accept the part it has read.
  saved.resize(saved.size() - 30);
  ZRagdollPool other(6);
  EXPECT_FALSE(LoadInto(&other, saved));
}

}  // namespace
