#include "engine/system/zsysmem.h"

#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zregionheap.h"
#include "tests/common/lwtest.h"

namespace {

using Header = ZSysMem::BlockHeader;

Header* H(void* block) { return ZSysMem::HeaderOf(block); }

class MemTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  ScopedFatalHook hook{ScopedFatalHook::Count};
};

// Records without allocating: freeing its own storage would call it again.
struct SizeListener : MemFreeListener {
  void OnFree(u32 size) override {
    if (count < 8) sizes[count++] = size;
  }
  u32 sizes[8] = {};
  int count = 0;
};

std::vector<std::string> g_text;
void RecordText(int column, int row, const char* text) {
  g_text.push_back(std::to_string(row) + ":" + std::to_string(column) + ":" + text);
}

void* g_sceneImage = nullptr;
void* SceneImage() { return g_sceneImage; }

}  // namespace

TEST_F(MemTest, UntrackedBlocksCarryLinksAndSize) {
  u8* block = static_cast<u8*>(SysMem->Alloc(40));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_EQ(H(block)->links, 1);
  EXPECT_EQ(H(block)->size, 40u | ZSysMem::FromHeap);
  EXPECT_EQ(H(block)->ref, 0u);
  EXPECT_EQ(SysMem->BlockSize(block), 40u);
  EXPECT_FALSE(SysMem->Free(nullptr));

  SizeListener listener;
  SysMem->PushFreeListener(&listener);
  SysMem->AddLink(block);
  EXPECT_TRUE(SysMem->IsShared(block));
  EXPECT_FALSE(SysMem->Free(block));  // one link remains
  EXPECT_FALSE(SysMem->IsShared(block));
  EXPECT_TRUE(SysMem->Free(block));
  SysMem->PopFreeListener();
  SysMem->PopFreeListener();  // an empty stack stays empty
  ASSERT_EQ(listener.count, 2);
  EXPECT_EQ(listener.sizes[0], 40u);
  EXPECT_EQ(listener.sizes[1], 40u);

  // Blocks larger than a region holds come from the C heap, still with the header.
  u8* big = static_cast<u8*>(SysMem->Alloc(3 << 20));
  EXPECT_EQ(H(big)->size, u32(3 << 20) | ZSysMem::FromHeap);
  EXPECT_TRUE(SysMem->Free(big));
}

TEST_F(MemTest, RequestsOf512MBAndMoreAreRefused) {
  LogCapture log;
  EXPECT_EQ(SysMem->Alloc(0x20000000), nullptr);
  EXPECT_EQ(SysMem->AllocTracked(0x40000000), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Allocation of 536870912 bytes refused"));
}

TEST(MemRouting, EngineAllocRefusesHugeSizesWithoutMemorySystem) {
  ASSERT_EQ(SysMem, nullptr);
  EXPECT_EQ(EngineAlloc(size_t(0x20000000) + 5), nullptr);  // not cut down to 5 bytes
}

TEST_F(MemTest, TrackedBlockDetectsOverrunAndUnderrun) {
  LogCapture log;
  u8* block = static_cast<u8*>(SysMem->AllocTracked(10));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], ZSysMem::FreshFill);
  EXPECT_EQ(block[9], ZSysMem::FreshFill);
  SysMem->SetBlockSource(block, "c:\\dev\\engine\\zfile.cpp", 42);
  ZSysMem::TrackedHeader* t = ZSysMem::TrackedOf(block);
  EXPECT_FALSE(SysMem->CheckBlock(t));
  SysMem->PrintBlock("Block ", t);
  EXPECT_TRUE(log.Contains("Block File:zfile.cpp    Line:  42, Links:   1, Size:    10"));

  // The reference word is not covered by the check word.
  H(block)->ref = 77;
  EXPECT_FALSE(SysMem->CheckBlock(t));
  H(block)->ref = 0;

  // A flag bit of the size word changes the checksum: an underrun from the block before.
  H(block)->size ^= 0x20000000;
  EXPECT_TRUE(SysMem->CheckBlock(t));
  EXPECT_TRUE(log.Contains("Memory underrun for File:zfile.cpp"));
  EXPECT_EQ(hook.calls(), 1);
  H(block)->size ^= 0x20000000;

  block[10] = 0;  // one byte past the end hits the guard
  log.Clear();
  EXPECT_TRUE(SysMem->Free(block));
  EXPECT_TRUE(log.Contains("Memory overrun for File:zfile.cpp"));
  EXPECT_EQ(hook.checks(), (std::vector<std::string>{"the block's check word is intact",
                                                     "the guard word after the block is intact"}));
  EXPECT_EQ(SysMem->TrackedHead(), nullptr);
}

