/*
 * Hands out memory blocks and takes them back, with optional handles and usage statistics on the
 * side. Heap blocks carry a header with their link count, size, flags and handle. A request tries
 * the top simple allocator if one is in use, then the parked blocks of its size, then the heap. A
 * release works out the owner from the address, and the last link of a heap block drops its handle
 * and parks the block or returns it to the heap. A heap retired with live blocks joins a static
 * list and is destroyed with its last block. Walks over the heap by mark need the parked blocks
 * given back first.
 */
#include "engine/system/zsysmem.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zregionheap.h"
#include "engine/zstdlib/zstring.h"

ZSysMem* SysMem = nullptr;

// Both are constant-initialized, so they are ready before any dynamic initializer runs.
constinit std::recursive_mutex ZSysMem::s_lock;
constinit std::atomic<u64> ZSysMem::s_handleChanges{0};
ZSysMem::SceneImageQuery ZSysMem::s_sceneImage = nullptr;
ZSysMem::DebugTextOutput ZSysMem::s_debugText = nullptr;

namespace {

// Heaps of memory systems that are gone but still hold live blocks, kept until they are empty.
struct RetiredHeap {
  // The node owns the heap: both are freed together once the last block has gone.
  ZMalloc* heap;
  RetiredHeap* next;
};
RetiredHeap* s_retired = nullptr;

// Statistics area record: the name (owned copy), then these extra words.
enum AreaWord {
  // The name word is the key of the record, which is why the table is created with AreaRecordWords
  // - 1 extra words.
  AreaNameWord,
  AreaSizeWord,
  AreaInUseWord,
  AreaCountersWord,
  AreaBucketWord,
  AreaRecordWords
};

const char ActiveRefs[] = "Active Refs";

// Releases a block of a retired heap. Its memory system is gone: no handles, no tracked list.
bool ReleaseOrphan(RetiredHeap** link, void* block) {
  ZMalloc* heap = (*link)->heap;
  ZSysMem::BlockHeader* h = ZSysMem::HeaderOf(block);
  // Other links still hold the block, so only the count changes.
  if (--h->links > 0) return false;
  void* raw = h;
  // A tracked block starts at its larger header, and the heap must get back the address it handed
  // out, not that of the inner header.
  if (h->size & ZSysMem::Tracked) {
    ZSysMem::TrackedHeader* t = ZSysMem::TrackedOf(block);
    free(t->file);
    raw = t;
  }
  heap->Free(raw);
  // Nothing allocates from a retired heap: regions it frees go straight back to the C heap.
  heap->ReleaseCache();
  // The block's header is gone by now; from here on only the list node and the heap are touched.
  if (heap->IsEmpty()) {
    // The node is taken out of the list before it is freed, so the list never points at released
    // memory.
    RetiredHeap* done = *link;
    *link = done->next;
    heap->~ZMalloc();
    free(heap);
    free(done);
  }
  return true;
}

}  // namespace

// Released blocks go straight back to the heap while it lives, on every way out.
class ZSysMem::ParkingPause {
 public:
  // A count rather than a flag, so that pauses can be nested and parking resumes when the last one
  // ends.
  explicit ParkingPause(ZSysMem* memory) : m_memory(memory) { ++m_memory->m_parkingPaused; }
  ~ParkingPause() { --m_memory->m_parkingPaused; }
  ParkingPause(const ParkingPause&) = delete;
  ParkingPause& operator=(const ParkingPause&) = delete;

 private:
  ZSysMem* m_memory;
};

ZSysMem::ZSysMem() {
  SysMem = this;
  NoteHandleChange();
}

ZSysMem::~ZSysMem() {
  // A memory system created later may have taken over the global pointer; that one must stay in
  // place.
  if (SysMem == this) SysMem = nullptr;
  NoteHandleChange();
}

// ---- allocation

void* ZSysMem::AllocBlock(size_t size, size_t headerBytes, size_t tailBytes, uword flags) {
  // The size shares one header word with the flags, so a larger size would spill into the flag
  // bits. The test also keeps the sum of header, size and tail from overflowing.
  if (size > SizeMask) {
    ZLOG("ERROR: Allocation of %zu bytes refused: a block holds at most 512 MB", size);
    return nullptr;
  }
  if (!m_heap) return nullptr;
  size_t total = headerBytes + size + tailBytes;
  // Parked blocks are only reused while the heap is in use. An empty list, or a total above the
  // parking limit, gives null and leads to a fresh allocation.
  void* raw = m_useHeap ? Unpark(total) : nullptr;
  if (!raw) raw = m_useHeap ? m_heap->Alloc(total) : m_heap->AllocFromCHeap(total);
  if (!raw) return nullptr;
  return StartBlock(raw, size, headerBytes, tailBytes, flags | (m_useHeap ? FromHeap : 0));
}

