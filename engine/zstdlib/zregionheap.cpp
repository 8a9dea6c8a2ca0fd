/*
 * Serves requests from free blocks inside large regions and passes the rest to the C heap. Alloc
 * looks up the smallest bin that fits, growing by a region if none does, then carves the block and
 * files the remainder; Free checks the size tags on both sides, merges free neighbours and refiles
 * the result. Headers carry the shared state: a size word whose sign tells used from free,
 * repeated in the following header. A block must leave its bin before its size changes, and an
 * emptied bin must be rekeyed or retired before the next lookup.
 */
#include "engine/zstdlib/zregionheap.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/system/zfatalhooksite.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zpixelformat.h"

namespace {

// AlignAfterWord moves the start by at most one pointer plus 15 bytes, 23 with 8-byte pointers, so
// 32 spare bytes cover it.
constexpr size_t RegionAllocBytes = ZMalloc::RegionBytes + 32;
// A free block must hold its two list words; a smaller remainder stays with the used block.
constexpr size_t MinFreeData = 16;

size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// The first 16-byte boundary at least one word into a C-heap block; the word before it keeps the
// C heap's own pointer.
u8* AlignAfterWord(void* raw) {
  // With 8-byte pointers, raw 0x1000 gives 0x1010 and the raw pointer is kept at 0x1008; raw
  // 0x1008 also gives 0x1010, and the word is then the first of the block.
  uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + 15) & ~uintptr_t(15);
  reinterpret_cast<void**>(at)[-1] = raw;
  return reinterpret_cast<u8*>(at);
}

// Valid just for addresses made by AlignAfterWord. The fixed range has no such word before it,
// which is why spans record their kind.
void* CHeapPointerBefore(void* aligned) { return static_cast<void**>(aligned)[-1]; }

// Free memory inside the heap stays poisoned in sanitizer builds, so an overrun of a block into its
// free neighbour is reported like one into the C heap's red zones.
void Poison(void* start, size_t bytes) { ASAN_POISON_MEMORY_REGION(start, bytes); }
void Unpoison(void* start, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(start, bytes); }

const ZPixelFormat& ToReadoutFormat() {
  static const ZPixelFormat format = [] {
    ZPixelFormat f;
    ZPixelFormat::FromMasks(f.source, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    ZPixelFormat::FromMasks(f.destination, 0x7C00, 0x3E0, 0x1F, 0x8000);
    return f;
  }();
  return format;
}

const ZPixelFormat& FromReadoutFormat() {
  static const ZPixelFormat format = [] {
    ZPixelFormat f;
    f.source = ToReadoutFormat().destination;
    f.destination = ToReadoutFormat().source;
    return f;
  }();
  return format;
}

// The top five bits of red, green and blue in 1-5-5-5 form with the alpha bit clear.
u32 ReadoutColourOf(u32 rgb) { return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x3E0) | ((rgb >> 3) & 0x1F); }

}  // namespace

// Allocation while a block is being carved goes to the C heap; the flag is cleared on every way
// out, a fatal-error hook that throws included.
struct ZMalloc::BusyScope {
  // The destructor clears the flag and does not restore an earlier value, so scopes must not nest.
  // Alloc tests the flag before it makes one.
  explicit BusyScope(u8& flag) : busy(flag) { busy = 1; }
  ~BusyScope() { busy = 0; }
  u8& busy;
};

template <class T, int N>
ZMalloc::NodePool<T, N>::NodePool() {
  Thread(m_items);
}

// Frees the added chunks; the first N items are part of the pool object itself. Nodes still held
// elsewhere dangle afterwards.
template <class T, int N>
ZMalloc::NodePool<T, N>::~NodePool() {
  while (m_chunks) {
    Chunk* next = m_chunks->next;
    free(m_chunks);
    m_chunks = next;
  }
}

template <class T, int N>
void ZMalloc::NodePool<T, N>::Thread(T* items) {
  // Threading backwards makes items[0] the first one taken.
  for (int i = N - 1; i >= 0; --i) Give(&items[i]);
  // Give has just lowered the count N times for items that were not in use; adding N brings it
  // back to where it was.
  m_used += N;
  m_capacity += N;
}

template <class T, int N>
T* ZMalloc::NodePool<T, N>::Take() {
  if (!m_free) {
    // Chunk memory is not constructed, so whoever takes an item must set its fields.
    Chunk* chunk = static_cast<Chunk*>(malloc(sizeof(Chunk)));
    if (!chunk) return nullptr;
    chunk->next = m_chunks;
    m_chunks = chunk;
    Thread(chunk->items);
  }
  T* item = m_free;
  // The parent link doubles as the free-list link while an item is in the pool.
  m_free = static_cast<T*>(item->parent);
  ++m_used;
  return item;
}

// Overwrites the parent link, so a node must be out of its tree before it comes here.
template <class T, int N>
void ZMalloc::NodePool<T, N>::Give(T* item) {
  item->parent = m_free;
  m_free = item;
  --m_used;
}

template <class T, int N>
void ZMalloc::NodePool<T, N>::Reset() {
  this->~NodePool();
  new (this) NodePool();
}