TEST_F(MemTest, DamagedSourcePointerPrintsAsInvalid) {
  LogCapture log;
  u8* block = static_cast<u8*>(SysMem->AllocTracked(8));
  ZSysMem::TrackedHeader* t = ZSysMem::TrackedOf(block);
  char* saved = t->file;
  t->file = reinterpret_cast<char*>(16);  // a wild pointer: the check word no longer matches
  SysMem->PrintBlock("P ", t);
  EXPECT_TRUE(log.Contains("P File:[invalid file] Line:"));
  t->file = saved;
  SysMem->Free(block);
  EXPECT_EQ(hook.calls(), 0);
}

TEST_F(MemTest, TrackedListKeepsOrderAndCanBeFreedWhole) {
  const size_t inUse = SysMem->Heap()->BytesInUse();  // the handle tables
  void* a = SysMem->AllocTracked(16);
  void* b = SysMem->AllocTracked(16);
  void* c = SysMem->AllocTracked(16);
  ZSysMem::TrackedHeader* ta = ZSysMem::TrackedOf(a);
  EXPECT_EQ(SysMem->TrackedHead(), ta);
  EXPECT_EQ(ta->next, ZSysMem::TrackedOf(b));
  SysMem->Free(b);
  EXPECT_EQ(ta->next, ZSysMem::TrackedOf(c));
  SysMem->AddLink(c);  // shared blocks go too
  SysMem->CheckAll();
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(SysMem->FreeAllTracked(), 0);
  EXPECT_EQ(SysMem->TrackedHead(), nullptr);
  EXPECT_EQ(SysMem->Heap()->BytesInUse(), inUse);
}

TEST_F(MemTest, HandlesResolveUntilTheBlockIsFreed) {
  LogCapture log;
  void* a = SysMem->Alloc(24);
  void* b = SysMem->AllocTracked(24);
  REF refA = SysMem->RefOf(a);
  REF refB = SysMem->RefOf(b);
  ASSERT_NE(refA, 0u);
  EXPECT_EQ(SysMem->RefOf(a), refA);  // assigned once
  EXPECT_EQ(H(a)->ref, refA);
  EXPECT_EQ(SysMem->RefToPointer(refA), a);
  EXPECT_EQ(SysMem->RefOf(nullptr), 0u);

  SysMem->SwapRefs(a, b);
  EXPECT_EQ(SysMem->RefToPointer(refA), b);
  EXPECT_EQ(SysMem->RefToPointer(refB), a);
  EXPECT_FALSE(SysMem->CheckBlock(ZSysMem::TrackedOf(b)));

  SysMem->Free(a);
  SysMem->Free(b);
  EXPECT_EQ(SysMem->RefToPointer(refA), nullptr);
  EXPECT_EQ(SysMem->RefToPointer(refB), nullptr);
  EXPECT_FALSE(SysMem->FreeRef(refA));
  EXPECT_TRUE(log.Contains("Tried to free unallocated REF"));

  // Blocks inside the static range are named by its resolver.
  static u8 range[64];
  SysMem->SetStaticRange(range, range + 64,
                         [](const void* p) { return REF(static_cast<const u8*>(p) - range + 1); });
  EXPECT_EQ(SysMem->RefOf(range + 9), 10u);
  SysMem->ClearStaticRange();
}