// Writes a fresh header over whatever the raw memory held, so new and formerly parked blocks start
// alike: one link, no handle and a check word of 0. A caller that wants a valid check word has to
// compute it afterwards.
void* ZSysMem::StartBlock(void* raw, size_t size, size_t headerBytes, size_t tailBytes, uword flags) {
  // FreeMark finds the data behind this memory system's header through the owner word.
  ZMalloc::OwnerWord(raw) = headerBytes;
  u8* data = static_cast<u8*>(raw) + headerBytes;
  BlockHeader* h = HeaderOf(data);
  h->check = 0;
  h->links = 1;
  h->size = size | flags;
  h->ref = 0;
  // The rounding slack behind the block is no man's land in sanitizer builds.
  u8* end = data + size + tailBytes;
  ASAN_POISON_MEMORY_REGION(end, static_cast<u8*>(raw) + ZMalloc::BlockBytes(raw) - end);
  return data;
}

// Most requests are met by a parked block while no other thread runs: that path needs neither the
// critical section nor the general path's frame. Both take parked blocks alike.
void* ZSysMem::Alloc(size_t size) {
  // The limit is tested here on the bare size and again in Unpark with the header added. A size
  // that passes only the first test, or finds its list empty, goes on to AllocLocked.
  if (__libc_single_threaded && size <= ParkedBlockLimit && m_useHeap && !UsesSimpleAllocator()) {
    if (void* raw = Unpark(sizeof(BlockHeader) + size))
      return StartBlock(raw, size, sizeof(BlockHeader), 0, FromHeap);
  }
  return AllocLocked(size);
}

[[gnu::noinline]] void* ZSysMem::AllocLocked(size_t size) {
  CriticalScope lock;
  // The simple allocator takes a 32-bit size, so a larger request skips it instead of being cut.
  // When it has no room, the request falls through to the heap.
  if (UsesSimpleAllocator() && size <= 0xFFFFFFFFu) {
    if (void* block = m_simple[m_simpleDepth - 1].allocator->Alloc(u32(size))) return block;
  }
  return AllocBlock(size, sizeof(BlockHeader), 0, 0);
}

// Passes by the simple allocators, for blocks that must outlive them, such as the handle table.
void* ZSysMem::AllocDirect(size_t size) {
  CriticalScope lock;
  return AllocBlock(size, sizeof(BlockHeader), 0, 0);
}

// ---- release

[[gnu::noinline]] bool ZSysMem::InImage(const void* block) {
  // The scene image is itself one block of this memory system, and its header gives the length.
  // The range is half open: with a size of 4096, offsets 0 to 4095 are inside and 4096 is not.
  auto* image = static_cast<const u8*>(s_sceneImage());
  if (!image || !IsOwnBlock(image)) return false;
  auto* at = static_cast<const u8*>(block);
  return at >= image && at < image + (HeaderOf(const_cast<u8*>(image))->size & SizeMask);
}

// Most releases park an untracked block of one link without a handle while no other thread runs:
// that path needs neither the critical section nor the general path's frame. It does what Release
// does for such a block.
bool ZSysMem::Free(void* block) {
  // Each test rules out a case that needs FreeLocked: other threads, simple allocators, a listener
  // to call, a block of another heap, or an address in the scene image.
  if (__libc_single_threaded && !m_simpleDepth && !m_freeListener && IsOwnBlock(block) &&
      !InSceneImage(block)) {
    BlockHeader* h = HeaderOf(block);
    // Park comes last because it alone changes anything. If it refuses, the block is untouched and
    // FreeLocked starts from the beginning.
    if (h->links == 1 && !(h->size & Tracked) && !h->ref && Park(h, block)) return true;
  }
  return FreeLocked(block);
}

