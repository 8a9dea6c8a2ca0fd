/*
 * Exercises tables whose records are linked in an explicit order, then the variants that keep that
 * order by one or two sort keys. The tests insert, remove or move records, then walk the table and
 * compare the references met. An iterator carries the position between steps and must be started
 * before its first step. Removing a record behind a running loop sets a guard, which later steps
 * report in the log.
 */
#include "engine/zstdlib/linkreftab.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/common/lwtest.h"
#include "tests/zstdlib/reftabwalk.h"

namespace {

class LinkRefTabTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

std::vector<float> Values(SORTLINKREFTAB& t) {
  std::vector<float> values;
  REFTABITER it;
  t.StartLoop(&it);
  while (uword* r = t.GetNextRecord(&it)) values.push_back(t.GetSortValue(r));
  return values;
}

}  // namespace

TEST_F(LinkRefTabTest, OrderAndInsertion) {
  LINKREFTAB t(2, 1);
  t.Add(2);
  t.AddFirst(1);
  t.AddLast(4);
  uword* four = t.FindRecord(4);
  // The order is 1, 2, 4 at this point; 3 goes in front of 4, and a null position puts 5 at the
  // end.
  t.InsertBefore(four, 3);
  t.InsertBefore(nullptr, 5);
  EXPECT_EQ(Forward(t), (std::vector<uword>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t.GetAt(2), 3u);
  EXPECT_EQ(t.GetAt(5), 0u);
  EXPECT_EQ(t.GetPrevOf(four)[0], 3u);
  EXPECT_EQ(t.GetNextOf(four)[0], 5u);
  EXPECT_EQ(t.GetNextOf(t.GetRecordAt(4)), nullptr);
  std::vector<uword> back = Backward(t);
  EXPECT_EQ(back, (std::vector<uword>{5, 4, 3, 2, 1}));
  t.PrintStatus();
  EXPECT_TRUE(log.Contains("Nr Ele 5 NrLinks 5"));
  EXPECT_TRUE(log.Contains("Ref 3"));
}

TEST_F(LinkRefTabTest, RemoveAtContinuesWithTheNeighbour) {
  LINKREFTAB t(4, 0);
  for (uword i = 1; i <= 5; ++i) t.Add(i);
  // Removing the first record during a forward loop goes on with the new first record.
  std::vector<uword> seen;
  REFTABITER it;
  t.StartLoop(&it);
  // The iterator's block decides the end, because the 0 returned there could also be a stored
  // reference.
  for (uword ref = t.GetNext(&it); it.block; ref = t.GetNext(&it)) {
    seen.push_back(ref);
    if (ref == 1 || ref == 4) t.RemoveAt(&it);
  }
  EXPECT_EQ(seen, (std::vector<uword>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Forward(t), (std::vector<uword>{2, 3, 5}));
  // Removing under a backward iterator: the next step returns the removed record's predecessor.
  t.StartLoopBack(&it);
  EXPECT_EQ(t.GetPrev(&it), 5u);
  EXPECT_EQ(t.GetPrev(&it), 3u);
  t.RemoveAt(&it);
  EXPECT_EQ(t.GetPrev(&it), 2u);
  EXPECT_EQ(Forward(t), (std::vector<uword>{2, 5}));

  ScopedFatalHook hook;
  REFTABITER fresh;
  t.StartLoop(&fresh);
  // StartLoop alone returns no record, so RemoveAt has nothing to take out until a step has been
  // made.
  EXPECT_CHECK_FAILS(t.RemoveAt(&fresh), "Dit Svin");
  EXPECT_TRUE(log.Contains("ERROR: Dit Svin"));
}

TEST_F(LinkRefTabTest, RemovedRecordsAreReused) {
  LINKREFTAB t(4, 1);
  uword* a = t.Add(1);
  t.Add(2)[1] = 22;
  t.Add(3);
  EXPECT_EQ(t.GetCount(), 3);
  t.Remove(1);
  EXPECT_EQ(t.GetCount(), 2);
  EXPECT_EQ(t.AddFirst(9), a);  // the removed record's storage
  EXPECT_EQ(t.GetCount(), 3);
  EXPECT_EQ(t.FindRecord(2)[1], 22u);
  EXPECT_EQ(Forward(t), (std::vector<uword>{9, 2, 3}));
}

TEST_F(LinkRefTabTest, GuardOnlyLogsAndTheStepGoesOn) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  LINKREFTAB t(4, 0);
  for (uword i = 1; i <= 3; ++i) t.Add(i);
  REFTABITER it;
  t.StartLoop(&it);
  EXPECT_EQ(t.GetNext(&it), 1u);
  t.RemoveRecord(t.FindRecord(3));
  EXPECT_EQ(t.GetNext(&it), 2u);
  EXPECT_TRUE(log.Contains("ERROR: Illegal operation inside LINKREFTAB loop"));
  // Cleared so that the next match can only come from the step below, which reaches the end
  // because 3 is gone.
  log.Clear();
  EXPECT_EQ(t.GetNext(&it), 0u);
  EXPECT_TRUE(log.Contains("Illegal operation"));  // the guard stays until a new loop starts
  EXPECT_EQ(hook.calls(), 0);
}

TEST_F(LinkRefTabTest, SortedInsertionModes) {
  SORTLINKREFTAB t(4, 1);
  t.AddSorted(20, 2, 0)[1] = 200;
  t.AddSorted(10, 1, 0);
  t.AddSorted(30, 3, 0);
  EXPECT_EQ(Forward(t), (std::vector<uword>{10, 20, 30}));
  // Among equal values, mode 2 inserts behind them and mode 1 in front: 21 lands after 20, then 19
  // before it.
  t.AddSorted(21, 2, 2);
  EXPECT_EQ(Forward(t), (std::vector<uword>{10, 20, 21, 30}));
  t.AddSorted(19, 2, 1);
  EXPECT_EQ(Forward(t), (std::vector<uword>{10, 19, 20, 21, 30}));
  t.AddSorted(5, 0.5f, 0);  // the backward walk falls off the front
  t.AddSorted(40, 4, 0);
  EXPECT_EQ(Values(t), (std::vector<float>{0.5f, 1, 2, 2, 2, 3, 4}));

  // Record 20 moves from the middle to the end and takes its extra word along; work continues with
  // the returned pointer.
  uword* moved = t.Resort(t.FindRecord(20), 5);
  EXPECT_EQ(moved[0], 20u);
  EXPECT_EQ(moved[1], 200u);
  EXPECT_EQ(t.GetSortValue(moved), 5.0f);
  EXPECT_EQ(Forward(t), (std::vector<uword>{5, 10, 19, 21, 30, 40, 20}));
  t.PrintStatus();
  // The status prints references in hexadecimal, so 20 appears as 14.
  EXPECT_TRUE(log.Contains("Ref 14 Sort Value 5.000000"));
}

TEST_F(LinkRefTabTest, SortedByTwoKeys) {
  SORTLINKREFTAB2 t(4, 1);
  t.AddSorted(1, 1, 5)[1] = 100;
  t.AddSorted(2, 1, 7);
  t.AddSorted(3, 0, 0);
  // The first key ascends and the second descends: 3 has (0, 0), 2 has (1, 7) and 1 has (1, 5).
  EXPECT_EQ(Forward(t), (std::vector<uword>{3, 2, 1}));
  SORTKEYS keys = t.GetSortKeys(t.FindRecord(2));
  EXPECT_EQ(keys.first, 1.0f);
  EXPECT_EQ(keys.second, 7.0f);
  // Raising the second key of 1 from 5 to 9 moves it ahead of 2, which has 7.
  uword* moved = t.SetSecondKey(t.FindRecord(1), 9);
  EXPECT_EQ(moved[1], 100u);
  EXPECT_EQ(Forward(t), (std::vector<uword>{3, 1, 2}));
  t.SetFirstKey(t.FindRecord(3), 2);
  EXPECT_EQ(Forward(t), (std::vector<uword>{1, 2, 3}));
  EXPECT_EQ(t.GetCount(), 3);
}
