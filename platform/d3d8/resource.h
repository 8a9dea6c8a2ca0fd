// Base of every object a device creates: buffers, textures and surfaces. A resource keeps its
// device alive, and carries the backend's own data for it (GL names and the like).
#pragma once

#include <memory>

#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/refcounted.h"

namespace d3d8 {

class Device;

// What a backend attaches to a resource; deleted with the resource, while its device still exists.
class BackendData {
 public:
  virtual ~BackendData() = default;
};

class Resource : public RefCounted {
 public:
  ResourceType Type() const { return m_type; }
  Pool GetPool() const { return m_pool; }
  uint32_t GetUsage() const { return m_usage; }
  Device* GetDevice() const { return m_device; }

  BackendData* Backend() const { return m_backend.get(); }
  void SetBackend(std::unique_ptr<BackendData> data) { m_backend = std::move(data); }

 protected:
  // A tracked resource counts in the device's checks at reset and holds a reference to the device;
  // parts of other objects (texture levels, the swap chain's surfaces) are not tracked.
  Resource(Device* device, ResourceType type, Pool pool, uint32_t usage, bool tracked);
  ~Resource() override;

 private:
  friend class Device;
  Device* m_device;
  ResourceType m_type;
  Pool m_pool;
  uint32_t m_usage;
  bool m_tracked;
  std::unique_ptr<BackendData> m_backend;
  Resource* m_prev = nullptr;
  Resource* m_next = nullptr;
};

}  // namespace d3d8