[[gnu::noinline]] bool ZSysMem::FreeLocked(void* block) {
  if (!block) return false;
  CriticalScope lock;
  // Simple allocators are asked first, since their blocks have no BlockHeader to read. The result
  // is the position plus one, hence the depth - 1 below.
  if (int depth = m_simpleDepth ? FindSimpleAllocator(block) : 0) {
    m_simple[depth - 1].allocator->Free(block);
    return false;
  }
  // Memory inside the image belongs to the image block and is not released piece by piece.
  if (InSceneImage(block)) return false;
  if (!IsOwnBlock(block)) return FreeForeign(block);
  return Release(block);
}

// Drops one link and returns true only when the block itself was given up. The caller holds the
// critical section and has made sure that the block belongs to this memory system.
bool ZSysMem::Release(void* block) {
  BlockHeader* h = HeaderOf(block);
  // A parked block counts as freed already.
  if (!Z_CHECK(h->links != ParkedLinks)) return false;
  if (m_freeListener) m_freeListener->OnFree(u32(h->size & SizeMask));
  bool violation = false;
  void* raw = h;
  if (h->size & Tracked) {
    TrackedHeader* t = TrackedOf(block);
    // The check word covers the link count and the list pointers, so it has to be tested before
    // either is changed.
    violation = CheckBlock(t);
    if (h->links > 1) {
      --h->links;
      // The link count is part of the check word; without this the next check would report an
      // intact block as damaged.
      UpdateCheck(block);
      return false;
    }
    // Unlinking needs the header's pointers, so it comes before the block is filled and given up.
    UnlinkTracked(t);
    if (h->ref && !FreeRef(REF(h->ref))) PrintBlock("Couldn't free Ref for ", t);
    free(t->file);
    t->file = nullptr;
    // The fill makes reads through a stale pointer stand out. It covers the data alone, as the
    // header is still needed by Park.
    memset(block, ReleasedFill, h->size & SizeMask);
    raw = t;
  } else {
    if (--h->links > 0) return false;
    if (h->ref && !FreeRef(REF(h->ref))) violation = true;
  }
  // After a violation the block is not kept for reuse but goes straight to the heap, and then the
  // other tracked blocks are checked for damage too.
  if (violation || !Park(raw, block)) m_heap->Free(raw);
  if (violation) CheckAll();
  return true;
}

// ---- parked blocks

void* ZSysMem::Unpark(size_t total) {
  // Sizes are rounded up to 16 bytes and each multiple has its own list: a total of 40 becomes 48
  // and uses list 48 / 16 - 1 = 2. The total must not be 0, which the header in front of each
  // block ensures.
  const size_t bytes = (total + 15) & ~size_t(15);
  if (bytes > ParkedBlockLimit) return nullptr;
  ParkedList& list = m_parked[bytes / 16 - 1];
  void* raw = list.head;
  if (!raw) return nullptr;
  // The whole block is opened to the sanitizer before it is handed out again; StartBlock then
  // closes the slack behind the new data.
  ASAN_UNPOISON_MEMORY_REGION(raw, bytes);
  list.head = *static_cast<void**>(raw);
  --list.count;
  // Matches the heap's Park call made with the same byte count when the block was put on the list.
  m_heap->Unpark(raw, bytes);
  return raw;
}

// Puts a released block at the head of the list for its size. A false return means that nothing
// was changed and the caller still has to free the block.
[[gnu::always_inline]] inline bool ZSysMem::Park(void* raw, void* block) {
  const size_t bytes = ZMalloc::BlockBytes(raw);
  if (bytes > ParkedBlockLimit || m_parkingPaused || !m_heap->CanPark() || !ZMalloc::IsRegionBlock(raw))
    return false;
  ParkedList& list = m_parked[bytes / 16 - 1];
  // The cap on each list bounds how much memory can sit idle in parked blocks.
  if (list.count >= ParkedPerSize) return false;
  m_heap->Park(bytes);
  u8* data = static_cast<u8*>(block);
  // This value is what lets Release recognise a second release of the same block. The raw block's
  // first word then becomes the link to the next parked one.
  HeaderOf(data)->links = ParkedLinks;
  *static_cast<void**>(raw) = list.head;
  list.head = raw;
  ++list.count;
  // A parked block is freed memory to the sanitizers; its header stays readable for the check of a
  // second release.
  ASAN_POISON_MEMORY_REGION(data, static_cast<u8*>(raw) + bytes - data);
  return true;
}

