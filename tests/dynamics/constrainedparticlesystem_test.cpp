/*
 * Builds particle systems directly, without a scene, and checks what their construction, counts,
 * indexed setters, copies and accessors leave behind. Two forms appear: a rigid-body system made
 * from a kind and a particle count, and the ready-made ragdoll body. Mistakes are answered in two
 * ways, which the tests tell apart: an index outside a table is logged as a warning and ignored,
 * while a raised count or a constraint on a particle that does not exist fails a check. The
 * console variables are static, so the test that changes them has to put them back.
 */
#include "engine/dynamics/constrainedparticlesystem.h"

#include <cmath>

#include "engine/zstdlib/zconsole.h"
#include "tests/dynamics/physicstest.h"

namespace {

class ParticleSystemTest : public PhysicsTest {};

// Five particles give 20 ordinary and 150 special constraints. Positions are random within one
// unit on each axis, so the test bounds them and asks that at least one differs from zero. The
// last and previous positions must equal the position, or the first step would see motion that
// never happened.
TEST_F(ParticleSystemTest, RigidBodyHasRoomForItsConstraintsAndStartsAtRandomPositions) {
  ConstrainedParticleSystem body(1, 5);
  EXPECT_EQ(body.GetNumParticles(), 5);
  EXPECT_EQ(body.GetNumConstraints(), 20);
  EXPECT_EQ(body.GetNumSpecConstraints(), 150);
  EXPECT_FALSE(body.IsUpdateRefused());
  EXPECT_FALSE(body.HasSkeletonLimits());
  EXPECT_EQ(body.GetLastTimeStep(), -1.0f);
  bool moved = false;
  for (s32 i = 0; i < 5; ++i) {
    const ConstrainedParticle& p = body.GetParticles()[i];
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(p.position[axis]), 1.0f);
    moved |= !p.position.IsZero();
    EXPECT_EQ(p.lastPosition, p.position);
    EXPECT_EQ(p.previousPosition, p.position);
    EXPECT_TRUE(p.velocity.IsZero());
    EXPECT_EQ(p.mass, 1.0f);
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(body.GetConstraints()[19].IsDefault());
  EXPECT_TRUE(ConstrainedParticleSystem(ConstrainedParticleSystem::KindRefusingUpdate, 5).IsUpdateRefused());
}

// An empty system is allowed: it logs an error and a hint, keeps zero counts and has a null
// particle pointer, so a caller must look at the count before reading particles.
TEST_F(ParticleSystemTest, RigidBodyWithoutParticlesIsEmpty) {
  ConstrainedParticleSystem body(1, 0);
  EXPECT_TRUE(log.Contains("ERROR: A particle system has no particles; it does nothing"));
  EXPECT_TRUE(log.Contains("    Missing AUTOASSIGN or empty selector box."));
  EXPECT_EQ(body.GetNumParticles(), 0);
  EXPECT_EQ(body.GetNumConstraints(), 0);
  EXPECT_EQ(body.GetNumSpecConstraints(), 0);
  EXPECT_EQ(body.GetParticles(), nullptr);
  EXPECT_TRUE(ConstrainedParticleSystem().IsUpdateRefused());
}

// The first system registers the variables and the last one takes them away, whichever is deleted
// first. The values are static and outlive both: after the last delete "gravity 700" finds no
// variable and 800 stays, and the third system starts from that 800 rather than from the default.
TEST_F(ParticleSystemTest, ConsoleVariablesLiveFromTheFirstSystemToTheLast) {
  ZConsole console;
  system->SetConsole(&console);
  float& gravity = ConstrainedParticleSystem::Gravity();
  // A system still alive here would mean the variables were registered before this console was
  // installed, and the rest of the test would prove nothing.
  ASSERT_EQ(ConstrainedParticleSystem::GetInstanceCount(), 0);
  auto* first = new ConstrainedParticleSystem(1, 1);
  auto* second = new ConstrainedParticleSystem(RagdollBody);
  system->ExecuteConsoleLine("gravity 900");
  EXPECT_EQ(gravity, 900.0f);
  delete first;
  system->ExecuteConsoleLine("gravity 800");
  system->ExecuteConsoleLine("d_boneson 1");
  EXPECT_EQ(gravity, 800.0f) << "one system left keeps the variables";
  EXPECT_EQ(ConstrainedParticleSystem::BonesOn(), 1.0f);
  delete second;
  EXPECT_EQ(ConstrainedParticleSystem::GetInstanceCount(), 0);
  system->ExecuteConsoleLine("gravity 700");
  EXPECT_EQ(gravity, 800.0f) << "the last system took them away";
  {
    ConstrainedParticleSystem third(1, 1);
    EXPECT_EQ(gravity, 800.0f);
    system->ExecuteConsoleLine("gravity 600");
    EXPECT_EQ(gravity, 600.0f) << "registered again";
  }
  // The console is a local of this test, so the system has to let go of it before it is destroyed.
  // The two statics are then reset for the tests that follow.
  system->SetConsole(nullptr);
  gravity = ConstrainedParticleSystem::DefaultGravity;
  ConstrainedParticleSystem::BonesOn() = 0.0f;
}

// A count may be set to its present value or lower, and a refused call leaves it as it was. The
// flag of SetNumParticles picks the limit: with true it is the current count, so 3 to 4 fails;
// with false it is the capacity, so 3 back to 5 passes and 6 fails.
TEST_F(ParticleSystemTest, CountsOnlyKeepOrLower) {
  ScopedFatalHook hook;
  ConstrainedParticleSystem body(1, 5);
  body.SetNumConstraints(20);
  body.SetNumConstraints(6);
  EXPECT_EQ(body.GetNumConstraints(), 6);
  EXPECT_FALSE(log.Contains("ERROR"));
  EXPECT_CHECK_FAILS(body.SetNumConstraints(7), "the count is not raised above the current one");
  EXPECT_TRUE(log.Contains(
      "ERROR: ConstrainedParticleSystem::SetNumConstraints(..): Number of constraints too high."));
  EXPECT_CHECK_FAILS(body.SetNumSpecConstraints(151), "the count is not raised above the current one");
  EXPECT_TRUE(log.Contains("Number of special constraints too high."));
  EXPECT_CHECK_FAILS(body.SetNumTensionConstraints(1), "the count is not raised above the current one");
  EXPECT_TRUE(log.Contains("Number of tension constraints too high."));
  body.SetNumParticles(3, true);
  EXPECT_CHECK_FAILS(body.SetNumParticles(4, true), "the count is not raised above the current one");
  EXPECT_TRUE(log.Contains("Number of particles too high."));
  body.SetNumParticles(5, false);
  EXPECT_EQ(body.GetNumParticles(), 5) << "unchecked, within the capacity";
  EXPECT_CHECK_FAILS(body.SetNumParticles(6, false), "count >= 0 && count <= capacity");
  EXPECT_EQ(body.GetNumParticles(), 5);
  EXPECT_EQ(body.GetNumConstraints(), 6);
}

struct InitCase {
  const char* name;
  s32 index;
  bool valid;
};

class InitIndexTest : public ParticleSystemTest, public ::testing::WithParamInterface<InitCase> {};

// The same index goes to all four setters. A bad one must leave particles and constraints
// untouched and log one warning per setter; a negative index gets the same "too high" text as one
// past the end.
TEST_P(InitIndexTest, OnlyIndicesWithinTheCountInitialise) {
  ConstrainedParticleSystem body(1, 2);
  body.PlaceParticle(0, {0, 0, 0});
  body.PlaceParticle(1, {3, 4, 0});
  s32 n = GetParam().index;
  body.InitParticle(n, {1, 1, 1}, {2, 2, 2}, 5.0f);
  body.InitConstraint(n, 0, 1);
  body.InitSpecialConstraint(n, 1, 0);
  body.InitSpecialConstraintLower(n, 0, 1);
  if (GetParam().valid) {
    EXPECT_EQ(body.GetParticles()[n].mass, 5.0f);
    EXPECT_EQ(body.GetParticles()[n].previousPosition, (ZVec3{1, 1, 1}));
    EXPECT_EQ(body.GetConstraints()[n].first, 0);
    // The length is measured from the positions at the time of the call, so InitParticle has to
    // come first. With n = 1 the ends are {0, 0, 0} and {1, 1, 1}, giving the root of 3; with n =
    // 0 they are {1, 1, 1} and {3, 4, 0}, giving the root of 4 + 9 + 1 = 14.
    EXPECT_FLOAT_EQ(body.GetConstraints()[n].length, n == 1 ? std::sqrt(3.0f) : std::sqrt(14.0f));
    EXPECT_FALSE(log.Contains("WARNING"));
  } else {
    for (s32 i = 0; i < 2; ++i) EXPECT_EQ(body.GetParticles()[i].mass, 1.0f);
    for (s32 i = 0; i < body.GetNumConstraints(); ++i) EXPECT_TRUE(body.GetConstraints()[i].IsDefault());
    EXPECT_TRUE(
        log.Contains("WARNING: ConstrainedParticleSystem::InitParticle(..); particle number too high.\n"));
    EXPECT_TRUE(
        log.Contains("WARNING: ConstrainedParticleSystem::InitConstraint(..); constraint number too high."));
    EXPECT_TRUE(log.Contains("InitSpecialConstraint(..); special constraint number too high."));
    EXPECT_TRUE(log.Contains("InitSpecialConstraintLower(..); special constraint number too high."));
  }
}

INSTANTIATE_TEST_SUITE_P(Indices, InitIndexTest,
                         ::testing::Values(InitCase{"first", 0, true}, InitCase{"last", 1, true},
                                           InitCase{"negative", -1, false}, InitCase{"past", 150, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The constraint index is valid here and a particle index is not. The cast to u32 turns -1 into a
// huge number, so one comparison catches both ends of the range. The check comes before the write,
// so the constraints stay at their defaults.
TEST_F(ParticleSystemTest, ConstraintsJoinOnlyParticlesThatExist) {
  ScopedFatalHook hook;
  ConstrainedParticleSystem body(1, 2);
  EXPECT_CHECK_FAILS(body.InitConstraint(0, 0, 2),
                     "u32(a) < u32(m_numParticles) && u32(b) < u32(m_numParticles)");
  EXPECT_CHECK_FAILS(body.InitSpecialConstraint(0, -1, 1),
                     "u32(a) < u32(m_numParticles) && u32(b) < u32(m_numParticles)");
  EXPECT_TRUE(body.GetConstraints()[0].IsDefault());
  EXPECT_TRUE(body.GetSpecialConstraints()[0].IsDefault());
}

// CopyFrom takes over the source's counts, so a system made for 2 particles ends with 16, and a
// count of zero special constraints ends as a null pointer.
TEST_F(ParticleSystemTest, CopiesAndCompactsKeepContents) {
  ConstrainedParticleSystem ragdoll(RagdollBody);
  ragdoll.SetNumSpecConstraints(0);
  ConstrainedParticleSystem copy(1, 2);
  copy.CopyFrom(ragdoll);
  EXPECT_EQ(copy.GetNumParticles(), 16);
  EXPECT_EQ(copy.GetNumConstraints(), 24);
  EXPECT_EQ(copy.GetNumSpecConstraints(), 0);
  EXPECT_EQ(copy.GetSpecialConstraints(), nullptr);
  for (s32 i = 0; i < 16; ++i) EXPECT_EQ(copy.GetParticles()[i].position, ragdoll.GetParticles()[i].position);
  EXPECT_EQ(copy.GetConstraints()[23].first, 2);

  ConstrainedParticleSystem body(1, 4);
  body.InitParticle(1, {7, 8, 9}, {0, 0, 0}, 2.0f);
  body.InitConstraint(0, 0, 1);
  body.SetNumConstraints(1);
  body.SetNumParticles(2, true);
  // Compact cuts the capacity down to the counts and keeps the contents. Before it, raising the
  // particles to 3 would still fit the capacity of 4; afterwards the capacity is 2 and the same
  // call fails.
  body.Compact();
  EXPECT_EQ(body.GetParticles()[1].position, (ZVec3{7, 8, 9}));
  EXPECT_EQ(body.GetConstraints()[0].second, 1);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(body.SetNumParticles(3, false), "count >= 0 && count <= capacity");
}

TEST_F(ParticleSystemTest, AccessorsMoveTheRightFields) {
  ConstrainedParticleSystem body(1, 2);
  body.PlaceParticle(0, {1, 2, 3});
  body.TranslateParticle(0, {1, 0, 0});
  ConstrainedParticle p = body.GetParticles()[0];
  EXPECT_EQ(p.position, (ZVec3{2, 2, 3}));
  EXPECT_EQ(p.previousPosition, (ZVec3{2, 2, 3}));
  EXPECT_EQ(p.lastPosition, (ZVec3{1, 2, 3})) << "translation leaves the last position";
  body.SetParticleStateFull(1, {5, 2, 3}, {1, 0, 0}, 3.0f, {4, 2, 3}, {0, 0, 0});
  ZVec3 position, velocity, previous;
  float mass;
  body.GetParticleStateEx(1, &position, &velocity, &mass, &previous);
  EXPECT_EQ(position, (ZVec3{5, 2, 3}));
  EXPECT_EQ(velocity, (ZVec3{1, 0, 0}));
  EXPECT_EQ(previous, (ZVec3{4, 2, 3}));
  EXPECT_EQ(mass, 3.0f);
  // Particle 0 stands at {2, 2, 3} after its translation and particle 1 at {5, 2, 3}, so they are
  // 3 apart.
  EXPECT_FLOAT_EQ(body.ParticleDistance(0, 1), 3.0f);
  body.Translate({0, 10, 0});
  body.GetPosition(1, &position);
  EXPECT_EQ(position, (ZVec3{5, 12, 3}));
  body.SyncLastPositions();
  EXPECT_EQ(body.GetParticles()[1].lastPosition, position);
}

}  // namespace
