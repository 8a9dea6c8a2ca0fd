/*
 * Builds a mip chain as one Surface per level and forwards calls on a level to its surface. Locks
 * and unlocks are recorded with the device first, then the level number is checked and the surface
 * does the work. A bit mask of changed levels grows through MarkDirty and is handed over and
 * emptied by TakeDirtyLevels.
 */
#include "platform/d3d8/texture.h"

#include "platform/d3d8/device.h"
#include "platform/d3d8/formatinfo.h"

namespace d3d8 {

Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                 Format format, Pool pool)
    : Resource(device, ResourceType::Texture, pool, usage, true), m_format(format) {
  bool withMemory = pool != Pool::Default;
  for (uint32_t i = 0; i < levels; ++i)
    m_levels.emplace_back(new Surface(device, Surface::Role::TextureLevel, format, MipDimension(width, i),
                                      MipDimension(height, i), usage, pool, withMemory, this, i));
  // Levels in memory start as zeros that the backend has not seen yet.
  m_dirtyLevels = withMemory ? (1u << levels) - 1 : 0;
}

Texture::~Texture() = default;

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= GetLevelCount()) return Result::InvalidCall;
  return m_levels[level]->GetDesc(desc);
}

Result Texture::GetSurfaceLevel(uint32_t level, Surface** out) {
  if (!out || level >= GetLevelCount()) return Result::InvalidCall;
  // A level counts its references on its texture, so this reference is the one the caller gives
  // back by releasing the surface.
  AddRef();
  *out = m_levels[level].get();
  return Result::Ok;
}

Result Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  // A lock of the whole level records an empty rectangle.
  Rect r = rect ? *rect : Rect{0, 0, 0, 0};
  // Comes before the level check, so a call with a bad level is recorded too; a failed record ends
  // the call unlocked.
  if (Result res = GetDevice()->Record(
          CallId::LockTextureRect,
          {level, flags, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)}, this);
      Failed(res))
    return res;
  if (level >= GetLevelCount()) return Result::InvalidCall;
  return m_levels[level]->DoLock(locked, rect, flags);
}

Result Texture::UnlockRect(uint32_t level) {
  if (Result r = GetDevice()->Record(CallId::UnlockTextureRect, {level}, this); Failed(r)) return r;
  if (level >= GetLevelCount()) return Result::InvalidCall;
  return m_levels[level]->DoUnlock();
}

uint32_t Texture::TakeDirtyLevels() {
  // Reading also clears: a second call with no write in between returns 0.
  uint32_t d = m_dirtyLevels;
  m_dirtyLevels = 0;
  return d;
}

}  // namespace d3d8
