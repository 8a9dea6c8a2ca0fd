/*
 * Exercises the block-based reference table and the tables related to it: keyed, sorted, string,
 * linked, pooled and one with an inline first block. A record is a run of words whose first word
 * is the reference; loops keep their position in an iterator that must be started first. Most
 * tests fill a table, change it during or between loops, then walk it again to see what is left.
 * Changes behind a loop's back set a guard bit in the table, which the checked steps test and a
 * new ordinary loop clears.
 */
#include "engine/zstdlib/reftab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/linkreftab.h"
#include "tests/common/lwtest.h"
#include "tests/zstdlib/reftabwalk.h"

namespace {

class RefTabTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

// The smallest concrete system object, needed only to switch the loop check off. It is passed to
// no table; creating it and calling the setter is enough to affect them.
class LoopCheckSysInterface : public ZSysInterface {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

void Fill(REFTAB& t, int n) {
  for (int i = 0; i < n; ++i) {
    uword* record = t.Add(uword(i));
    // The word count includes the reference, so a table without extra words has records of one
    // word, and writing record[1] there would run past the record.
    if (t.GetRecordWords() > 1) record[1] = uword(i * 100);
  }
}

}  // namespace

TEST_F(RefTabTest, BlocksIndexingAndStatus) {
  REFTAB t(10, 0);
  Fill(t, 25);
  EXPECT_EQ(t.GetCount(), 25);
  EXPECT_EQ(t.GetAt(24), 24u);
  EXPECT_EQ(t.GetAt(25), 0u);
  EXPECT_EQ(t.GetRecordAt(-1), nullptr);
  EXPECT_EQ(Backward(t).front(), 24u);
  t.PrintStatus();
  // The number after Nr counts blocks, not records: 25 records at 10 per block take 3 blocks, the
  // last holding 5.
  EXPECT_TRUE(log.Contains("REFTAB::PrintStatus Nr 3"));
  EXPECT_TRUE(log.Contains("RefBlk 10 -> 10 11 12 13 14 15 16 17 18 19"));
  EXPECT_TRUE(log.Contains("RefBlk 5 -> 20 21 22 23 24"));
  // Records per block below 1 are taken as 1.
  REFTAB one(0, 2);
  EXPECT_EQ(one.GetRecordsPerBlock(), 1u);
  EXPECT_EQ(one.GetRecordWords(), 3);
}

// Removing what the loop returned last, in either direction, visits every record exactly once and
// keeps the other records' words with them.
TEST_F(RefTabTest, RemoveAtDuringLoopsVisitsEveryRecordOnce) {
  for (int dir : {+1, -1}) {
    // With 4 records per block these sizes give a lone record, one full block, and two or three
    // full blocks followed by a block with a single record.
    for (int n : {1, 4, 9, 13}) {
      REFTAB t(4, 1);
      Fill(t, n);
      std::vector<uword> visited;
      REFTABITER it;
      dir > 0 ? t.StartLoop(&it) : t.StartLoopBack(&it);
      while (uword* r = dir > 0 ? t.GetNextRecord(&it) : t.GetPrevRecord(&it)) {
        visited.push_back(r[0]);
        EXPECT_EQ(r[1], r[0] * 100);
        if (r[0] % 2 == 0) t.RemoveAt(&it);
      }
      EXPECT_EQ(it.block, nullptr);
      // Removal may change the order of the visits, so only completeness is compared.
      std::sort(visited.begin(), visited.end());
      ASSERT_EQ(visited.size(), size_t(n)) << "dir " << dir << " n " << n;
      for (int i = 0; i < n; ++i) EXPECT_EQ(visited[i], uword(i));
      // The even references are removed, which leaves n / 2 odd ones: for 13 records, 1 to 11 make
      // 6.
      EXPECT_EQ(t.GetCount(), n / 2);
      for (uword ref : Forward(t)) {
        EXPECT_EQ(ref % 2, 1u);
        EXPECT_EQ(t.FindRecord(ref)[1], ref * 100);
      }
      EXPECT_EQ(Forward(t).size(), size_t(n / 2));
      // The walk without virtual steps meets the records the loop meets, in its order.
      std::vector<uword> walked;
      t.ForEachBlockRecord([&walked](const uword* r) { walked.push_back(r[0]); });
      EXPECT_EQ(walked, Forward(t));
    }
  }
}

TEST_F(RefTabTest, RemovingTheOnlyRecordEndsTheLoop) {
  REFTAB t(4, 0);
  t.Add(7);
  REFTABITER it;
  t.StartLoop(&it);
  EXPECT_EQ(t.GetNext(&it), 7u);
  t.RemoveAt(&it);
  EXPECT_EQ(it.block, nullptr);
  EXPECT_EQ(t.GetCount(), 0);
  EXPECT_EQ(t.GetNext(&it), 0u);
  t.PrintStatus();
  EXPECT_TRUE(log.Contains("REFTAB::PrintStatus Nr 0"));
}

TEST_F(RefTabTest, RecordsAddedDuringForwardLoopAreVisited) {
  REFTAB t(2, 0);
  Fill(t, 3);
  std::vector<uword> seen;
  REFTABITER it;
  t.StartLoop(&it);
  for (uword ref = t.GetNext(&it); it.block; ref = t.GetNext(&it)) {
    seen.push_back(ref);
    // The limit keeps the loop finite: 0, 1 and 2 add 10, 11 and 12, which add nothing themselves.
    if (ref < 3) t.Add(ref + 10);
  }
  EXPECT_EQ(seen, (std::vector<uword>{0, 1, 2, 10, 11, 12}));
}

TEST_F(RefTabTest, LoopGuardCatchesOtherChangesDuringLoop) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  REFTAB t(4, 0);
  Fill(t, 6);
  REFTABITER outer;
  t.StartLoop(&outer);
  EXPECT_EQ(t.GetNext(&outer), 0u);
  EXPECT_TRUE(t.TryRemove(3));
  EXPECT_TRUE(t.LoopGuardSet());
  t.GetNextNoCheck(&outer);  // the unguarded step goes on
  EXPECT_EQ(hook.calls(), 0);
  t.GetNext(&outer);
  EXPECT_EQ(hook.checks(),
            std::vector<std::string>{"a loop's table changes only through the loop's own RemoveAt"});
  EXPECT_TRUE(log.Contains("ERROR: Illegal operation inside REFTAB loop"));
  // The guard shares a word with the records per block, so this getter's result includes the guard
  // bit while it is set.
  EXPECT_NE(t.GetRecordsPerBlock() & REFTAB::LoopGuard, 0u);

