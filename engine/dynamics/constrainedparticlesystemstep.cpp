// Time step and impulses of a constrained particle system. A particle's velocity field holds its
// displacement per nominal step of 0.02 s; Update turns it into the Verlet history of its three
// sub-steps at the start and back at the end, so a body keeps its speed across frames of different
// length. Up is +y.
#include <algorithm>
#include <cmath>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float NominalStep = 0.02f;
constexpr int SubSteps = 3;
constexpr int SubStepIterations = 3;
constexpr double DampingBase = 0.99;
// Twice the square of a sub-step (one third of the frame).
constexpr float SubStepDropFactor = 0.22222222f;
constexpr float IntegrateGravity = 1500.0f;
constexpr float IntegrateDampingRate = 20.0f;  // damping steps per second of Integrate
constexpr float MinRatio = 0.2f;
constexpr float MaxRatio = 5.0f;
constexpr float OutOfWorld = -10000.0f;
constexpr float MinStrength = 0.001f;
constexpr float PushScale = 500.0f;
constexpr float NearSq = 100.0f;
constexpr float ZeroDirection = 1e-6f;
// In water: damping per sub-step, gravity per unit risen above the level (full at 25 units), and
// the wave that lifts a body.
constexpr float WaterDamping = 0.9f;
constexpr float WaterGravityPerUnit = 0.04f;
constexpr float WaveLift = 0.5f;
constexpr float WaveBase = 0.05f;
constexpr float WaveAmplitude = 0.075f;
constexpr float WavePhasePerUnit = 20.48f;

bool IsPinned(const ConstrainedParticle& p) { return p.mass >= ConstrainedParticleSystem::PinnedMass; }

void IntegrateParticle(ConstrainedParticle& p, float damping, float drop) {
  ZVec3 carried = p.position - p.previousPosition;
  p.previousPosition = p.position;
  if (IsPinned(p)) return;
  p.position += carried * damping;
  p.position.y -= drop;
}

// Below the level a particle is damped harder, feels gravity only as far as it has risen above the
// level and is lifted by a wave that changes with time and with the horizontal position.
void IntegrateInWater(ConstrainedParticle& p, float damping, float drop, float waterLevel) {
  ZVec3 start = p.position;
  if (start.y > waterLevel) {
    IntegrateParticle(p, damping, drop);
  } else if (!IsPinned(p)) {
    p.position += (p.position - p.previousPosition) * WaterDamping;
    float risen = std::clamp((p.position.y - waterLevel) * WaterGravityPerUnit, 0.0f, 1.0f);
    p.position.y -= drop * risen;
    ZTime now = EngineNow();
    double phase =
        (double(now) + double(TruncToInt32((p.position.x + p.position.z) * WavePhasePerUnit))) / 1024.0;
    p.position.y += (1.0f - risen) * WaveLift * (WaveBase + WaveAmplitude * float(std::sin(phase)));
  }
  p.previousPosition = start;
}

}  // namespace

float ConstrainedParticleSystem::Update(float dt, bool inWater, float waterLevel) {
  if (!Z_CHECK(!m_updateRefused)) return 0.0f;
  m_lastTimeStep = dt;
  float steps = dt / NominalStep;
  RebuildHistory(steps / SubSteps);
  float damping = float(std::pow(DampingBase, double(steps / SubSteps)));
  float drop = s_gravity * dt * dt * SubStepDropFactor;
  for (int i = 0; i < SubSteps; ++i) SubStep(damping, drop, inWater, waterLevel);
  return MotionMeasure(dt, steps);
}

void ConstrainedParticleSystem::RebuildHistory(float stepsPerSubStep) {
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    p.previousPosition = p.position - p.velocity * stepsPerSubStep;
  }
}

void ConstrainedParticleSystem::SubStep(float damping, float drop, bool inWater, float waterLevel) {
  s32 iterations = m_iterationOverride ? m_iterationOverride : SubStepIterations;
  m_iterationOverride = 0;
  Simulate(iterations);
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    if (inWater)
      IntegrateInWater(p, damping, drop, waterLevel);
    else
      IntegrateParticle(p, damping, drop);
    p.velocity = p.position - p.previousPosition;
  }
  // Collision may move positions and change the sub-step's velocities.
  UpdateBoundingBox();
  CollideWithCache();
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    p.previousPosition = p.position - p.velocity;
    p.lastPosition = p.position;
  }
}

float ConstrainedParticleSystem::MotionMeasure(float dt, float steps) {
  ZVec3 sum = {0.0f, 0.0f, 0.0f};
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    p.velocity = (p.position - p.previousPosition) * (SubSteps / steps);
    sum += p.velocity;
  }
  if (m_numParticles > 0 && m_particles[0].position.y < OutOfWorld) return 0.0f;
  return sum.Length() / dt;
}

void ConstrainedParticleSystem::Integrate(float dt) {
  float ratio = m_lastTimeStep > 0.0f ? std::clamp(dt / m_lastTimeStep, MinRatio, MaxRatio) : 1.0f;
  m_lastTimeStep = dt;
  float drop = IntegrateGravity * dt * dt;
  float factor = float(std::pow(DampingBase, double(dt * IntegrateDampingRate))) * ratio;
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    ZVec3 old = p.previousPosition;
    p.previousPosition = p.position;
    p.position += (p.position - old) * factor;
    if (!IsPinned(p)) p.position.y -= drop;
  }
}

// Magnitude 500 x strength / distance beyond 10 units, 500 x strength x distance / 100 within them.
void ConstrainedParticleSystem::ApplyExplosion(const ZVec3& centre, float strength) {
  if (strength < MinStrength) return;
  float k = strength * PushScale;
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    ZVec3 d = p.position - centre;
    ZVec3 push = d * (k / std::max(d.LengthSq(), NearSq));
    p.velocity += push;
    p.previousPosition -= push;
  }
}

// A total velocity change of 500 x strength along the direction, spread by 1 / (distance + 1).
void ConstrainedParticleSystem::ApplyImpulseAt(const ZVec3& point, float strength, const ZVec3& direction) {
  if (strength < MinStrength) return;
  float length = direction.Length();
  if (length < ZeroDirection) {
    ApplyExplosion(point, strength);
    return;
  }
  ZVec3 u = direction * (1.0f / length);
  float total = 0.0f;
  for (s32 i = 0; i < m_numParticles; ++i)
    total += 1.0f / (Vec3Distance(m_particles[i].position, point) + 1.0f);
  float k = strength * PushScale / total;
  for (s32 i = 0; i < m_numParticles; ++i) {
    ConstrainedParticle& p = m_particles[i];
    p.velocity += u * (k / (Vec3Distance(p.position, point) + 1.0f));
  }
}
