// ZMalloc, the region heap under the memory system: blocks carved from 2 MB regions taken from the
// C heap (or from one caller-given range), free blocks filed in size bins kept in a balanced tree,
// neighbours merged through boundary tags, fully free regions cached for reuse, blocks marked and
// coloured for diagnostics. It takes no lock: the memory system serialises every call.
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
  // True when the address lies in a region of this heap or in one of its live C-heap blocks.
  bool Contains(const void* address);
  // Nothing handed out is still live.
  bool IsEmpty() const { return m_bytesInUse == 0 && m_cheapBlocks == 0; }

  size_t BytesInUse() const { return m_bytesInUse; }
  size_t BytesReserved() const { return m_bytesReserved; }
  u32 RegionCount() const { return m_regionCount; }
  u32 InUseRegionCount() const { return m_inUseCount; }
  int CachedRegionCount() const { return m_cacheCount; }
  size_t CHeapBlockCount() const { return m_cheapBlocks; }
  // The header word the heap leaves to the owner of a block.
  static uword& OwnerWord(void* data) { return static_cast<Header*>(data)[-1].reserved; }
  // Data bytes of a block handed out (its size rounded up, or more when a small remainder stayed).
  static size_t BlockBytes(void* data) { return size_t(-static_cast<Header*>(data)[-1].size); }
  // Gives the cached regions back to the C heap.
  void ReleaseCache();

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
  struct SpanNode : ZRBNode {
    uword size;
    uword kind;
  };
  class BinTree : public ZRBTree {
   public:
    void CopyPayload(ZRBNode* to, ZRBNode* from) override;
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

  void Init(void* memory, intptr_t size, u32 readoutItemSize);
  void ReleaseAll();
  void SetupReadout(size_t rangeSize, u32 itemSize);

  bool Grow(size_t size);
  Region* RegionFromCHeap();
  void FormatRegion(Region* r, size_t bytes);
  void ReleaseRegion(Region* r);
  void GiveBackRegion(Region* r);
  void EnterInUse(Region* r);
  void LeaveInUse(Region* r);
  void OutOfMemory(size_t size);
  void Corrupt(const char* what);

  bool RecordSpan(void* start, size_t size, SpanKind kind);
  void ForgetSpan(void* start);
  void FreeCHeapBlock(Header* h);

  Bin* TakeBin();
  void DropBin(Bin* bin);
  void File(Header* h);
  void Unfile(Header* h);
  void TakeFromBin(Bin* bin, Header* h);
  Header* Carve(Header* h, size_t size);
  void UpdateReadout(Header* h, size_t bytes, bool add);

  size_t m_bytesInUse = 0;
  size_t m_bytesReserved = 0;
  Region* m_regionCache[RegionCacheSize] = {};
  int m_cacheCount = 0;
  Bin* m_recycle[BinRecycleSize] = {};
  int m_recycleCount = 0;
  u8 m_busy = 0;
  BinTree m_bins;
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
  void* m_argMemory;
  intptr_t m_argSize;
  u32 m_argItemSize;
};