// Walks that keep resolved pointers trust them while the count stays: it must move whenever a live
// handle could stop naming its block, and need not move for anything else.
TEST_F(MemTest, TheHandleChangeCountMovesWhenAHandleCouldStopNamingItsBlock) {
  LogCapture log;
  void* a = SysMem->Alloc(24);
  void* b = SysMem->Alloc(24);
  u64 count = ZSysMem::HandleChanges();
  REF refA = SysMem->RefOf(a);
  SysMem->RefOf(b);
  void* plain = SysMem->Alloc(40);
  SysMem->Free(plain);
  EXPECT_EQ(ZSysMem::HandleChanges(), count);  // new handles and blocks without one
  SysMem->SwapRefs(a, b);
  EXPECT_NE(ZSysMem::HandleChanges(), count);
  count = ZSysMem::HandleChanges();
  SysMem->Free(b);
  EXPECT_NE(ZSysMem::HandleChanges(), count);
  count = ZSysMem::HandleChanges();
  EXPECT_FALSE(SysMem->FreeRef(refA));  // already gone with b
  EXPECT_EQ(ZSysMem::HandleChanges(), count);
  SysMem->Free(a);
  SysMem->ReleaseRefTable();
  EXPECT_NE(ZSysMem::HandleChanges(), count);
  count = ZSysMem::HandleChanges();
  SysMem->CreateRefTable();
  EXPECT_NE(ZSysMem::HandleChanges(), count);
}

TEST_F(MemTest, StatisticsAreasSpreadUseOverFiftyCounters) {
  SysMem->CreateArea("Geoms", 1000);
  SysMem->AddAreaUse("Geoms", 0, 40);  // ends on a bucket boundary
  EXPECT_EQ(g_text.size(), 0u);
  SysMem->SetStatistics(true);
  SysMem->CreateArea("Geoms", 1000);  // buckets of 20 bytes
  SysMem->AddAreaUse("geoms", 0, 40);
  SysMem->AddAreaUse("GEOMS", 985, 10);
  SysMem->AddAreaUse("nothing", 0, 10);
  ZSysMem::SetDebugTextOutput(RecordText);
  g_text.clear();
  SysMem->DrawAreas(3);
  ASSERT_EQ(g_text.size(), 3u);
  EXPECT_EQ(g_text[0], "3:0:Geoms" + std::string(27, ' '));
  EXPECT_EQ(g_text[1], "3:13:50/1000");
  EXPECT_EQ(g_text[2], "3:30:xx...............................................x");

  SysMem->SubAreaUse("Geoms", 0, 40);
  SysMem->CreateArea("Active Refs", 4 * ZSysMem::RefSlots);
  void* block = SysMem->Alloc(8);
  REF ref = SysMem->RefOf(block);
  g_text.clear();
  SysMem->DrawAreas(0);
  ASSERT_EQ(g_text.size(), 6u);
  EXPECT_EQ(g_text[1], "0:13:10/1000");
  EXPECT_EQ(g_text[2].substr(0, 7), "0:30:..");
  EXPECT_EQ(g_text[4], "1:13:4/1048576");
  SysMem->Free(block);
  EXPECT_EQ(SysMem->RefToPointer(ref), nullptr);
  SysMem->RemoveArea("GEOMS");
  g_text.clear();
  SysMem->DrawAreas(0);
  EXPECT_EQ(g_text[1], "0:13:0/1048576");
  ZSysMem::SetDebugTextOutput(nullptr);
  SysMem->FreeAreas();
  std::vector<std::string>().swap(g_text);  // its texts came from this memory system
}

// While a simple allocator is pushed every allocation of the program lands in it, gtest's and the
// log capture's included; so this test logs into a static buffer and checks after popping.
char g_log[1024];
void StaticSink(const char* text) { strncat(g_log, text, sizeof g_log - strlen(g_log) - 1); }