// Takes no lock itself; ReleaseParked is the entry for callers that do not hold the critical
// section.
void ZSysMem::ReleaseParkedUnlocked() {
  if (!m_heap) return;
  for (ParkedList& list : m_parked) {
    while (void* raw = list.head) {
      const size_t bytes = ZMalloc::BlockBytes(raw);
      ASAN_UNPOISON_MEMORY_REGION(raw, bytes);
      // The link lies inside the block, so it is read before the heap gets the block back.
      list.head = *static_cast<void**>(raw);
      m_heap->Unpark(raw, bytes);
      m_heap->Free(raw);
    }
    list.count = 0;
  }
}

void ZSysMem::ReleaseParked() {
  CriticalScope lock;
  ReleaseParkedUnlocked();
}

u32 ZSysMem::ParkedCount() const {
  u32 count = 0;
  for (const ParkedList& list : m_parked) count += list.count;
  return count;
}

// Takes a block out of the tracked list. The neighbours' check words cover their list pointers, so
// each neighbour that changes gets a new one; a missing neighbour means that the head or tail
// moves instead.
void ZSysMem::UnlinkTracked(TrackedHeader* t) {
  if (t->prev) {
    t->prev->next = t->next;
    t->prev->block.check = CheckWord(t->prev);
  } else {
    m_trackedHead = t->next;
  }
  if (t->next) {
    t->next->prev = t->prev;
    t->next->block.check = CheckWord(t->next);
  } else {
    m_trackedTail = t->prev;
  }
  t->next = t->prev = nullptr;
}

// The handle is not part of the sum, so AssignRef can set it without an update. A sum of 0 is
// stored as 1, which keeps a computed word apart from the 0 that StartBlock writes.
uword ZSysMem::CheckWord(const TrackedHeader* t) {
  uword sum =
      t->block.size ^ uword(t->block.links) ^ t->line ^ uword(t->file) ^ uword(t->prev) ^ uword(t->next);
  return sum ? sum : 1;
}

// To be called after each change to a covered header field; untracked blocks have no check word to
// maintain.
void ZSysMem::UpdateCheck(void* block) {
  if (HeaderOf(block)->size & Tracked) TrackedOf(block)->block.check = CheckWord(TrackedOf(block));
}

bool ZSysMem::FreeForeign(void* block) {
  // The retired list is static and shared by all memory systems, so it has a lock of its own.
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  for (RetiredHeap** link = &s_retired; *link; link = &(*link)->next) {
    if ((*link)->heap->Contains(block)) return ReleaseOrphan(link, block);
  }
  // A block from the C heap, taken before any memory system existed.
  free(block);
  return true;
}

void ZSysMem::FreeWithoutSystem(void* block) {
  if (block) FreeForeign(block);
}

int ZSysMem::RetiredHeapCount() {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  int count = 0;
  for (RetiredHeap* r = s_retired; r; r = r->next) ++count;
  return count;
}

void ZSysMem::RetireHeap(ZMalloc* heap) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  // With no live blocks there is nothing to wait for, and the heap goes at once.
  if (heap->IsEmpty()) {
    DestroyHeap(heap);
    return;
  }
  heap->ReleaseCache();
  // The node comes from the C heap, so it does not depend on the heap being retired.
  auto* retired = static_cast<RetiredHeap*>(malloc(sizeof(RetiredHeap)));
  if (!retired) return;  // the heap stays allocated; its blocks can no longer be freed
  retired->heap = heap;
  retired->next = s_retired;
  s_retired = retired;
}

void ZSysMem::DestroyHeap(ZMalloc* heap) {
  // The heap object sits in memory from malloc, so its destructor is called by hand and its
  // storage released with free.
  heap->~ZMalloc();
  free(heap);
}

size_t ZSysMem::BlockSize(const void* block) {
  if (!block) return 0;
  if (FindSimpleAllocator(block)) {
    // In a simple allocator the four bytes before the block hold its total size, themselves
    // included: a stored 20 means 16 usable bytes. memcpy reads them without asking for alignment.
    u32 total;
    memcpy(&total, static_cast<const u8*>(block) - 4, 4);
    return total - 4;
  }
  // For a block of another heap there is no header that can be read here, so its size is reported
  // as 0.
  if (!IsOwnBlock(block)) return 0;
  return HeaderOf(const_cast<void*>(block))->size & SizeMask;
}

