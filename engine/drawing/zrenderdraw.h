// The render window as the scene sees it: a window object that draws the cameras attached to it as
// its root geoms, in the order of their sort values. Kept to what cameras and the scene loading ask
// of it until the drawing core's views are built on it: the lookup in the system's window list, the
// root geoms and their sort values (kept per pushed scene), the render target's size, the
// camera-set-changed notification, the two layout flags the cameras' aspect modes read, the draw
// base it owns with the release, restore and flush that go with every scene change, the
// load-progress bar and the screenshot.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zwindows/zwindowobject.h"

class ZBaseGeom;
class ZDrawBase;
class ZGEOM;
class ZLoadGame;
class ZSaveGame;

// A window's root geoms as a whole: a pushed scene keeps them while the scene above runs with its
// own.
struct ZRootGeomTable {
  struct Entry {
    u32 ref;
    s32 sortValue;
  };
  std::vector<Entry> entries;
};

class ZRenderDraw : public ZWindowObject {
 public:
  static constexpr int DefaultWidth = 640;
  static constexpr int DefaultHeight = 480;

  // Links the window into the system interface's list, in front of the render windows there and
  // behind the other window objects (which keep the window's messages and the mouse), with a draw
  // base of its own.
  ZRenderDraw();
  ~ZRenderDraw() override;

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
  // The n-th root geom's GeomRef (from 0) after dropping those that no longer resolve; 0 past the
  // end.
  virtual u32 GetRootGeom(int index);
  // The sort value of the n-th root geom (from 0) of the same list; 0 past the end.
  s32 GetRootGeomSort(int index);
  // Hands the root geoms over, leaving the window without any, and takes a table back (null: an
  // empty one); the window deletes the table it is given.
  ZRootGeomTable* TakeRootGeomTable();
  void SetRootGeomTable(ZRootGeomTable* table);
  // The root geoms in a saved game, as a sorted table: count, then each GeomRef with its sort
  // value. A table that cannot be read whole leaves the window's as it was and answers false.
  virtual void SaveRootGeoms(ZSaveGame* writer);
  virtual bool LoadRootGeoms(ZLoadGame* reader);
  // A camera's rendering switch changed: the window's camera set is to be gathered again.
  virtual void OnCameraSetChanged() { ++m_cameraSetChanges; }
  // What the node draws changed (a room's static members, for a room's node): its draw record is to
  // be built again. The base keeps no draw records.
  virtual void MarkNodeDrawItemChanged(ZBaseGeom* node) { (void)node; }

  // Kept empty for the Windows layer; called before every scene change.
  virtual void SceneChangeHook() {}
  virtual ZDrawBase* GetDrawBase() { return m_drawBase; }
  virtual void RequestFlush();
  virtual void RestoreDrawBase();
  virtual void ReleaseDrawBase();
  virtual void FlushDrawBase();
  // The device window draws a progress bar; the base draws nothing.
  virtual void DrawProgress(float progress, u32 colour, int reserved) {
    (void)progress, (void)colour, (void)reserved;
  }
  // The device window writes the picture; the base writes nothing.
  virtual void SaveScreenshot(const char* fileName) { (void)fileName; }
  void Screenshot(const char* fileName) override { SaveScreenshot(fileName); }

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
  using RootGeom = ZRootGeomTable::Entry;
  RootGeom* FindRoot(u32 ref);
  void SortRoots();
  void DropGoneRoots();

  std::vector<RootGeom> m_roots;
  ZDrawBase* m_drawBase;
  int m_width = DefaultWidth;
  int m_height = DefaultHeight;
  u8 m_wide = 0;
  u8 m_split = 0;
  u32 m_cameraSetChanges = 0;
};

// The render windows of the system interface's list, first to last; null at the end.
ZRenderDraw* FirstRenderWindow();
ZRenderDraw* NextRenderWindow(ZRenderDraw* window);