TEST_F(MemTest, SimpleAllocatorsServeUntilPopped) {
  alignas(16) static u8 outer[1024];
  alignas(16) static u8 inner[512];
  g_log[0] = 0;
  ZSysComWintel::SetSink(StaticSink);
  int depth1 = SysMem->PushSimpleAllocator(outer, sizeof outer, 8);
  void* a = SysMem->Alloc(20);
  int whereA = SysMem->FindSimpleAllocator(a);
  size_t sizeA = SysMem->BlockSize(a);
  REF refA = SysMem->RefOf(a);
  bool sharedA = SysMem->IsShared(a);
  int depth2 = SysMem->PushSimpleAllocator(inner, sizeof inner, 8);
  int depth3 = SysMem->PushSimpleAllocator(inner, sizeof inner, 8);
  void* b = SysMem->Alloc(20);
  int whereB = SysMem->FindSimpleAllocator(b);
  SysMem->SuspendSimple();
  void* direct = SysMem->Alloc(20);
  SysMem->ResumeSimple();
  int whereDirect = SysMem->FindSimpleAllocator(direct);
  bool completeBefore = SysMem->CheckSimpleAllocator();
  bool freedB = SysMem->Free(b);  // given back to its allocator
  bool completeAfter = SysMem->CheckSimpleAllocator();
  SysMem->PopSimpleAllocator();
  bool freedA = SysMem->Free(a);
  SysMem->PopSimpleAllocator();
  SysMem->PopSimpleAllocator();
  ZSysComWintel::SetSink(nullptr);

  EXPECT_EQ(depth1, 1);
  EXPECT_EQ(whereA, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(sizeA, 28u);  // the simple allocator's own granules
  EXPECT_EQ(refA, 0u);
  EXPECT_FALSE(sharedA);
  EXPECT_EQ(depth2, 2);
  EXPECT_EQ(depth3, 2);  // no third level
  EXPECT_NE(strstr(g_log, "ERROR: No room for a third simple allocator"), nullptr);
  EXPECT_EQ(whereB, 2);
  EXPECT_EQ(whereDirect, 0);
  EXPECT_FALSE(completeBefore);
  EXPECT_NE(strstr(g_log, "WARNING: 32 not freed in runtime simple alloc before exiting - MUST FIX!"),
            nullptr);
  EXPECT_FALSE(freedB);
  EXPECT_TRUE(completeAfter);
  EXPECT_FALSE(freedA);
  EXPECT_TRUE(SysMem->Free(direct));
}

TEST_F(MemTest, SceneImageIsNeverFreedNorShared) {
  u8* image = static_cast<u8*>(SysMem->Alloc(256));
  g_sceneImage = image;
  ZSysMem::SetSceneImageQuery(SceneImage);
  image[100] = 7;
  EXPECT_FALSE(SysMem->Free(image + 96));
  EXPECT_FALSE(SysMem->Free(image));
  EXPECT_EQ(image[100], 7);
  SysMem->AddLink(image + 96);
  EXPECT_EQ(hook.calls(), 1);
  void* inside = image + 96;
  SysMem->MakeUnique(&inside);
  EXPECT_EQ(hook.checks(), (std::vector<std::string>{"!InSceneImage(block)", "!InSceneImage(old)"}));
  ZSysMem::SetSceneImageQuery(nullptr);
  g_sceneImage = nullptr;
  EXPECT_TRUE(SysMem->Free(image));
}

TEST_F(MemTest, CopyOnWriteGivesSharedBlocksTheirOwnCopy) {
  char* block = static_cast<char*>(SysMem->Alloc(6));
  memcpy(block, "hello", 6);
  void* same = block;
  SysMem->MakeUnique(&same);
  EXPECT_EQ(same, block);  // not shared: nothing happens
  SysMem->AddLink(block);
  void* copy = block;
  SysMem->MakeUniqueTracked(&copy, "path/to/owner.cpp", 9);
  ASSERT_NE(copy, block);
  EXPECT_STREQ(static_cast<char*>(copy), "hello");
  EXPECT_EQ(H(block)->links, 1);
  EXPECT_TRUE(H(copy)->size & ZSysMem::Tracked);
  EXPECT_STREQ(ZSysMem::TrackedOf(copy)->file, "owner.cpp");
  EXPECT_TRUE(SysMem->ReleaseLink(copy));
  EXPECT_EQ(H(copy)->links, 0);
  EXPECT_TRUE(SysMem->Free(copy));  // a block at 0 links is released by the next Free
  EXPECT_TRUE(SysMem->Free(block));
  EXPECT_EQ(hook.calls(), 0);
}

TEST_F(MemTest, MarkedBlocksAreFreedThroughTheMemorySystem) {
  LogCapture log;
  EXPECT_EQ(SysMem->SetMark(7), ZMalloc::NoMark);
  void* a = SysMem->Alloc(32);
  void* b = SysMem->AllocTracked(32);
  EXPECT_EQ(SysMem->SetMark(ZMalloc::NoMark), 7u);
  void* keep = SysMem->AllocTracked(32);
  REF ref = SysMem->RefOf(a);
  SysMem->PrintMarks();
  EXPECT_TRUE(log.Contains("Mark: 0x7, size 64"));
  SysMem->FreeMark(7);
  log.Clear();
  SysMem->PrintMarks();
  EXPECT_FALSE(log.Contains("Mark: 0x7"));
  EXPECT_EQ(SysMem->RefToPointer(ref), nullptr);
  EXPECT_EQ(SysMem->TrackedHead(), ZSysMem::TrackedOf(keep));
  EXPECT_EQ(ZSysMem::TrackedOf(keep)->prev, nullptr);
  SysMem->CheckAll();
  EXPECT_EQ(hook.calls(), 0);
  SysMem->Free(keep);
  (void)b;
}

TEST_F(MemTest, ReadoutColourAndTopMode) {
  EXPECT_EQ(SysMem->GetColour(), 0x4210u);
  EXPECT_EQ(SysMem->SetColour(0x00FF00), 0x808080u);
  EXPECT_EQ(SysMem->GetColour(), 0x3E0u);
  EXPECT_EQ(SysMem->ColourRange(nullptr, 16, 0), -1);  // the growing heap keeps no readout
  EXPECT_NE(SysMem->GetReadout(), nullptr);
  EXPECT_EQ(SysMem->SetAllocFromTop(-1), 0);
  void* a = SysMem->Alloc(64);
  void* b = SysMem->Alloc(64);
  EXPECT_GT(a, b);
  EXPECT_EQ(SysMem->SetAllocFromTop(0), -1);
  SysMem->Free(a);
  SysMem->Free(b);
  LogCapture log;
  SysMem->PrintPoolUsage();
  EXPECT_TRUE(log.Contains("BinTreeNodes: used"));
}

TEST_F(MemTest, AllocationFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      std::vector<void*> blocks;
      for (int i = 0; i < 5000; ++i) {
        blocks.push_back(EngineAlloc(size_t(16 + (i * 37 + t) % 900)));
        if (i % 3 == 0) {
          EngineFree(blocks.front());
          blocks.erase(blocks.begin());
        }
      }
      for (void* p : blocks) EngineFree(p);
    });
  }
  for (std::thread& thread : threads) thread.join();
  SysMem->Heap()->Verify();
  EXPECT_EQ(hook.calls(), 0);
}

