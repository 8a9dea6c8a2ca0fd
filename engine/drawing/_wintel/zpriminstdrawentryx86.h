// What the processor-side draw layers keep per drawn primitive instance: the instance draw entry a
// primitive's device object makes for it (it draws itself and relights itself), and the two
// reservation records through which such entries hold ranges of the renderer's dynamic vertex and
// index buffers.
//
// Reservations. The range allocators never hand out offset 0, so a start of 0 means "no
// reservation". An index reservation keeps one range per strip; the ranges of one reservation are
// consecutive, strip i starting where strip i - 1 ends, and every start carries bit 31 once
// reserved, until the strip's indices are copied into the buffer. A full buffer is logged and leaves the
// record without a reservation: the instance then draws nothing from the buffer and nothing else fails. Main
// thread only.
#pragma once

#include "engine/drawing/_wintel/zrangeallocator.h"
#include "engine/zstdlib/ztypes.h"

class ZDrawBaseX86;
class ZRenderWintel;
struct ZVertexLight;
struct ZViewPrimInst;

// Vertices of one instance in the dynamic vertex buffer.
struct ZVertexReservation {
  u32 count = 0;
  u32 start = 0;  // first vertex; 0: none
  ZRangeAllocator* allocator = nullptr;
};

// One strip's indices in the dynamic index buffer.
struct ZIndexRange {
  u32 count;
  u32 start;  // with ZPrimInstDrawEntryX86::Reserved set once reserved
};

// The indices of one instance, one range per strip. The single-strip case keeps its range inline.
struct ZIndexReservation {
  ZIndexReservation() = default;
  ZIndexReservation(const ZIndexReservation&) = delete;
  ZIndexReservation& operator=(const ZIndexReservation&) = delete;

  u32 rangeCount = 0;
  u32 total = 0;                  // indices of all strips
  ZIndexRange* ranges = nullptr;  // null: no ranges
  ZRangeAllocator* allocator = nullptr;
  ZIndexRange inlineRange = {0, 0};
};

class ZPrimInstDrawEntryX86 {
 public:
  static constexpr u32 Reserved = 0x80000000u;  // marks a reserved index start

  virtual ~ZPrimInstDrawEntryX86() = default;
  // Draws the instance with the render window.
  virtual void Draw(ZRenderWintel* window) = 0;
  // Draws the instance as a view's item: entries that read the item's source record or its camera
  // override it; by default Draw.
  virtual void DrawItem(ZRenderWintel* window, const ZViewPrimInst* item) {
    (void)item;
    Draw(window);
  }
  // Lights the instance's vertices again with the item's collected lights (item frame); answers
  // true when it must be called again next frame (animated vertices).
  virtual bool Relight(ZDrawBaseX86* drawBase, const ZVertexLight* lights, int count) = 0;
  // The sprites the item shows, for the frame statistics (0 for entries that draw no sprites).
  virtual u32 SpriteCount(const ZViewPrimInst* item) const {
    (void)item;
    return 0;
  }

  // Reserves count vertices; a full buffer logs "ZPrimInstDrawEntryX86::Create(): Vertex buffer too
  // small!" and leaves start 0, as does a count of 0, logged as a primitive without vertices.
  static void Create(ZVertexReservation* out, u32 count, ZRangeAllocator* allocator);
  // Gives the vertices back when reserved; start becomes 0.
  static void Release(ZVertexReservation* reservation);
  // Reserves the indices of a strip list: a 16-bit strip count, then per strip a 16-bit index count
  // and that many 16-bit indices. A full buffer logs "ZPrimInstDrawEntryX86::Create(): Index buffer
  // too small!" and leaves no ranges; so does a list without indices, logged as such.
  static void CreateIndexed(ZIndexReservation* out, const u16* strips, ZRangeAllocator* allocator);
  // Gives the indices back (copied or not) and frees the range array; nothing without ranges.
  static void ReleaseIndexed(ZIndexReservation* reservation);
  // The start of a reserved range without its mark.
  static u32 StartOf(const ZIndexRange& range) { return range.start & ~Reserved; }
};
