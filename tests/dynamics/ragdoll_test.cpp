// The ragdoll body: its construction, the special constraints taken from a pose, the joint cones
// and the whole body falling onto a floor.
#include <algorithm>
#include <cmath>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/dynamics/ragdollskeleton.h"
#include "tests/common/scriptedrandom.h"
#include "tests/dynamics/physicstest.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

class RagdollTest : public PhysicsTest {
 protected:
  static const ZVec3& P(const ConstrainedParticleSystem& body, s32 i) {
    return body.GetParticles()[i].position;
  }
  static float LowestY(const ConstrainedParticleSystem& body) {
    float lowest = 1e9f;
    for (s32 i = 0; i < body.GetNumParticles(); ++i) lowest = std::min(lowest, P(body, i).y);
    return lowest;
  }
};

TEST_F(RagdollTest, ConstructionBuildsTheStandingBody) {
  ConstrainedParticleSystem body(RagdollBody);
  EXPECT_EQ(body.GetNumParticles(), RagdollParticleCount);
  EXPECT_EQ(body.GetNumConstraints(), RagdollConstraintCount);
  EXPECT_EQ(body.GetNumSpecConstraints(), RagdollSpecialCount);
  EXPECT_TRUE(body.HasSkeletonLimits());
  EXPECT_FALSE(body.IsUpdateRefused());
  EXPECT_EQ(P(body, RAGDOLL_HEAD), (ZVec3{0, 260, 0}));
  EXPECT_EQ(P(body, RAGDOLL_LEFTFOOT), (ZVec3{-30, 0, 0}));
  EXPECT_EQ(body.GetParticles()[RAGDOLL_LEFTSHOULDER].mass, 2.0f);
  EXPECT_EQ(body.GetParticles()[RAGDOLL_LEFTHAND].mass, 1.0f);
  EXPECT_EQ(body.GetParticles()[RAGDOLL_LEFTHAND].lastPosition, P(body, RAGDOLL_LEFTHAND));
  EXPECT_FLOAT_EQ(body.GetConstraints()[0].length, 30.0f);                      // head to neck
  EXPECT_FLOAT_EQ(body.GetConstraints()[23].length, 100.0f);                    // shoulder to shoulder
  EXPECT_FLOAT_EQ(body.GetConstraints()[16].length, std::sqrt(2500.0f + 900));  // waist to far hip
  EXPECT_TRUE(body.GetSpecialConstraints()[12].IsDefault()) << "specials come from the pose later";
  EXPECT_EQ(RagdollJointCones(), RagdollJointCones());
}

TEST_F(RagdollTest, SatisfyConstraintsTakesTheSpecialsFromThePose) {
  ConstrainedParticleSystem body(RagdollBody);
  body.SatisfyConstraints();
  const SpecialConstraint* s = body.GetSpecialConstraints();
  EXPECT_NEAR(s[0].length, 0.95f * std::sqrt(8500.0f), 1e-3f);
  EXPECT_NEAR(s[0].length, 87.586f, 1e-3f);
  EXPECT_EQ(s[1].length, s[0].length);
  EXPECT_NEAR(s[2].length, 1.5f * std::sqrt(50.0f * 50 + 30 * 30), 1e-3f);
  EXPECT_NEAR(s[6].length, 0.1f * 120.0f, 1e-4f);
  EXPECT_NEAR(s[10].length, 2.2f * 60.0f, 1e-4f);
  EXPECT_NEAR(s[11].length, 1.9f * 60.0f, 1e-4f);
  EXPECT_EQ(s[8].first, 8);
  EXPECT_EQ(s[8].second, 15);

  // Moving a limb and asking again changes the rest lengths to the new pose.
  body.SetPosition(RAGDOLL_HEAD, {0, 300, 0});
  body.SatisfyConstraints();
  EXPECT_FLOAT_EQ(body.GetConstraints()[0].length, 70.0f);
}

TEST_F(RagdollTest, OnlyARagdollBodyTakesItsSpecialsFromThePose) {
  ScopedFatalHook hook;
  ConstrainedParticleSystem small(1, 4);
  EXPECT_CHECK_FAILS(small.SatisfyConstraints(),
                     "m_numParticles >= RagdollParticleCount && m_specialCapacity >= RagdollSpecialCount");
}

TEST(RagdollSpecials, TheLastJoinsAShoulderToTheFootOfItsSideDrawnAtRandom) {
  CoreEnvironment core;
  ScriptedRandomSystem system;
  ConstrainedParticleSystem body(RagdollBody);  // default particles draw zeros: the script is empty
  struct Case {
    float draw;
    s32 shoulder, foot;
  } cases[] = {{0.3f, 3, 15}, {0.7f, 2, 14}, {0.5f, 2, 14}};
  for (const Case& c : cases) {
    system.Push({c.draw});
    body.SatisfyConstraints();
    const SpecialConstraint& last = body.GetSpecialConstraints()[12];
    EXPECT_EQ(last.first, c.shoulder) << c.draw;
    EXPECT_EQ(last.second, c.foot);
    EXPECT_NEAR(last.length, 0.6f * body.ParticleDistance(c.shoulder, c.foot), 1e-4f);
  }
}

