#include "engine/zstdlib/zregionheap.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "engine/zstdlib/zpixelformat.h"
#include "tests/common/lwtest.h"

namespace {

constexpr size_t H = ZMalloc::HeaderBytes;

// The heap is large (readout and node pools inline); tests keep it off the stack.
std::unique_ptr<ZMalloc> GrowingHeap() { return std::make_unique<ZMalloc>(nullptr, -1, 0); }

u8* Bytes(void* p) { return static_cast<u8*>(p); }
intptr_t& PrevSizeTag(void* data) { return static_cast<intptr_t*>(data)[-1]; }

}  // namespace

TEST(ZMalloc, RegionOrCHeapAtTheSizeLimit) {
  auto heap = GrowingHeap();
  void* largest = heap->Alloc(ZMalloc::LargestRegionBlock);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(heap->RegionCount(), 1u);
  EXPECT_EQ(heap->CHeapBlockCount(), 0u);
  EXPECT_EQ(heap->BytesInUse(), ZMalloc::LargestRegionBlock + H);
  EXPECT_EQ(heap->BytesReserved(), ZMalloc::RegionBytes);

  void* larger = heap->Alloc(ZMalloc::LargestRegionBlock + 1);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(heap->RegionCount(), 1u);
  EXPECT_EQ(heap->CHeapBlockCount(), 1u);
  EXPECT_EQ(heap->BytesInUse(), ZMalloc::LargestRegionBlock + H);  // C-heap blocks are not counted
  EXPECT_EQ(reinterpret_cast<uintptr_t>(larger) % 16, 0u);

  EXPECT_TRUE(heap->Contains(largest));
  EXPECT_TRUE(heap->Contains(Bytes(larger) + ZMalloc::LargestRegionBlock));
  int local;
  EXPECT_FALSE(heap->Contains(&local));
  EXPECT_EQ(heap->Alloc(0), nullptr);
  EXPECT_EQ(heap->GetAllocCount(), 3u);

  heap->Free(larger);
  heap->Free(largest);
  EXPECT_TRUE(heap->IsEmpty());
  EXPECT_FALSE(heap->Contains(larger));
  EXPECT_EQ(heap->BytesReserved(), 0u);
  EXPECT_EQ(heap->CachedRegionCount(), 1);
}

TEST(ZMalloc, SmallRemainderStaysWithTheBlock) {
  auto heap = GrowingHeap();
  // A free block of exactly 64 bytes between two used ones.
  void* hole = heap->Alloc(64);
  void* fence = heap->Alloc(16);
  heap->Free(hole);
  size_t before = heap->BytesInUse();
  void* again = heap->Alloc(48);  // remainder 16 is too small for a free block
  EXPECT_EQ(again, hole);
  EXPECT_EQ(heap->BytesInUse(), before + 64 + H);
  heap->Free(again);
  heap->Free(fence);
  EXPECT_TRUE(heap->IsEmpty());
}

TEST(ZMalloc, TopModeCarvesFromTheHighEnd) {
  auto heap = GrowingHeap();
  EXPECT_EQ(heap->SetAllocFromTop(-1), 0);
  void* a = heap->Alloc(100);
  void* b = heap->Alloc(100);
  EXPECT_GT(a, b);
  EXPECT_EQ(Bytes(a) - Bytes(b), intptr_t(112 + H));
  EXPECT_EQ(heap->SetAllocFromTop(0), -1);
  void* c = heap->Alloc(100);
  void* d = heap->Alloc(100);
  EXPECT_LT(c, d);
  EXPECT_LT(d, b);
  for (void* p : {a, b, c, d}) heap->Free(p);
  EXPECT_TRUE(heap->IsEmpty());
  EXPECT_EQ(heap->InUseRegionCount(), 0u);
}

TEST(ZMalloc, FreeRegionsAreCachedThenHandedBack) {
  auto heap = GrowingHeap();
  std::vector<void*> blocks;
  for (int i = 0; i < 12; ++i) blocks.push_back(heap->Alloc(ZMalloc::LargestRegionBlock));
  EXPECT_EQ(heap->RegionCount(), 12u);
  EXPECT_EQ(heap->InUseRegionCount(), 12u);
  for (void* p : blocks) heap->Free(p);
  EXPECT_EQ(heap->CachedRegionCount(), ZMalloc::RegionCacheSize);
  EXPECT_EQ(heap->RegionCount(), 11u);  // the twelfth went back to the C heap
  EXPECT_EQ(heap->InUseRegionCount(), 0u);
  // A new region comes from the cache without counting it again.
  void* p = heap->Alloc(1000);
  EXPECT_EQ(heap->RegionCount(), 11u);
  EXPECT_EQ(heap->CachedRegionCount(), 10);
  heap->Free(p);
  heap->Verify();
}

