// The draw base of a render window, kept to what a scene load asks of it until the drawing core is
// built: its frame buffers, made once a scene's data is read, a scratch arena for blocks that live
// during a load, and the release, restore and flush that go with every scene change.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZDrawBase {
 public:
  ZDrawBase() = default;
  ZDrawBase(const ZDrawBase&) = delete;
  ZDrawBase& operator=(const ZDrawBase&) = delete;
  virtual ~ZDrawBase() = default;

  virtual void Init() { m_active = true; }
  virtual bool IsActive() { return m_active; }
  // Gives up what the draw base holds for the scene; it is inactive until the next Init.
  virtual void Release();
  virtual void Flush() { ++m_flushes; }
  virtual void RequestFlush() { ++m_flushRequests; }
  virtual void CreateFrameBuffers() { m_frameBuffers = true; }
  // A block of the arena; null when there is none to be had.
  virtual void* Alloc(u32 size);
  virtual void Free(void* block);

  bool HasFrameBuffers() const { return m_frameBuffers; }
  int GetFlushCount() const { return m_flushes; }
  int GetFlushRequestCount() const { return m_flushRequests; }

 private:
  bool m_active = false;
  bool m_frameBuffers = false;
  int m_flushes = 0;
  int m_flushRequests = 0;
};
