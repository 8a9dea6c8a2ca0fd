// The draw base of a render window, kept to what a scene load and the render window ask of it until
// the drawing core's draw base is built: its frame buffers, made once a scene's data is read, a
// scratch arena for blocks that live during a load, its views (made by the device layer, none in
// the base), the release, restore and flush that go with every scene change, and the per-frame
// entry points the render window calls.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;
class ZRenderDraw;
class ZViewBase;

class ZDrawBase {
 public:
  ZDrawBase() = default;
  ZDrawBase(const ZDrawBase&) = delete;
  ZDrawBase& operator=(const ZDrawBase&) = delete;
  // Deletes the views.
  virtual ~ZDrawBase();

  // Draws the views of the window for this frame; nothing while inactive.
  virtual void RenderViews(ZRenderDraw* window) { (void)window; }
  virtual void CreateFrameBuffers() { m_frameBuffers = true; }
  virtual void Init() { m_active = true; }
  virtual bool IsActive() { return m_active; }
  // Gives up what the draw base holds for the scene; it is inactive until the next Init.
  virtual void Release();
  // The size of the largest free arena block in bytes.
  virtual u32 GetLargestFree() { return ArenaBytes; }
  // An arena block of the size; null when there is none to be had.
  virtual void* Alloc(u32 size);
  // Gives back a block with the size it was allocated with.
  virtual void Free(void* block, u32 size);
  // Makes a view for the window through CreateViewObject and keeps it under the key; null when the
  // device layer makes none.
  virtual ZViewBase* CreateView(ZRenderDraw* window, int key);
  // Key 0: the first view; else the view made with the key; null when none.
  virtual ZViewBase* GetView(int key);
  // Deletes the view; false when the draw base does not hold it.
  virtual bool RemoveView(ZViewBase* view);
  // Writes the node of every skinned entry to out and returns how many.
  virtual int GetSkinnedNodes(ZBaseGeom** out) {
    (void)out;
    return 0;
  }
  virtual void ReleaseDrawItemAlways(ZBaseGeom* node) { ReleaseDrawItem(node); }
  virtual void ReleaseDrawItem(ZBaseGeom* node) { (void)node; }
  virtual void MarkDrawItemChanged(ZBaseGeom* node) { (void)node; }
  // The next frame's BeginFrame flushes.
  virtual void RequestFlush() {
    ++m_flushRequests;
    m_flushRequested = true;
  }
  virtual void Flush() {
    ++m_flushes;
    m_flushRequested = false;
  }
  // True when BeginFrame must flush first.
  virtual bool NeedsGarbageFlush() { return m_flushRequested; }
  // The device layer's view object; none in the base.
  virtual ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) {
    (void)window, (void)index, (void)key;
    return nullptr;
  }

  // Stores the value in the draw item of the draw id (the word its drawers read); nothing when the id
  // names no item.
  virtual void SetDrawItemWord(u32 drawId, u32 value) { (void)drawId, (void)value; }
  // Sets the level of the primitive's instance in the draw item of the draw id; nothing when either
  // is missing.
  virtual void SetPrimInstLevel(u32 drawId, u32 primitive, float level) {
    (void)drawId, (void)primitive, (void)level;
  }

  // The window's end-of-frame work after RenderViews.
  void PostRender() {}
  // Deletes the views of the window, then flushes.
  void ReleaseViewsOf(ZRenderDraw* window);

  bool HasFrameBuffers() const { return m_frameBuffers; }
  int GetFlushCount() const { return m_flushes; }
  int GetFlushRequestCount() const { return m_flushRequests; }

  static constexpr u32 ArenaBytes = 0x300000;

 private:
  struct View {
    ZViewBase* view;
    ZRenderDraw* window;
    int key;
  };

  bool m_active = false;
  bool m_frameBuffers = false;
  bool m_flushRequested = false;
  int m_flushes = 0;
  int m_flushRequests = 0;
  std::vector<View> m_views;
};
