// ZMalloc, the region heap under the memory system: blocks carved from 2 MB regions taken from the
// C heap (or from one caller-given range), free blocks filed in size bins, neighbours merged through
// boundary tags, fully free regions cached for reuse, blocks marked and coloured for diagnostics. It
// takes no lock: the memory system serialises every call.
//
// Bins of free blocks up to SmallBinLimit bytes are found through a directly indexed table and a
// bitmap of the ones that hold blocks; larger bins are kept in a balanced tree. Either way a request
// is served from the head of the smallest bin that fits. A bin whose block changes size (a carve, a
// merge) takes the new size where it stands when no other bin lies between the two sizes. A region
// is formatted by its headers alone: its data bytes are not cleared. The regions' start addresses
// are kept sorted, so that the owner of an address is found by a binary search.
#pragma once

#include "engine/zstdlib/zrbtree.h"
#include "engine/zstdlib/ztypes.h"

class ZMalloc {
 public:
  // Header words are pointer-width; with 4-byte words every figure below is the classic one.
  static constexpr size_t Word = sizeof(uword);
  static constexpr size_t HeaderBytes = 4 * Word;
  static constexpr size_t RegionBytes = 0x200000;
  // Region header, one block header and the terminator leave this much for one block.
  static constexpr size_t LargestRegionBlock = RegionBytes - 3 * HeaderBytes;
  static constexpr int RegionCacheSize = 11;
  static constexpr int BinRecycleSize = 100;
  static constexpr u32 MaxRegions = 10000;
  static constexpr int TreeNodesPerChunk = 1024;
  static constexpr int BinsPerChunk = 768;
  static constexpr int ReadoutItems = 8192;
  static constexpr u32 NoMark = 0xFFFFFFFF;
  // Free blocks of up to this many data bytes sit in directly indexed bins.
  static constexpr size_t SmallBinLimit = 4096;
  static constexpr u16 DefaultReadoutColour = 0x4210;

  // size -1: no fixed range; the heap grows in regions and keeps no readout. Otherwise the range
  // is the first region and the readout covers it.
  ZMalloc(void* memory, intptr_t size, u32 readoutItemSize);
  ZMalloc(const ZMalloc&) = delete;
  ZMalloc& operator=(const ZMalloc&) = delete;
  // Gives the cached regions back to the C heap; regions still in use are left alone.
  ~ZMalloc();

  void* Alloc(size_t size);
  void Free(void* data);

  // Releases every used block carrying the mark. A releaser, when given, is handed each block's
  // data address instead of the heap's own Free (the memory system unlinks its headers first).
  using Releaser = void (*)(void* context, void* data);
  void FreeMark(u32 mark, Releaser releaser = nullptr, void* context = nullptr);
  void PrintMarks();

  // Readout colour of the next blocks as 0xRRGGBB; returns the previous one as 0xAARRGGBB.
  u32 SetColour(u32 rgb);
  int ColourRange(const void* address, size_t length, u32 rgb);
  // Negative: carve blocks from the high end of free blocks. Returns -1 when it was on, else 0.
  int SetAllocFromTop(int on);
  void PrintPoolUsage();
  u32* GetReadout() { return m_readout; }
  void Verify();
  // Forgets every block and region and starts again with the construction arguments.
  void Reset();
  void AddMemory(void* block, size_t size);
  u32 GetAllocCount() const { return m_allocCount; }
  u32 GetReadoutItemSize() const { return m_readoutItemSize; }

  // Takes a block from the C heap, recorded so that Contains and Free know it.
  void* AllocFromCHeap(size_t size);
  // True when the address lies in a region of this heap (cached ones included), in its fixed range
  // or in one of its live C-heap blocks.
  bool Contains(const void* address) {
    // Most addresses asked about lie in the region that was found last.
    return reinterpret_cast<uintptr_t>(address) - m_lastRegion < RegionBytes || Owns(address);
  }
  // Nothing handed out is still live.
  bool IsEmpty() const { return m_bytesInUse == 0 && m_cheapBlocks == 0; }