// When the tree moves a bin to another node, the blocks in its list still name the old node.
// Rewriting their marks keeps Unfile working, at a cost that grows with the list.
void ZMalloc::BinTree::CopyPayload(ZRBNode* to, ZRBNode* from) {
  Bin* bin = static_cast<Bin*>(to);
  bin->head = static_cast<Bin*>(from)->head;
  for (Header* h = bin->head; h; h = Links(h)->next) h->mark = uword(bin);
}

ZMalloc::Bin* ZMalloc::BinTree::At(ZRBKey key) const {
  const ZRBNode* at = m_root;
  while (at != &m_nil && at->key != key) at = key < at->key ? at->left : at->right;
  return at == &m_nil ? nullptr : static_cast<Bin*>(const_cast<ZRBNode*>(at));
}

// Remembers the last larger key passed on the way down. With keys 5000, 6000 and 8000, asking for
// 5500 ends at 6000; asking for 9000 gives null.
ZMalloc::Bin* ZMalloc::BinTree::NotBelow(ZRBKey key) const {
  const ZRBNode* best = nullptr;
  for (const ZRBNode* at = m_root; at != &m_nil;) {
    if (at->key == key) return static_cast<Bin*>(const_cast<ZRBNode*>(at));
    if (at->key > key) {
      best = at;
      at = at->left;
    } else {
      at = at->right;
    }
  }
  return static_cast<Bin*>(const_cast<ZRBNode*>(best));
}

// In-order successor: the leftmost node of the right subtree or, without one, the first ancestor
// reached from its left side. The climb stops at the nil parent of the root.
ZMalloc::Bin* ZMalloc::BinTree::Above(const Bin* bin) const {
  const ZRBNode* at = bin;
  if (at->right != &m_nil) {
    for (at = at->right; at->left != &m_nil;) at = at->left;
    return static_cast<Bin*>(const_cast<ZRBNode*>(at));
  }
  const ZRBNode* parent = at->parent;
  for (; parent != &m_nil && at == parent->right; parent = parent->parent) at = parent;
  return parent == &m_nil ? nullptr : static_cast<Bin*>(const_cast<ZRBNode*>(parent));
}

ZMalloc::Bin* ZMalloc::BinTree::Below(const Bin* bin) const {
  const ZRBNode* at = bin;
  if (at->left != &m_nil) {
    for (at = at->left; at->right != &m_nil;) at = at->right;
    return static_cast<Bin*>(const_cast<ZRBNode*>(at));
  }
  const ZRBNode* parent = at->parent;
  for (; parent != &m_nil && at == parent->left; parent = parent->parent) at = parent;
  return parent == &m_nil ? nullptr : static_cast<Bin*>(const_cast<ZRBNode*>(parent));
}

// Nothing outside the tree keeps pointers to span nodes, so copying the fields is enough here.
void ZMalloc::SpanTree::CopyPayload(ZRBNode* to, ZRBNode* from) {
  static_cast<SpanNode*>(to)->size = static_cast<SpanNode*>(from)->size;
  static_cast<SpanNode*>(to)->kind = static_cast<SpanNode*>(from)->kind;
}

ZMalloc::Header* ZMalloc::Next(Header* h) {
  intptr_t size = h->size < 0 ? -h->size : h->size;
  return reinterpret_cast<Header*>(reinterpret_cast<u8*>(h + 1) + size);
}

// Must not be called when prevSize is 0 or -1: a first block has the region header before it, and
// a C-heap block has no neighbour.
ZMalloc::Header* ZMalloc::Prev(Header* h) {
  intptr_t size = h->prevSize < 0 ? -h->prevSize : h->prevSize;
  return reinterpret_cast<Header*>(reinterpret_cast<u8*>(h) - size - HeaderBytes);
}

ZMalloc::ZMalloc(void* memory, intptr_t size, u32 readoutItemSize) { Init(memory, size, readoutItemSize); }

ZMalloc::~ZMalloc() { ReleaseCache(); }

void ZMalloc::ReleaseCache() {
  while (m_cacheCount) GiveBackRegion(m_regionCache[--m_cacheCount]);
  if (Region* r = m_standby) {
    m_standby = nullptr;
    // The standby region's single block is still filed. It has to leave its bin before the memory
    // goes, or a later lookup would hand out freed memory.
    if (Bin* emptied = Unfile(FirstBlock(r))) RetireBin(emptied);
    GiveBackRegion(r);
  }
}

void ZMalloc::Init(void* memory, intptr_t size, u32 readoutItemSize) {
  m_argMemory = memory;
  m_argSize = size;
  m_argItemSize = readoutItemSize;
  // Without a fixed range the heap starts empty, and the first Alloc that needs a region makes it
  // grow.
  if (size == -1 || !memory) return;
  AddMemory(memory, size_t(size));
  if (m_fixedRegion) SetupReadout(m_fixedRegion->size, readoutItemSize);
}

