/*
 * Locks a range or the whole of a static buffer, with m_whole telling the two kinds of open lock
 * apart.
 */
#include "engine/drawing/_wintel/renderd3d/zd3dstaticbuffer.h"

u8* ZD3DStaticBuffer::LockBytes(u32 offset, u32 size) {
  // Summed in 64 bits: offset 0xFFFFFFF0 plus 32 would wrap to 16 in 32 bits and pass.
  if (size == 0 || u64(offset) + size > u64(GetCount()) * GetItemSize()) return nullptr;
  u8* data = LockRange(offset, size, 0);
  // Makes LockAll return null while this range lock is open.
  if (data) m_whole = nullptr;
  return data;
}

u8* ZD3DStaticBuffer::LockAll() {
  if (IsLocked()) return m_whole;
  m_whole = GetCount() ? LockRange(0, GetCount() * GetItemSize(), 0) : nullptr;
  return m_whole;
}
