// The render window base: one screen the engine draws into. Kept to what the scene loading asks of
// it until the drawing core is built: the draw base it owns, the root geoms it shows (the cameras
// attached to it, by GeomRef in ascending order of a sort value), the load-progress bar and the
// screenshot. Render windows are the render-window entries of the system interface's list of
// window objects.
#pragma once

#include "engine/zwindows/zwindowobject.h"

class SORTLINKREFTAB;
class ZDrawBase;
class ZGEOM;

class ZRenderDraw : public ZWindowObject {
 public:
  // Links the window into the system interface's list with an empty root-geom table and a draw
  // base of its own.
  ZRenderDraw();
  ~ZRenderDraw() override;

  // Kept empty for the Windows layer; called before every scene change.
  virtual void SceneChangeHook() {}
  virtual ZDrawBase* GetDrawBase() { return m_drawBase; }
  virtual void RequestFlush();
  virtual void RestoreDrawBase();
  virtual void ReleaseDrawBase();
  virtual void FlushDrawBase();
  // The device window draws a progress bar; the base draws nothing.
  virtual void DrawProgress(float progress, u32 colour, int reserved) { (void)progress, (void)colour, (void)reserved; }
  // The device window writes the picture; the base writes nothing.
  virtual void SaveScreenshot(const char* fileName) { (void)fileName; }
  virtual SORTLINKREFTAB* GetRootGeomTable() { return m_rootGeoms; }
  // Deletes the old table and keeps the new one (null: none).
  virtual void SetRootGeomTable(SORTLINKREFTAB* table);
  // Hands the table over, leaving the window without one.
  SORTLINKREFTAB* TakeRootGeomTable() {
    SORTLINKREFTAB* table = m_rootGeoms;
    m_rootGeoms = nullptr;
    return table;
  }
  // Adds the geom's GeomRef once, in front of the equal sort values.
  virtual void AddRootGeom(ZGEOM* geom, float sortValue);
  // The n-th GeomRef after dropping those that no longer resolve; 0 past the end.
  virtual u32 GetRootGeom(int index);

  void Screenshot(const char* fileName) override { SaveScreenshot(fileName); }

 private:
  ZDrawBase* m_drawBase;
  SORTLINKREFTAB* m_rootGeoms;
};

// The render windows of the system interface's list, first to last; null at the end.
ZRenderDraw* FirstRenderWindow();
ZRenderDraw* NextRenderWindow(ZRenderDraw* window);