void ZMalloc::SetupReadout(size_t rangeSize, u32 itemSize) {
  m_readoutStart = reinterpret_cast<u8*>(m_fixedRegion);
  // Rounds up so that the items span the range: 1,000,000 bytes over 8192 items gives 123 bytes
  // each. A larger requested size replaces this, a smaller one is refused with a warning, and 0
  // accepts it silently.
  m_readoutItemSize = u32((rangeSize + ReadoutItems - 1) / ReadoutItems);
  if (itemSize > m_readoutItemSize) {
    m_readoutItemSize = itemSize;
  } else if (itemSize && itemSize < m_readoutItemSize) {
    ZLOG("WARNING: Memory readout item size too low -> keeping original setting");
  }
}

// Frees used and cached regions alike, as well as C-heap blocks, by emptying the span tree. The
// fixed range belongs to the caller and is just unpoisoned. Erased nodes are not returned to the
// pool, because Reset rebuilds it next.
void ZMalloc::ReleaseAll() {
  while (ZRBNode* root = m_spans.Root()) {
    auto* span = static_cast<SpanNode*>(root);
    void* start = reinterpret_cast<void*>(span->key);
    if (span->kind == RegionSpan) {
      Unpoison(start, RegionBytes);
      free(CHeapPointerBefore(start));
    } else if (span->kind == CHeapSpan) {
      free(CHeapPointerBefore(start));
    } else {
      Unpoison(start, span->size);
    }
    m_spans.Erase(root);
  }
}

void ZMalloc::Reset() {
  // Has to come before the pools are reset, since the span nodes it walks may lie in pool chunks.
  ReleaseAll();
  m_nodePool.Reset();
  m_binPool.Reset();
  // The bins' nodes went with the pool, so the tree is constructed afresh and not emptied node by
  // node.
  m_bins.~BinTree();
  new (&m_bins) BinTree();
  std::fill(std::begin(m_small), std::end(m_small), nullptr);
  std::fill(std::begin(m_smallMap), std::end(m_smallMap), 0);
  m_regionStartCount = 0;
  m_lastRegion = NoRegion;
  m_spans.~SpanTree();
  new (&m_spans) SpanTree();
  m_bytesInUse = m_bytesReserved = m_cheapBlocks = 0;
  // The recycled bins lived in the old pool too; dropping the count keeps them from being handed
  // out again.
  m_cacheCount = m_recycleCount = 0;
  m_standby = nullptr;
  m_busy = m_top = 0;
  m_regionCount = m_allocCount = m_inUseCount = 0;
  m_readoutStart = nullptr;
  memset(m_readout, 0, sizeof m_readout);
  m_readoutItemSize = 0;
  m_inUseHead = nullptr;
  m_fixedRegion = nullptr;
  currentMark = NoMark;
  readoutColour = DefaultReadoutColour;
  Init(m_argMemory, m_argSize, m_argItemSize);
}

void ZMalloc::AddMemory(void* block, size_t size) {
  uintptr_t start = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15);
  size_t slack = start - reinterpret_cast<uintptr_t>(block);
  // The range must hold the region header, a block header, the terminator and 16 data bytes: 112
  // bytes with 8-byte words, plus the slack. Checking first also keeps the subtraction below from
  // wrapping.
  if (!block || size < slack + 3 * HeaderBytes + MinFreeData) {
    ZLOG("ERROR: ZMalloc: memory range of %zu bytes is too small", size);
    return;
  }
  // A 1000-byte range at 0x1004 starts at 0x1010, loses 12 bytes of slack and is cut from 988 to
  // 976.
  size = (size - slack) & ~size_t(15);
  auto* region = reinterpret_cast<Region*>(start);
  if (!RecordSpan(region, size, FixedSpan)) return;
  FormatRegion(region, size);
  m_fixedRegion = region;
  ++m_regionCount;
  m_bytesReserved += size;
  File(FirstBlock(region));
}

bool ZMalloc::RecordSpan(void* start, size_t size, SpanKind kind) {
  SpanNode* node = m_nodePool.Take();
  if (!node) return false;
  node->key = reinterpret_cast<ZRBKey>(start);
  node->size = size;
  node->kind = kind;
  m_spans.Insert(node);
  return true;
}

void ZMalloc::ForgetSpan(void* start) {
  ZRBNode* node = m_spans.Find(reinterpret_cast<ZRBKey>(start));
  // Erase may move another node's payload into the found one. The node it returns is the one that
  // left the tree, and that one goes back to the pool.
  if (node) m_nodePool.Give(static_cast<SpanNode*>(m_spans.Erase(node)));
}

bool ZMalloc::Owns(const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  if (u32 above = RegionStartsAbove(at)) {
    // Regions do not overlap, so the last start at or below the address is the one candidate.
    if (at - m_regionStarts[above - 1] < RegionBytes) {
      m_lastRegion = m_regionStarts[above - 1];
      return true;
    }
  }
  // The subtraction is unsigned: an address below the range wraps to a huge offset and fails the
  // test.
  if (m_fixedRegion && at - reinterpret_cast<uintptr_t>(m_fixedRegion) < m_fixedRegion->size) return true;
  if (!m_cheapBlocks) return false;
  auto* span = static_cast<SpanNode*>(m_spans.FindNotAbove(reinterpret_cast<ZRBKey>(address)));
  return span && span->kind == CHeapSpan && at < uintptr_t(span->key) + span->size;
}

