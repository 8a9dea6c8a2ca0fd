#include "engine/zstdlib/zmalloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysmem.h"

void* EngineAlloc(size_t size) {
  if (SysMem) return SysMem->Alloc(size);
  // Sizes were kept in 29 bits; a larger request is refused rather than cut down to a wrong size.
  if (size > ZSysMem::SizeMask) {
    ZLOG("ERROR: Allocation of %zu bytes refused: a block holds at most 512 MB", size);
    return nullptr;
  }
  return malloc(size);
}

void EngineFree(void* block) {
  if (SysMem) {
    SysMem->Free(block);
  } else {
    ZSysMem::FreeWithoutSystem(block);
  }
}

char* EngineStrDup(const char* text) {
  if (!text) return nullptr;
  size_t size = strlen(text) + 1;
  auto* copy = static_cast<char*>(EngineAlloc(size));
  if (copy) memcpy(copy, text, size);
  return copy;
}

// The program's own code, as the linker lays it out. Every subsystem is linked into the program, so
// code outside this range is a shared library's.
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace {

thread_local int t_libraryScopes = 0;

bool IsProgramCode(const void* address) {
  auto at = reinterpret_cast<uintptr_t>(address);
  return at >= reinterpret_cast<uintptr_t>(__executable_start) && at < reinterpret_cast<uintptr_t>(etext);
}

// Blocks of outside libraries come from the C heap (ZLibraryAllocScope in zmalloc.h tells why).
void* NewBlock(size_t size, const void* caller) {
  if (!size) size = 1;
  if (t_libraryScopes || !IsProgramCode(caller)) return malloc(size);
  return EngineAlloc(size);
}

}  // namespace

ZLibraryAllocScope::ZLibraryAllocScope() { ++t_libraryScopes; }
ZLibraryAllocScope::~ZLibraryAllocScope() { --t_libraryScopes; }

// The global allocation operators route through the engine's allocator. They never throw: like the
// engine's own allocations they hand back what the allocator returns. Kept out of line, so the
// return address is the caller's.
[[gnu::noinline]] void* operator new(size_t size) { return NewBlock(size, __builtin_return_address(0)); }
[[gnu::noinline]] void* operator new[](size_t size) { return NewBlock(size, __builtin_return_address(0)); }
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return NewBlock(size, __builtin_return_address(0));
}
[[gnu::noinline]] void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return NewBlock(size, __builtin_return_address(0));
}
void operator delete(void* block) noexcept { EngineFree(block); }
void operator delete[](void* block) noexcept { EngineFree(block); }
void operator delete(void* block, size_t) noexcept { EngineFree(block); }
void operator delete[](void* block, size_t) noexcept { EngineFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { EngineFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { EngineFree(block); }

namespace {

constexpr u32 AlignedColour = 0x80FF80;
constexpr u32 SimpleHeader = 4;
constexpr u32 SimpleGranule = 16;

// In front of an aligned block: the requested size, then the start of the underlying block. The
// size is kept here so that a reallocation never depends on where the underlying block came from.
void*& StoredBlock(void* aligned) { return reinterpret_cast<void**>(aligned)[-1]; }
size_t& StoredSize(void* aligned) { return reinterpret_cast<size_t*>(aligned)[-2]; }
constexpr size_t AlignedHeader = 2 * sizeof(void*);
static_assert(AlignedHeader <= 16, "the header fits in the padding");

}  // namespace

// Zero sizes and null blocks are valid arguments everywhere (the XML parser's memory suite passes
// them): a zero-size block is a unique block that can be freed or grown.
void* AlignedAlloc(size_t size) {
  u32 previous = SysMem ? SysMem->SetColour(AlignedColour) : 0;
  u8* block = static_cast<u8*>(size > ~size_t(0) - 32 ? nullptr : EngineAlloc(size + 32));
  if (SysMem) SysMem->SetColour(previous);
  if (!block) return nullptr;
  // The first 16-byte boundary with room for the header in front of it.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + AlignedHeader + 15) & ~uintptr_t(15);
  void* result = reinterpret_cast<void*>(aligned);
  StoredBlock(result) = block;
  StoredSize(result) = size;
  return result;
}

void AlignedFree(void* block) {
  if (block) EngineFree(StoredBlock(block));
}

void* AlignedRealloc(void* block, size_t size) {
  if (!block) return AlignedAlloc(size);
  void* fresh = AlignedAlloc(size);
  if (!fresh) return nullptr;  // the old block stays valid, as with realloc
  size_t keep = StoredSize(block) < size ? StoredSize(block) : size;
  memcpy(fresh, block, keep);
  AlignedFree(block);
  return fresh;
}

ZMallocSimple::ZMallocSimple(void* memory, u32 size, u32 linkCapacity) {
  u32 tableBytes = linkCapacity * u32(sizeof(Link));
  if (!memory || linkCapacity == 0 || size <= tableBytes) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No more space for free links in ZMallocSimple!");
    return;
  }
  m_links = static_cast<Link*>(memory);
  m_linkCapacity = linkCapacity;
  u8* start = static_cast<u8*>(memory) + tableBytes;
  AddArea(start, size - tableBytes, nullptr);
}

bool ZMallocSimple::AppendLink(u8* start, u32 length) {
  if (m_linkCount >= m_linkCapacity) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No more space for free links in ZMallocSimple!");
    return false;
  }
  m_links[m_linkCount++] = {start, length};
  return true;
}

