// The solver of a constrained particle system: sequential (Gauss-Seidel) projection of the
// constraints in array order, each correction seeing the positions the previous one left. Masses
// act as weights: of a correction between a and b, a takes mB / (mA + mB) and b the rest, so a
// pinned particle hardly moves. Only positions change here.
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/dynamics/ragdollskeleton.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float DegenerateLength = 1e-6f;
constexpr float SpecialStiffness = 0.85f;
constexpr int RoundsPerIteration = 4;

// The unit direction from a to b. Closer than this the two give no direction: a random one of the
// replayable system generator stands in, drawn again until it is long enough to normalise. The
// measured distance stays what the correction works with, so coincident particles part evenly.
ZVec3 DirectionOf(const ZVec3& d, float length) {
  if (length >= DegenerateLength) return d * (1.0f / length);
  ZVec3 random;
  float randomLength;
  do {
    float x = SysInterface->RandomFloatSigned(ZSRC);
    float y = SysInterface->RandomFloatSigned(ZSRC);
    float z = SysInterface->RandomFloatSigned(ZSRC);
    random = {x, y, z};
    randomLength = random.Length();
  } while (randomLength < DegenerateLength);
  return random * (1.0f / randomLength);
}

}  // namespace

template <typename Pair, typename Correct>
void ConstrainedParticleSystem::ForEachJoinedPair(Pair* pairs, s32 count, Correct correct) {
  for (s32 i = 0; i < count; ++i) {
    const Pair& pair = pairs[i];
    if (pair.Joins(m_numParticles)) correct(pair, m_particles[pair.first], m_particles[pair.second]);
  }
}

bool ConstrainedParticleSystem::HasRagdollBody() const {
  return m_skeletonLimits && m_numParticles >= RagdollParticleCount;
}

// Exact: afterwards the two are rest apart, b having moved by the share mA / (mA + mB) of the error.
void ConstrainedParticleSystem::DistancePass() {
  ForEachJoinedPair(m_constraints, m_numConstraints,
                    [](const ParticlePair& c, ConstrainedParticle& a, ConstrainedParticle& b) {
                      ZVec3 d = b.position - a.position;
                      float length = d.Length();
                      ZVec3 n = DirectionOf(d, length);
                      a.position += n * ((length - c.length) * b.mass / (a.mass + b.mass));
                      b.position = a.position + n * c.length;
                    });
}

// Only pushes apart: each correction closes 85 % of the shortfall, split by mass.
void ConstrainedParticleSystem::SpecialPass() {
  ForEachJoinedPair(m_specialConstraints, m_numSpecConstraints,
                    [](const ParticlePair& c, ConstrainedParticle& a, ConstrainedParticle& b) {
                      ZVec3 d = b.position - a.position;
                      float length = d.Length();
                      if (length > c.length) return;
                      ZVec3 n = DirectionOf(d, length);
                      float shortfall = (length - c.length) * SpecialStiffness / (a.mass + b.mass);
                      a.position += n * (shortfall * b.mass);
                      b.position -= n * (shortfall * a.mass);
                    });
}

void ConstrainedParticleSystem::Simulate(s32 iterations) {
  for (s32 i = 0; i < iterations; ++i) {
    if (HasRagdollBody()) ApplyJointLimits();
    for (int round = 0; round < RoundsPerIteration; ++round) {
      SpecialPass();
      DistancePass();
    }
  }
}

void ConstrainedParticleSystem::SatisfyDistanceConstraints() { DistancePass(); }