// Released small blocks are parked for the next request of their size. Whichever path a release
// takes (the one for a single thread or the one under the critical section), the heap's figures
// are those of a heap that took the block back, and a parked block is handed out again. Answers
// what differed, or an empty text.
std::string ParkingAgreesWithTheHeap() {
  ZMalloc* heap = SysMem->Heap();
  size_t inUse = heap->BytesInUse();
  u32 count = heap->GetAllocCount();
  auto figures = [&](size_t bytes, u32 blocks) {
    return heap->BytesInUse() == inUse + bytes && heap->GetAllocCount() == count + blocks;
  };
  void* a = SysMem->Alloc(100);
  const size_t one = heap->BytesInUse() - inUse;
  if (!figures(one, 1)) return "figures after an allocation";
  const u32 parked = SysMem->ParkedCount();
  if (!SysMem->Free(a)) return "a release that parks answers false";
  if (!figures(0, 0) || SysMem->ParkedCount() != parked + 1) return "figures after parking";
  void* b = SysMem->Alloc(97);  // the same heap size
  if (b != a || !figures(one, 1)) return "the parked block is not handed out again";
  if (H(b)->links != 1 || H(b)->size != (97u | ZSysMem::FromHeap) || H(b)->ref != 0) return "its header";

  // Blocks that take the general path park as well: a handle, two links, a listener, tracking.
  // (Handles take and give back blocks of their own: the figures start again after them.)
  SysMem->RefOf(b);
  SysMem->AddLink(b);
  SizeListener listener;
  SysMem->PushFreeListener(&listener);
  if (SysMem->Free(b)) return "the first of two links";
  const u32 beforeLast = SysMem->ParkedCount();
  if (!SysMem->Free(b) || SysMem->ParkedCount() != beforeLast + 1)
    return "a block with a handle and a listener";
  SysMem->PopFreeListener();
  if (listener.count != 2) return "the listener";
  inUse = heap->BytesInUse();
  count = heap->GetAllocCount();
  void* t = SysMem->AllocTracked(60);
  const size_t tracked = heap->BytesInUse() - inUse;
  if (!SysMem->Free(t) || !figures(0, 0)) return "a tracked block";
  void* again = SysMem->AllocTracked(60);
  if (again != t || !figures(tracked, 1) || *static_cast<u8*>(again) != ZSysMem::FreshFill)
    return "tracked again";
  SysMem->Free(again);

  // Releasing a parked block again is a fault; it stays parked once.
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(SysMem->Free(b), "h->links != ParkedLinks");
  void* c = SysMem->Alloc(100);
  void* d = SysMem->Alloc(100);
  if (c == d) return "a block parked twice";
  SysMem->Free(c);
  SysMem->Free(d);
  return figures(0, 0) ? "" : "figures at the end";
}

