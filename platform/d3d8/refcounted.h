// Reference counting of device objects. Public references are the ones callers take and drop with
// AddRef and Release; internal references are the device's own (bound textures and buffers, a
// resource's hold on its device). An object is deleted when both reach zero, so nothing the device
// still uses can go away under it, and a caller's last Release can still let go of bound objects.
#pragma once

#include <cstdint>

namespace d3d8 {

class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  virtual uint32_t AddRef();
  virtual uint32_t Release();

  void AddInternalRef() { ++m_internal; }
  void ReleaseInternalRef();
  uint32_t PublicRefs() const { return m_public; }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

  // Called once the last public reference is gone; the object is still alive during the call.
  virtual void OnFinalRelease() {}

 private:
  void DeleteIfUnused();

  uint32_t m_public = 1;
  uint32_t m_internal = 0;
};

// Holds one public reference and drops it at the end of the scope.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : m_p(p) {}
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { Reset(); }
  void Reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  T** operator&() {
    Reset();
    return &m_p;
  }
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

}  // namespace d3d8
