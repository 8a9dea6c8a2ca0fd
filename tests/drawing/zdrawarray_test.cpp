// The drawing core's page containers: draw arrays over the page pool, the pool's blocks, pointer
// lists, and the arena source that feeds the pool from a draw base.
#include "engine/drawing/zdrawarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/drawing/zdrawbase.h"
#include "tests/common/lwtest.h"

namespace {

// A record of a view's room size, marked by its constructor.
struct Record {
  static constexpr u32 Made = 0xC0FFEE;
  u32 mark = Made;
  // With the mark this makes 4 + 8 * 4 = 36 bytes, the size the assertion below holds fixed.
  u32 words[8] = {};
};
static_assert(sizeof(Record) == 36);

// Blocks from the C heap, counted; it can be made to fail.
class HeapSource : public ZDrawMemorySource {
 public:
  void* Allocate(u32 size) override {
    // A refused request returns before the count, so live stays the number of blocks really held.
    if (failing) return nullptr;
    ++live;
    return malloc(size);
  }
  // The size is left unnamed because free() does not need it.
  void Free(void* block, u32) override {
    --live;
    free(block);
  }
  int live = 0;
  bool failing = false;
};

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

class DrawArrayTest : public ::testing::Test {
 protected:
  // The pool has to know its source before the first page is asked for, and the tests start
  // allocating at once.
  DrawArrayTest() { pool.SetMemorySource(&source); }
  ~DrawArrayTest() override {
    // The records live in pages of the pool, so the array lets go of them before the pool is
    // cleared.
    records.Clear();
    pool.Clear();
  }

  std::vector<Record*> Fill(u32 count) {
    std::vector<Record*> made;
    for (u32 i = 0; i < count; ++i) made.push_back(records.New());
    return made;
  }
  // The array's nodes from the head round the circle.
  std::vector<ZDrawNode*> Nodes() {
    std::vector<ZDrawNode*> nodes;
    // The nodes form a circle without a null at the end, so the walk stops when next is the head
    // again. An empty array has a null head and gives an empty list.
    for (ZDrawNode* node = records.GetHead(); node;
         node = node->next == records.GetHead() ? nullptr : node->next)
      nodes.push_back(node);
    return nodes;
  }

  static constexpr u32 C = ZDrawArray<Record>::Capacity;
  CoreEnvironment core;
  HeapSource source;
  ZDrawPagePool pool;
  // The 3 is the owner tag, which GetOwnerTag returns for elements of this array.
  ZDrawArray<Record> records{&pool, 3};
};

TEST_F(DrawArrayTest, ANodeFillsUpAndTheNextElementTakesASecondPageAtTheHead) {
  // The node's header shares the page with the elements, so its size comes off before dividing.
  EXPECT_EQ(C, (DrawPageSize - sizeof(ZDrawNode)) / sizeof(Record));
  std::vector<Record*> first = Fill(C);
  EXPECT_EQ(records.GetNodeCount(), 1u);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(),
                          [&](Record* r) { return records.NodeOf(r) == records.GetHead(); }));
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](Record* r) { return r->mark == Record::Made; }));
  // In a full node the chain of free slots is empty, which NoSlot marks.
  EXPECT_EQ(records.GetHead()->freeHead, ZDrawNode::NoSlot);

  Record* extra = records.New();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(records.GetNodeCount(), 2u);
  EXPECT_EQ(records.GetByteSize(), 2 * DrawPageSize);
  EXPECT_EQ(records.NodeOf(extra), records.GetHead()) << "the new page is the head";
  EXPECT_NE(records.NodeOf(extra), records.NodeOf(first[0]));
  EXPECT_EQ(records.GetOwnerTag(extra), 3);
  EXPECT_EQ(records.GetCount(), C + 1);

  // The first node was full and behind the new head. One freed slot brings it to the front, so the
  // next New reuses exactly that slot and leaves the newer page alone.
  records.Free(first[7]);
  EXPECT_EQ(records.GetHead(), records.NodeOf(first[0])) << "a node with a free slot is tried first";
  EXPECT_EQ(records.New(), first[7]);
}

TEST_F(DrawArrayTest, FreeingTheLastElementGivesThePageBack) {
  Record* only = records.New();
  EXPECT_EQ(pool.GetCount(), 1u);
  // One call empties the node, the page and the pool's block in turn, so the heap count drops to 0
  // without any Clear.
  records.Free(only);
  EXPECT_EQ(records.GetHead(), nullptr);
  EXPECT_EQ(records.GetCount(), 0u);
  EXPECT_EQ(pool.GetCount(), 0u);
  EXPECT_EQ(source.live, 0) << "the pool's empty block went back to its source";

  // The array starts again from a null head, and the mark shows that the constructor ran on the
  // new element.
  Record* next = records.New();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(records.GetNodeCount(), 1u);
  EXPECT_EQ(next->mark, Record::Made);
}

