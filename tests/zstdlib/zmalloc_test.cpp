#include "engine/zstdlib/zmalloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zdllbase.h"
#include "tests/common/lwtest.h"

namespace {

// A memory system that counts what passes through it and keeps its blocks on the C heap.
class CountingMem : public ZSysMem {
 public:
  void* Alloc(size_t size) override {
    ++allocs;
    return malloc(size);
  }
  void* AllocDirect(size_t size) override { return Alloc(size); }
  bool Free(void* block) override {
    ++frees;
    free(block);
    return true;
  }
  size_t BlockSize(const void*) override { return lastSize; }
  u32 SetColour(u32 colour) override {
    if (colourCount < 8) colours[colourCount++] = colour;
    return ZSysMem::SetColour(colour);
  }
  int allocs = 0, frees = 0;
  size_t lastSize = 0;
  u32 colours[8] = {};
  int colourCount = 0;
};

}  // namespace

TEST(AllocationRouting, CHeapBeforeMemorySystemThenMemorySystem) {
  ASSERT_EQ(SysMem, nullptr);
  void* early = EngineAlloc(40);  // C heap: no memory-system header in front
  ASSERT_NE(early, nullptr);
  {
    CountingMem mem;
    void* late = EngineAlloc(24);
    EXPECT_EQ(mem.allocs, 1);
    EngineFree(late);
    EXPECT_EQ(mem.frees, 1);
    int* viaNew = new int(7);
    EXPECT_EQ(mem.allocs, 2);
    delete viaNew;
    EXPECT_EQ(mem.frees, 2);
  }
  EXPECT_EQ(SysMem, nullptr);
  EngineFree(early);
}

TEST(AllocationRouting, TextCopiesComeFromTheMemorySystem) {
  CountingMem mem;
  char* copy = EngineStrDup("route");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "route");
  EXPECT_EQ(mem.allocs, 1);
  EngineFree(copy);
  EXPECT_EQ(EngineStrDup(nullptr), nullptr);
  EXPECT_EQ(mem.allocs, 1);
}

TEST(AlignedBlocks, AlignedAndColouredAndReallocKeepsContents) {
  CountingMem mem;
  for (size_t n : {1u, 15u, 16u, 100u}) {
    u8* p = static_cast<u8*>(AlignedAlloc(n));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    memset(p, 0xAB, n);
    AlignedFree(p);
  }
  EXPECT_EQ(mem.colours[0], 0x80FF80u);
  EXPECT_EQ(mem.colours[1], 0u);  // the previous colour is restored
  mem.lastSize = 16 + 32;
  char* p = static_cast<char*>(AlignedAlloc(32));
  strcpy(p, "keep me");
  char* q = static_cast<char*>(AlignedRealloc(p, 64));
  EXPECT_STREQ(q, "keep me");
  AlignedFree(q);
  EXPECT_EQ(mem.allocs, mem.frees);
}

TEST(ZMallocSimple, BestFitTakesWholeLinkWhenRemainderSmall) {
  CoreEnvironment env;
  alignas(16) static u8 memory[1024];
  const u32 capacity = 8;
  ZMallocSimple simple(memory, sizeof memory, capacity);
  // Blocks span whole 16-byte granules after a 4-byte header word, so data is 16-byte aligned.
  u8* tableEnd = memory + capacity * sizeof(ZMallocSimple::Link);
  u8* area = tableEnd + 12;
  u32 areaSize = u32(memory + sizeof memory - area) & ~15u;
  EXPECT_EQ(simple.TotalFree(), areaSize);
  EXPECT_EQ(simple.Total(), areaSize);
  // Carve the area into free links of 112 and 16 bytes by allocating and freeing around them.
  void* a = simple.Alloc(96);  // 112 bytes
  void* b = simple.Alloc(4);   // 16 bytes (separator)
  void* c = simple.Alloc(8);   // 16 bytes
  void* rest = simple.Alloc(areaSize - 112 - 16 - 16 - 4);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(simple.TotalFree(), 0u);
  EXPECT_EQ(static_cast<u8*>(a), area + 4);
  for (void* p : {a, b, c, rest}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  simple.Free(a);
  simple.Free(c);
  EXPECT_EQ(simple.LinkCount(), 2u);
  void* small = simple.Alloc(4);  // needs 16: the 16-byte link fits exactly and is taken whole
  EXPECT_EQ(small, c);
  EXPECT_EQ(simple.TotalFree(), 112u);
  // Freeing the block between two free links merges all three into one.
  simple.Free(small);
  simple.Free(b);
  EXPECT_EQ(simple.LinkCount(), 1u);
  EXPECT_EQ(simple.TotalFree(), 144u);
  EXPECT_TRUE(simple.Contains(area));
  EXPECT_FALSE(simple.Contains(memory + sizeof memory));
  EXPECT_EQ(simple.Alloc(0), nullptr);
  EXPECT_EQ(simple.Alloc(5000), nullptr);
}

TEST(ZMallocSimple, FullLinkTableLogsAndLosesBlock) {
  CoreEnvironment env;
  LogCapture log;
  alignas(16) static u8 memory[512];
  ZMallocSimple simple(memory, sizeof memory, 1);
  void* a = simple.Alloc(8);
  void* b = simple.Alloc(8);
  void* c = simple.Alloc(8);
  simple.Free(a);  // one link already taken by the rest of the area
  EXPECT_TRUE(log.Contains("ERROR: No more space for free links in ZMallocSimple!"));
  (void)b;
  (void)c;
}

TEST(ZDllBase, ModuleNameAndProcAddress) {
  ZDllBase module;
  EXPECT_EQ(module.GetProcAddress("anything"), nullptr);
  module.SetModule("first.dll", nullptr);
  module.SetModule("second.dll", nullptr);
  EXPECT_STREQ(module.GetModuleName(), "second.dll");
}

TEST(AlignedBlocks, ReallocKeepsContentsWithoutMemorySystemAndAcceptsZeroSizes) {
  ASSERT_EQ(SysMem, nullptr);
  char* p = static_cast<char*>(AlignedRealloc(nullptr, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  p = static_cast<char*>(AlignedRealloc(p, 8));
  strcpy(p, "C heap");
  p = static_cast<char*>(AlignedRealloc(p, 4000));
  EXPECT_STREQ(p, "C heap");
  p = static_cast<char*>(AlignedRealloc(p, 3));  // shrinking keeps the first bytes
  EXPECT_EQ(memcmp(p, "C h", 3), 0);
  AlignedFree(p);
  AlignedFree(nullptr);
}