TEST(ZMalloc, NeighboursMergeIntoOneFreeRegion) {
  ScopedFatalHook hook;
  auto heap = GrowingHeap();
  void* a = heap->Alloc(32);
  void* b = heap->Alloc(32);
  void* c = heap->Alloc(32);
  heap->Free(a);
  heap->Free(c);
  heap->Verify();
  EXPECT_EQ(heap->InUseRegionCount(), 1u);
  heap->Free(b);  // merges with both neighbours: the region is free again
  EXPECT_EQ(heap->InUseRegionCount(), 0u);
  EXPECT_EQ(heap->CachedRegionCount(), 1);
  void* whole = heap->Alloc(ZMalloc::LargestRegionBlock);
  EXPECT_EQ(whole, a);
  heap->Free(whole);
}

TEST(ZMalloc, CorruptionAndDoubleFreeReachTheHook) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  LogCapture log;
  CoreEnvironment env;
  auto heap = GrowingHeap();
  void* a = heap->Alloc(32);
  void* b = heap->Alloc(32);
  void* c = heap->Alloc(32);
  heap->Free(b);
  heap->Free(b);
  EXPECT_EQ(hook.calls(), 1);

  intptr_t saved = PrevSizeTag(c);
  PrevSizeTag(c) = -saved;  // says the free block before it is in use
  heap->Free(c);
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_TRUE(log.Contains("internal error or ram-thrashing"));
  heap->Verify();
  ASSERT_EQ(hook.calls(), 3);
  // Each report names what failed.
  EXPECT_EQ(hook.checks()[0], "block freed twice");
  EXPECT_EQ(hook.checks()[1], "a block matches the tag before it");
  EXPECT_FALSE(hook.checks()[2].empty());
  PrevSizeTag(c) = saved;
  heap->Verify();
  EXPECT_EQ(hook.calls(), 3);
  heap->Free(c);
  heap->Free(a);
  EXPECT_TRUE(heap->IsEmpty());
}

TEST(ZMalloc, MarksArePrintedAndFreedTogether) {
  CoreEnvironment env;
  LogCapture log;
  auto heap = GrowingHeap();
  heap->currentMark = 5;
  void* a = heap->Alloc(40);
  heap->currentMark = ZMalloc::NoMark;
  void* keep = heap->Alloc(40);
  heap->currentMark = 5;
  void* b = heap->Alloc(200);
  heap->currentMark = ZMalloc::NoMark;
  void* big = heap->Alloc(ZMalloc::LargestRegionBlock);  // a second region, unmarked
  heap->PrintMarks();
  EXPECT_TRUE(log.Contains("Mark: 0x5, size 48"));
  EXPECT_TRUE(log.Contains("Mark: 0x5, size 208"));
  size_t inUse = heap->BytesInUse();
  heap->FreeMark(5);
  EXPECT_EQ(heap->BytesInUse(), inUse - (48 + H) - (208 + H));
  heap->Verify();
  heap->Free(keep);
  heap->Free(big);
  EXPECT_TRUE(heap->IsEmpty());
  (void)a;
  (void)b;
}

TEST(ZMalloc, ReadoutOfFixedRange) {
  CoreEnvironment env;
  LogCapture log;
  std::vector<u8> memory(65536 + 16);
  u8* base = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t(15));
  auto heap = std::make_unique<ZMalloc>(base, 65536, 0);
  ASSERT_EQ(heap->GetReadoutItemSize(), 8u);  // 65536 / 8192
  EXPECT_EQ(heap->RegionCount(), 1u);
  EXPECT_EQ(heap->BytesReserved(), 65536u);

  EXPECT_EQ(heap->SetColour(0xFF0000), 0x808080u);  // the initial colour, back in 8-bit channels
  void* p = heap->Alloc(100);                       // header at base + H, data to base + 2H + 112
  EXPECT_EQ(Bytes(p), base + 2 * H);
  const u32* items = heap->GetReadout();
  const size_t first = H / 8, end = (2 * H + 112) / 8;
  EXPECT_EQ(items[first - 1], 0u);
  EXPECT_EQ(items[first], (0x7C00u << 16) | 8);
  EXPECT_EQ(items[end - 1], (0x7C00u << 16) | 8);
  EXPECT_EQ(items[end], 0u);
  EXPECT_EQ(heap->ColourRange(base, 8 * first, 0x00FF00), 0);
  EXPECT_EQ(items[0], 0x3E0u << 16);
  EXPECT_EQ(heap->SetColour(0), 0xF80000u);
  heap->Free(p);
  EXPECT_EQ(items[first], 0x7C00u << 16);  // bytes gone, colour kept
  // The fixed range is never handed back, even when entirely free.
  EXPECT_EQ(heap->InUseRegionCount(), 1u);
  EXPECT_EQ(heap->Alloc(100), p);
  heap->Reset();
  EXPECT_EQ(heap->BytesInUse(), 0u);
  EXPECT_EQ(heap->Alloc(100), p);

  auto coarse = std::make_unique<ZMalloc>(base, 65536, 64);
  EXPECT_EQ(coarse->GetReadoutItemSize(), 64u);
  auto fine = std::make_unique<ZMalloc>(base, 65536, 4);
  EXPECT_EQ(fine->GetReadoutItemSize(), 8u);
  EXPECT_TRUE(log.Contains("WARNING: Memory readout item size too low -> keeping original setting"));
  auto growing = GrowingHeap();
  EXPECT_EQ(growing->ColourRange(base, 16, 0xFFFFFF), -1);
}