  // A search starts a loop of its own and so clears the guard; Clear sets it again.
  EXPECT_TRUE(t.Contains(1));
  t.GetNext(&outer);
  EXPECT_EQ(hook.calls(), 1);
  t.Clear();
  REFTABITER kept;
  // An ordinary StartLoop would clear the guard that Clear has just set; this variant keeps it, so
  // the next checked step fails.
  t.StartLoopBackKeepGuard(&kept);
  t.GetPrev(&kept);
  EXPECT_EQ(hook.calls(), 2);

  // With the system's loop check switched off the guard is not tested.
  LoopCheckSysInterface system;
  system.SetRefTabLoopCheck(false);
  // The guard is still set here, so the unchanged count of 2 comes from the switch and not from a
  // cleared guard.
  t.StartLoopKeepGuard(&kept);
  t.GetNext(&kept);
  EXPECT_EQ(hook.calls(), 2);
}

TEST_F(RefTabTest, RemoveAndAddOnce) {
  REFTAB t(4, 1);
  uword* record = t.Add(5);
  record[1] = 55;
  EXPECT_EQ(t.AddOnce(5), record);
  EXPECT_EQ(t.GetCount(), 1);
  EXPECT_FALSE(t.Remove(6));
  EXPECT_TRUE(log.Contains("WARNING: unable to remove REF 6"));
  EXPECT_EQ(t.FindRecord(5), record);
  EXPECT_TRUE(t.ContainsRecord(record));
  EXPECT_TRUE(t.RemoveRecord(record));
  // Tested before Contains, because that search starts a loop and clears the guard.
  EXPECT_TRUE(t.LoopGuardSet());
  EXPECT_FALSE(t.Contains(5));
}