void ZMallocSimple::RemoveLink(u32 i) { m_links[i] = m_links[--m_linkCount]; }

void* ZMallocSimple::Alloc(u32 size) {
  if (size == 0) return nullptr;
  u32 need = (size + SimpleHeader + SimpleGranule - 1) & ~(SimpleGranule - 1);
  int best = -1;
  u32 bestRemainder = 0;
  for (u32 i = 0; i < m_linkCount; ++i) {
    if (m_links[i].length < need) continue;
    u32 remainder = m_links[i].length - need;
    if (best < 0 || remainder < bestRemainder) {
      best = int(i);
      bestRemainder = remainder;
      if (remainder < 8) break;
    }
  }
  if (best < 0) return nullptr;
  Link& link = m_links[best];
  if (bestRemainder < 8) need = link.length;
  u8* block = link.start;
  u32 header = need;
  memcpy(block, &header, 4);
  link.start += need;
  link.length -= need;
  if (link.length == 0) RemoveLink(u32(best));
  return block + 4;
}

void ZMallocSimple::Free(void* pointer) {
  if (!pointer) return;
  u8* start = static_cast<u8*>(pointer) - 4;
  u32 total;
  memcpy(&total, start, 4);
  u8* end = start + total;
  int absorbed = -1;
  for (u32 i = 0; i < m_linkCount; ++i) {
    Link& link = m_links[i];
    bool after = link.start == end;
    bool before = link.start + link.length == start;
    if (!after && !before) continue;
    if (after) {
      link.start = start;
    }
    link.length += u32(end - start);
    if (absorbed >= 0) {
      // A second neighbour: this link now covers both; drop the first one.
      RemoveLink(u32(absorbed));
      return;
    }
    absorbed = int(i);
    start = link.start;
    end = link.start + link.length;
  }
  if (absorbed < 0) AppendLink(start, total);
}

bool ZMallocSimple::Contains(const void* address) const {
  const u8* a = static_cast<const u8*>(address);
  for (int i = 0; i < m_areaCount; ++i) {
    if (a >= m_areas[i].start && a < m_areas[i].end) return true;
  }
  return false;
}

void ZMallocSimple::AddArea(void* start, u32 size, void* ownedPointer) {
  u8* begin = static_cast<u8*>(start);
  if (m_areaCount < MaxAreas) m_areas[m_areaCount++] = {begin, begin + size, ownedPointer};
  // Blocks start one header word before a 16-byte boundary and span whole granules, so every
  // block's data is aligned for any type.
  uintptr_t first =
      (reinterpret_cast<uintptr_t>(begin) + SimpleHeader + SimpleGranule - 1) & ~uintptr_t(SimpleGranule - 1);
  u32 skip = u32(first - SimpleHeader - reinterpret_cast<uintptr_t>(begin));
  if (size < skip + SimpleGranule) return;
  u32 usable = (size - skip) & ~(SimpleGranule - 1);
  m_total += usable;
  AppendLink(begin + skip, usable);
}

void ZMallocSimple::FreeAreas() {
  for (int i = 0; i < m_areaCount; ++i) {
    if (m_areas[i].owned) EngineFree(m_areas[i].owned);
    m_areas[i].owned = nullptr;
  }
}

u32 ZMallocSimple::TotalFree() const {
  u32 sum = 0;
  for (u32 i = 0; i < m_linkCount; ++i) sum += m_links[i].length;
  return sum;
}
