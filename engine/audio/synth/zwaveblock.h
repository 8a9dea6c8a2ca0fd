// One of the scene's wave files held whole in engine memory, with its size. The holder owns the
// block: it is freed when another takes its place, on Free and when the holder goes; Take hands it
// over to a new holder.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZWaveBlock {
 public:
  ZWaveBlock() = default;
  ZWaveBlock(const ZWaveBlock&) = delete;
  ZWaveBlock& operator=(const ZWaveBlock&) = delete;
  ~ZWaveBlock() { Free(); }

  // The block; null when none is held.
  const u8* Data() const { return m_data; }
  // Its size; 0 when none is held.
  u32 Size() const { return m_size; }
  // Holds the block (engine memory) in place of the one before; a null block holds nothing.
  void Give(u8* block, u32 size);
  // Hands the block and its size over; nothing is held afterwards.
  u8* Take(u32* size);
  void Free();

 private:
  u8* m_data = nullptr;
  u32 m_size = 0;
};