  size_t BytesInUse() const { return m_bytesInUse; }
  size_t BytesReserved() const { return m_bytesReserved; }
  u32 RegionCount() const { return m_regionCount; }
  u32 InUseRegionCount() const { return m_inUseCount; }
  int CachedRegionCount() const { return m_cacheCount + (m_standby ? 1 : 0); }
  size_t CHeapBlockCount() const { return m_cheapBlocks; }
  // The header word the heap leaves to the owner of a block.
  static uword& OwnerWord(void* data) { return static_cast<Header*>(data)[-1].reserved; }
  // Data bytes of a block handed out (its size rounded up, or more when a small remainder stayed).
  static size_t BlockBytes(void* data) { return size_t(-static_cast<Header*>(data)[-1].size); }
  // Whether a block handed out lies in a region (else it came from the C heap).
  static bool IsRegionBlock(void* data) { return static_cast<Header*>(data)[-1].prevSize != -1; }
  // Gives the cached regions back to the C heap.
  void ReleaseCache();

  // The memory system may keep a freed block for its next request of the same size. The heap then
  // counts it as freed (Park) and as allocated again when it is handed out (Unpark, which gives it
  // the current mark), so its figures stay those of a heap that took the block back. Not with a
  // readout or while blocks are carved from the top, whose addresses must follow the carving.
  bool CanPark() const { return !m_readoutStart && !m_top; }
  // Both take the block's data bytes (BlockBytes).
  void Park(size_t bytes) {
    --m_allocCount;
    m_bytesInUse -= bytes + HeaderBytes;
  }
  void Unpark(void* data, size_t bytes) {
    ++m_allocCount;
    m_bytesInUse += bytes + HeaderBytes;
    HeaderOf(data)->mark = currentMark;
  }
  // Called before the heap grows by a region, so that parked blocks can be given back first.
  using Reclaimer = void (*)(void* context);
  void SetReclaimer(Reclaimer reclaimer, void* context) {
    m_reclaimer = reclaimer;
    m_reclaimContext = context;
  }

  // The memory system reads and sets these directly.
  u32 currentMark = NoMark;
  u16 readoutColour = DefaultReadoutColour;

 private:
  struct Header {
    uword reserved;
    uword mark;
    intptr_t size;      // data bytes; positive free, negative in use, 0 the terminator
    intptr_t prevSize;  // size word of the block before; 0 first block, -1 C-heap block
  };
  struct Region {
    Region* prev;
    Region* next;
    uword size;
    uword listed;  // in the in-use list
  };
  struct FreeLinks {
    Header* prev;
    Header* next;
  };
  struct Bin : ZRBNode {
    Header* head;
  };
  enum SpanKind : uword { RegionSpan, FixedSpan, CHeapSpan };
  // A start no address lies above (addresses near the top of the space are the kernel's).
  static constexpr uintptr_t NoRegion = ~uintptr_t(0) - RegionBytes;
  struct SpanNode : ZRBNode {
    uword size;
    uword kind;
  };
  // The tree of the bins above SmallBinLimit. A free block in one of them names its bin in its
  // header's mark word, which moves with the bin when the tree moves a bin to another node.
  class BinTree : public ZRBTree {
   public:
    void CopyPayload(ZRBNode* to, ZRBNode* from) override;
    // The bin of exactly this key, or null.
    Bin* At(ZRBKey key) const;
    // The bin with the smallest key not below the key, or null.
    Bin* NotBelow(ZRBKey key) const;
    // The bins next to one in the tree, in key order, or null. Found from the bin's own node: a
    // bin that changes size asks for its neighbours on every carve and merge.
    Bin* Above(const Bin* bin) const;
    Bin* Below(const Bin* bin) const;
  };
  class SpanTree : public ZRBTree {
   public:
    void CopyPayload(ZRBNode* to, ZRBNode* from) override;
  };
  // Fixed pool of tree nodes; it grows by whole chunks from the C heap when exhausted.
  template <class T, int N>
  class NodePool {
   public:
    NodePool();
    ~NodePool();
    T* Take();
    void Give(T* item);
    int Used() const { return m_used; }
    int Capacity() const { return m_capacity; }
    void Reset();

   private:
    struct Chunk {
      Chunk* next;
      T items[N];
    };
    void Thread(T* items);
    T m_items[N];
    T* m_free = nullptr;
    Chunk* m_chunks = nullptr;
    int m_used = 0;
    int m_capacity = 0;
  };
  struct BusyScope;

  static Header* HeaderOf(void* data) { return static_cast<Header*>(data) - 1; }
  static Header* Next(Header* h);
  static Header* Prev(Header* h);
  static FreeLinks* Links(Header* h) { return reinterpret_cast<FreeLinks*>(h + 1); }
  static Header* FirstBlock(Region* r) { return reinterpret_cast<Header*>(r + 1); }
  static Region* RegionOfFirst(Header* h) { return reinterpret_cast<Region*>(h) - 1; }