// ---- simple allocators

int ZSysMem::FindSimpleAllocator(const void* address) {
  // Searches from the newest down and returns the position plus one, so that 0 can mean none: a
  // hit in m_simple[0] gives 1.
  for (int i = int(m_simpleDepth) - 1; i >= 0; --i) {
    if (m_simple[i].allocator->Contains(address)) return i + 1;
  }
  return 0;
}

int ZSysMem::PushSimpleAllocator(void* memory, u32 size, u32 links) {
  if (m_simpleDepth >= MaxSimpleAllocators) {
    ZLOG("ERROR: No room for a third simple allocator");
    // A refused push returns the unchanged depth.
    return int(m_simpleDepth);
  }
  auto* allocator = new ZMallocSimple(memory, size, links);
  m_simple[m_simpleDepth++] = {allocator, memory};
  return int(m_simpleDepth);
}

void ZSysMem::PopSimpleAllocator() {
  if (!m_simpleDepth) return;
  // The entry is removed before the allocator is torn down, so nothing released meanwhile is
  // routed to it.
  SimpleAllocator top = m_simple[--m_simpleDepth];
  m_simple[m_simpleDepth] = {};
  top.allocator->FreeAreas();
  delete top.allocator;
}

bool ZSysMem::CheckSimpleAllocator() {
  if (!m_simpleDepth) return true;
  ZMallocSimple* top = m_simple[m_simpleDepth - 1].allocator;
  // Only the top allocator is examined; whatever is not free in it counts as a leak.
  u32 missing = top->Total() - top->TotalFree();
  if (!missing) return true;
  ZLOG("WARNING: %d not freed in runtime simple alloc before exiting - MUST FIX!", int(missing));
  return false;
}

// ---- heap readout and marks

u32 ZSysMem::SetColour(u32 rgb) { return m_heap ? m_heap->SetColour(rgb) : 0; }

u32 ZSysMem::GetColour() { return m_heap ? m_heap->readoutColour : 0; }

int ZSysMem::ColourRange(const void* address, u32 length, u32 rgb) {
  return m_heap ? m_heap->ColourRange(address, length, rgb) : -1;
}

// Returns the previous mark so that the caller can put it back, as PrintMarks does.
u32 ZSysMem::SetMark(u32 mark) {
  if (!m_heap) return ZMalloc::NoMark;
  u32 previous = m_heap->currentMark;
  m_heap->currentMark = mark;
  return previous;
}

void ZSysMem::ReleaseMarked(void* self, void* data) {
  // The heap passes the raw start of a block, while Free expects the address behind the header;
  // the owner word written by StartBlock holds the distance.
  static_cast<ZSysMem*>(self)->Free(static_cast<u8*>(data) + ZMalloc::OwnerWord(data));
}

void ZSysMem::FreeMark(u32 mark) {
  if (!m_heap) return;
  // The walk sees parked blocks as used ones: they go back first, and the marked blocks after them.
  ReleaseParked();
  ParkingPause pause(this);
  // Each block goes through Free, so its handle and tracked-list entry go with it.
  m_heap->FreeMark(mark, ReleaseMarked, this);
}

void ZSysMem::PrintMarks() {
  if (!m_heap) return;
  ReleaseParked();
  // Anything allocated while printing carries no mark and so does not join the marks being listed.
  u32 saved = SetMark(ZMalloc::NoMark);
  m_heap->PrintMarks();
  SetMark(saved);
}

// ---- reference handles

void ZSysMem::CreateRefTable() {
  ReleaseRefTable();
  NoteHandleChange();
  m_refAlloc = new AllocRefTab(RefShift, RefSlots);
  // Taken with AllocDirect so that the table never lies in a simple allocator, which may be popped
  // while handles are still in use.
  m_refTable = static_cast<uword*>(AllocDirect(RefSlots * sizeof(uword)));
  if (m_refTable) memset(m_refTable, 0, RefSlots * sizeof(uword));
  // Without a table the lookup stays empty and NewRef answers 0.
  if (m_refTable) m_lookup = {m_refAlloc->Serials(), m_refTable, m_refAlloc->GetSlotCount() - 1};
}