u32 ZMalloc::RegionStartsAbove(uintptr_t at) const {
  // The result is also the number of starts at or below the address. With starts 0x200000 and
  // 0x600000, the address 0x600000 gives 2, 0x500000 gives 1 and 0x100000 gives 0.
  return u32(std::upper_bound(m_regionStarts, m_regionStarts + m_regionStartCount, at) - m_regionStarts);
}

void ZMalloc::AddRegionStart(Region* r) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(r);
  u32 at = RegionStartsAbove(start);
  // Copies from the back because source and target overlap. There is room for one more entry since
  // Grow stops at MaxRegions.
  std::copy_backward(m_regionStarts + at, m_regionStarts + m_regionStartCount,
                     m_regionStarts + m_regionStartCount + 1);
  m_regionStarts[at] = start;
  ++m_regionStartCount;
}

void ZMalloc::RemoveRegionStart(Region* r) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(r);
  u32 above = RegionStartsAbove(start);
  if (!above || m_regionStarts[above - 1] != start) return;
  std::copy(m_regionStarts + above, m_regionStarts + m_regionStartCount, m_regionStarts + above - 1);
  --m_regionStartCount;
  // Contains trusts the last region found without a search, so it would otherwise go on claiming
  // memory that was given back.
  if (m_lastRegion == start) m_lastRegion = NoRegion;
}

void ZMalloc::Corrupt(const char* what) {
  ZLOG("ERROR: ZMalloc: %s", what);
  // The hook may return, so callers leave their operation straight after this call.
  CallFatalErrorHookAt({ZSRC, what});
}

void ZMalloc::OutOfMemory(size_t size) {
  ZLOG("ERROR: Malloc out of memory! wanted %d", int(size));
  if (SysMem) SysMem->MemoryHook();
  Z_FAIL("the heap has room for the block");
}

// ---- regions

ZMalloc::Region* ZMalloc::RegionFromCHeap() {
  void* raw = malloc(RegionAllocBytes);
  if (!raw) return nullptr;
  auto* region = reinterpret_cast<Region*>(AlignAfterWord(raw));
  // A block the heap cannot find again would be taken for a foreign one when it is freed.
  if (!RecordSpan(region, RegionBytes, RegionSpan)) {
    free(raw);
    return nullptr;
  }
  // The span lets ReleaseAll free the region; the sorted start lets Owns recognise addresses in
  // it. GiveBackRegion has to undo both.
  AddRegionStart(region);
  ++m_regionCount;
  return region;
}

// Only the headers are written: a region's data bytes are whatever they were, like those of any
// block that comes back from a bin.
void ZMalloc::FormatRegion(Region* r, size_t bytes) {
  // A cached region comes back with its old free bytes still poisoned, and the headers are written
  // across them.
  Unpoison(r, bytes);
  *r = Region{nullptr, nullptr, bytes, 0};
  // With 8-byte words a 2,097,152-byte region holds one block of 2,097,056 bytes between 64 bytes
  // of headers and a 32-byte terminator. prevSize 0 marks the first block and size 0 the end,
  // which stops walks and merges at the region's edges.
  Header* block = FirstBlock(r);
  *block = Header{0, 0, intptr_t(bytes - 3 * HeaderBytes), 0};
  *Next(block) = Header{0, 0, 0, block->size};
}

bool ZMalloc::Grow(size_t size) {
  Region* region = m_cacheCount ? m_regionCache[--m_cacheCount] : nullptr;
  if (!region && m_regionCount < MaxRegions) region = RegionFromCHeap();
  if (!region) {
    OutOfMemory(size);
    return false;
  }
  // Reserved bytes leave out cached regions, so a region taken from the cache is counted again
  // here.
  m_bytesReserved += RegionBytes;
  FormatRegion(region, RegionBytes);
  File(FirstBlock(region));
  // True means that a region was added. File may still have failed for want of a bin, so Alloc
  // repeats its lookup.
  return true;
}

void ZMalloc::EnterInUse(Region* r) {
  // The listed word makes repeated calls harmless; Alloc calls this again for a fixed region that
  // emptied and was never taken off the list.
  if (r->listed) return;
  r->prev = nullptr;
  r->next = m_inUseHead;
  if (m_inUseHead) m_inUseHead->prev = r;
  m_inUseHead = r;
  r->listed = 1;
  ++m_inUseCount;
}

void ZMalloc::LeaveInUse(Region* r) {
  if (!r->listed) return;
  if (r->prev) {
    r->prev->next = r->next;
  } else {
    m_inUseHead = r->next;
  }
  if (r->next) r->next->prev = r->prev;
  r->prev = r->next = nullptr;
  r->listed = 0;
  --m_inUseCount;
}

void ZMalloc::ReleaseRegion(Region* r) {
  LeaveInUse(r);
  m_bytesReserved -= r->size;
  // The standby region counts towards the limit. Free calls this with one present, so at most ten
  // regions gather in the array.
  if (CachedRegionCount() < RegionCacheSize) {
    m_regionCache[m_cacheCount++] = r;
  } else {
    GiveBackRegion(r);
  }
}

