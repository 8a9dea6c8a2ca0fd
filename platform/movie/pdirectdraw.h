// The display objects of the movie stand-in: a display object bound to an owner window, its primary
// surface (the owner window's client area, in screen coordinates) and offscreen surfaces the
// pictures are decoded into. Blits copy rectangles between them, stretching as needed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/movie/pmovietypes.h"

struct PWindow;
class PMWindowPresenter;
class PDrawSurface;

class PDirectDraw : public PMObject {
 public:
  static PMResult Create(PDirectDraw** out);

  // Windowed use of the owner window (null: no window, nothing is shown); only PM_DDSCL_NORMAL.
  PMResult SetCooperativeLevel(PWindow* owner, std::uint32_t flags);
  // A primary surface (PM_DDSCAPS_PRIMARYSURFACE) or an offscreen surface of the described size.
  PMResult CreateSurface(const PMSurfaceDesc* desc, PDrawSurface** out);

 private:
  PDirectDraw() = default;

  bool m_cooperative = false;
  PWindow* m_owner = nullptr;
};

class PDrawSurface : public PMObject {
 public:
  static constexpr int MaxSize = 16384;

  // Copies the source rectangle into the destination rectangle, stretched to it. Null rectangles
  // mean the whole surface. On the primary surface the destination is in screen coordinates and
  // must lie inside the owner window's client area; without a window nothing is drawn.
  PMResult Blt(const PMRect* dest, PDrawSurface* source, const PMRect* sourceRect, std::uint32_t flags);

  bool IsPrimary() const { return m_primary; }
  // The pixels (0xAARRGGBB words): of the picture, or of the client area for the primary surface.
  std::uint32_t* GetPixels() { return m_pixels.data(); }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetPitch() const { return m_width * 4; }

 private:
  friend class PDirectDraw;
  PDrawSurface(int width, int height);
  explicit PDrawSurface(PWindow* owner);
  ~PDrawSurface() override;

  // The surface's extent in its own coordinates (screen coordinates for the primary surface).
  PMRect Bounds() const;
  // The primary surface follows the owner window's client area; false without a window.
  bool FollowOwner();
  void Resize(int width, int height);

  bool m_primary = false;
  PWindow* m_owner = nullptr;
  int m_left = 0;
  int m_top = 0;
  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
  std::unique_ptr<PMWindowPresenter> m_presenter;
};
