#include "platform/d3d8/resource.h"

#include "platform/d3d8/device.h"

namespace d3d8 {

Resource::Resource(Device* device, ResourceType type, Pool pool, uint32_t usage, bool tracked)
    : m_device(device), m_type(type), m_pool(pool), m_usage(usage), m_tracked(tracked) {
  if (!m_tracked) return;
  m_device->AddInternalRef();
  m_device->Track(this);
}

Resource::~Resource() {
  // Backend data goes first: it may need the device (a GL context) to let go of its objects.
  m_backend.reset();
  if (!m_tracked) return;
  m_device->Untrack(this);
  m_device->ReleaseInternalRef();
}

}  // namespace d3d8