// Adders and finders name a record the same way: by its first word, the reference.
TEST_F(RefTabTest, EveryAdderAnswersTheRecordTheFindersAnswer) {
  REFTAB plain(4, 0);
  uword* record = plain.Add(7);
  EXPECT_EQ(record, plain.FindRecord(7));
  EXPECT_EQ(record, plain.GetRecordAt(0));
  EXPECT_EQ(plain.AddOnce(7), record);
  EXPECT_EQ(plain.AddOnce(8), plain.FindRecord(8));
  KEYREFTAB keyed(4, 1);
  EXPECT_EQ(keyed.AddWithKey(3, 30), keyed.FindByKey(30));
  KEYSORTREFTAB sorted(4, 1);
  EXPECT_EQ(sorted.AddWithKey(3, 30), sorted.FindRecord(3));
  STRINGREFTAB texts(4);
  EXPECT_EQ(texts.AddCopy("one"), texts.FindString("one"));
  EXPECT_EQ(texts.AddOnce("two"), texts.FindString("two"));
  LINKREFTAB linked(4, 1);
  EXPECT_EQ(linked.Add(1), linked.FindRecord(1));
  EXPECT_EQ(linked.AddFirst(2), linked.GetRecordAt(0));
  EXPECT_EQ(linked.AddLast(3), linked.GetRecordAt(2));
  // The order is 2, 1, 3 before the call, so 4 takes index 2 and pushes 3 to index 3.
  EXPECT_EQ(linked.InsertBefore(linked.FindRecord(3), 4), linked.GetRecordAt(2));
  SORTLINKREFTAB byValue(4, 1);
  EXPECT_EQ(byValue.AddSorted(5, 1.0f, 0), byValue.FindRecord(5));
  SORTLINKREFTAB2 byKeys(4, 1);
  EXPECT_EQ(byKeys.AddSorted(6, 1.0f, 2.0f), byKeys.FindRecord(6));
  POOLREFTAB pool(4, 1);
  uword* pooled = pool.Add(9);
  // Read through the returned pointer, since pools offer no FindRecord to compare with.
  EXPECT_EQ(pooled[0], 9u);
  EXPECT_TRUE(pool.RemoveRecord(pooled));
  EXPECT_EQ(pool.GetCount(), 0);
}

// Float extra words are stored in a word's bytes, not by casting the word.
TEST_F(RefTabTest, FloatsInExtraWords) {
  REFTAB t(4, 2);
  uword* record = t.Add(1);
  // The offset is in bytes, so sizeof(uword) steps over the reference to the first extra word.
  WordStore(record, sizeof(uword), 2.5f);
  WordStore(record, 2 * sizeof(uword), -1.25f);
  // Adding 1 to the record pointer moves one whole word, which reaches the same place as the byte
  // offset used for storing.
  EXPECT_EQ(WordLoad<float>(t.FindRecord(1) + 1, 0), 2.5f);
  EXPECT_EQ(WordLoad<float>(t.FindRecord(1) + 2, 0), -1.25f);
}

TEST(SmallRefTab, InlineBlockThenHeapBlocksFilledWith0x22) {
  // Counts the requests made to the memory system, with AllocDirect passing through Alloc so both
  // kinds are seen. It is declared before the table and therefore destroyed after it.
  struct CountingMem : ZSysMem {
    void* Alloc(size_t size) override { return ++allocs, malloc(size); }
    void* AllocDirect(size_t size) override { return Alloc(size); }
    bool Free(void* block) override { return ++frees, free(block), true; }
    size_t BlockSize(const void*) override { return 0; }
    int allocs = 0, frees = 0;
  } mem;
  SMALLREFTAB t;
  Fill(t, 32);
  EXPECT_EQ(mem.allocs, 0);
  // The inline block is full at 32 records, so the 33rd needs the heap. Add is called directly
  // because Fill would overwrite word 1, which must still show the fill pattern.
  t.Add(32);
  EXPECT_EQ(mem.allocs, 1);
  uword* last = t.GetRecordAt(32);
  for (int w = 1; w < 32; ++w) EXPECT_EQ(last[w], uword(0x2222222222222222ull)) << w;
  REFTABITER it;
  t.StartLoopBack(&it);
  EXPECT_EQ(t.GetPrev(&it), 32u);
  // This was the only record in the heap block, so the block is freed at once and the iterator has
  // to carry on in the inline block.
  t.RemoveAt(&it);
  EXPECT_EQ(mem.frees, 1);
  EXPECT_EQ(t.GetPrev(&it), 31u);
  t.Clear();  // the inline block is never given to the memory system
  EXPECT_EQ(mem.frees, 1);
  t.Add(1);
  EXPECT_EQ(mem.allocs, 1);
}

