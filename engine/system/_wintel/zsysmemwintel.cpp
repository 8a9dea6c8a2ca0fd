#include "engine/system/_wintel/zsysmemwintel.h"

#include <malloc.h>

#include <cstdlib>

ZSysMemWintel::ZSysMemWintel(int, int, int) { m_initialised = 1; }

ZSysMemWintel::~ZSysMemWintel() {}

void* ZSysMemWintel::Alloc(size_t size) { return malloc(size ? size : 1); }

void* ZSysMemWintel::AllocDirect(size_t size) { return Alloc(size); }

bool ZSysMemWintel::Free(void* block) {
  if (!block) return false;
  free(block);
  return true;
}

size_t ZSysMemWintel::BlockSize(const void* block) {
  return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}
