// The constraint solver: exact distance projection, lower bounds closing 85 % of a shortfall, masses
// as weights, and the iterations that make a body settle into its constraints.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "tests/dynamics/physicstest.h"

namespace {

class SolverTest : public PhysicsTest {
 protected:
  // Two particles whose constraint (distance or special) takes its length from where they stand
  // first; then they are moved to the second pair of positions.
  std::unique_ptr<ConstrainedParticleSystem> Pair(bool special, ZVec3 restA, ZVec3 restB, ZVec3 a, ZVec3 b,
                                                  float massA = 1.0f, float massB = 1.0f) {
    auto body = std::make_unique<ConstrainedParticleSystem>(1, 2);
    body->InitParticle(0, restA, {0, 0, 0}, massA);
    body->InitParticle(1, restB, {0, 0, 0}, massB);
    if (special)
      body->InitSpecialConstraintLower(0, 0, 1);
    else
      body->InitConstraint(0, 0, 1);
    body->SetNumConstraints(special ? 0 : 1);
    body->SetNumSpecConstraints(special ? 1 : 0);
    body->PlaceParticle(0, a);
    body->PlaceParticle(1, b);
    return body;
  }
  static ZVec3 At(const ConstrainedParticleSystem& body, s32 i) { return body.GetParticles()[i].position; }
};

TEST_F(SolverTest, DistancePassIsExactAndSplitByMass) {
  struct Case {
    float massA, massB;
    float moveA;  // of the error of 6
  } cases[] = {{1, 1, 3}, {1, 2, 4}, {ConstrainedParticleSystem::PinnedMass, 1, 6.0f / 10001}};
  for (const Case& c : cases) {
    auto body = Pair(false, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {10, 0, 0}, c.massA, c.massB);
    body->SatisfyDistanceConstraints();
    EXPECT_NEAR(At(*body, 0).x, c.moveA, 1e-4f) << c.massA << " " << c.massB;
    EXPECT_NEAR(body->ParticleDistance(0, 1), 4.0f, 1e-5f);
  }
}

TEST_F(SolverTest, CoincidentParticlesSeparateAlongARandomDirection) {
  auto body = Pair(false, {0, 0, 0}, {10, 0, 0}, {1, 1, 1}, {1, 1, 1});
  body->SatisfyDistanceConstraints();
  EXPECT_NEAR(body->ParticleDistance(0, 1), 10.0f, 1e-4f);
  EXPECT_NEAR(Vec3Distance(At(*body, 0), {1, 1, 1}), 5.0f, 1e-4f);
  EXPECT_NEAR(Vec3Distance(At(*body, 1), {1, 1, 1}), 5.0f, 1e-4f);
}

TEST_F(SolverTest, SpecialConstraintOnlyPushesApart) {
  for (float distance : {12.0f, 10.0f, 4.0f}) {
    auto body = Pair(true, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {distance, 0, 0});
    body->Simulate(1);
    // Four rounds an iteration, each closing 85 % of what is left of a shortfall.
    float shortfall = std::max(10.0f - distance, 0.0f) * std::pow(0.15f, 4.0f);
    EXPECT_NEAR(body->ParticleDistance(0, 1), std::max(distance, 10.0f - shortfall), 1e-4f) << distance;
    EXPECT_NEAR(At(*body, 0).x + At(*body, 1).x, distance, 1e-4f) << "equal masses move alike";
  }
}

TEST_F(SolverTest, SimulateWithoutIterationsChangesNothing) {
  auto body = Pair(false, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {10, 0, 0});
  body->Simulate(0);
  body->Simulate(-3);
  EXPECT_EQ(At(*body, 1), (ZVec3{10, 0, 0}));
}

// A square of four particles with both diagonals as lower bounds, crumpled into a line, unfolds
// into a shape that keeps every side and both diagonals.
TEST_F(SolverTest, DistanceAndLowerBoundConstraintsConverge) {
  ZVec3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  ConstrainedParticleSystem square(1, 4);
  for (s32 i = 0; i < 4; ++i) square.InitParticle(i, corners[i], {0, 0, 0}, 1.0f);
  for (s32 i = 0; i < 4; ++i) square.InitConstraint(i, i, (i + 1) % 4);
  square.InitSpecialConstraint(0, 0, 2);
  square.InitSpecialConstraint(1, 1, 3);
  square.SetNumConstraints(4);
  square.SetNumSpecConstraints(2);
  ZVec3 crumpled[4] = {{0, 0, 0}, {3, 0.5f, 0}, {1, -0.5f, 0.2f}, {2, 0.1f, 0}};
  for (s32 i = 0; i < 4; ++i) square.PlaceParticle(i, crumpled[i]);
  square.Simulate(40);
  for (s32 i = 0; i < 4; ++i) EXPECT_NEAR(square.ParticleDistance(i, (i + 1) % 4), 10.0f, 0.05f) << i;
  float diagonal = std::sqrt(200.0f);
  EXPECT_GT(square.ParticleDistance(0, 2), diagonal - 0.1f);
  EXPECT_GT(square.ParticleDistance(1, 3), diagonal - 0.1f);
}

}  // namespace
