// Pool of fixed-size items handed out through a stack of 16-bit free indices.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZItemPool {
 public:
  static constexpr u32 MaxItems = 65536;

  // Items in caller memory; only the index stack is allocated.
  void Init(u32 itemSize, u32 count, void* memory, u32 alignment);
  // Items and index stack in one allocated block.
  void InitOwned(u32 itemSize, u32 count, u32 alignment);

  // Null when every item is out.
  void* Alloc();
  void* AllocIndex(int* index);
  // The item freed last is the next one handed out.
  void FreeItem(void* item);
  void FreeIndex(int index);

  void ResetIndices();
  void Release();
  void Clear();

  u32 ItemSize() const { return m_itemSize; }
  u32 Count() const { return m_count; }

 private:
  // Returns the alignment in use (a power of two).
  u32 Setup(u32 itemSize, u32 count, u32 alignment);

  u8* m_items = nullptr;
  u16* m_free = nullptr;
  u32 m_count = 0;
  u32 m_itemSize = 0;
  u32 m_cursor = 0;
  bool m_owned = false;
};
