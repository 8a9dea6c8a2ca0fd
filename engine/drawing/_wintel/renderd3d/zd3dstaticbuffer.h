// A large vertex or index buffer of the device resources that the strip drawers fill range by range
// (the ranges are handed out by the draw base's allocators). The drawers keep the whole buffer
// locked while they fill ranges (LockAll) and unlock it before they draw from it.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zd3dbuffer.h"

class ZD3DStaticBuffer : public ZD3DBuffer {
 public:
  // Memory for the byte range; null when the range lies outside the buffer or the lock fails.
  u8* LockBytes(u32 offset, u32 size);
  // The memory of the whole buffer, locked now unless a whole lock is open already; null when the
  // lock fails or a range lock is open.
  u8* LockAll();

 private:
  u8* m_whole = nullptr;  // the open whole lock's memory
};
