/*
 * Lends out pointers into the bytes held in memory and gathers the locked ranges into one span,
 * which TakeDirty hands over and resets. Lock and Unlock first pass through the device's Record,
 * whose failure ends them with nothing changed.
 */
#include "platform/d3d8/buffer.h"

#include "platform/d3d8/device.h"

namespace d3d8 {

Buffer::Buffer(Device* device, ResourceType type, uint32_t length, uint32_t usage, Pool pool, CallId lockCall,
               CallId unlockCall)
    : Resource(device, type, pool, usage, true),
      m_bytes(length, 0),
      m_lockCall(lockCall),
      m_unlockCall(unlockCall) {}

Result Buffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
  if (Result r = GetDevice()->Record(m_lockCall, {offset, size, flags}, this); Failed(r)) return r;
  if (!data || (flags & ~Lock::All)) return Result::InvalidCall;
  uint32_t length = Length();
  if (offset > length) return Result::InvalidCall;
  if (size == 0) size = length - offset;
  // Summed in 64 bits, since offset 16 with size 0xFFFFFFF8 would wrap to 8 and pass.
  if (uint64_t(offset) + size > length) return Result::InvalidCall;
  ++m_lockCount;
  *data = m_bytes.data() + offset;
  if (flags & Lock::ReadOnly) return Result::Ok;
  if (!m_hasDirty) {
    m_dirty = DirtyRange{offset, offset + size, false};
    m_hasDirty = true;
  } else {
    // Grows one span over any gap: locks of 0 to 16 and 32 to 48 give 0 to 48.
    if (offset < m_dirty.begin) m_dirty.begin = offset;
    if (offset + size > m_dirty.end) m_dirty.end = offset + size;
  }
  if (flags & Lock::Discard) m_dirty.discard = true;
  return Result::Ok;
}

Result Buffer::Unlock() {
  if (Result r = GetDevice()->Record(m_unlockCall, {}, this); Failed(r)) return r;
  if (m_lockCount == 0) return Result::InvalidCall;
  --m_lockCount;
  return Result::Ok;
}

bool Buffer::TakeDirty(DirtyRange* range) {
  if (!m_hasDirty) return false;
  *range = m_dirty;
  m_hasDirty = false;
  return true;
}

}  // namespace d3d8