void ZSysMem::ReleaseRefTable() {
  if (!m_refAlloc) return;
  // The lookup holds pointers into both tables, so it is cleared before either is released.
  m_lookup = {};
  NoteHandleChange();
  if (int live = m_refAlloc->CountLive()) {
    static const char Dashes[] =
        "-----------------------------------------------------------------------------------";
    ZLOG("%s", Dashes);
    ZLOG("WARNING: %d ptrs that refs represents are not freed when refs are freed!", live);
    ZLOG("%s", Dashes);
  }
  delete m_refAlloc;
  m_refAlloc = nullptr;
  // m_refAlloc is already null, so if the table's own block has a handle, FreeRef accepts it
  // without writing to the table.
  Free(m_refTable);
  m_refTable = nullptr;
}

REF ZSysMem::NewRef(void* block) {
  if (!m_refAlloc || !m_refTable) return 0;
  REF ref = m_refAlloc->AllocRef();
  u32 slot = m_refAlloc->GetSlot(ref);
  m_refTable[slot] = uword(block);
  // The area counts four bytes per slot: slot 10 covers offsets 40 to 43. FreeRef takes away the
  // same range.
  AddAreaUse(ActiveRefs, 4 * slot, 4);
  return ref;
}

bool ZSysMem::FreeRef(REF ref) {
  // Blocks may outlive the handle table; their old handles then count as freed, and Release
  // reports no error.
  if (!m_refAlloc) return true;
  // A handle the allocator does not accept leaves the slot alone, as it may belong to another
  // block by now.
  if (!m_refAlloc->FreeRef(ref)) return false;
  u32 slot = m_refAlloc->GetSlot(ref);
  if (m_refTable) m_refTable[slot] = FreedSlot;
  NoteHandleChange();
  SubAreaUse(ActiveRefs, 4 * slot, 4);
  return true;
}

void* ZSysMem::AssignRef(void* block) {
  if (IsOwnBlock(block)) HeaderOf(block)->ref = NewRef(block);
  return block;
}

REF ZSysMem::RefOf(void* block) {
  // Blocks of simple allocators have no header to keep a handle in.
  if (!block || FindSimpleAllocator(block)) return 0;
  auto* at = static_cast<const u8*>(block);
  if (m_staticResolver && at >= m_staticStart && at < m_staticEnd) return m_staticResolver(block);
  if (!IsOwnBlock(block)) return 0;
  // Handles are made on first request, so blocks that are never asked for one take no slot. The
  // field stays 0 if there is no table.
  if (!HeaderOf(block)->ref) AssignRef(block);
  return REF(HeaderOf(block)->ref);
}

// The end is exclusive, and a null resolver switches the range off.
void ZSysMem::SetStaticRange(const void* start, const void* end, StaticRefResolver resolver) {
  m_staticStart = static_cast<const u8*>(start);
  m_staticEnd = static_cast<const u8*>(end);
  m_staticResolver = resolver;
}

void ZSysMem::ClearStaticRange() { SetStaticRange(nullptr, nullptr, nullptr); }

void ZSysMem::PushFreeListener(MemFreeListener* listener) {
  // The list runs through the listener itself, so the caller keeps it alive until it is popped and
  // must not push it again while it is listed. Release calls just the newest one.
  listener->next = m_freeListener;
  m_freeListener = listener;
}

void ZSysMem::PopFreeListener() {
  if (m_freeListener) m_freeListener = m_freeListener->next;
}

// ---- statistics areas

uword* ZSysMem::FindArea(const char* name) {
  // Names are compared without regard to case, so two areas cannot differ in case alone.
  if (!m_areas || !name) return nullptr;
  REFTABITER it;
  m_areas->StartLoop(&it);
  while (uword* record = m_areas->GetNextRecordNoCheck(&it)) {
    if (StrCmpNoCase(reinterpret_cast<const char*>(record[AreaNameWord]), name) == 0) return record;
  }
  return nullptr;
}

