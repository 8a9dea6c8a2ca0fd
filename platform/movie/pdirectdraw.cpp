/*
 * Keeps every surface as a plain array of 32-bit pixels and blits between them on the CPU.
 * PDirectDraw makes surfaces once SetCooperativeLevel has bound an owner window, which may be
 * null. A blit to the primary surface first takes the window's current client area, then checks
 * the rectangles, stretches the pixels into its own buffer and hands that whole buffer to a
 * presenter for the window.
 */
#include "platform/movie/pdirectdraw.h"

#include <new>

#include "platform/movie/pmwindowpresenter.h"
#include "platform/win/pwinwindow.h"

namespace {

// Right and bottom edges are exclusive, so a rectangle may touch the bounds. Empty or inverted
// rectangles fail, which also keeps Stretch from dividing by zero.
bool Inside(const PMRect& r, const PMRect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom && r.left < r.right && r.top < r.bottom;
}

// Nearest-pixel stretch from the source rectangle to the destination rectangle (both in pixels of
// their buffers), sampling at the centres of the destination pixels.
void Stretch(const std::uint32_t* source, int sourceStride, const PMRect& s, std::uint32_t* dest,
             int destStride, const PMRect& d) {
  const long long sw = s.Width(), sh = s.Height(), dw = d.Width(), dh = d.Height();
  for (long long y = 0; y < dh; ++y) {
    // The centre of a destination row is (2y + 1) / (2dh) of the height, in whole numbers.
    // Stretching 2 rows to 4 gives 2/8, 6/8, 10/8 and 14/8, so rows 0, 0, 1, 1. As 2y + 1 stays
    // below 2dh, the result never reaches sh.
    const std::uint32_t* row = source + (s.top + (2 * y + 1) * sh / (2 * dh)) * sourceStride;
    std::uint32_t* out = dest + (d.top + y) * destStride + d.left;
    for (long long x = 0; x < dw; ++x) out[x] = row[s.left + (2 * x + 1) * sw / (2 * dw)];
  }
}

}  // namespace

PMResult PDirectDraw::Create(PDirectDraw** out) {
  if (!out) return PM_E_INVALIDARG;
  *out = new (std::nothrow) PDirectDraw();
  return *out ? PM_OK : PM_E_OUTOFMEMORY;
}

PMResult PDirectDraw::SetCooperativeLevel(PWindow* owner, std::uint32_t flags) {
  if (flags != PM_DDSCL_NORMAL) return PM_E_INVALIDARG;
  m_owner = owner;
  m_cooperative = true;
  return PM_OK;
}

PMResult PDirectDraw::CreateSurface(const PMSurfaceDesc* desc, PDrawSurface** out) {
  if (!desc || !out) return PM_E_INVALIDARG;
  *out = nullptr;
  if (!m_cooperative) return PM_E_NOCOOPERATIVELEVEL;
  // The primary surface takes its size from the window, so width and height in the description are
  // not looked at.
  if ((desc->flags & PM_DDSD_CAPS) && (desc->caps & PM_DDSCAPS_PRIMARYSURFACE)) {
    *out = new (std::nothrow) PDrawSurface(m_owner);
  } else {
    const std::uint32_t size = PM_DDSD_WIDTH | PM_DDSD_HEIGHT;
    if ((desc->flags & size) != size || desc->width <= 0 || desc->height <= 0 ||
        desc->width > PDrawSurface::MaxSize || desc->height > PDrawSurface::MaxSize) {
      return PM_E_INVALIDARG;
    }
    *out = new (std::nothrow) PDrawSurface(desc->width, desc->height);
  }
  return *out ? PM_OK : PM_E_OUTOFMEMORY;
}

PDrawSurface::PDrawSurface(int width, int height) { Resize(width, height); }

PDrawSurface::PDrawSurface(PWindow* owner) : m_primary(true), m_owner(owner) { FollowOwner(); }

PDrawSurface::~PDrawSurface() = default;

PMRect PDrawSurface::Bounds() const { return {m_left, m_top, m_left + m_width, m_top + m_height}; }

void PDrawSurface::Resize(int width, int height) {
  // An unchanged size keeps the pixels; a new size fills the whole buffer with opaque black.
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  m_pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
}

bool PDrawSurface::FollowOwner() {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!PlatformGetClientRectOnScreen(m_owner, &left, &top, &right, &bottom)) {
    // Without a window the surface becomes 0 x 0, so it holds no stale picture.
    Resize(0, 0);
    return false;
  }
  m_left = left;
  m_top = top;
  Resize(right > left ? right - left : 0, bottom > top ? bottom - top : 0);
  return true;
}

PMResult PDrawSurface::Blt(const PMRect* dest, PDrawSurface* source, const PMRect* sourceRect,
                           std::uint32_t) {
  if (!source) return PM_E_INVALIDARG;
  // The window may have moved or changed size since the last blit, so this must come before Bounds
  // is used. With no window the blit counts as done.
  if (m_primary && !FollowOwner()) return PM_OK;
  PMRect d = dest ? *dest : Bounds();
  PMRect s = sourceRect ? *sourceRect : source->Bounds();
  // Checked in each surface's own coordinates. With a client area from (100, 50) to (740, 530), a
  // destination of exactly that passes and becomes (0, 0) to (640, 480) in the buffer.
  if (!Inside(d, Bounds()) || !Inside(s, source->Bounds())) return PM_E_INVALIDRECT;
  // Both rectangles in pixels of their buffers.
  PMRect local = {d.left - m_left, d.top - m_top, d.right - m_left, d.bottom - m_top};
  PMRect from = {s.left - source->m_left, s.top - source->m_top, s.right - source->m_left,
                 s.bottom - source->m_top};
  Stretch(source->m_pixels.data(), source->m_width, from, m_pixels.data(), m_width, local);
  if (m_primary) {
    if (!m_presenter) m_presenter = std::make_unique<PMWindowPresenter>(m_owner);
    m_presenter->Present(m_pixels.data(), m_width, m_height, GetPitch());
  }
  return PM_OK;
}