// The region's free block stays filed where the merge left it; only the figures say it is cached.
void ZMalloc::StandBy(Region* r, Bin* spare, Header* whole) {
  LeaveInUse(r);
  m_bytesReserved -= r->size;
  m_standby = r;
  FileInto(spare, whole);
}

void ZMalloc::TakeStandby() {
  // The block is already formatted and filed, so only the figures change; Alloc puts the region on
  // the in-use list itself.
  m_bytesReserved += m_standby->size;
  m_standby = nullptr;
}

void ZMalloc::GiveBackRegion(Region* r) {
  ForgetSpan(r);
  RemoveRegionStart(r);
  --m_regionCount;
  // The C heap will reuse these bytes and must not find them poisoned.
  Unpoison(r, RegionBytes);
  free(CHeapPointerBefore(r));
}

// ---- blocks from the C heap

void* ZMalloc::AllocFromCHeap(size_t size) {
  size = RoundUp16(size);
  // Room for the header and for the shift to a 16-byte boundary that leaves a word for the raw
  // pointer.
  void* raw = malloc(size + HeaderBytes + 32);
  if (!raw) return nullptr;
  auto* h = reinterpret_cast<Header*>(AlignAfterWord(raw));
  h->reserved = 0;
  // Negative like a used region block, so that BlockBytes reads both kinds alike.
  h->size = -intptr_t(size);
  // Size tags in regions are multiples of 16, so -1 cannot be mistaken for one.
  h->prevSize = -1;
  if (!RecordSpan(h, HeaderBytes + size, CHeapSpan)) {
    free(raw);
    return nullptr;
  }
  ++m_cheapBlocks;
  return h + 1;
}

void ZMalloc::FreeCHeapBlock(Header* h) {
  ForgetSpan(h);
  --m_cheapBlocks;
  free(CHeapPointerBefore(h));
}

// ---- bins

ZMalloc::Bin* ZMalloc::TakeBin() {
  // The small stack of dropped bins is used up before the pool is asked.
  if (m_recycleCount) return m_recycle[--m_recycleCount];
  return m_binPool.Take();
}

void ZMalloc::DropBin(Bin* bin) {
  if (m_recycleCount < BinRecycleSize) {
    m_recycle[m_recycleCount++] = bin;
  } else {
    m_binPool.Give(bin);
  }
}

ZMalloc::Bin* ZMalloc::FindBin(size_t size) {
  if (IsSmall(size)) return m_small[SmallIndex(size)];
  // Tree keys include the header: with 8-byte words, blocks of 8192 bytes are found under key
  // 8224.
  return m_bins.At(ZRBKey(size + HeaderBytes));
}

ZMalloc::Bin* ZMalloc::BinNotBelow(size_t size) {
  if (IsSmall(size)) {
    int index = SmallIndex(size);
    int word = index / 64;
    // The mask drops bins that are too small. A request of 1600 bytes has index 99, which is word
    // 1, bit 35, so bits 0 to 34 are cleared; later words need no mask. If bit 3 of word 2 is the
    // first one set, the bin is entry 131, with blocks of 2112 bytes.
    u64 bits = m_smallMap[word] & (~u64(0) << (index % 64));
    while (!bits && ++word < SmallMapWords) bits = m_smallMap[word];
    if (bits) return m_small[word * 64 + std::countr_zero(bits)];
  }
  // Every bin in the tree is larger than every small one.
  return m_bins.NotBelow(ZRBKey(size + HeaderBytes));
}

// Expects that no bin of this size exists. The bin comes back empty and must get a block at once,
// because lookups take a filed bin to have a head.
ZMalloc::Bin* ZMalloc::NewBin(size_t size) {
  Bin* bin = TakeBin();
  if (!bin) return nullptr;
  bin->key = ZRBKey(size + HeaderBytes);
  bin->head = nullptr;
  if (IsSmall(size)) {
    int index = SmallIndex(size);
    m_small[index] = bin;
    m_smallMap[index / 64] |= u64(1) << (index % 64);
  } else {
    m_bins.Insert(bin);
  }
  return bin;
}

ZMalloc::Bin* ZMalloc::RetireBin(Bin* bin) {
  size_t size = size_t(bin->key) - HeaderBytes;
  Bin* left = bin;
  if (IsSmall(size)) {
    int index = SmallIndex(size);
    m_small[index] = nullptr;
    m_smallMap[index / 64] &= ~(u64(1) << (index % 64));
  } else {
    left = static_cast<Bin*>(m_bins.Erase(bin));
  }
  // The node dropped is the one that left the tree, which need not be the one passed in.
  DropBin(left);
  return left;
}

void ZMalloc::Push(Bin* bin, Header* h) {
  // Small blocks find their bin by size, so just those in tree bins carry a pointer to it.
  if (!IsSmall(size_t(h->size))) h->mark = uword(bin);
  FreeLinks* links = Links(h);
  links->prev = nullptr;
  links->next = bin->head;
  if (bin->head) Links(bin->head)->prev = h;
  bin->head = h;
  // The two list words stay readable; in a 16-byte block nothing is left to poison.
  Poison(links + 1, size_t(h->size) - sizeof(FreeLinks));
}

