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
  alignas(8) static u8 memory[1024];
  const u32 capacity = 8;
  ZMallocSimple simple(memory, sizeof memory, capacity);
  // Carve the area into links of 100 and 12 bytes by allocating and freeing around them.
  u8* area = memory + capacity * sizeof(ZMallocSimple::Link);
  u32 areaSize = sizeof memory - capacity * u32(sizeof(ZMallocSimple::Link));
  EXPECT_EQ(simple.TotalFree(), areaSize);
  void* a = simple.Alloc(96);   // 100 bytes
  void* b = simple.Alloc(4);    // 8 bytes (separator)
  void* c = simple.Alloc(8);    // 12 bytes
  void* rest = simple.Alloc(areaSize - 100 - 8 - 12 - 4);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(simple.TotalFree(), 0u);
  EXPECT_EQ(static_cast<u8*>(a), area + 4);
  simple.Free(a);
  simple.Free(c);
  EXPECT_EQ(simple.LinkCount(), 2u);
  void* small = simple.Alloc(4);  // needs 8, the 12-byte link has remainder 4 < 8: taken whole
  EXPECT_EQ(small, c);
  EXPECT_EQ(simple.TotalFree(), 100u);
  // Freeing the block between two free links merges all three into one.
  simple.Free(small);
  simple.Free(b);
  EXPECT_EQ(simple.LinkCount(), 1u);
  EXPECT_EQ(simple.TotalFree(), 120u);
  EXPECT_TRUE(simple.Contains(area));
  EXPECT_FALSE(simple.Contains(memory + sizeof memory));
  EXPECT_EQ(simple.Alloc(0), nullptr);
  EXPECT_EQ(simple.Alloc(5000), nullptr);
}

TEST(ZMallocSimple, FullLinkTableLogsAndLosesBlock) {
  CoreEnvironment env;
  LogCapture log;
  alignas(8) static u8 memory[512];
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