TEST_F(RefTabTest, PoolRecordsStayAndAreReused) {
  POOLREFTAB pool(2, 1);
  uword* a = pool.Add(1);
  uword* b = pool.Add(2);
  a[1] = 10;
  EXPECT_TRUE(pool.RemoveRecord(b));
  EXPECT_EQ(pool.Add(3), b);  // the freed record is reused
  uword* c = pool.Add(4);     // a second block
  c[1] = 40;
  EXPECT_EQ(a[1], 10u);
  EXPECT_EQ(pool.GetCount(), 3);
  // Emptying a block gives it back; its free records leave the free list with it.
  EXPECT_TRUE(pool.RemoveRecord(c));
  EXPECT_EQ(pool.GetCount(), 2);
  // Five more records need new blocks; a free record left over from the released block would be
  // handed out here and point into freed memory.
  for (int i = 0; i < 5; ++i) pool.Add(uword(100 + i))[1] = uword(i);
  EXPECT_EQ(pool.GetCount(), 7);
  EXPECT_EQ(a[1], 10u);

  ScopedFatalHook hook(ScopedFatalHook::Count);
  REFTABITER it;
  pool.StartLoop(&it);
  EXPECT_EQ(pool.FindRecord(1), nullptr);
  EXPECT_EQ(hook.checks(), (std::vector<std::string>{"pools have no StartLoop", "pools have no FindRecord"}));
}

TEST_F(RefTabTest, KeySortIsStableAndKeepsExtraWords) {
  // Keys 5, 3, 5, 4 for a, b, c, d give b, d, a, c. The second run uses a sparse key range.
  for (s32 scale : {1, 100000000}) {
    KEYSORTREFTAB t(3, 1);
    const s32 keys[] = {5, 3, 5, 4};
    for (int i = 0; i < 4; ++i) t.AddWithKey(uword('a' + i), keys[i] * scale)[1] = uword(i);
    t.SortByKey();
    // Checked before Forward, whose new loop would clear the guard.
    EXPECT_TRUE(t.LoopGuardSet());
    EXPECT_EQ(Forward(t), (std::vector<uword>{'b', 'd', 'a', 'c'}));
    EXPECT_EQ(t.FindRecord('c')[1], 2u);
    t.PrintStatus();
    // References are printed in hexadecimal: 'b' is 62, and it has the lowest key.
    EXPECT_TRUE(log.Contains("Ref 62 " + std::to_string(3 * scale)));
  }
  KEYSORTREFTAB negative(4, 0);
  // Each reference is its key plus 10, so the sorted keys -7, -7, 0, 2 read back as 3, 3, 10, 12.
  for (s32 key : {0, -7, 2, -7}) negative.AddWithKey(uword(key + 10), key);
  negative.SortByKey();
  EXPECT_EQ(Forward(negative), (std::vector<uword>{3, 3, 10, 12}));
}

TEST_F(RefTabTest, KeyTableFindsByKey) {
  KEYREFTAB t(4, 0);
  t.AddWithKey(1, 7);
  t.AddWithKey(2, -1);
  t.AddWithKey(3, 7);
  EXPECT_EQ(t.FindByKey(7)[0], 1u);
  // A key of -1 is never found, even though a record was added with it; for the duplicate key 7
  // above, the first record wins.
  EXPECT_EQ(t.FindByKey(-1), nullptr);
  EXPECT_EQ(t.FindByKey(8), nullptr);
}

TEST_F(RefTabTest, StringTableOwnsCaseInsensitiveTexts) {
  STRINGREFTAB t(2);
  std::string source = "Alpha";
  ASSERT_NE(t.AddOnce(source.c_str()), nullptr);
  source[0] = 'X';  // the table holds its own copy
  EXPECT_EQ(t.AddOnce("ALPHA"), nullptr);
  EXPECT_EQ(t.GetCount(), 1);
  t.AddCopy("charlie");
  t.AddCopy("Bravo");
  t.AddCopy("delta");
  EXPECT_STREQ(STRINGREFTAB::Text(t.FindString("BRAVO")), "Bravo");
  t.Sort();
  std::vector<std::string> sorted;
  // The reference word of a string record is the address of its text, so it can be cast back.
  for (uword ref : Forward(t)) sorted.push_back(reinterpret_cast<const char*>(ref));
  EXPECT_EQ(sorted, (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));

  EXPECT_FALSE(t.RemoveString("echo"));
  EXPECT_TRUE(log.Contains("WARNING: unable to remove string echo"));
  EXPECT_TRUE(t.RemoveString("CHARLIE"));
  // Removing under a backward iterator frees the text returned last.
  REFTABITER it;
  t.StartLoopBack(&it);
  while (uword* r = t.GetPrevRecord(&it)) {
    // The text is read before RemoveAt frees it; the record must not be used afterwards. Only
    // "Alpha" matches, leaving "Bravo" and "delta".
    if (STRINGREFTAB::Text(r)[0] == 'A') t.RemoveAt(&it);
  }
  EXPECT_EQ(t.GetCount(), 2);
  t.PrintStatus();
  EXPECT_TRUE(log.Contains("String Bravo"));
  t.ReleaseItems();
  EXPECT_EQ(t.GetCount(), 0);
  t.AddCopy("kept until the destructor");
}
