/*
 * Manages free block numbers as a stack, so the block given back last is taken next.
 */
#include "engine/geomsbase/particlepool.h"

#include "engine/system/zsyscom.h"

ParticlePool::ParticlePool() : m_blocks{}, m_freeCount(BlockCount) {
  for (int i = 0; i < BlockCount; ++i) m_free[i] = i;
}

int ParticlePool::Take() { return m_freeCount > 0 ? m_free[--m_freeCount] : -1; }

void ParticlePool::Give(int number) {
  // A number on the stack twice would give one block to two owners.
  if (!Z_CHECK(number >= 0 && number < BlockCount && !IsFree(number))) return;
  m_free[m_freeCount++] = number;
}

bool ParticlePool::IsFree(int number) const {
  for (int i = 0; i < m_freeCount; ++i)
    if (m_free[i] == number) return true;
  return false;
}
