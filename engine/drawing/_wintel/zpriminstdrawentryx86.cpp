/*
 * Takes and returns ranges of the dynamic vertex and index buffers. Each record remembers its
 * allocator, so releasing needs the record alone. The creating calls overwrite a record without
 * giving back what it held, so release it before reusing it. A null allocator counts as a full
 * buffer.
 */
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"

#include "engine/system/zsyscom.h"

void ZPrimInstDrawEntryX86::Create(ZVertexReservation* out, u32 count, ZRangeAllocator* allocator) {
  out->count = count;
  out->allocator = allocator;
  out->start = 0;
  if (count == 0) {
    ZLOG("ZPrimInstDrawEntryX86::Create(): The primitive has no vertices: it draws nothing");
    return;
  }
  const u32 start = allocator ? allocator->Alloc(count) : ZRangeAllocator::NoRange;
  if (start == ZRangeAllocator::NoRange) {
    ZLOG("ZPrimInstDrawEntryX86::Create(): Vertex buffer too small!");
    return;
  }
  out->start = start;
}

void ZPrimInstDrawEntryX86::Release(ZVertexReservation* reservation) {
  if (!reservation->start) return;
  reservation->allocator->Free(reservation->start, reservation->count);
  reservation->start = 0;
}

void ZPrimInstDrawEntryX86::CreateIndexed(ZIndexReservation* out, const u16* strips,
                                          ZRangeAllocator* allocator) {
  out->allocator = allocator;
  out->rangeCount = strips[0];
  out->total = 0;
  out->ranges =
      out->rangeCount == 1 ? &out->inlineRange : new ZIndexRange[out->rangeCount ? out->rangeCount : 1];
  const u16* strip = strips + 1;
  for (u32 i = 0; i < out->rangeCount; ++i) {
    // Starts stay 0 until the allocation succeeds, so ReleaseIndexed on the failure paths frees
    // the array without touching the allocator, which may be null.
    out->ranges[i] = {strip[0], 0};
    out->total += strip[0];
    // For strips {2, 3, a, b, c, 4, d, e, f, g} the step of 1 + 3 lands on the 4; total becomes 7.
    strip += 1 + strip[0];
  }
  if (out->total == 0) {
    ZLOG("ZPrimInstDrawEntryX86::Create(): The primitive's strips have no indices: it draws nothing");
    ReleaseIndexed(out);
    return;
  }
  const u32 start = allocator ? allocator->Alloc(out->total) : ZRangeAllocator::NoRange;
  if (start == ZRangeAllocator::NoRange) {
    ZLOG("ZPrimInstDrawEntryX86::Create(): Index buffer too small!");
    ReleaseIndexed(out);
    return;
  }
  // One block serves all strips: from 10 with counts 3 and 4, they start at 10 and 13, and
  // ReleaseIndexed returns 7 indices from 10.
  u32 next = start;
  for (u32 i = 0; i < out->rangeCount; ++i) {
    out->ranges[i].start = next | Reserved;
    next += out->ranges[i].count;
  }
}

void ZPrimInstDrawEntryX86::ReleaseIndexed(ZIndexReservation* reservation) {
  ZIndexRange* ranges = reservation->ranges;
  if (!ranges) return;
  // The ranges are given back whether or not their indices were copied (which clears the mark);
  // a reservation that failed has starts of 0, never a range.
  if (reservation->rangeCount && StartOf(ranges[0]))
    reservation->allocator->Free(StartOf(ranges[0]), reservation->total);
  if (ranges != &reservation->inlineRange) delete[] ranges;
  reservation->ranges = nullptr;
}
