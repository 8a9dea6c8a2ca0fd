// Allocation routing: every allocation of the program's own code goes through the memory system once
// it exists, and through the C heap before it exists and after it is gone. Outside libraries take
// their blocks from the C heap.
#pragma once

#include "engine/zstdlib/ztypes.h"

void* EngineAlloc(size_t size);
void EngineFree(void* block);
// A copy of the text, terminator included, in a block of EngineAlloc's; null for a null text or
// when the block cannot be had.
char* EngineStrDup(const char* text);

// Outside libraries (the GL driver and what it loads) reach the global operator new through the
// program's exported symbols. Their blocks are theirs, some kept until the process ends: they come
// from the C heap, as they would without us, and are no leak of the engine's. Operator new knows
// them by their caller lying outside the program's code. A library may also run the program's own
// copies of standard templates, which win over its own; so while one of these scopes lives, every
// operator new of this thread counts as a library's. It is made around the calls that load or set up
// an outside library. Other threads are not affected; scopes nest. Freeing needs nothing more: the
// memory system gives blocks it does not own back to the C heap.
class ZLibraryAllocScope {
 public:
  ZLibraryAllocScope();
  ~ZLibraryAllocScope();
  ZLibraryAllocScope(const ZLibraryAllocScope&) = delete;
  ZLibraryAllocScope& operator=(const ZLibraryAllocScope&) = delete;
};

// 16-byte aligned blocks for the compression library and the XML parser, through EngineAlloc.
// Null blocks and zero sizes are accepted as malloc, realloc and free accept them.
void* AlignedAlloc(size_t size);
void* AlignedRealloc(void* block, size_t size);
void AlignedFree(void* block);

// Small best-fit allocator over caller memory with a fixed table of free ranges.
class ZMallocSimple {
 public:
  ZMallocSimple(void* memory, u32 size, u32 linkCapacity);

  void* Alloc(u32 size);
  void Free(void* block);
  bool Contains(const void* address) const;
  void AddArea(void* start, u32 size, void* ownedPointer);
  void FreeAreas();
  u32 TotalFree() const;
  u32 Total() const { return m_total; }
  u32 LinkCount() const { return m_linkCount; }

  struct Link {
    u8* start;
    u32 length;
  };
  const Link& GetLink(u32 i) const { return m_links[i]; }

 private:
  struct Area {
    u8* start;
    u8* end;
    void* owned;
  };
  static constexpr int MaxAreas = 10;

  bool AppendLink(u8* start, u32 length);
  void RemoveLink(u32 i);

  Link* m_links = nullptr;
  u32 m_linkCapacity = 0;
  u32 m_linkCount = 0;
  u32 m_total = 0;
  Area m_areas[MaxAreas] = {};
  int m_areaCount = 0;
};
