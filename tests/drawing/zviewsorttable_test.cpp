// The view's sort table: keys, material classes, the frame's compaction and merge, the sentinel and
// the skinned marks.
#include "engine/drawing/zviewsorttable.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "tests/common/lwtest.h"

namespace {

// Instances whose keys the test sets directly.
class SortFixture : public ::testing::Test, public ZSortKeySource {
 protected:
  // An instance the test did not register makes at() throw, so a needless question for a key shows
  // up as a failure.
  u32 KeyOf(const ZViewPrimInst& inst) override { return keys.at(&inst); }
  // Taken from the key itself, so ordinal and key cannot disagree.
  u32 CameraOrdinalOf(const ZViewPrimInst& inst) override {
    return keys.at(&inst) >> ZViewSortTable::CameraShift;
  }

  // A new active instance of the key, listed in this frame.
  ZViewPrimInst* Activate(u32 key) {
    // A deque keeps its elements in place when it grows at the end. The key map, the frame list
    // and the table all hold this address, which a vector could make invalid.
    ZViewPrimInst* inst = &insts.emplace_back();
    inst->flags |= ZDrawEntry::InUse;
    keys[inst] = key;
    frame.Append(inst);
    return inst;
  }
  void SortFrame() {
    table.Sort(frame, *this);
    // The list is emptied after each sort, so that the next frame names just its own newcomers and
    // the earlier ones stay in the table alone.
    frame.Clear();
  }
  // Also checks on each call that every held instance knows its own position, which has to stay
  // true through merges and removals.
  std::vector<u32> Keys() const {
    std::vector<u32> out;
    for (u32 i = 0; i < table.Count(); ++i) {
      out.push_back(table.At(i).key);
      EXPECT_EQ(table.At(i).inst->sortIndex, i);
    }
    return out;
  }

  std::deque<ZViewPrimInst> insts;
  std::map<const ZViewPrimInst*, u32> keys;
  ZViewFrameList frame;
  ZViewSortTable table;
};

}  // namespace

// The camera sits from bit 27, the draw order from 19, the material class from 15 and the texture
// from 4. So 2 << 27, 5 << 15 and 5 << 4 make 0x10028050. A texture id of 0x805 loses its top bit
// and counts as 5.
TEST(ViewSortKey, ComposesFieldsFromMostToLeastSignificant) {
  // Camera 2, draw order 0, a type-0 primitive with flags 0x2 and the common layout, texture 5.
  const u32 materialClass = ZViewSortTable::MaterialClass(0, 16, 0x2);
  EXPECT_EQ(materialClass, 5u);
  EXPECT_EQ(ZViewSortTable::MakeKey(2, 0, materialClass, 5, 0), 0x10028050u);
  // Only 11 bits of the texture id count; the type is ORed in as it is.
  EXPECT_EQ(ZViewSortTable::MakeKey(0, 0xFF, 0, 0x805, 9), (0xFFu << 19) | (5u << 4) | 9u);
  // That is 0x08068009: behind the entries of camera 1 with draw order 0 and a class below 13, and
  // before everything of camera 2.
  EXPECT_EQ(ZViewSortTable::MakeKey(1, 0, 13, 0, 9), ZViewSortTable::SentinelKey);
}

struct MaterialCase {
  u16 type;
  u8 marker;
  u32 flags;
  u32 expected;
};

class ViewMaterialClass : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(ViewMaterialClass, FollowsTypeFlagsAndLayout) {
  const MaterialCase& c = GetParam();
  EXPECT_EQ(ZViewSortTable::MaterialClass(c.type, c.marker, c.flags), c.expected);
}

// With marker 16 the type and flags decide: type 0 gives 5, 4 or 1 by its flag, and types 3 and 4
// share class 3. The rows with other markers show that the layout matters too: type 5 gives 0 with
// marker 16 but 7 with marker 0.
INSTANTIATE_TEST_SUITE_P(Cases, ViewMaterialClass,
                         ::testing::Values(MaterialCase{0, 16, 0x4, 5}, MaterialCase{0, 16, 0x2000, 4},
                                           MaterialCase{0, 16, 0x400000, 4}, MaterialCase{0, 16, 0x8, 1},
                                           MaterialCase{1, 16, 0, 2}, MaterialCase{2, 16, 0, 6},
                                           MaterialCase{3, 16, 0, 3}, MaterialCase{4, 16, 0, 3},
                                           MaterialCase{5, 16, 0, 0}, MaterialCase{0, 12, 0, 8},
                                           MaterialCase{5, 0, 0, 7}, MaterialCase{2, 20, 0x6, 13}));

TEST(ViewMaterialClassErrors, UnknownTypeFailsTheCheck) {
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(ZViewSortTable::MaterialClass(6, 16, 0), "type <= 5");
}

// The second frame brings 50, 50 and 5 into a table of 10, 50, 90. The kept 50 moves from position
// 1 to 4, behind both newcomers; which of those two comes first is left open.
TEST_F(SortFixture, NewInstancesAreSortedAndMergedWithEqualKeysFirst) {
  ZViewPrimInst* kept = Activate(50);
  Activate(10);
  Activate(90);
  SortFrame();
  EXPECT_EQ(Keys(), (std::vector<u32>{10, 50, 90}));

  ZViewPrimInst* a = Activate(50);
  ZViewPrimInst* b = Activate(50);
  Activate(5);
  SortFrame();
  EXPECT_EQ(Keys(), (std::vector<u32>{5, 10, 50, 50, 50, 90}));
  // The two newcomers with the kept key land before it.
  EXPECT_LT(a->sortIndex, kept->sortIndex);
  EXPECT_LT(b->sortIndex, kept->sortIndex);
}

