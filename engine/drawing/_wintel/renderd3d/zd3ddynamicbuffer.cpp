/*
 * Appends batches to a write-only dynamic buffer. Create rewinds the positions, each Lock then
 * hands out the next range, and the base class's Unlock has to close it before another Lock
 * succeeds.
 */
#include "engine/drawing/_wintel/renderd3d/zd3ddynamicbuffer.h"

#include "platform/d3d8/device.h"

namespace {

constexpr u32 DynamicUsage = d3d8::Usage::Dynamic | d3d8::Usage::WriteOnly;

}  // namespace

// Restart is needed even when the base keeps the buffer it holds: the first lock then discards the
// old contents instead of appending to them.
bool ZD3DDynamicBuffer::CreateVertices(d3d8::Device* device, u32 capacity, u32 stride, u32 fvf) {
  Restart();
  return ZD3DBuffer::CreateVertices(device, capacity, stride, fvf, DynamicUsage);
}

bool ZD3DDynamicBuffer::CreateIndices(d3d8::Device* device, u32 capacity, u32 extraUsage) {
  Restart();
  if (!ZD3DBuffer::CreateIndices(device, capacity, DynamicUsage | extraUsage)) return false;
  GetIndexBuffer()->GetDesc(&m_indexDesc);
  return true;
}

void ZD3DDynamicBuffer::Restart() {
  m_writePosition = 0;
  m_batchStart = 0;
  m_discards = 0;
  m_discardNext = true;
}

u8* ZD3DDynamicBuffer::Lock(u32 n) {
  if (!IsCreated() || IsLocked() || n == 0 || n > GetCapacity()) return nullptr;
  u32 flags = d3d8::Lock::NoOverwrite | d3d8::Lock::NoSysLock;
  // A batch that would end exactly at the end also restarts. With capacity 100 and position 60, 39
  // items are appended at 60, but 40 discard and begin at 0.
  if (m_discardNext || m_writePosition + n >= GetCapacity()) {
    m_discardNext = false;
    ++m_discards;
    m_writePosition = 0;
    flags = d3d8::Lock::Discard | d3d8::Lock::NoSysLock;
  }
  u8* data = LockRange(m_writePosition * GetItemSize(), n * GetItemSize(), flags);
  if (!data) {
    // What the failed lock held is unknown: the next one starts the buffer again.
    m_discardNext = true;
    return nullptr;
  }
  m_batchStart = m_writePosition;
  m_writePosition += n;
  return data;
}
