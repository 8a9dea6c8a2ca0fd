// The time step: three damped Verlet sub-steps per frame with the velocity field kept per nominal
// step of 0.02 s, the rigid bodies' single step, water, and the pushes of hits and explosions.
#include <cmath>
#include <memory>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "tests/dynamics/physicstest.h"

namespace {

// The bodies built here carry no constraints, so the solver has nothing to correct and the
// expected positions follow from integration alone. That is what lets the tests work them out by
// hand.
class StepTest : public PhysicsTest {
 protected:
  // A rigid body of free particles at rest at the origin, without constraints.
  std::unique_ptr<ConstrainedParticleSystem> Free(s32 particles) {
    auto body = std::make_unique<ConstrainedParticleSystem>(1, particles);
    ClearRigidBody(body.get());
    return body;
  }
  static const ConstrainedParticle& P(const ConstrainedParticleSystem& body, s32 i) {
    return body.GetParticles()[i];
  }
};

// With dt = 0.06 each sub-step is one nominal step: the damping is 0.99 and the drop 1.2.
TEST_F(StepTest, FreeParticleFallsByThreeDampedSubSteps) {
  // Each sub-step moves the particle by 0.99 of its last movement plus the drop. The movements are
  // -1.2, -2.388 and -3.56412, so y passes -1.2 and -3.588 and ends at -7.15212. The stored
  // velocity is the last of these movements, and the returned motion is that movement divided by
  // the whole frame's 0.06 s, about 59.4.
  auto body = Free(1);
  float motion = body->Update(0.06f, false, 0.0f);
  float y1 = -1.2f, y2 = y1 + y1 * 0.99f - 1.2f, y3 = y2 + (y2 - y1) * 0.99f - 1.2f;
  EXPECT_NEAR(P(*body, 0).position.y, y3, 1e-5f);
  EXPECT_NEAR(P(*body, 0).velocity.y, y3 - y2, 1e-5f) << "per nominal step";
  EXPECT_EQ(P(*body, 0).lastPosition, P(*body, 0).position);
  EXPECT_NEAR(motion, (y2 - y3) / 0.06f, 1e-3f);
  EXPECT_EQ(body->GetLastTimeStep(), 0.06f);

  // The next frame, twice as long, keeps the speed: its sub-steps carry two nominal steps each.
  float before = P(*body, 0).position.y, speed = P(*body, 0).velocity.y;
  body->Update(0.12f, false, 0.0f);
  // A sub-step is now 0.04 s, so the nominal damping applies twice (0.9801) and the drop, which
  // grows with the square of the time, is 4.8 instead of 1.2.
  float damping = 0.99f * 0.99f, drop = 1500.0f * 0.12f * 0.12f * (2.0f / 9.0f);
  // The velocity is kept per 0.02 s, so the carried movement has to be doubled to cover 0.04 s:
  // -3.56412 becomes about -7.128 before damping.
  float step = speed * 2.0f, y = before;
  for (int i = 0; i < 3; ++i) {
    step = step * damping - drop;
    y += step;
  }
  EXPECT_NEAR(P(*body, 0).position.y, y, 1e-3f);
}

TEST_F(StepTest, PinnedParticleKeepsItsPlace) {
  auto body = Free(2);
  // The pinned mass exempts a particle from gravity in both Update and Integrate. The second
  // particle keeps its ordinary mass and falls, which shows that the frame did run.
  body->GetParticles()[0].mass = ConstrainedParticleSystem::PinnedMass;
  body->Update(0.05f, false, 0.0f);
  EXPECT_TRUE(P(*body, 0).position.IsZero());
  EXPECT_TRUE(P(*body, 0).velocity.IsZero());
  EXPECT_LT(P(*body, 1).position.y, 0.0f);
  body->Integrate(0.05f);
  EXPECT_TRUE(P(*body, 0).position.IsZero());
}

TEST_F(StepTest, InWaterParticlesAboveTheLevelFallAndThoseBelowFloat) {
  system->SetEngineTime(0);  // the wave at phase 0 lifts by 0.025 a sub-step
  auto body = Free(2);
  body->PlaceParticle(0, {0, 200, 0});
  body->Update(0.06f, true, 100.0f);
  float y1 = -1.2f, y2 = y1 + y1 * 0.99f - 1.2f, y3 = y2 + (y2 - y1) * 0.99f - 1.2f;
  EXPECT_NEAR(P(*body, 0).position.y, 200.0f + y3, 1e-4f) << "above the level: as out of water";
  // Below the level the movements are 1, 1.9 and 2.71 lifts, each being 0.9 of the one before plus
  // a new lift. They add up to 5.61 lifts, about 0.14 units.
  float lift = 0.025f;
  EXPECT_NEAR(P(*body, 1).position.y, 5.61f * lift, 1e-5f) << "damped by 0.9, no gravity, lifted";
}

TEST_F(StepTest, IterationOverrideServesOneSubStep) {
  auto body = Free(1);
  // One Update uses the override up and leaves it at 0, so it does not carry over into the next
  // frame.
  body->SetIterationOverride(7);
  body->Update(0.03f, false, 0.0f);
  EXPECT_EQ(body->GetIterationOverride(), 0);
}

TEST_F(StepTest, BodyBelowTheWorldReportsNoMotion) {
  auto body = Free(1);
  // At this depth Update returns 0 whatever the particle does. The sideways acceleration gives it
  // a velocity to check, so a zero result cannot be read as a body at rest.
  body->PlaceParticle(0, {0, -20000, 0});
  body->SetAcceleration(0, {50, 0, 0});
  EXPECT_EQ(body->Update(0.03f, false, 0.0f), 0.0f);
  EXPECT_GT(P(*body, 0).velocity.x, 40.0f) << "still moving";
}

TEST_F(StepTest, UpdateOfARefusingSystemFailsItsCheckAndMovesNothing) {
  ConstrainedParticleSystem body(ConstrainedParticleSystem::KindRefusingUpdate, 1);
  body.PlaceParticle(0, {1, 2, 3});
  {
    // This hook lives in its own block so that it is gone before the counting hook is set up,
    // whose count then covers the second Update alone.
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(body.Update(0.03f, false, 0.0f), "!m_updateRefused");
  }
  // With failures merely counted, execution goes on past the failed check. Update must then still
  // return 0, leave the position alone and not record the time step, which stays at -1.
  ScopedFatalHook counting(ScopedFatalHook::Count);
  EXPECT_EQ(body.Update(0.03f, false, 0.0f), 0.0f);
  EXPECT_EQ(counting.calls(), 1);
  EXPECT_EQ(P(body, 0).position, (ZVec3{1, 2, 3}));
  EXPECT_EQ(body.GetLastTimeStep(), -1.0f);
}

TEST_F(StepTest, IntegrateScalesTheCarriedMotionByTheStepRatioWithinLimits) {
  struct Case {
    const char* name;
    float previousStep;  // 0: the first step
    float dt;
    float ratio;
  } cases[] = {{"first step", 0, 0.1f, 1},
               {"same", 0.1f, 0.1f, 1},
               {"ten times longer", 0.01f, 0.1f, 5},
               {"ten times shorter", 0.1f, 0.01f, 0.2f},
               {"doubled", 0.05f, 0.1f, 2}};
  // The old position at -1 gives a carried movement of 1, so the resulting x is damping times
  // ratio. The ratio of the two steps is held between 0.2 and 5: going from 0.01 to 0.1 would give
  // 10 but yields 5, and the damping 0.99^2 makes x about 4.9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = Free(1);
    body->GetParticles()[0].mass = ConstrainedParticleSystem::PinnedMass;  // no gravity, carried motion only
    // This step has to come before the old position is set, because Integrate overwrites the
    // previous position with the one it started from.
    if (c.previousStep > 0) body->Integrate(c.previousStep);
    body->SetOldPosition(0, {-1, 0, 0});
    body->Integrate(c.dt);
    EXPECT_NEAR(P(*body, 0).position.x, std::pow(0.99f, c.dt * 20) * c.ratio, 1e-5f);
    EXPECT_TRUE(P(*body, 0).previousPosition.IsZero());
  }
  auto body = Free(1);
  body->Integrate(0.1f);
  EXPECT_NEAR(P(*body, 0).position.y, -15.0f, 1e-5f) << "a fixed gravity of 1500";
}