  static constexpr int SmallBins = int(SmallBinLimit / 16);
  static constexpr int SmallMapWords = SmallBins / 64;
  static bool IsSmall(size_t size) { return size <= SmallBinLimit; }
  static int SmallIndex(size_t size) { return int(size / 16) - 1; }

  void Init(void* memory, intptr_t size, u32 readoutItemSize);
  void ReleaseAll();
  void SetupReadout(size_t rangeSize, u32 itemSize);

  bool Grow(size_t size);
  Region* RegionFromCHeap();
  void FormatRegion(Region* r, size_t bytes);
  void ReleaseRegion(Region* r);
  void StandBy(Region* r, Bin* spare, Header* whole);
  void TakeStandby();
  void GiveBackRegion(Region* r);
  void EnterInUse(Region* r);
  void LeaveInUse(Region* r);
  void OutOfMemory(size_t size);
  void Corrupt(const char* what);

  bool RecordSpan(void* start, size_t size, SpanKind kind);
  void ForgetSpan(void* start);
  void FreeCHeapBlock(Header* h);
  bool Owns(const void* address);
  void AddRegionStart(Region* r);
  void RemoveRegionStart(Region* r);
  // Index of the first region start above the address.
  u32 RegionStartsAbove(uintptr_t at) const;

  Bin* TakeBin();
  void DropBin(Bin* bin);
  // The bin of blocks of exactly this size, or null.
  Bin* FindBin(size_t size);
  // The smallest bin holding blocks of at least this size, or null.
  Bin* BinNotBelow(size_t size);
  Bin* NewBin(size_t size);
  // Takes an emptied bin out of the table or the tree. In the tree another bin may move into the
  // retired one's node: the node that left is returned.
  Bin* RetireBin(Bin* bin);
  void Push(Bin* bin, Header* h);
  void File(Header* h);
  // Takes the block out of its bin's list; answers the bin when that emptied it (still filed).
  Bin* Unlink(Bin* bin, Header* h);
  // Unlink from the bin of the block's size, when the block is filed at all.
  Bin* Unfile(Header* h);
  // A neighbour that a freed block merges with leaves its bin; one emptied bin is kept as the
  // spare the merged block may take over, others are retired.
  void DetachForMerge(Header* h, Bin** spare);
  // Gives an emptied bin the block's size when no other bin lies between the two sizes; the block
  // becomes its only entry.
  bool Rekey(Bin* bin, Header* h);
  void FileInto(Bin* spare, Header* h);
  // Splits the request off the free block; the free rest, if any, is answered in *rest, unfiled.
  Header* Carve(Header* h, size_t size, Header** rest);
  void UpdateReadout(Header* h, size_t bytes, bool add);

  size_t m_bytesInUse = 0;
  size_t m_bytesReserved = 0;
  Region* m_regionCache[RegionCacheSize] = {};
  int m_cacheCount = 0;
  // One emptied region counts as cached but keeps its one free block filed, so that a heap that
  // empties and refills a region over and over pays for neither the formatting nor the bin.
  Region* m_standby = nullptr;
  Bin* m_recycle[BinRecycleSize] = {};
  int m_recycleCount = 0;
  u8 m_busy = 0;
  BinTree m_bins;  // bins above SmallBinLimit
  Bin* m_small[SmallBins] = {};
  u64 m_smallMap[SmallMapWords] = {};
  SpanTree m_spans;  // the memory this heap took: regions, the fixed range, C-heap blocks
  u32 m_regionCount = 0;
  u32 m_allocCount = 0;
  u8* m_readoutStart = nullptr;  // null: no readout
  u32 m_readout[ReadoutItems] = {};
  u32 m_readoutItemSize = 0;
  u8 m_top = 0;
  Region* m_inUseHead = nullptr;
  u32 m_inUseCount = 0;
  NodePool<SpanNode, TreeNodesPerChunk> m_nodePool;
  NodePool<Bin, BinsPerChunk> m_binPool;
  Region* m_fixedRegion = nullptr;
  size_t m_cheapBlocks = 0;
  // Start addresses of the regions taken from the C heap, ascending, and the last one found.
  uintptr_t m_regionStarts[MaxRegions] = {};
  u32 m_regionStartCount = 0;
  uintptr_t m_lastRegion = NoRegion;
  void* m_argMemory;
  intptr_t m_argSize;
  u32 m_argItemSize;
  Reclaimer m_reclaimer = nullptr;
  void* m_reclaimContext = nullptr;
};
