// Common part of vertex and index buffers: the bytes in memory and the lock protocol. Locks may nest;
// the backend takes the range written since it last looked (and whether a lock discarded).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/callid.h"
#include "platform/d3d8/resource.h"

namespace d3d8 {

class Buffer : public Resource {
 public:
  Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
  Result Unlock();

  uint32_t Length() const { return uint32_t(m_bytes.size()); }
  bool IsLocked() const { return m_lockCount > 0; }
  const uint8_t* Data() const { return m_bytes.data(); }

  struct DirtyRange {
    uint32_t begin = 0, end = 0;
    bool discard = false;
  };
  // The range written since the last call; false when nothing was written.
  bool TakeDirty(DirtyRange* range);

 protected:
  Buffer(Device* device, ResourceType type, uint32_t length, uint32_t usage, Pool pool, CallId lockCall,
         CallId unlockCall);

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_lockCount = 0;
  DirtyRange m_dirty;
  bool m_hasDirty = false;
  CallId m_lockCall, m_unlockCall;
};

}  // namespace d3d8
