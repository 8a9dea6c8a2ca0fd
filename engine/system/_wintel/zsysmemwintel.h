// The memory system of this platform.
#pragma once

#include "engine/system/zsysmem.h"

class ZSysMemWintel : public ZSysMem {
public:
  ZSysMemWintel(int heapSize, int mode, int flags);
  ~ZSysMemWintel() override;

  void* Alloc(size_t size) override;
  void* AllocDirect(size_t size) override;
  bool Free(void* block) override;
  size_t BlockSize(const void* block) override;

private:
  u8 m_initialised = 0;
};
