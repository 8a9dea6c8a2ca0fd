/*
 * Wraps the general range allocator in 32-bit offsets, turning its no-range value into this
 * class's own before narrowing.
 */
#include "engine/drawing/_wintel/zrangeallocator.h"

ZRangeAllocator::ZRangeAllocator(u32 size) : m_size(size), m_ranges(1, size, FreePieces) {}

u32 ZRangeAllocator::Alloc(u32 size) {
  uword start = m_ranges.Alloc(size);
  return start == RANGEALLOC::NoRange ? NoRange : u32(start);
}

void ZRangeAllocator::Free(u32 offset, u32 size) { m_ranges.Free(offset, size); }
