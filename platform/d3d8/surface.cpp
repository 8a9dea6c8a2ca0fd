/*
 * Implements surfaces whose role decides who counts their references: an image counts its own, a
 * texture level passes them on to its texture, and other roles count them in m_outstanding and
 * hold the device once for each. Pixel memory is optional, and a lock hands out a pointer into it,
 * one lock at a time. LockRect and UnlockRect record the call first and leave the work to DoLock
 * and DoUnlock, which do not record.
 */
#include "platform/d3d8/surface.h"

#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formatinfo.h"
#include "platform/d3d8/texture.h"

namespace d3d8 {

namespace {
constexpr uint32_t kSurfaceLockFlags = Lock::ReadOnly | Lock::NoSysLock | Lock::NoDirtyUpdate | Lock::Discard;

bool ValidLockRect(const Rect& r, uint32_t width, uint32_t height, Format format) {
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom) return false;
  // The casts cannot wrap: left and top are not negative here, and right and bottom are greater
  // still.
  if (uint32_t(r.right) > width || uint32_t(r.bottom) > height) return false;
  // Compressed formats store blocks of 4x4 pixels, so a lock must start on a block: left 4 and top
  // 6 give 6 & 3 = 2 and are refused.
  return !IsBlockCompressed(format) || ((r.left | r.top) & 3) == 0;
}
}  // namespace

Surface::Surface(Device* device, Role role, Format format, uint32_t width, uint32_t height, uint32_t usage,
                 Pool pool, bool withMemory, Texture* container, uint32_t level)
    : Resource(device, ResourceType::Surface, pool, usage, role == Role::Image),
      m_role(role),
      m_format(format),
      m_width(width),
      m_height(height),
      m_container(container),
      m_level(level) {
  // The global allocator hands back null for what it refuses: the surface is then made without memory.
  if (withMemory) m_memory.reset(new (std::nothrow) uint8_t[FormatSurfaceSize(format, width, height)]());
}

Surface::~Surface() = default;

uint32_t Surface::AddRef() {
  switch (m_role) {
    case Role::TextureLevel:
      return m_container->AddRef();
    case Role::Image:
      return RefCounted::AddRef();
    default:
      GetDevice()->AddInternalRef();
      return ++m_outstanding;
  }
}

uint32_t Surface::Release() {
  switch (m_role) {
    case Role::TextureLevel:
      return m_container->Release();
    case Role::Image:
      return RefCounted::Release();
    default: {
      // A surplus release must stop here, or it would drop a device reference that this surface
      // does not hold.
      if (m_outstanding == 0) return 0;
      uint32_t left = --m_outstanding;
      // May end the device, and with it this surface: nothing of this object is used afterwards.
      GetDevice()->ReleaseInternalRef();
      return left;
    }
  }
}

// A bound level keeps its whole texture alive through the internal count, which leaves the
// caller's public count unchanged.
void Surface::AddBindingRef() {
  if (m_role == Role::TextureLevel) m_container->AddInternalRef();
}

void Surface::ReleaseBindingRef() {
  if (m_role == Role::TextureLevel) m_container->ReleaseInternalRef();
}

uint32_t Surface::Pitch() const { return FormatPitch(m_format, m_width); }

Result Surface::GetDesc(SurfaceDesc* desc) const {
  if (!desc) return Result::InvalidCall;
  *desc = SurfaceDesc{m_format,
                      ResourceType::Surface,
                      GetUsage(),
                      GetPool(),
                      FormatSurfaceSize(m_format, m_width, m_height),
                      MultiSampleType::None,
                      m_width,
                      m_height};
  return Result::Ok;
}

Result Surface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
  // A lock of the whole surface records an empty rectangle.
  Rect r = rect ? *rect : Rect{0, 0, 0, 0};
  if (Result res = GetDevice()->Record(
          CallId::LockSurfaceRect,
          {flags, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)}, this);
      Failed(res))
    return res;
  return DoLock(locked, rect, flags);
}

Result Surface::UnlockRect() {
  if (Result r = GetDevice()->Record(CallId::UnlockSurfaceRect, {}, this); Failed(r)) return r;
  return DoUnlock();
}

Result Surface::DoLock(LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (!locked || !HasMemory() || m_locked || (flags & ~kSurfaceLockFlags)) return Result::InvalidCall;
  uint32_t left = 0, top = 0;
  if (rect) {
    if (!ValidLockRect(*rect, m_width, m_height, m_format)) return Result::InvalidCall;
    left = uint32_t(rect->left);
    top = uint32_t(rect->top);
  }
  locked->pitch = int32_t(Pitch());
  // On an A8R8G8B8 surface 64 pixels wide with tightly packed rows, left 8 and top 2 give 2 * 256
  // + 32 = 544 bytes.
  locked->bits = m_memory.get() + size_t(FormatRows(m_format, top)) * Pitch() + FormatPitch(m_format, left);
  m_locked = true;
  // The level is marked when the lock is taken, not at unlock; read-only and NoDirtyUpdate locks
  // leave the mark alone.
  if (m_container && !(flags & (Lock::ReadOnly | Lock::NoDirtyUpdate))) m_container->MarkDirty(m_level);
  return Result::Ok;
}

Result Surface::DoUnlock() {
  if (!m_locked) return Result::InvalidCall;
  m_locked = false;
  return Result::Ok;
}

}  // namespace d3d8