void ZMalloc::File(Header* h) {
  FreeLinks* links = Links(h);
  links->prev = links->next = nullptr;
  // Null links and a zero mark let Unfile recognise the block as unfiled if no bin can be had
  // below.
  h->mark = 0;
  Bin* bin = FindBin(size_t(h->size));
  if (!bin && !(bin = NewBin(size_t(h->size)))) {
    // The block stays unfiled until a neighbour merges it.
    OutOfMemory(size_t(h->size));
    return;
  }
  Push(bin, h);
}

// Finds a small block's bin by its size word, so it must run before that word changes. A block
// with no predecessor that is not its bin's head is in no list.
ZMalloc::Bin* ZMalloc::Unfile(Header* h) {
  Bin* bin =
      IsSmall(size_t(h->size)) ? m_small[SmallIndex(size_t(h->size))] : reinterpret_cast<Bin*>(h->mark);
  // A block that could not be filed is in no list.
  if (!bin || (!Links(h)->prev && bin->head != h)) return nullptr;
  return Unlink(bin, h);
}

ZMalloc::Bin* ZMalloc::Unlink(Bin* bin, Header* h) {
  FreeLinks* links = Links(h);
  if (links->prev) {
    Links(links->prev)->next = links->next;
  } else {
    bin->head = links->next;
  }
  if (links->next) Links(links->next)->prev = links->prev;
  // An emptied bin stays in the table or tree so that FileInto can reuse it in place; the caller
  // must pass it on or retire it.
  return bin->head ? nullptr : bin;
}

void ZMalloc::DetachForMerge(Header* h, Bin** spare) {
  Bin* emptied = Unfile(h);
  if (!emptied) return;
  if (!*spare) {
    *spare = emptied;
    return;
  }
  // Retiring a tree bin may move the spare into the retired bin's node.
  if (RetireBin(emptied) == *spare) *spare = emptied;
}

bool ZMalloc::Rekey(Bin* bin, Header* h) {
  const size_t from = size_t(bin->key) - HeaderBytes, to = size_t(h->size);
  // Table bins have fixed places; a tree bin keeps its node when its neighbours stay on either side.
  if (IsSmall(from) || IsSmall(to)) return false;
  const ZRBKey key = ZRBKey(to + HeaderBytes);
  if (key < bin->key) {
    Bin* below = m_bins.Below(bin);
    // An equal key also refuses: that size has a bin already, and the block belongs there. With
    // bins for 4800, 8000 and 9600 bytes, the 8000 bin may become 6400 but not 4800.
    if (below && below->key >= key) return false;
  } else {
    Bin* above = m_bins.Above(bin);
    if (above && above->key <= key) return false;
  }
  // The new key still lies strictly between both neighbours, so the tree's order holds without
  // moving a node.
  bin->key = key;
  bin->head = nullptr;
  Push(bin, h);
  return true;
}

void ZMalloc::FileInto(Bin* spare, Header* h) {
  if (spare && Rekey(spare, h)) return;
  // Retiring first puts the node on the recycle stack, where File can pick it up if it needs a new
  // bin.
  if (spare) RetireBin(spare);
  File(h);
}

// ---- allocation

ZMalloc::Header* ZMalloc::Carve(Header* h, size_t size, Header** rest) {
  size_t free = size_t(h->size);
  // Unpoisons the whole block, since a new header may be written anywhere inside it. Push poisons
  // the free rest again.
  Unpoison(h + 1, free);
  size_t remainder = free - size;
  *rest = nullptr;
  // With 8-byte words a split needs 48 spare bytes. Taking 96 from a block of 128 leaves 32, so
  // all 128 are handed out; taking 80 leaves 48, enough for a header and 16 data bytes.
  if (remainder < HeaderBytes + MinFreeData) {
    h->size = -intptr_t(free);
    Next(h)->prevSize = h->size;
    return h;
  }
  Header* used;
  Header* freeBlock;
  if (!m_top) {
    used = h;
    used->size = -intptr_t(size);
    freeBlock = Next(used);
    // The new header comes out of the remainder: taking 256 from 1024 leaves 768, a free block of
    // 736 bytes after its 32-byte header.
    freeBlock->size = intptr_t(remainder - HeaderBytes);
    freeBlock->prevSize = used->size;
    // The block behind must repeat the new size, or the tag checks in Alloc and Free would report
    // corruption.
    Next(freeBlock)->prevSize = freeBlock->size;
  } else {
    // The free block keeps its header and shrinks; the used block ends where it ended.
    freeBlock = h;
    freeBlock->size = intptr_t(remainder - HeaderBytes);
    used = Next(freeBlock);
    used->size = -intptr_t(size);
    used->prevSize = freeBlock->size;
    Next(used)->prevSize = used->size;
  }
  used->reserved = 0;
  *rest = freeBlock;
  return used;
}