void ZSysMem::CreateArea(const char* name, u32 size) {
  if (!m_statistics || !name) return;
  // An area of the same name is replaced, and its counts start again from zero.
  RemoveArea(name);
  if (!m_areas) m_areas = new REFTAB(8, AreaRecordWords - 1);
  size_t length = strlen(name) + 1;
  char* copy = static_cast<char*>(EngineAlloc(length));
  auto* counters = static_cast<u32*>(EngineAlloc(AreaCounters * sizeof(u32)));
  if (!copy || !counters) {
    EngineFree(copy);
    EngineFree(counters);
    return;
  }
  memcpy(copy, name, length);
  memset(counters, 0, AreaCounters * sizeof(u32));
  uword* record = m_areas->Add(uword(copy));
  record[AreaSizeWord] = size;
  record[AreaInUseWord] = 0;
  record[AreaCountersWord] = uword(counters);
  // An empty area still gets buckets of one byte, so no range divides by zero.
  record[AreaBucketWord] = size ? (uword(size) + AreaCounters - 1) / AreaCounters : 1;
}

void ZSysMem::RemoveArea(const char* name) {
  uword* record = FindArea(name);
  if (!record) return;
  // The record holds the only pointers to the name and the counters, so both are freed before it
  // is removed.
  EngineFree(reinterpret_cast<void*>(record[AreaNameWord]));
  EngineFree(reinterpret_cast<void*>(record[AreaCountersWord]));
  m_areas->RemoveRecord(record);
}

void ZSysMem::ChangeAreaUse(const char* name, u32 offset, u32 size, int sign) {
  uword* record = FindArea(name);
  if (!record) return;
  // The product is signed and the sum wraps, so a negative sign subtracts from the unsigned word.
  record[AreaInUseWord] += uword(intptr_t(sign) * intptr_t(size));
  auto* counters = reinterpret_cast<u32*>(record[AreaCountersWord]);
  const u64 c = record[AreaBucketWord];
  // The end is computed in 64 bits, so an offset near the 32-bit limit does not wrap to the start
  // of the area.
  const u64 begin = offset, end = u64(offset) + size;
  auto add = [&](u64 index, u64 amount) {
    // Parts beyond the last bucket are dropped here, though the total in use still includes them.
    if (index < AreaCounters) counters[index] += u32(sign * s64(amount));
  };
  // Spreads the range over the buckets it touches. With buckets of 100 bytes, offset 150 and size
  // 200 give first 1 and last 3: bucket 1 gets 50, bucket 2 gets 100 and bucket 3 gets 50.
  u64 first = begin / c, last = end / c;
  if (first == last) {
    add(first, size);
    return;
  }
  add(first, c * (first + 1) - begin);
  for (u64 i = first + 1; i < last; ++i) add(i, c);
  // A range that ends exactly on a bucket edge has no bytes in the last bucket.
  if (end - last * c) add(last, end - last * c);
}

void ZSysMem::AddAreaUse(const char* name, u32 offset, u32 size) { ChangeAreaUse(name, offset, size, 1); }

void ZSysMem::SubAreaUse(const char* name, u32 offset, u32 size) { ChangeAreaUse(name, offset, size, -1); }

void ZSysMem::DrawAreas(int firstRow) {
  if (!m_areas || !s_debugText) return;
  int row = firstRow;
  REFTABITER it;
  m_areas->StartLoop(&it);
  while (uword* record = m_areas->GetNextRecordNoCheck(&it)) {
    char text[80];
    // The trailing blanks overwrite what a longer name left on this row.
    snprintf(text, sizeof text, "%s                           ",
             reinterpret_cast<const char*>(record[AreaNameWord]));
    s_debugText(0, row, text);
    snprintf(text, sizeof text, "%d/%d", int(record[AreaInUseWord]), int(record[AreaSizeWord]));
    s_debugText(13, row, text);
    auto* counters = reinterpret_cast<const u32*>(record[AreaCountersWord]);
    // One character per bucket, so AreaCounters has to stay below the 80 characters of the buffer
    // to leave room for the final 0.
    for (int i = 0; i < AreaCounters; ++i) text[i] = counters[i] ? 'x' : '.';
    text[AreaCounters] = 0;
    s_debugText(30, row, text);
    ++row;
  }
}

void ZSysMem::FreeAreas() {
  if (!m_areas) return;
  REFTABITER it;
  m_areas->StartLoop(&it);
  while (uword* record = m_areas->GetNextRecordNoCheck(&it)) {
    // The table does not own what its words point to, so each record's name and counters are freed
    // before the table is deleted.
    EngineFree(reinterpret_cast<void*>(record[AreaNameWord]));
    EngineFree(reinterpret_cast<void*>(record[AreaCountersWord]));
  }
  delete m_areas;
  m_areas = nullptr;
}
