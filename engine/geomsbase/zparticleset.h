// The particles of a weather box: a fixed set moving in the unit box [0, 1]^3 that wraps on every
// face, so the set repeats seamlessly when replicated. Each particle remembers the faces it wrapped
// through as a 3-bit-per-move history, decoded into a mask of the 3 x 3 x 3 neighbour cells it came
// through.
#pragma once

#include <functional>
#include <vector>

#include "engine/geomsbase/zweatherbatch.h"

class ParticleSet {
 public:
  static constexpr s32 MaxParticles = 65536;
  // History codes: 0/1 x up/down, 2/3 y, 4/5 z.
  static constexpr int MaxDecodedMoves = 10;
  static constexpr u32 NoPath = 0x7FFFFFFF;

  struct Settings {
    ZVec3 spawnMul = {};  // box units per 1/60 s
    ZVec3 spawnAdd = {};
    float speedScale = 0.0f;
    float size = 10.0f;
    s32 count = 0;
  };

  // Velocities and positions drawn from the source (0 .. 32767), then 100 unit steps.
  void Init(const Settings& settings, const std::function<s32()>& random);
  void Step(float step);

  static u32 DecodePath(u32 history);

  int Count() const { return int(m_particles.size()); }
  bool Streaks() const { return m_speedScale != 0.0f; }
  ZWeatherParticle& Particle(int i) { return m_particles[size_t(i)]; }
  const ZWeatherParticle* Data() const { return m_particles.data(); }
  ZVec3& Velocity(int i) { return m_motion[size_t(i)].velocity; }
  u32 History(int i) const { return m_motion[size_t(i)].history; }

 private:
  struct Motion {
    ZVec3 velocity;
    u32 history;
  };
  static void TextureStrip(int index, int count, bool streaks, float* start, float* end);

  std::vector<ZWeatherParticle> m_particles;
  std::vector<Motion> m_motion;
  float m_speedScale = 0.0f;
};