void* ZMalloc::Alloc(size_t size) {
  // Counted even for size 0 and failures, which return null; Free lowers the count for null as
  // well.
  ++m_allocCount;
  if (size == 0) return nullptr;
  size = RoundUp16(size);
  // A request made while a block is being carved, such as one from the reclaimer, must not touch
  // half-changed bins.
  if (m_busy || size > LargestRegionBlock) return AllocFromCHeap(size);
  Header* used;
  {
    BusyScope busy(m_busy);
    Bin* bin = BinNotBelow(size);
    // Taking the standby region grows the heap as much as taking a cached one.
    if (m_reclaimer && (!bin || (m_standby && bin->head == FirstBlock(m_standby)))) {
      m_reclaimer(m_reclaimContext);
      // The reclaimer may have freed blocks and changed the bins, so the earlier answer is stale.
      bin = BinNotBelow(size);
    }
    if (!bin) {
      if (!Grow(size)) return nullptr;
      bin = BinNotBelow(size);
      if (!bin) return nullptr;
    }
    Header* h = bin->head;
    if (!h || h->size < intptr_t(size)) {
      Corrupt("free block smaller than its bin");
      return nullptr;
    }
    Bin* emptied = Unlink(bin, h);
    Header* next = Next(h);
    if (next->prevSize != h->size) {
      // The suspect block stays out of the bins, and its emptied bin must not stay filed without a
      // head.
      if (emptied) RetireBin(emptied);
      Corrupt("free block does not match the tag after it");
      return nullptr;
    }
    // A first block followed by the terminator fills its region, so the region was empty until now
    // and enters the in-use list.
    if (h->prevSize == 0 && next->size == 0) {
      if (RegionOfFirst(h) == m_standby) TakeStandby();
      EnterInUse(RegionOfFirst(h));
    }
    Header* rest;
    used = Carve(h, size, &rest);
    if (rest) {
      FileInto(emptied, rest);
    } else if (emptied) {
      RetireBin(emptied);
    }
    // Headers count as bytes in use: a 100-byte request that splits a block adds 112 + 32 = 144
    // with 8-byte words.
    m_bytesInUse += size_t(-used->size) + HeaderBytes;
  }
  UpdateReadout(used, size_t(-used->size) + HeaderBytes, true);
  // Written after all filing is done, because the same word names the bin while a block is free.
  used->mark = currentMark;
  return used + 1;
}

// ---- release

void ZMalloc::Free(void* data) {
  --m_allocCount;
  if (!data) return;
  Header* h = HeaderOf(data);
  if (h->size >= 0) {
    Corrupt("block freed twice");
    return;
  }
  // Must come before the tag checks: C-heap blocks have no neighbours to read.
  if (h->prevSize == -1) {
    FreeCHeapBlock(h);
    return;
  }
  Header* next = Next(h);
  if (next->prevSize != h->size) {
    Corrupt("block does not match the tag after it");
    return;
  }
  // A first block is exempt, since what lies before it is the region header.
  if (h->prevSize != 0 && Prev(h)->size != h->prevSize) {
    ZLOG("internal error or ram-thrashing");
    Z_FAIL("a block matches the tag before it");
    return;
  }
  size_t size = size_t(-h->size);
  UpdateReadout(h, size + HeaderBytes, false);
  m_bytesInUse -= size + HeaderBytes;
  h->size = intptr_t(size);
  Header* merged = h;
  Bin* spare = nullptr;
  if (h->prevSize > 0) {
    merged = Prev(h);
    // The neighbour is unfiled under its old size, before the merge enlarges it.
    DetachForMerge(merged, &spare);
    merged->size += intptr_t(HeaderBytes + size);
  }
  if (next->size > 0) {
    DetachForMerge(next, &spare);
    // Both absorbed headers become data: freeing 128 bytes between free blocks of 64 and 256 gives
    // 64 + (32 + 128) + (32 + 256) = 512 with 8-byte words.
    merged->size += intptr_t(HeaderBytes) + next->size;
  }
  Next(merged)->prevSize = merged->size;
  bool spansRegion = merged->prevSize == 0 && Next(merged)->size == 0;
  // The fixed region is not cached when it empties; its block is simply filed and it stays on the
  // in-use list.
  if (!spansRegion || RegionOfFirst(merged) == m_fixedRegion) {
    FileInto(spare, merged);
    return;
  }
  if (!m_standby) {
    StandBy(RegionOfFirst(merged), spare, merged);
    return;
  }
  // With a standby region present, this one is set aside without filing its block; Grow formats it
  // again if it is reused.
  if (spare) RetireBin(spare);
  ReleaseRegion(RegionOfFirst(merged));
}

void ZMalloc::FreeMark(u32 mark, Releaser releaser, void* context) {
  if (!m_inUseCount) return;
  u32 count = m_inUseCount;
  // Works on a copy of the list because freeing blocks can take regions off it. The limit on n
  // holds even if this allocation brings another region into use.
  auto** regions = static_cast<Region**>(EngineAlloc(count * sizeof(Region*)));
  if (!regions) return;
  u32 n = 0;
  for (Region* r = m_inUseHead; r && n < count; r = r->next) regions[n++] = r;
  for (u32 i = 0; i < n; ++i) {
    Region* r = regions[i];
    // An earlier release may have given the region back, so ownership is checked before its header
    // is read.
    if (!Contains(r) || !r->listed) continue;
    for (Header* h = FirstBlock(r); h->size != 0;) {
      Header* next = Next(h);
      if (h->size < 0 && u32(h->mark) == mark) {
        // Freeing merges a free block after it; step over that one too.
        if (next->size > 0) next = Next(next);
        // The region's last used block: freeing it may give the region back, so stop walking.
        bool last = next->size == 0 && (h->prevSize == 0 || (h->prevSize > 0 && Prev(h)->prevSize == 0));
        if (releaser) {
          releaser(context, h + 1);
        } else {
          Free(h + 1);
        }
        if (last) break;
      }
      h = next;
    }
  }
  EngineFree(regions);
}

