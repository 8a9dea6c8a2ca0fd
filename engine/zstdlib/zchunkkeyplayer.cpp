/*
 * Turns a clock time into a playing position over a chunk item's elements, using the start time,
 * speed and last element that Init stored.
 */
#include "engine/zstdlib/zchunkkeyplayer.h"

#include <algorithm>
#include <cmath>

#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zlittleendian.h"

bool ZChunkKeyPlayer::Init(const void* chunkItem, ZTime startTime, bool loop, float speed) {
  u32 count = ChunkImageItemCount(chunkItem);
  u32 stride = count ? ChunkImageDataSize(chunkItem) / count : 0;
  if (stride < 4) return false;
  m_startTime = startTime;
  m_speed = speed;
  m_loop = loop;
  m_stride = stride;
  m_first = ChunkImageData(chunkItem);
  m_last = m_first + size_t(count - 1) * stride;
  return true;
}

// At speed 1 from start 0, time 2560 gives 2560 * 1024 >> 10 = 2560, or position 2.5; with a last
// time of 2 that loops to 0.5, or gives -1 when played once.
float ZChunkKeyPlayer::GetPosition(ZTime time) const {
  // Null until an Init has succeeded.
  if (!m_last) return -1.0f;
  s64 perTick = s64(std::trunc(std::clamp(m_speed * 1024.0f, -2147483648.0f, 2147483647.0f)));
  float position = float((s64(time) - s64(m_startTime)) * perTick >> 10) / 1024.0f;
  float lastTime = float(s32(LoadLE32(m_last)));
  if (!m_loop && lastTime < position) return -1.0f;
  return lastTime != 0.0f ? std::fmod(position, lastTime) : 0.0f;
}