// A free block of each of these sizes between used ones, in this order of addresses.
std::vector<void*> Holes(ZMalloc* heap, const std::vector<size_t>& sizes) {
  std::vector<void*> holes;
  for (size_t size : sizes) {
    holes.push_back(heap->Alloc(size));
    heap->Alloc(16);  // the fence that keeps the hole from merging
  }
  for (void* hole : holes) heap->Free(hole);
  return holes;
}

// Bins up to SmallBinLimit are found by their index, larger ones in the tree: a request takes the
// smallest block that fits either way, the small bins first.
TEST(ZMalloc, RequestTakesTheSmallestFitAcrossTableAndTree) {
  auto heap = GrowingHeap();
  const size_t limit = ZMalloc::SmallBinLimit;
  std::vector<void*> holes = Holes(heap.get(), {limit + 512, 256, limit, limit + 16, 1024});
  EXPECT_EQ(heap->Alloc(200), holes[1]);          // 256
  EXPECT_EQ(heap->Alloc(1024), holes[4]);         // exactly 1024
  EXPECT_EQ(heap->Alloc(1040), holes[2]);         // the largest table bin
  EXPECT_EQ(heap->Alloc(limit + 1), holes[3]);    // the smallest tree bin
  EXPECT_EQ(heap->Alloc(limit + 100), holes[0]);  // the last hole before the region's rest
  heap->Verify();
  heap->Reset();  // gives back the regions still in use
}

// A tree bin whose block shrinks or grows keeps its node while no other bin lies between the two
// sizes, and moves when one does: either way requests keep finding the smallest fit.
TEST(ZMalloc, TreeBinsFollowTheirBlocksAcrossOtherBins) {
  auto heap = GrowingHeap();
  std::vector<void*> holes = Holes(heap.get(), {20000, 12000});
  u8* a0 = Bytes(holes[0]);
  u8* a1 = Bytes(holes[1]);
  void* p = heap->Alloc(15000);  // 15008 bytes: the rest, 4960, moves below the 12000 hole
  EXPECT_EQ(p, a0);
  EXPECT_EQ(heap->Alloc(6000), a1);             // the rest, 5968, keeps the bin
  EXPECT_EQ(heap->Alloc(5000), a1 + 6000 + H);  // 5968 is the smallest fit
  void* t = heap->Alloc(4960);                  // the first rest, exactly
  EXPECT_EQ(t, a0 + 15008 + H);
  void* u = heap->Alloc(17000);
  heap->Alloc(1000);  // a fence too large for the 928 bytes left after the second hole
  heap->Free(u);
  heap->Free(p);
  heap->Free(t);  // merges into 20000 bytes, past the free 17008
  EXPECT_EQ(heap->Alloc(17000), u);
  EXPECT_EQ(heap->Alloc(20000), a0);
  heap->Verify();
  heap->Reset();
}

// Random requests of small and large sizes: no two live blocks overlap, the figures count exactly
// the live blocks, and when all are freed the heap is empty with its regions cached.
TEST(ZMalloc, RandomRequestsKeepBlocksApartAndFiguresExact) {
  auto heap = GrowingHeap();
  std::map<u8*, size_t> live;
  u32 state = 99;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  size_t expected = 0;
  for (int step = 0; step < 8000; ++step) {
    if (live.empty() || next() % 100 < 55) {
      size_t size = (next() >> 8) % (next() % 4 ? 300 : 20000) + 1;
      u8* p = static_cast<u8*>(heap->Alloc(size));
      ASSERT_NE(p, nullptr);
      auto after = live.lower_bound(p);
      if (after != live.end()) {
        ASSERT_LE(p + size, after->first);
      }
      if (after != live.begin()) {
        ASSERT_LE(std::prev(after)->first + std::prev(after)->second, p);
      }
      live[p] = size;
      expected += ZMalloc::BlockBytes(p) + H;
    } else {
      auto it = std::next(live.begin(), long(next() % live.size()));
      expected -= ZMalloc::BlockBytes(it->first) + H;
      heap->Free(it->first);
      live.erase(it);
    }
    ASSERT_EQ(heap->BytesInUse(), expected);
  }
  heap->Verify();
  for (auto& [p, size] : live) heap->Free(p);
  EXPECT_TRUE(heap->IsEmpty());
  EXPECT_EQ(heap->InUseRegionCount(), 0u);
  EXPECT_EQ(heap->BytesReserved(), 0u);
  EXPECT_EQ(u32(heap->CachedRegionCount()), heap->RegionCount());
}