TEST_F(MemTest, ParkingUnderTheCriticalSectionAgreesWithTheHeap) {
  std::thread([] {}).join();  // from now on the process has had another thread
  ASSERT_FALSE(__libc_single_threaded);
  EXPECT_EQ(ParkingAgreesWithTheHeap(), "");
}

TEST(MemDeathTest, ParkingOfASingleThreadAgreesWithTheHeap) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A process of its own, which has only ever had one thread.
  EXPECT_EXIT(
      {
        CoreEnvironment env;
        std::string differs = __libc_single_threaded ? ParkingAgreesWithTheHeap() : "more than one thread";
        fprintf(stderr, "%s", differs.c_str());
        exit(differs.empty() && !::testing::Test::HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MemTest, ParkedBlocksGoBackBeforeTheHeapGrowsAndBeforeItsBlocksAreWalked) {
  LogCapture log;
  SysMem->SetMark(9);
  void* marked = SysMem->Alloc(40);
  SysMem->SetMark(ZMalloc::NoMark);
  std::vector<void*> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(SysMem->Alloc(size_t(16 * i + 1)));
  for (void* p : blocks) SysMem->Free(p);
  SysMem->Free(marked);
  ASSERT_GT(SysMem->ParkedCount(), 20u);
  // A parked block is a freed one: the walk of marked blocks neither prints nor frees it.
  SysMem->PrintMarks();
  EXPECT_FALSE(log.Contains("Mark: 0x9"));
  EXPECT_EQ(SysMem->ParkedCount(), 0u);
  const size_t inUse = SysMem->Heap()->BytesInUse();
  SysMem->FreeMark(9);
  EXPECT_EQ(SysMem->Heap()->BytesInUse(), inUse);

  for (int i = 0; i < 20; ++i) SysMem->Free(SysMem->Alloc(size_t(16 * i + 1)));
  ASSERT_GT(SysMem->ParkedCount(), 0u);
  void* whole = SysMem->Alloc(ZMalloc::LargestRegionBlock - sizeof(ZSysMem::BlockHeader));  // a new region
  EXPECT_EQ(SysMem->ParkedCount(), 0u);
  SysMem->Free(whole);
  SysMem->Heap()->Verify();
  EXPECT_EQ(hook.calls(), 0);
}

TEST(MemTeardown, ParkedBlocksGoBackWithTheMemorySystem) {
  const int retired = ZSysMem::RetiredHeapCount();
  auto* com = new ZSysComWintel();
  com->ConnectDebugTool(nullptr);
  auto* memory = new ZSysMemWintel(0, -1, 0);
  for (int i = 0; i < 100; ++i) memory->Free(memory->Alloc(size_t(i + 1)));
  EXPECT_GT(memory->ParkedCount(), 0u);
  delete memory;  // its heap is empty once the parked blocks are back: nothing is retired
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired);
  delete com;
}

TEST(MemRouting, BlocksCrossTheLifetimeOfMemorySystems) {
  ScopedFatalHook hook;
  const int retired = ZSysMem::RetiredHeapCount();
  void* early = new char[64];  // C heap: no memory system yet
  auto* log = new ZSysComWintel();
  log->ConnectDebugTool(nullptr);
  auto* first = new ZSysMemWintel(0, -1, 0);
  EXPECT_FALSE(first->Heap()->Contains(early));
  delete[] static_cast<char*>(early);  // handed back to the C heap
  std::string* survivor = new std::string(200, 'x');
  void* tracked = SysMem->AllocTracked(100);
  void* shared = SysMem->Alloc(50);
  SysMem->AddLink(shared);
  EXPECT_TRUE(first->Heap()->Contains(survivor));
  delete first;
  EXPECT_EQ(SysMem, nullptr);
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired + 1);

  auto* second = new ZSysMemWintel(0, -1, 0);
  delete survivor;  // a block of the retired heap, freed while another system exists
  EngineFree(tracked);
  delete second;
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired + 1);
  EngineFree(shared);  // one of its two links
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired + 1);
  EngineFree(shared);  // no system at all; the retired heap is empty and goes
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired);
  delete log;
}