TEST_F(DrawArrayTest, EnumerateWritesTheLiveElementsInNodeThenSlotOrder) {
  // This fills two nodes and puts five elements in a third, so the order across nodes is tested as
  // well as the order within one.
  std::vector<Record*> all = Fill(2 * C + 5);
  // Free slots in every node, some of them in the middle of a node's range.
  for (size_t i = 0; i < all.size(); i += 3) {
    records.Free(all[i]);
    // The null keeps the freed element out of the expected list built below.
    all[i] = nullptr;
  }
  // The tags are noted before Enumerate runs, so that the comparison at the end can show whether
  // it left them alone.
  std::vector<u8> tags;
  for (ZDrawNode* node : Nodes()) tags.push_back(node->ownerTag);

  // Enumerate gets only a bare pointer and no length, so the buffer must already hold GetCount()
  // entries.
  std::vector<void*> listed(records.GetCount(), nullptr);
  records.Enumerate(listed.data());

  std::vector<void*> expected;
  for (ZDrawNode* node : Nodes()) {
    std::vector<void*> inNode;
    for (Record* r : all) {
      if (r && records.NodeOf(r) == node) inNode.push_back(r);
    }
    // Slots of one node lie at rising addresses, so sorting by address gives slot order whatever
    // order the elements were made in.
    std::sort(inNode.begin(), inNode.end());
    expected.insert(expected.end(), inNode.begin(), inNode.end());
  }
  EXPECT_EQ(listed, expected);
  std::vector<u8> after;
  for (ZDrawNode* node : Nodes()) after.push_back(node->ownerTag);
  EXPECT_EQ(after, tags) << "the owner tags are as they were";
}

TEST_F(DrawArrayTest, AnExhaustedPageSourceGivesNullAndKeepsTheCount) {
  // With one page per block the first C elements use up the only block. The next New has to go to
  // the source, which then fails.
  pool.SetPagesPerBlock(1);
  Fill(C);
  source.failing = true;
  EXPECT_EQ(records.New(), nullptr);
  EXPECT_EQ(records.GetCount(), C);
  EXPECT_EQ(records.GetNodeCount(), 1u);
}

TEST_F(DrawArrayTest, PagesComeOnPageBoundariesInBlocksTaggedWithTheirOrdinal) {
  std::vector<void*> pages;
  // The loop runs to <=, one page more than a block holds, so the last page opens a second block.
  for (int i = 0; i <= ZDrawPagePool::DefaultPagesPerBlock; ++i) pages.push_back(pool.Alloc());
  EXPECT_EQ(pool.GetBlockCount(), 2);
  EXPECT_EQ(source.live, 2);
  for (void* page : pages) EXPECT_EQ(Address(page) % DrawPageSize, 0u);
  EXPECT_EQ(pool.GetOwnerTag(pages[0]), 1);
  EXPECT_EQ(pool.GetOwnerTag(pages.back()), 2);
  EXPECT_EQ(pool.NodeOf(pages.back()), pool.GetHead());

  // The last page is alone in the second block, so freeing it returns that block while the full
  // first one stays.
  pool.Free(pages.back());
  EXPECT_EQ(pool.GetBlockCount(), 1) << "a block goes as soon as its last page is back";
  EXPECT_EQ(source.live, 1);
  // The bound i + 1 leaves out the last page, which was freed above.
  for (size_t i = 0; i + 1 < pages.size(); ++i) pool.Free(pages[i]);
  EXPECT_EQ(source.live, 0);
}

TEST_F(DrawArrayTest, TheArenaSourceCountsTheDrawBasesBlocks) {
  ZDrawBase drawBase;
  drawBase.CreateFrameBuffers();
  ZDrawArenaSource arena;
  u32 blockBytes = ZDrawPagePool::BlockBytes(ZDrawPagePool::DefaultPagesPerBlock);
  // The bytes given to Reset are where the count starts. Each block the pool takes adds to them
  // and each one returned is subtracted.
  arena.Reset(&drawBase, blockBytes);
  EXPECT_EQ(arena.GetSize(), blockBytes);
  pool.SetMemorySource(&arena);
  void* page = pool.Alloc();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(arena.GetSize(), 2 * blockBytes);
  // The page must be back before the test ends: drawBase and arena are locals and die before the
  // fixture's pool, which would otherwise still hold a block of theirs.
  pool.Free(page);
  EXPECT_EQ(arena.GetSize(), blockBytes);
}

