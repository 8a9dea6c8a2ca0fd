// The memory system: the process-wide allocator through which every allocation passes once it
// exists.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSysMem {
public:
  ZSysMem();
  virtual ~ZSysMem();

  virtual int QueryZero() { return 0; }
  virtual void* Alloc(size_t size) = 0;
  virtual void* AllocDirect(size_t size) = 0;
  // Drops one link and releases the block when none remain; true when released. Blocks that came
  // from the C heap before the memory system existed are recognised and handed back to it.
  virtual bool Free(void* block) = 0;
  virtual u32 SetColour(u32 colour);
  virtual u32 GetColour() { return m_colour; }
  virtual void MemoryHook() {}

  // Requested size of a block this system handed out.
  virtual size_t BlockSize(const void* block) = 0;

  bool ConsoleEcho() const { return m_consoleEcho != 0; }

protected:
  u8 m_consoleEcho = 1;
  u8 m_statistics = 0;
  u32 m_colour = 0;
};

extern ZSysMem* SysMem;
