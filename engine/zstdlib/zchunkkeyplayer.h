// A cursor over the elements of a chunk item (each beginning with its 32-bit integer time), played
// from a start time at a speed, once or looping.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZChunkKeyPlayer {
 public:
  // The item must hold one element at least; the element size is its data size over the count.
  // False, with nothing changed, for an item without elements.
  bool Init(const void* chunkItem, ZTime startTime, bool loop, float speed);
  // The playing position at a time: -1 past the last element's time when not looping, else the
  // position wrapped at that time.
  float GetPosition(ZTime time) const;

  u32 GetStride() const { return m_stride; }
  const u8* GetFirst() const { return m_first; }
  const u8* GetLast() const { return m_last; }

 private:
  u32 m_stride = 0;
  ZTime m_startTime = 0;
  float m_speed = 0.0f;
  u8 m_loop = 0;
  const u8* m_first = nullptr;
  const u8* m_last = nullptr;
};