// Pointer lists ------------------------------------------------------------------------------------

class DrawPtrListTest : public DrawArrayTest {
 protected:
  // This runs before the base class destructor, so the list's pages are back before the pool is
  // cleared.
  ~DrawPtrListTest() override { list.Clear(); }

  // The list's pointers in iteration order.
  std::vector<Record*> Walk() {
    std::vector<Record*> seen;
    ZDrawPtrIterator it;
    // A null entry marks the end of the walk, and also an empty list right after Begin.
    for (list.Begin(&it); it.entry; ZDrawPtrListBase::Next(&it)) seen.push_back(ZDrawPtrList<Record>::At(it));
    return seen;
  }

  Record items[8];
  ZDrawPtrList<Record> list{&pool};
};

TEST_F(DrawPtrListTest, APageBeyondTheFirstIsTakenAndGivenBack) {
  constexpr u32 N = ZDrawPtrListBase::PageEntries;
  // The same eight pointers are added over and over. The list keeps duplicates, so only the number
  // of entries matters here.
  for (u32 i = 0; i < N; ++i) ASSERT_TRUE(list.Add(&items[i % 8]));
  EXPECT_EQ(pool.GetCount(), 1u);
  ASSERT_TRUE(list.Add(&items[0]));
  EXPECT_EQ(pool.GetCount(), 2u) << "entry N + 1 takes a second page";
  EXPECT_EQ(list.GetCount(), N + 1);

  ZDrawPtrIterator it;
  list.Begin(&it);
  // N steps from the first entry lead to entry N + 1, the only one on the second page.
  for (u32 i = 0; i < N; ++i) ZDrawPtrListBase::Next(&it);
  ASSERT_NE(it.entry, nullptr);
  list.Remove(&it);
  EXPECT_EQ(it.entry, nullptr) << "removing the last entry ends the walk";
  EXPECT_EQ(pool.GetCount(), 1u) << "the emptied page went back";
  EXPECT_EQ(list.GetCount(), N);
}

TEST_F(DrawPtrListTest, RemovingAnEntryMovesTheLastIntoItsPlace) {
  for (int i = 0; i < 5; ++i) list.Add(&items[i]);
  ZDrawPtrIterator it;
  // The iterator stays on the first slot, into which the last pointer is moved. The order becomes
  // 4, 1, 2, 3.
  list.Begin(&it);
  list.Remove(&it);
  ASSERT_NE(it.entry, nullptr);
  EXPECT_EQ(ZDrawPtrList<Record>::At(it), &items[4]) << "the former last entry is looked at next";
  EXPECT_EQ(Walk(), (std::vector<Record*>{&items[4], &items[1], &items[2], &items[3]}));
}

TEST_F(DrawPtrListTest, AWalkThatRemovesAsItGoesSeesEveryEntryOnce) {
  for (int i = 0; i < 8; ++i) list.Add(&items[i]);
  std::vector<Record*> looked;
  ZDrawPtrIterator it;
  list.Begin(&it);
  // Next is called only when nothing was removed, because Remove already puts an unseen entry
  // under the iterator. Items are seen as 0, 1, 7, 6, 2, 3, 5, 4: removing 1 brings in 7, removing
  // 7 brings in 6, which stays.
  while (it.entry) {
    Record* item = ZDrawPtrList<Record>::At(it);
    looked.push_back(item);
    if ((item - items) % 2) {
      list.Remove(&it);
    } else {
      ZDrawPtrListBase::Next(&it);
    }
  }
  // std::unique finds only adjacent duplicates, so the list is sorted first. Eight pointers
  // without a duplicate mean each was seen once.
  std::sort(looked.begin(), looked.end());
  EXPECT_EQ(looked.size(), 8u);
  EXPECT_EQ(std::unique(looked.begin(), looked.end()), looked.end());
  std::vector<Record*> kept = Walk();
  // Removal leaves the list as 0, 6, 2, 4, so it is sorted before comparing.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<Record*>{&items[0], &items[2], &items[4], &items[6]}));
}

TEST_F(DrawPtrListTest, AnExhaustedPageSourceRefusesTheAdd) {
  // An empty list has no page yet, so even the first Add depends on the source.
  source.failing = true;
  EXPECT_FALSE(list.Add(&items[0]));
  EXPECT_EQ(list.GetCount(), 0u);
}

}  // namespace