TEST(MemTeardown, ReportsWhatIsStillLive) {
  const int retired = ZSysMem::RetiredHeapCount();
  auto* com = new ZSysComWintel();
  com->ConnectDebugTool(nullptr);
  void* block;
  {
    LogCapture log;
    new ZSysMemWintel(0, -1, 0);
    block = SysMem->Alloc(100);
    SysMem->RefOf(block);
    delete SysMem;
    EXPECT_TRUE(log.Contains("WARNING: 1 ptrs that refs represents are not freed when refs are freed!"));
    EXPECT_TRUE(log.Contains(std::string(83, '-')));
    EXPECT_TRUE(log.Contains("WARNING: At Exit "));
  }
  EngineFree(block);
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired);
  delete com;
}

extern "C" void* OutsideLibraryAllocate(size_t size);

// Blocks of outside libraries come from the C heap and stay out of the report at exit: those their
// code asks for, and any of a thread inside a library scope. Other threads are not affected.
TEST(MemTeardown, ReportsEngineBlocksAndNotThoseOfOutsideLibraries) {
  const int retired = ZSysMem::RetiredHeapCount();
  auto* com = new ZSysComWintel();
  com->ConnectDebugTool(nullptr);
  char* engine;
  void* library;
  char* loading;
  {
    LogCapture log;
    auto* memory = new ZSysMemWintel(0, -1, 0);
    ZMalloc* heap = memory->Heap();
    const size_t start = heap->BytesInUse();
    engine = new char[100];
    const size_t engineBytes = heap->BytesInUse() - start;
    EXPECT_TRUE(heap->Contains(engine));
    library = OutsideLibraryAllocate(100);
    bool otherThreadInHeap = false;
    {
      ZLibraryAllocScope scope;
      loading = new char[100];
      std::thread([&] {
        char* block = new char[100];
        otherThreadInHeap = heap->Contains(block);
        delete[] block;
      }).join();
    }
    EXPECT_TRUE(otherThreadInHeap);
    EXPECT_FALSE(heap->Contains(library));
    EXPECT_FALSE(heap->Contains(loading));
    EXPECT_EQ(heap->BytesInUse() - start, engineBytes);
    char* after = new char[100];  // the scope is over
    EXPECT_TRUE(heap->Contains(after));
    delete[] after;
    delete memory;
    EXPECT_TRUE(log.Contains("WARNING: At Exit " + std::to_string(engineBytes) + " bytes was not freed"));
  }
  // Each goes back where it came from, after the memory system as well.
  delete[] engine;
  ::operator delete(library);
  delete[] loading;
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired);
  delete com;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(MemDeathTest, UsingAParkedBlockIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CoreEnvironment env;
        volatile u8* block = static_cast<u8*>(SysMem->Alloc(20));
        SysMem->Free(const_cast<u8*>(block));
        block[0] = 1;
      },
      "use-after-poison");
}

TEST(MemDeathTest, WritingPastAnUntrackedBlockIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CoreEnvironment env;
        volatile u8* block = static_cast<u8*>(SysMem->Alloc(20));
        block[20] = 1;
      },
      "use-after-poison");
}
#endif
