// The closed-form laws of template particles: where a particle is, how fast it moves, how large,
// turned and coloured it is at a moment, computed from its birth record alone.
//
// Motion is the exact solution of dv/dt = g - k v: with vT = g / k, position(t) = B + vT t + D e^-kt
// and velocity(t) = vT - k D e^-kt, B and D being the record's base point and decay vector.
#pragma once

#include "engine/geomsbase/particlepool.h"

// A particle evaluated for drawing.
struct ParticleSample {
  ZVec3 position;
  float size;
  float angle;
  u32 colour;  // the ramp entry for its share of life
};

// Position and velocity of a particle at the age in seconds.
void ParticleMotionAt(const ParticleRecord& particle, float friction, const ZVec3& terminalVelocity,
                      float age, ZVec3* position, ZVec3* velocity);

// The particle at the batch's time, as the instanced particle primitive draws it. The ramp index is
// trunc(127 x age / life), kept within 0 .. 127 (a particle without life takes the last entry);
// colour 0 for a batch without ramp.
ParticleSample EvaluateParticle(const ParticleBatch& batch, const ParticleRecord& particle);