TEST_F(RagdollTest, BuildJointConeLeansByTheMeanAndOpensByTheHalfRange) {
  ZMat3 frame;
  float cotA, cotB;
  BuildJointCone(&frame, &cotA, &cotB, -20, 20, -30, 30);
  EXPECT_TRUE(VecNear(frame.r[0], {0, 0, 1}));
  EXPECT_TRUE(VecNear(frame.r[1], {0, 1, 0}));
  EXPECT_TRUE(VecNear(frame.r[2], {1, 0, 0}));
  EXPECT_NEAR(cotA, 1.0f / std::tan(20 * MathDegToRad), 1e-4f);
  EXPECT_NEAR(cotB, 1.0f / std::tan(30 * MathDegToRad), 1e-4f);
  BuildJointCone(&frame, &cotA, &cotB, 0, 180, -10, 10);
  EXPECT_TRUE(VecNear(frame.r[0], {1, 0, 0})) << "a mean of 90 degrees in A lies along x";
  EXPECT_NEAR(cotA, 0.0f, 1e-6f);
}

// The frame of a cone around +z, its lateral B along y and A along x; the parent part a, b, c lies
// in the x-y plane.
class LimitTest : public RagdollTest {
 protected:
  LimitTest() {
    ClearRigidBody(&body);
    frame.SetIdentity();
  }
  // The part at its place and the limb end at the point.
  void Place(const ZVec3& end) {
    ZVec3 positions[4] = {{0, 0, 0}, {-10, 10, 0}, {10, 10, 0}, end};
    for (s32 i = 0; i < 4; ++i) body.PlaceParticle(i, positions[i]);
  }
  ConstrainedParticleSystem body{1, 4};
  ZMat3 frame;
  // Half angles of 45 degrees in A and B.
  float cot = 1.0f;
};

TEST_F(LimitTest, ConeBringsALimbBackAndThePartGivesWay) {
  Place({10, 0, 2});  // nearly sideways: far outside the cone
  for (int i = 0; i < 30; ++i) LimitInCone(0, 1, 2, 3, frame, cot, cot, body.GetParticles());
  ZVec3 limb = P(body, 3) - P(body, 0);
  EXPECT_GT(limb.z, 0.0f);
  EXPECT_GE(limb.z * 1.001f, std::hypot(limb.x, limb.y)) << "inside the cone";
  EXPECT_FALSE(P(body, 1) == (ZVec3{-10, 10, 0})) << "the parent took the reaction";

  ZVec3 inside = {1, 1, 5};
  Place(inside);
  ZVec3 parent = P(body, 1);
  LimitInCone(0, 1, 2, 3, frame, cot, cot, body.GetParticles());
  EXPECT_EQ(P(body, 3), inside);
  EXPECT_EQ(P(body, 1), parent);
}

TEST_F(LimitTest, PlaneLimitsLeaveBackwardLimbsAndPullOthersToTheWedge) {
  ZVec3 backwards = {0, 8, -5};
  Place(backwards);
  LimitInPlaneB(0, 1, 2, 3, frame, cot, cot, body.GetParticles());
  EXPECT_EQ(P(body, 3), backwards) << "z < 0 is left alone";

  Place({0, 8, 2});
  for (int i = 0; i < 30; ++i) LimitInPlaneB(0, 1, 2, 3, frame, cot, cot, body.GetParticles());
  ZVec3 limb = P(body, 3) - P(body, 0);
  EXPECT_GE(limb.z * 1.001f, std::fabs(limb.y)) << "within the wedge of rows 0 and 1";

  Place({8, 0, 2});
  ZVec3 before = P(body, 3);
  LimitInPlaneB(0, 1, 2, 3, frame, cot, cot, body.GetParticles());
  EXPECT_EQ(P(body, 3), before) << "sideways in x is not the B wedge's business";
  LimitInPlaneA(0, 1, 2, 3, frame, cot, cot, body.GetParticles());
  ZVec3 limb2 = P(body, 3) - P(body, 0);
  EXPECT_LT(limb2.x / limb2.z, before.x / before.z) << "but the A wedge's";
}

TEST_F(LimitTest, HalfSpaceClosesThreeQuartersOfAViolationByMass) {
  ZVec3 a = {0, 0, 0}, b = {0, -4, 0};
  ResolveHalfSpace(a, b, 1.0f, 3.0f, {0, 1, 0});
  EXPECT_TRUE(VecNear(a, {0, -2.25f, 0}));
  EXPECT_TRUE(VecNear(b, {0, -3.25f, 0}));
  EXPECT_NEAR(b.y - a.y, -1.0f, 1e-6f) << "a quarter of the violation is left";
  ZVec3 c = {0, 2, 0};
  ResolveHalfSpace(a, c, 1.0f, 1.0f, {0, 1, 0});
  EXPECT_EQ(c, (ZVec3{0, 2, 0}));
}

