/*
 * Computes a particle's state directly from its birth record and the elapsed time. No state is
 * kept between calls, so moments can be evaluated in any order and a skipped frame costs no
 * accuracy.
 */
#include "engine/geomsbase/particlelaw.h"

#include <cmath>

namespace {

constexpr int RampLast = 127;

int RampIndex(float age, float life) {
  // The negated comparisons also catch NaN, here and below, so the conversion to int only sees
  // values inside the ramp. Example: age 1 of life 4 gives 31.75, entry 31.
  if (!(life > 0.0f)) return RampLast;
  float share = float(RampLast) * age / life;
  if (!(share > 0.0f)) return 0;
  return share >= float(RampLast) ? RampLast : int(share);
}

}  // namespace

void ParticleMotionAt(const ParticleRecord& particle, float friction, const ZVec3& terminalVelocity,
                      float age, ZVec3* position, ZVec3* velocity) {
  // At age 0 the factor is 1, so the position is base + decay, the start point, and the velocity
  // is the start velocity.
  float decay = std::exp(-friction * age);
  *position = particle.base + terminalVelocity * age + particle.decay * decay;
  *velocity = terminalVelocity - particle.decay * (friction * decay);
}

ParticleSample EvaluateParticle(const ParticleBatch& batch, const ParticleRecord& particle) {
  float t = batch.time - particle.spawn;
  float decay = std::exp(-batch.friction * t);
  // The flag sits in the death time's lowest bit and reverses the whole turn, but not the start
  // angle.
  float spin = SpinFlagOf(particle.death) ? -1.0f : 1.0f;
  ParticleSample sample;
  sample.position = particle.base + particle.decay * decay + batch.terminalVelocity * t;
  sample.size = batch.scale + batch.scaleGrow * t + 0.5f * batch.scaleAcc * t * t;
  sample.angle = particle.startAngle + spin * (batch.angleSpeed * t + batch.angleFactor * t * t +
                                               0.5f * batch.angleSpeedAcc * t * t * t);
  sample.colour = batch.ramp ? batch.ramp[RampIndex(t, particle.death - particle.spawn)] : 0;
  return sample;
}
