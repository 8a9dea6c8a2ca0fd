// The render window as the scene sees it: a window object that draws the cameras attached to it as
// its root geoms, in the order of their sort values. Kept to what cameras ask of it until the
// drawing core's views are built on it: the lookup in the system's window list, the root geoms and
// their sort values, the render target's size, the camera-set-changed notification and the two
// layout flags the cameras' aspect modes read.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zwindows/zwindowobject.h"

class ZGEOM;

class ZRenderDraw : public ZWindowObject {
 public:
  static constexpr int DefaultWidth = 640;
  static constexpr int DefaultHeight = 480;

  // The n-th render window (1-based) of the system interface's window-object list; null when the
  // list has fewer.
  static ZRenderDraw* GetRenderWindow(int n);

  // Attaches the geom as a root geom with the sort value; a geom attached already takes the value.
  virtual void AddRootGeom(ZGEOM* geom, s32 sortValue);
  virtual bool RemoveRootGeom(ZGEOM* geom);
  virtual bool HasRootGeom(ZGEOM* geom);
  // False when the geom is no root geom of the window.
  virtual bool SetRootGeomSort(ZGEOM* geom, s32 sortValue);
  // The root geoms that still exist, lowest sort value first; references that no longer resolve
  // are dropped on the way.
  virtual std::vector<ZGEOM*> GetRootGeoms();
  // A camera's rendering switch changed: the window's camera set is to be gathered again.
  virtual void OnCameraSetChanged() { ++m_cameraSetChanges; }

  // The render target in pixels.
  virtual int GetWidth() { return m_width; }
  virtual int GetHeight() { return m_height; }
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  bool GetClientSize(int* width, int* height) override;

  // Layout: the picture is drawn for a wide screen; the screen is split between players.
  u8 GetWideFlag() const { return m_wide; }
  void SetWideFlag(bool on) { m_wide = on ? 1 : 0; }
  u8 GetSplitFlag() const { return m_split; }
  void SetSplitFlag(bool on) { m_split = on ? 1 : 0; }

  u32 GetCameraSetChanges() const { return m_cameraSetChanges; }

 private:
  struct RootGeom {
    u32 ref;
    s32 sortValue;
  };
  RootGeom* FindRoot(u32 ref);
  void SortRoots();

  std::vector<RootGeom> m_roots;
  int m_width = DefaultWidth;
  int m_height = DefaultHeight;
  u8 m_wide = 0;
  u8 m_split = 0;
  u32 m_cameraSetChanges = 0;
};
