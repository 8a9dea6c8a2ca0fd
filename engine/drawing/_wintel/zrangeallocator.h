// Ranges of a dynamic vertex or index buffer of the draw layers: best-fitting free ranges of a
// buffer of a fixed size, handed out from 1 on, so that offset 0 is never a range and stands for
// none in the reservation records.
#pragma once

#include "engine/zstdlib/rangealloc.h"

class ZRangeAllocator {
 public:
  static constexpr u32 NoRange = 0xFFFFFFFFu;  // the -1 of a range that did not fit
  static constexpr int FreePieces = 1024;

  // The whole buffer but its first unit is free.
  explicit ZRangeAllocator(u32 size);

  // The start of a best-fitting free range of size units; NoRange when nothing fits.
  u32 Alloc(u32 size);
  // Gives a range back, merging it with free neighbours.
  void Free(u32 offset, u32 size);
  u32 GetSize() const { return m_size; }

 private:
  u32 m_size;
  RANGEALLOC m_ranges;
};