// The owner of an address is found among many regions, and forgotten with a region handed back.
TEST(ZMalloc, ContainsFindsEveryRegionAndForgetsThoseHandedBack) {
  auto heap = GrowingHeap();
  std::vector<u8*> blocks;
  for (int i = 0; i < 30; ++i) blocks.push_back(static_cast<u8*>(heap->Alloc(ZMalloc::LargestRegionBlock)));
  for (u8* p : blocks) {
    EXPECT_TRUE(heap->Contains(p));
    EXPECT_TRUE(heap->Contains(p + ZMalloc::LargestRegionBlock - 1));
  }
  int local;
  EXPECT_FALSE(heap->Contains(&local));
  for (u8* p : blocks) heap->Free(p);
  // Eleven regions stay cached (and so still the heap's); the others went back.
  int owned = 0;
  for (u8* p : blocks) owned += heap->Contains(p);
  EXPECT_EQ(owned, ZMalloc::RegionCacheSize);
  EXPECT_EQ(heap->RegionCount(), u32(ZMalloc::RegionCacheSize));
}

TEST(ZMalloc, PoolUsageIsReported) {
  CoreEnvironment env;
  LogCapture log;
  auto heap = GrowingHeap();
  void* p = heap->Alloc(64);
  heap->PrintPoolUsage();
  EXPECT_TRUE(log.Contains("BinTreeNodes: used 1 of 1024"));
  EXPECT_TRUE(log.Contains("MallocBinStruct: used 1 of 768"));
  heap->Free(p);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ZMallocDeathTest, OverrunIntoFreeMemoryIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto heap = GrowingHeap();
        volatile u8* p = static_cast<u8*>(heap->Alloc(32));
        p[32 + 2 * H] = 1;
      },
      "use-after-poison");
}
#endif

TEST(ZPixelFormat, ConvertsBetweenMaskLayouts) {
  ZPixelFormat f;
  ZPixelFormat::FromMasks(f.source, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  ZPixelFormat::FromMasks(f.destination, 0xF800, 0x7E0, 0x1F, 0);
  EXPECT_EQ(f.destination.shift[ZPixelFormat::Green], 5);
  EXPECT_EQ(f.destination.loss[ZPixelFormat::Green], 2);
  EXPECT_EQ(f.destination.loss[ZPixelFormat::Alpha], 8);
  EXPECT_EQ(f.Pack(0xFFFF8040, false), (31u << 11) | (32u << 5) | 8u);

  ZPixelFormat::FromMasks(f.destination, 0x7C00, 0x3E0, 0x1F, 0x8000);
  EXPECT_EQ(f.Pack(0x00000000, false), 0u);
  EXPECT_EQ(f.Pack(0x00000000, true), 0x8000u);  // alpha 0 inverted is opaque
  EXPECT_EQ(f.Pack(0xFF000000, true), 0u);
}

TEST(ZMalloc, EmptiedRegionRefilledCountsAsCachedAndWakesTheReclaimer) {
  auto heap = GrowingHeap();
  int reclaims = 0;
  heap->SetReclaimer([](void* context) { ++*static_cast<int*>(context); }, &reclaims);
  for (int round = 0; round < 3; ++round) {
    void* p = heap->Alloc(100);
    EXPECT_EQ(heap->BytesReserved(), ZMalloc::RegionBytes);
    EXPECT_EQ(heap->InUseRegionCount(), 1u);
    EXPECT_EQ(heap->CachedRegionCount(), 0);
    heap->Free(p);
    EXPECT_EQ(heap->BytesReserved(), 0u);
    EXPECT_EQ(heap->InUseRegionCount(), 0u);
    EXPECT_EQ(heap->CachedRegionCount(), 1);
  }
  // Every refill grew the heap by a region, so parked blocks were asked back each time.
  EXPECT_EQ(reclaims, 3);
  EXPECT_EQ(heap->RegionCount(), 1u);
  heap->Verify();
  heap->ReleaseCache();
  EXPECT_EQ(heap->RegionCount(), 0u);
  EXPECT_EQ(heap->CachedRegionCount(), 0);
  // The heap grows again from nothing after its cache was given back.
  void* p = heap->Alloc(ZMalloc::LargestRegionBlock);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap->RegionCount(), 1u);
  heap->Free(p);
}
