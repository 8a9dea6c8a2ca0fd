// A mip-mapped two-dimensional texture. Managed textures keep every level in memory and tell the
// backend which levels changed; default-pool render-target textures live on the backend only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/resource.h"
#include "platform/d3d8/surface.h"

namespace d3d8 {

class Texture : public Resource {
 public:
  uint32_t GetLevelCount() const { return uint32_t(m_levels.size()); }
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  Result GetSurfaceLevel(uint32_t level, Surface** out);
  Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  Result UnlockRect(uint32_t level);

  Format GetFormat() const { return m_format; }
  uint32_t Width() const { return m_levels[0]->Width(); }
  uint32_t Height() const { return m_levels[0]->Height(); }
  Surface* LevelSurface(uint32_t level) const { return m_levels[level].get(); }
  bool IsRenderTarget() const { return GetUsage() & Usage::RenderTarget; }

  // Levels written since the last call, one bit per level.
  uint32_t TakeDirtyLevels();
  void MarkDirty(uint32_t level) { m_dirtyLevels |= 1u << level; }

 private:
  friend class Device;
  Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
          Pool pool);
  ~Texture() override;

  Format m_format;
  std::vector<std::unique_ptr<Surface>> m_levels;
  uint32_t m_dirtyLevels;
};

}  // namespace d3d8