TEST_F(SortFixture, QuietFrameLeavesTableUnchanged) {
  for (u32 key : {30u, 20u, 10u}) Activate(key);
  SortFrame();
  const std::vector<u32> before = Keys();
  SortFrame();
  EXPECT_EQ(Keys(), before);
}

// Neither instance is listed again in the second frame. Sort finds both changes by looking through
// the held entries: a cleared InUse drops one, and Rekey makes it ask for the new key and merge
// the instance in again at 5.
TEST_F(SortFixture, RetiredInstanceLeavesAndRekeyedInstanceMoves) {
  ZViewPrimInst* first = Activate(10);
  ZViewPrimInst* retired = Activate(20);
  ZViewPrimInst* moving = Activate(30);
  Activate(40);
  SortFrame();

  retired->flags &= u8(~ZDrawEntry::InUse);
  moving->flags |= ZDrawEntry::Rekey;
  keys[moving] = 5;
  SortFrame();
  EXPECT_EQ(Keys(), (std::vector<u32>{5, 10, 40}));
  EXPECT_EQ(retired->sortIndex, ZViewPrimInst::NotSorted);
  EXPECT_EQ(moving->sortIndex, 0);
  EXPECT_EQ(first->sortIndex, 1);
  EXPECT_EQ(moving->flags & ZDrawEntry::Rekey, 0);
}

// An instance may be listed and then given up before the sort runs, so being on the frame's list
// is not enough to enter the table.
TEST_F(SortFixture, InactiveInstancesOfTheFrameAreLeftOut) {
  ZViewPrimInst* gone = Activate(10);
  gone->flags &= u8(~ZDrawEntry::InUse);
  Activate(20);
  SortFrame();
  EXPECT_EQ(Keys(), (std::vector<u32>{20}));
  EXPECT_EQ(gone->sortIndex, ZViewPrimInst::NotSorted);
}

// The sentinel is not in the key map, so the second sort may not ask for its key. The new key
// 0x9000000 lies above 0x08068009 and lands behind it. AddSentinel appends without sorting, which
// puts the smaller key last and breaks the order.
TEST_F(SortFixture, SentinelEndsTheTableAndOrderIsChecked) {
  Activate(0x100);
  SortFrame();
  ZViewPrimInst sentinel;
  table.AddSentinel(&sentinel);
  EXPECT_TRUE(table.CheckOrder());
  EXPECT_EQ(sentinel.sortIndex, 1);
  EXPECT_EQ(sentinel.stamp, 0xFFFFFFFFu);
  EXPECT_TRUE(sentinel.IsActive());

  // A key above the sentinel's, merged in later, stays after it; adding another sentinel then is out
  // of order.
  Activate(0x9000000);
  SortFrame();
  ZViewPrimInst second;
  table.AddSentinel(&second);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(table.CheckOrder(), "m_entries[i].key >= m_entries[i - 1].key");

  // Clear writes to the held instances, so it has to run while both sentinels on the stack still
  // exist.
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(sentinel.sortIndex, ZViewPrimInst::NotSorted);
}

// Ordinal 16 sets the top bit of the key, so the keys must be handled as unsigned. Restoring asks
// the source for each key again, and the cursor goes from 0 while the marks are set back to -1.
TEST_F(SortFixture, SkinnedMarksAreRestoredForEveryCameraOrdinal) {
  const u32 high = ZViewSortTable::MakeKey(16, 3, 2, 7, 1);
  const u32 low = ZViewSortTable::MakeKey(1, 3, 2, 7, 1);
  ZViewPrimInst* a = Activate(low);
  ZViewPrimInst* b = Activate(high);
  SortFrame();
  ZViewFrameList skinned;
  skinned.Append(a);
  skinned.Append(b);

  table.MarkSkinned(skinned);
  EXPECT_EQ(table.GetCursor(), 0);
  EXPECT_EQ(table.At(a->sortIndex).key & ZViewSortTable::SkinnedMark, ZViewSortTable::SkinnedMark);
  EXPECT_EQ(table.At(b->sortIndex).key, high | ZViewSortTable::SkinnedMark);

  table.RestoreSkinned(skinned, *this);
  EXPECT_EQ(table.GetCursor(), -1);
  EXPECT_EQ(Keys(), (std::vector<u32>{low, high}));
}

TEST_F(SortFixture, FullFrameListFailsTheCheck) {
  ScopedFatalHook hook;
  ZViewPrimInst inst;
  // The same instance goes in each time: the list does not look for duplicates, and the limit
  // counts entries.
  for (u32 i = 0; i < ZViewFrameList::Capacity; ++i) frame.Append(&inst);
  EXPECT_CHECK_FAILS(frame.Append(&inst), "m_items.size() < Capacity");
  EXPECT_EQ(frame.Count(), ZViewFrameList::Capacity);
}
