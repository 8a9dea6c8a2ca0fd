// A two-dimensional image of a device: the swap chain's back buffer and depth buffer, an image
// surface in system memory, or one level of a texture. Surfaces with memory (image surfaces and the
// levels of managed textures) can be locked; render targets and depth buffers live on the backend.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/resource.h"

namespace d3d8 {

class Texture;

class Surface : public Resource {
 public:
  enum class Role { BackBuffer, DepthStencil, Image, TextureLevel };

  // A texture level counts its references on its texture; the swap chain's surfaces count the
  // caller's references separately and keep the device alive while the caller holds them.
  uint32_t AddRef() override;
  uint32_t Release() override;

  Result GetDesc(SurfaceDesc* desc) const;
  Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
  Result UnlockRect();

  Role GetRole() const { return m_role; }
  Texture* Container() const { return m_container; }
  uint32_t Level() const { return m_level; }
  Format GetFormat() const { return m_format; }
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  bool IsRenderTarget() const { return GetUsage() & Usage::RenderTarget; }
  bool IsLocked() const { return m_locked; }
  // False also when the memory asked for was refused (a surface too large for the allocator).
  bool HasMemory() const { return m_memory != nullptr; }
  uint8_t* Memory() { return m_memory.get(); }
  const uint8_t* Memory() const { return m_memory.get(); }
  uint32_t Pitch() const;
  // References the caller holds on a swap-chain surface.
  uint32_t Outstanding() const { return m_outstanding; }

  ~Surface() override;

 private:
  friend class Device;
  friend class Texture;
  Surface(Device* device, Role role, Format format, uint32_t width, uint32_t height, uint32_t usage,
          Pool pool, bool withMemory, Texture* container, uint32_t level);

  Result DoLock(LockedRect* locked, const Rect* rect, uint32_t flags);
  Result DoUnlock();
  // The binding reference a device takes when the surface becomes a render target.
  void AddBindingRef();
  void ReleaseBindingRef();

  Role m_role;
  Format m_format;
  uint32_t m_width, m_height;
  Texture* m_container;
  uint32_t m_level;
  std::unique_ptr<uint8_t[]> m_memory;  // zeroed; null without memory
  bool m_locked = false;
  uint32_t m_outstanding = 0;
};

}  // namespace d3d8
