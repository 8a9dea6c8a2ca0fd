#include "engine/drawing/_wintel/renderd3d/zd3dstaticbuffer.h"

u8* ZD3DStaticBuffer::LockBytes(u32 offset, u32 size) {
  if (size == 0 || u64(offset) + size > u64(GetCount()) * GetItemSize()) return nullptr;
  return LockRange(offset, size, 0);
}
