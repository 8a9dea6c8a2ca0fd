#include "engine/zstdlib/zaligned16.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The C heap block's address is kept in the pointer-sized slot just before the aligned address.
void* AllocAligned16(size_t size) {
  if (size > SIZE_MAX - 32) return nullptr;
  void* block = malloc(size + 32);
  if (!block) return nullptr;
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + 15) & ~uintptr_t(15);
  memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &block, sizeof block);
  return reinterpret_cast<void*>(aligned);
}

void FreeAligned16(void* block) {
  if (!block) return;
  void* original;
  memcpy(&original, static_cast<char*>(block) - sizeof(void*), sizeof original);
  free(original);
}
