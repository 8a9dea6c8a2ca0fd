// The records of the template particles and the fixed pool that holds them.
//
// A particle is stored once, at birth, as a base point, a decay vector and three numbers; its
// position, size, angle and colour at any later moment follow from the elapsed time alone
// (particlelaw.h). Particles live in blocks of 64, each block belonging to one template and
// carrying the batch the renderer draws. The pool is 64 blocks taken from and given back to a stack
// of free block numbers: it never grows and never allocates after construction.
#pragma once

#include <bit>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// Nine 32-bit floats. The lowest bit of the death time's representation is the spin flag.
struct ParticleRecord {
  ZVec3 base;   // p0 - decay, p0 the start position
  ZVec3 decay;  // (terminal velocity - u0) / friction, u0 the start velocity
  float spawn;  // seconds
  float death;  // seconds, spin flag in its lowest bit
  float startAngle;
};
static_assert(sizeof(ParticleRecord) == 36);

// The death time with its lowest representation bit replaced by the flag.
inline float WithSpinFlag(float death, bool spin) {
  return std::bit_cast<float>((std::bit_cast<u32>(death) & ~1u) | (spin ? 1u : 0u));
}
inline bool SpinFlagOf(float death) { return (std::bit_cast<u32>(death) & 1u) != 0; }

// What the instanced particle primitive draws: one block's particles and copies of its template's
// values. In memory only; the count comes first, 0 meaning nothing to draw.
struct ParticleBatch {
  u32 count;  // the block's count as of its last update; 0 until then
  const ParticleRecord* particles;
  float time;  // seconds; the moment the particles are evaluated at
  float maxAge;
  float scale;
  float scaleGrow;
  float scaleAcc;
  float angleSpeed;
  float angleFactor;
  float angleSpeedAcc;
  float friction;
  ZVec3 terminalVelocity;
  const u32* ramp;          // the template's 128 packed colours
  const float* colourKeys;  // the template's 8 x 4 colour keys
};

struct ParticleBlock {
  static constexpr u32 Capacity = 64;
  u32 next;             // 1-based number of the template's next block, 0 for the last
  u32 count;            // particles in use, slots 0 .. count - 1
  float earliestDeath;  // seconds; no particle dies before; 0 forces a scan
  ParticleRecord particles[Capacity];
  ParticleBatch batch;
};

// 64 blocks and the stack of the free ones. Block numbers are 0-based here; the controller's lists
// keep them 1-based.
class ParticlePool {
 public:
  static constexpr int BlockCount = 64;

  // Every block free, the stack holding 0 .. 63 in ascending order, so 63 is taken first.
  ParticlePool();

  // A free block's number, taken from the top of the stack; -1 when every block is in use.
  int Take();
  // Puts the block back on top of the stack. A number out of range or already free is a failed
  // check and changes nothing.
  void Give(int number);
  ParticleBlock& Block(int number) { return m_blocks[number]; }
  int FreeCount() const { return m_freeCount; }

 private:
  bool IsFree(int number) const;

  ParticleBlock m_blocks[BlockCount];
  s32 m_free[BlockCount];
  s32 m_freeCount;
};
