/*
 * Checks the handle table, the index pool and the range allocator by the exact values they hand
 * out, so the order in which freed entries are reused is part of what is tested. The handle tests
 * share a fixture with a core environment and a log capture, because refused releases and used-up
 * slots are reported through the log. Failed checks are caught by ScopedFatalHook, which lets a
 * test go on after them.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/indexpool.h"
#include "engine/zstdlib/rangealloc.h"
#include "engine/zstdlib/reftab.h"
#include "tests/common/lwtest.h"

namespace {

class AllocatorTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

// The smallest concrete system interface. Creating one and setting its busy flag is enough for the
// check in AllocRef to see it.
class BusySysInterface : public ZSysInterface {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

// Copies the free pieces in array order, so comparisons also fix the order of the pieces and not
// just their extent.
std::vector<RANGEPIECE> Pieces(const RANGEALLOC& r) {
  std::vector<RANGEPIECE> pieces;
  for (int i = 0; i < r.GetPieceCount(); ++i) pieces.push_back(r.GetPiece(i));
  return pieces;
}

}  // namespace

// Stands outside the unnamed namespace because the vector comparison finds it through the
// namespace of RANGEPIECE, where lookup by argument ignores names from unnamed namespaces.
static bool operator==(const RANGEPIECE& a, const RANGEPIECE& b) {
  return a.start == b.start && a.length == b.length;
}

TEST_F(AllocatorTest, HandlesCarrySerialsThatGoStaleOnRelease) {
  AllocRefTab refs(10, 1024);
  REF first = refs.AllocRef();
  // The low 10 bits hold the slot and the bits above them the serial, so 0x400 is slot 0 with
  // serial 1. After the release slot 0 returns as 0x800, serial 2, and 0x401 is slot 1 with serial
  // 1.
  EXPECT_EQ(first, 0x400u);
  EXPECT_TRUE(refs.IsValid(first));
  EXPECT_TRUE(refs.FreeRef(first));
  EXPECT_FALSE(refs.IsValid(first));
  EXPECT_EQ(refs.AllocRef(), 0x800u);
  EXPECT_EQ(refs.AllocRef(), 0x401u);

  EXPECT_FALSE(refs.FreeRef(first));
  EXPECT_TRUE(log.Contains("Tried to free unallocated REF 400"));
  EXPECT_TRUE(log.Contains("REF 400 lo=0 hi=1"));
  EXPECT_FALSE(refs.FreeRef(5));
  EXPECT_TRUE(log.Contains("Tried to free non valid ref REF 5"));
  // A slot never issued does not reach the free list, so it is never handed out twice.
  EXPECT_FALSE(refs.FreeRef(0x405));
  EXPECT_EQ(refs.AllocRef(), 0x402u);
}

TEST_F(AllocatorTest, ExhaustedTableIsFatal) {
  AllocRefTab refs(10, 1024);
  std::set<REF> issued;
  // The set drops duplicates, so a size of 1024 proves that all handles differ.
  for (int i = 0; i < 1024; ++i) issued.insert(refs.AllocRef());
  EXPECT_EQ(issued.size(), 1024u);
  EXPECT_EQ(refs.CountLive(), 1024);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(refs.AllocRef(), "AllocRefTab too small 1024");
  EXPECT_TRUE(log.Contains("ERROR: AllocRefTab too small 1024"));
}

TEST_F(AllocatorTest, LiveHandlesAndUsedUpSlots) {
  AllocRefTab refs(10, 1024);
  REF a = refs.AllocRef(), b = refs.AllocRef(), c = refs.AllocRef();
  refs.FreeRef(b);
  REFTAB live(8, 0);
  EXPECT_EQ(refs.ForEachLive(&live), 2);
  EXPECT_TRUE(live.Contains(a));
  EXPECT_TRUE(live.Contains(c));

  // Slot 0 at its largest serial: releasing it wraps the serial, and the slot is never issued again.
  const u32 largest = 0xFFFFFC00u;
  refs.LoadSerials(&largest, 1);
  EXPECT_TRUE(refs.FreeRef(largest));
  // Slot 1 was released before slot 0 and comes back first, with serial 2.
  EXPECT_EQ(refs.AllocRef(), 0x800u | 1);  // slot 1 from the free list
  EXPECT_EQ(refs.AllocRef(), 0x403u);      // slot 0 skipped
  EXPECT_TRUE(log.Contains("Ref 0 usedup"));
  EXPECT_EQ(refs.CountLive(), 3);
}

TEST_F(AllocatorTest, BusySystemMayNotIssueHandles) {
  AllocRefTab refs(10, 1024);
  BusySysInterface system;
  system.SetBusyFlag();
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(refs.AllocRef(), "!SysInterface->GetBusyFlag()");
  system.ClearBusyFlag();
  EXPECT_EQ(refs.AllocRef(), 0x400u);
}

TEST_F(AllocatorTest, FreeListSavedAndLoaded) {
  AllocRefTab refs(10, 1024);
  for (int i = 0; i < 3; ++i) refs.AllocRef();
  refs.FreeRef(0x401);
  AllocRefTab copy(10, 1024);
  copy.LoadSerials(refs.GetSerials(), 1024);
  copy.LoadFreeList(refs.GetFreeList());
  // 0x801 is slot 1 with serial 2: the loaded free list supplies the slot and the loaded serials
  // its next number.
  EXPECT_EQ(copy.AllocRef(), 0x801u);
  EXPECT_FALSE(copy.IsValid(0x401));
}

TEST(IndexPool, CyclesThroughItsIndicesUntilReset) {
  // The argument is a power of two: 2 gives four indices, and 3 in a later test gives eight.
  INDEXPOOL pool(2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Alloc(), i);
  EXPECT_EQ(pool.GetUsedCount(), 4);
  EXPECT_EQ(pool.Alloc(), -1);
  pool.Reset();
  EXPECT_EQ(pool.GetUsedCount(), 0);
  EXPECT_EQ(pool.Alloc(), 0);
}

TEST(IndexPool, AFreedIndexIsHandedOutNextEvenFromAnExhaustedPool) {
  INDEXPOOL pool(2);
  for (int i = 0; i < 4; ++i) pool.Alloc();
  pool.Free(2);
  pool.Free(0);
  EXPECT_EQ(pool.GetUsedCount(), 2);
  // The last index freed is the first handed out, so freeing 2 and then 0 gives 0 and then 2.
  EXPECT_EQ(pool.Alloc(), 0);
  EXPECT_EQ(pool.Alloc(), 2);
  EXPECT_EQ(pool.Alloc(), -1);
}

// A reset after a few indices were taken and given back in another order hands out every index
// again in the fixed cycle, the ones taken before and the ones never taken alike.
TEST(IndexPool, AResetAfterAPartlyUsedCycleStartsTheWholeCycleAgain) {
  INDEXPOOL pool(3);
  for (int i = 0; i < 3; ++i) pool.Alloc();
  pool.Free(0);
  pool.Free(2);
  // Reach does not drop on Free: three indices were taken, two went back, and it is still 3 until
  // Reset.
  EXPECT_EQ(pool.GetReach(), 3);
  pool.Reset();
  EXPECT_EQ(pool.GetReach(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.Alloc(), i);
  EXPECT_EQ(pool.Alloc(), -1);
  pool.Reset();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.Alloc(), i);
}

TEST(RangeAlloc, AllocFromEitherEndAndMergeOnFree) {
  RANGEALLOC r(0, 100, 4);
  EXPECT_EQ(r.Alloc(30), 0u);
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{30, 70}}));
  // AllocHigh cuts from the end of the free piece 30 to 100, so 20 units start at 80.
  EXPECT_EQ(r.AllocHigh(20), 80u);
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{30, 50}}));
  r.Free(0, 30);
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{0, 80}}));
  r.Free(80, 20);
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{0, 100}}));
  EXPECT_EQ(r.Alloc(101), RANGEALLOC::NoRange);
  EXPECT_EQ(r.AllocHigh(101), RANGEALLOC::NoRange);
  EXPECT_EQ(r.GetFreeTotal(), 100u);
}

TEST(RangeAlloc, FreeJoinsBothNeighboursAndBestFitPrefersExactPieces) {
  RANGEALLOC r(0, 100, 1);
  for (uword start : {0, 10, 20, 30, 40}) EXPECT_EQ(r.Alloc(10), start);
  r.Free(0, 10);
  r.Free(20, 10);  // more pieces than the first capacity: the array grows
  EXPECT_EQ(r.GetPieceCount(), 3);
  r.Free(10, 10);  // joins [0,10) and [20,30)
  // The joined piece stands after {50, 50} although it starts lower, so the array is not sorted by
  // start.
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{50, 50}, {0, 30}}));
  EXPECT_TRUE(r.IsFree(0, 30));
  EXPECT_FALSE(r.IsFree(0, 31));
  EXPECT_FALSE(r.IsFree(30, 1));
  // The exact piece wins over the longer one that comes first in the array.
  EXPECT_EQ(r.Alloc(30), 0u);
  // Otherwise the smallest longer piece gives up its beginning.
  EXPECT_EQ(r.Alloc(5), 50u);
}

TEST(RangeAlloc, ReserveSplitsAPiece) {
  RANGEALLOC r(100, 200, 2);
  EXPECT_TRUE(r.Reserve(120, 10));
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{100, 20}, {130, 70}}));
  EXPECT_TRUE(r.Reserve(130, 5));
  // Taking the last ten units shortens the piece at its end: it now runs from 135 to 190, a length
  // of 55.
  EXPECT_TRUE(r.Reserve(190, 10));
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{100, 20}, {135, 55}}));
  EXPECT_FALSE(r.Reserve(125, 1));
  // A length of zero succeeds even inside a reserved part, where a length of one fails.
  EXPECT_TRUE(r.Reserve(125, 0));
  EXPECT_TRUE(r.Reserve(100, 20));
  EXPECT_EQ(Pieces(r), (std::vector<RANGEPIECE>{{135, 55}}));

  // With no extra word per entry, start and length are stored as two successive entries. With one
  // extra word, the length is the entry and the start is its second word.
  REFTAB pairs(8, 0), records(8, 1);
  r.ForEachFree(&pairs);
  r.ForEachFree(&records);
  EXPECT_EQ(pairs.GetAt(0), 135u);
  EXPECT_EQ(pairs.GetAt(1), 55u);
  EXPECT_EQ(records.GetAt(0), 55u);
  EXPECT_EQ(records.GetRecordAt(0)[1], 135u);

  RANGEPIECE piece;
  EXPECT_TRUE(r.PopPiece(&piece));
  EXPECT_FALSE(r.PopPiece(&piece));
  // PushPiece takes the piece as given, even outside the range 100 to 200 of this allocator.
  r.PushPiece(1, 2);
  EXPECT_EQ(r.GetFreeTotal(), 2u);
}

TEST(RangeAlloc, EmptyRangeCallsTheHook) {
  // In Count mode the failed check is noted and the constructor carries on, leaving an allocator
  // with nothing to give.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  RANGEALLOC r(5, 5, 2);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"start < end"});
  EXPECT_EQ(r.Alloc(1), RANGEALLOC::NoRange);
}