TEST_F(RagdollTest, KneesAndFeetCloseTogetherArePushedApart) {
  ConstrainedParticleSystem body(RagdollBody);
  ConstrainedParticle* p = body.GetParticles();
  // Legs straight under narrow hips, knees bent a little forward so that no limit but the spacing
  // acts; knees and feet 4 apart.
  ZVec3 pose[] = {{-2, 120, 0}, {2, 120, 0}, {-2, 60, -10}, {2, 60, -10}, {-2, 0, 0}, {2, 0, 0}};
  s32 legs[] = {RAGDOLL_LEFTHIP,   RAGDOLL_RIGHTHIP, RAGDOLL_LEFTKNEE,
                RAGDOLL_RIGHTKNEE, RAGDOLL_LEFTFOOT, RAGDOLL_RIGHTFOOT};
  for (int i = 0; i < 6; ++i) p[legs[i]].position = pose[i];
  ApplyRagdollJointLimits(p);
  EXPECT_NEAR(p[RAGDOLL_RIGHTKNEE].position.x - p[RAGDOLL_LEFTKNEE].position.x, 4.6f, 0.01f);
  EXPECT_NEAR(p[RAGDOLL_RIGHTFOOT].position.x - p[RAGDOLL_LEFTFOOT].position.x, 4.6f, 0.01f);

  ConstrainedParticleSystem apart(RagdollBody);
  ZVec3 before = apart.GetParticles()[RAGDOLL_LEFTFOOT].position;
  ApplyRagdollJointLimits(apart.GetParticles());
  EXPECT_NEAR(apart.GetParticles()[RAGDOLL_LEFTFOOT].position.x, before.x, 0.5f) << "60 apart: no push";
}

// The left thigh swung up beside the body is brought back into the hip's cone by the solver.
TEST_F(RagdollTest, HipConeLimitsTheThigh) {
  ConstrainedParticleSystem body(RagdollBody);
  body.SatisfyConstraints();
  body.SetPosition(RAGDOLL_LEFTKNEE, {-90, 120, 0});
  body.SetPosition(RAGDOLL_LEFTFOOT, {-150, 120, 0});
  body.Simulate(20);
  const ConstrainedParticle* p = body.GetParticles();
  ZVec3 down = Vec3Sub(p[RAGDOLL_LEFTHIP].position + p[RAGDOLL_RIGHTHIP].position,
                       p[RAGDOLL_LEFTWAIST].position + p[RAGDOLL_RIGHTWAIST].position);
  down.Normalize();
  ZVec3 thigh = p[RAGDOLL_LEFTKNEE].position - p[RAGDOLL_LEFTHIP].position;
  thigh.Normalize();
  float angle = std::acos(std::clamp(Vec3Dot(thigh, down), -1.0f, 1.0f)) / MathDegToRad;
  EXPECT_LT(angle, 75.0f) << "within the cone's reach of the leg's axis (25 + 40 degrees), and some give";
  EXPECT_NEAR(body.ParticleDistance(RAGDOLL_LEFTHIP, RAGDOLL_LEFTKNEE), 60.0f, 0.5f);
}

// Resting is measured by position: a body lying still keeps, in every particle it does not touch the
// floor with, the last sub-step's fall as its velocity until the solver holds it up again, and its
// joint limits keep nudging the knees against the floor by a fraction of a unit.
TEST_F(RagdollTest, DroppedOntoAFloorItComesToRestAboveIt) {
  AddFloor(0, 1000, 0);
  ConstrainedParticleSystem body(RagdollBody);
  body.SatisfyConstraints();
  body.Translate({0, 100, 0});
  body.SyncLastPositions();
  body.UpdateBoundingBox();
  body.Simulate(10);
  body.ApplyImpulseAt(P(body, RAGDOLL_HEAD), 0.05f, {0, 0, 1});  // a nudge, so that it topples
  constexpr int Frames = 240, SettleFrames = 30;
  float fastest = 0, motion = 0;
  ZVec3 settled[RagdollParticleCount];
  for (int frame = 0; frame < Frames; ++frame) {
    motion = body.Update(0.03f, false, 0.0f);
    fastest = std::max(fastest, motion);
    ASSERT_GE(LowestY(body), 0.0f) << "frame " << frame;
    if (frame == Frames - SettleFrames)
      for (s32 i = 0; i < RagdollParticleCount; ++i) settled[i] = P(body, i);
  }
  for (s32 i = 0; i < RagdollParticleCount; ++i)
    EXPECT_LT(Vec3Distance(P(body, i), settled[i]), 1.0f) << "particle " << i << " still moves";
  EXPECT_LT(motion, 0.05f * fastest);
  EXPECT_LT(P(body, RAGDOLL_NECK).y, 40.0f) << "it fell over";
}

}  // namespace
