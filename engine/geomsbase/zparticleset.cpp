/*
 * Moves a fixed set of particles through the unit box and records how each one crossed its faces.
 * Init fills two parallel arrays, one with what Data hands out and one with velocity and wrap
 * history, then runs Step a fixed number of times. Step pushes a code into the history at a wrap,
 * and DecodePath turns that history into the particle's cell mask.
 */
#include "engine/geomsbase/zparticleset.h"

#include <bit>
#include <cmath>

namespace {

constexpr int InitialSteps = 100;
const s32 OnePattern = std::bit_cast<s32>(1.0f);

// Maps 0 .. 32767 to -1 .. about 1.00006, so a start position can lie just above 1; Step brings it
// back.
float Signed(const std::function<s32()>& random) { return float(random()) / 16383.0f - 1.0f; }

}  // namespace

void ParticleSet::TextureStrip(int index, int count, bool streaks, float* start, float* end) {
  int strip = index & 3;
  // With 10 streaks, indices 0-3 take strip 0, 4-6 strip 1, 7-8 strip 2 and 9 strip 3.
  if (streaks) {
    // Most streaks use the first strip, fewer each following one.
    if (index < int(0.4 * count))
      strip = 0;
    else if (index < int(0.7 * count))
      strip = 1;
    else if (index < int(0.9 * count))
      strip = 2;
    else
      strip = 3;
  }
  *start = 0.25f * float(strip);
  *end = 0.25f * float(strip + 1);
}

void ParticleSet::Init(const Settings& settings, const std::function<s32()>& random) {
  m_speedScale = settings.speedScale;
  size_t count = size_t(settings.count < 0 ? 0 : settings.count);
  m_particles.assign(count, ZWeatherParticle{});
  m_motion.assign(count, Motion{});
  for (size_t i = 0; i < count; ++i) {
    ZVec3 r;
    // The draw order y, x, z decides which random number lands on which axis; changing it gives
    // another set for the same source.
    r.y = Signed(random);
    r.x = Signed(random);
    r.z = Signed(random);
    Motion& motion = m_motion[i];
    for (int k = 0; k < 3; ++k) motion.velocity[k] = r[k] * settings.spawnMul[k] + settings.spawnAdd[k];
    ZWeatherParticle& p = m_particles[i];
    for (int k = 0; k < 3; ++k) p.pos[k] = std::fabs(Signed(random));
    p.size = settings.size;
    TextureStrip(int(i), int(count), Streaks(), &p.vStart, &p.vEnd);
  }
  for (int i = 0; i < InitialSteps; ++i) Step(1.0f);
}

void ParticleSet::Step(float step) {
  for (size_t i = 0; i < m_particles.size(); ++i) {
    ZWeatherParticle& p = m_particles[i];
    Motion& motion = m_motion[i];
    p.pos += motion.velocity * step;
    if (Streaks()) p.streak = motion.velocity * m_speedScale;
    bool wrapped = false;
    for (int k = 0; k < 3; ++k) {
      // Judged on the bit pattern: -0.0 is negative and wraps, 1.0 itself stays.
      s32 bits = std::bit_cast<s32>(p.pos[k]);
      // One box length is taken off per axis and step, so a particle moving further than that in
      // one step stays outside until later steps.
      if (bits > OnePattern) {
        p.pos[k] -= 1.0f;
        motion.history = motion.history * 8u + u32(2 * k + 1);
      } else if (bits < 0) {
        p.pos[k] += 1.0f;
        motion.history = motion.history * 8u + u32(2 * k);
      } else {
        continue;
      }
      wrapped = true;
    }
    if (!wrapped) continue;
    p.pathMask = DecodePath(motion.history);
    p.pathMaskHigh = p.pathMask >> 16;
  }
}

u32 ParticleSet::DecodePath(u32 history) {
  int cell[3] = {1, 1, 1};
  u32 bits = 0;
  // The newest move sits in the low bits, so the walk goes back in time from the centre cell.
  // History 1 (x down) marks bit 12; the zero bits above it read as x up and mark 13 and 14, then
  // leave the grid: 0x7000.
  for (int move = 0; move < MaxDecodedMoves; ++move, history >>= 3) {
    u32 code = history & 7u;
    if (code < 6) cell[code / 2] += (code & 1u) ? -1 : 1;
    if (cell[0] < 0 || cell[0] > 2 || cell[1] < 0 || cell[1] > 2 || cell[2] < 0 || cell[2] > 2) break;
    bits |= 1u << (cell[0] + 3 * cell[1] + 9 * cell[2]);
  }
  return bits ? bits : NoPath;
}
