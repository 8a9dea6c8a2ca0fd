/*
 * Free item numbers live in a stack: the slots from m_cursor up hold the indices still free, and
 * the slots below it belong to items that are out. Allocation takes the index at the cursor and
 * advances; a free steps back and writes the returned index there. Until Init or InitOwned has
 * built the stack, allocation yields null.
 */
#include "engine/zstdlib/zitempool.h"

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Holds for powers of two only: 10 at alignment 8 gives (10 + 7) & ~7 = 16.
u32 RoundUp(u32 value, u32 alignment) { return (value + alignment - 1) & ~(alignment - 1); }

void ReportMisuse(const char* what) { ZLOG("ERROR: ZItemPool: %s", what); }

}  // namespace

u32 ZItemPool::Setup(u32 itemSize, u32 count, u32 alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = 1;
  if (count > MaxItems) {
    ReportMisuse("more than 65536 items asked for");
    // Too large a count gives an empty pool, not a shortened one; 16-bit indices can name only 0
    // to 65535.
    count = 0;
  }
  m_itemSize = RoundUp(itemSize ? itemSize : 1, alignment);
  m_count = count;
  m_cursor = 0;
  return alignment;
}

void ZItemPool::Init(u32 itemSize, u32 count, void* memory, u32 alignment) {
  // The alignment shapes only the item stride here; the caller's memory is used from its first
  // byte, so it must be aligned already.
  Setup(itemSize, count, alignment);
  m_owned = false;
  m_items = static_cast<u8*>(memory);
  m_free = m_count ? static_cast<u16*>(EngineAlloc(m_count * sizeof(u16))) : nullptr;
  ResetIndices();
}

void ZItemPool::InitOwned(u32 itemSize, u32 count, u32 alignment) {
  alignment = Setup(itemSize, count, alignment);
  m_owned = true;
  // The index stack starts the block, so releasing it releases everything; the items follow at
  // their alignment.
  size_t indexBytes = size_t(m_count) * sizeof(u16);
  // The extra alignment bytes leave room to round the items up. Three 16-byte items at alignment
  // 16 take 6 + 16 + 48 = 70 bytes; with the block at 0x1000 the items start at 0x1010.
  size_t total = indexBytes + alignment + size_t(m_count) * m_itemSize;
  u8* block = m_count ? static_cast<u8*>(EngineAlloc(total)) : nullptr;
  m_free = reinterpret_cast<u16*>(block);
  m_items = nullptr;
  if (block) {
    uintptr_t items =
        (reinterpret_cast<uintptr_t>(block) + indexBytes + alignment - 1) & ~uintptr_t(alignment - 1);
    m_items = reinterpret_cast<u8*>(items);
  }
  ResetIndices();
}

void* ZItemPool::Alloc() {
  int index;
  return AllocIndex(&index);
}

void* ZItemPool::AllocIndex(int* index) {
  if (!m_free || m_cursor == m_count) {
    *index = -1;
    return nullptr;
  }
  *index = m_free[m_cursor++];
  return m_items + size_t(*index) * m_itemSize;
}

void ZItemPool::FreeItem(void* item) {
  ptrdiff_t offset = static_cast<u8*>(item) - m_items;
  // An item-sized multiple past the last item passes this test and is left to FreeIndex's range
  // check.
  if (!item || offset < 0 || offset % m_itemSize != 0) {
    ReportMisuse("freed address is no item of the pool");
    return;
  }
  FreeIndex(int(offset / m_itemSize));
}

void ZItemPool::FreeIndex(int index) {
  // A stray free would write in front of the index stack.
  if (index < 0 || u32(index) >= m_count || m_cursor == 0) {
    ReportMisuse("more items freed than handed out");
    return;
  }
  m_free[--m_cursor] = u16(index);
}

void ZItemPool::ResetIndices() {
  m_cursor = 0;
  if (!m_free) return;
  for (u32 i = 0; i < m_count; ++i) m_free[i] = u16(i);
}

void ZItemPool::Release() {
  EngineFree(m_free);
  m_free = nullptr;
  if (m_owned) m_items = nullptr;
}

// Frees nothing, so a pool still holding its allocation needs Release instead.
void ZItemPool::Clear() {
  m_items = nullptr;
  m_free = nullptr;
}
