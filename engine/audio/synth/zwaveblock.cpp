/*
 * Holds one owned memory block and keeps its pointer and size in step.
 */
#include "engine/audio/synth/zwaveblock.h"

#include "engine/zstdlib/zmalloc.h"

void ZWaveBlock::Give(u8* block, u32 size) {
  // The old block is freed first, so the new one must be a different block.
  Free();
  m_data = block;
  m_size = block ? size : 0;
}

u8* ZWaveBlock::Take(u32* size) {
  u8* block = m_data;
  *size = m_size;
  m_data = nullptr;
  m_size = 0;
  return block;
}

void ZWaveBlock::Free() {
  EngineFree(m_data);
  m_data = nullptr;
  m_size = 0;
}