void ZMalloc::PrintMarks() {
  for (Region* r = m_inUseHead; r; r = r->next) {
    for (Header* h = FirstBlock(r); h->size != 0; h = Next(h)) {
      if (h->size < 0 && u32(h->mark) != NoMark) {
        ZLOG("Mark: 0x%x, size %d", u32(h->mark), int(-h->size));
      }
    }
  }
}

// ---- readout

void ZMalloc::UpdateReadout(Header* h, size_t bytes, bool add) {
  if (!m_readoutStart) return;
  const intptr_t item = m_readoutItemSize;
  // Stops one item short of the array, so the last item is left unused.
  const intptr_t limit = intptr_t(ReadoutItems - 1) * item;
  intptr_t begin = reinterpret_cast<u8*>(h) - m_readoutStart;
  intptr_t end = begin + intptr_t(bytes);
  // Blocks outside the covered range end up with begin not below end, and the loop does nothing.
  if (begin < 0) begin = 0;
  if (end > limit) end = limit;
  for (intptr_t i = begin / item; begin < end && i * item < end; ++i) {
    intptr_t from = i * item > begin ? i * item : begin;
    intptr_t to = (i + 1) * item < end ? (i + 1) * item : end;
    // The low half counts bytes in use and the high half holds the colour. With 128-byte items,
    // 144 bytes from offset 96 add 32 to item 0 and 112 to item 1.
    u32 inUse = m_readout[i] & 0xFFFF;
    // A block that covers a whole item must find it empty, or two blocks would overlap.
    if (add && to - from == item && inUse != 0) {
      Corrupt("readout item already in use");
      return;
    }
    inUse = add ? inUse + u32(to - from) : inUse - u32(to - from);
    // Freeing keeps the old colour, so the readout still shows what was last there.
    u32 colour = add ? u32(readoutColour) << 16 : m_readout[i] & 0xFFFF0000;
    m_readout[i] = colour | (inUse & 0xFFFF);
  }
}

u32 ZMalloc::SetColour(u32 rgb) {
  u16 previous = readoutColour;
  readoutColour = u16(ToReadoutFormat().Pack(rgb, false));
  return FromReadoutFormat().Pack(previous, false);
}

int ZMalloc::ColourRange(const void* address, size_t length, u32 rgb) {
  if (!m_readoutStart) return -1;
  const intptr_t item = m_readoutItemSize;
  intptr_t begin = static_cast<const u8*>(address) - m_readoutStart;
  intptr_t end = begin + intptr_t(length);
  if (begin < 0) begin = 0;
  if (end > intptr_t(ReadoutItems - 1) * item) end = intptr_t(ReadoutItems - 1) * item;
  u32 colour = ReadoutColourOf(rgb) << 16;
  for (intptr_t i = begin / item; begin < end && i * item < end; ++i) {
    // Recolours an item even if the range covers just part of it, and leaves its byte count alone.
    m_readout[i] = colour | (m_readout[i] & 0xFFFF);
  }
  return 0;
}

int ZMalloc::SetAllocFromTop(int on) {
  // The answer can be passed back in to restore the earlier setting: -1 turns it on, 0 turns it
  // off.
  int previous = m_top ? -1 : 0;
  m_top = on < 0;
  return previous;
}

// ---- checks and reports

void ZMalloc::PrintPoolUsage() {
  ZLOG("%s: used %d of %d", "BinTreeNodes", m_nodePool.Used(), m_nodePool.Capacity());
  // Bins on the recycle stack still count as used, as they have not gone back to the pool.
  ZLOG("%s: used %d of %d", "MallocBinStruct", m_binPool.Used(), m_binPool.Capacity());
}

void ZMalloc::Verify() {
  u32 listed = 0;
  // Covers regions on the in-use list; cached and standby regions are not walked.
  for (Region* r = m_inUseHead; r; r = r->next) {
    ++listed;
    for (Header* h = FirstBlock(r); h->size != 0; h = Next(h)) {
      if (Next(h)->prevSize != h->size) {
        Corrupt("block size differs from the tag after it");
        return;
      }
      // Headers sit on 16-byte boundaries, so a set low bit in either link means that the words
      // were overwritten.
      if (h->size > 0 && ((uintptr_t(Links(h)->prev) | uintptr_t(Links(h)->next)) & 1)) {
        Corrupt("free block with odd list words");
        return;
      }
    }
  }
  if (listed != m_inUseCount) Corrupt("in-use region list differs from its count");
}