TEST_F(StepTest, ExplosionPushesAwayWithinAndBeyondTenUnits) {
  auto body = Free(3);
  body->PlaceParticle(0, {5, 0, 0});
  body->PlaceParticle(1, {0, 20, 0});
  body->PlaceParticle(2, {0, 0, 0});
  // A strength of 0.0009 is too weak to have an effect, so the velocities are still zero when the
  // real explosion follows.
  body->ApplyExplosion({0, 0, 0}, 0.0009f);
  EXPECT_TRUE(P(*body, 0).velocity.IsZero());
  body->ApplyExplosion({0, 0, 0}, 1.0f);
  // The push changes both the velocity and the previous position, which moves back by the same 25
  // units, from 5 to -20. The particle 20 units away gets the same 25 as the one at 5, while the
  // one at the centre has no direction to be pushed in.
  EXPECT_NEAR(P(*body, 0).velocity.x, 25.0f, 1e-4f);
  EXPECT_NEAR(P(*body, 0).previousPosition.x, 5.0f - 25.0f, 1e-4f);
  EXPECT_NEAR(P(*body, 1).velocity.y, 25.0f, 1e-4f);
  EXPECT_TRUE(P(*body, 2).velocity.IsZero()) << "at the centre";
}

TEST_F(StepTest, ImpulseSpreadsAlongItsDirectionNearerParticlesTakingMore) {
  auto body = Free(2);
  body->PlaceParticle(1, {1, 0, 0});
  body->ApplyImpulseAt({0, 0, 0}, 1.0f, {0, 0, 2});
  // The particle at distance 1 takes half as much as the one at the point of impact, and the two
  // shares, about 333.3 and 166.7, add up to 500.
  EXPECT_NEAR(P(*body, 0).velocity.z, 500.0f / 1.5f, 1e-3f);
  EXPECT_NEAR(P(*body, 1).velocity.z, 500.0f / 3.0f, 1e-3f);
  EXPECT_TRUE(P(*body, 1).previousPosition == (ZVec3{1, 0, 0})) << "the history stays";

  auto radial = Free(2), explosion = Free(2);
  for (auto* b : {radial.get(), explosion.get()}) b->PlaceParticle(1, {3, 4, 0});
  // A zero direction turns the impulse into an explosion of the same strength, which also shifts
  // the previous positions, unlike a directed impulse.
  radial->ApplyImpulseAt({0, 1, 0}, 2.0f, {0, 0, 0});
  explosion->ApplyExplosion({0, 1, 0}, 2.0f);
  for (s32 i = 0; i < 2; ++i) {
    EXPECT_EQ(P(*radial, i).velocity, P(*explosion, i).velocity);
    EXPECT_EQ(P(*radial, i).previousPosition, P(*explosion, i).previousPosition);
  }
  body->ApplyImpulseAt({0, 0, 0}, 0.0009f, {0, 0, 1});
  EXPECT_NEAR(P(*body, 0).velocity.z, 500.0f / 1.5f, 1e-3f) << "too weak: nothing";
}

}  // namespace
