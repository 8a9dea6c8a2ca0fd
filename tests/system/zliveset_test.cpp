#include "engine/system/zliveset.h"

#include <gtest/gtest.h>

#include "tests/common/lwtest.h"

namespace {

struct Gate {
  int id = 0;
};

// A handle from outside becomes an object only while that object is in the set: not a freed
// block's handle, not another kind's block, not 0.
TEST(LiveSetTest, AHandleNamesAnObjectOnlyWhileItIsInTheSet) {
  CoreEnvironment env;
  ZLiveSet<Gate> live;
  auto* gate = static_cast<Gate*>(SysMem->Alloc(sizeof(Gate)));
  auto* stranger = static_cast<Gate*>(SysMem->Alloc(sizeof(Gate)));
  live.Add(gate);
  const REF handle = SysMem->RefOf(gate);

  EXPECT_EQ(live.FromHandle(handle), gate);
  EXPECT_EQ(live.FromHandle(SysMem->RefOf(stranger)), nullptr);
  EXPECT_EQ(live.FromHandle(0), nullptr);
  EXPECT_EQ(live.FromHandle(handle + 1), nullptr);

  live.Remove(gate);
  EXPECT_EQ(live.FromHandle(handle), nullptr);
  live.Add(gate);
  SysMem->Free(gate);
  EXPECT_EQ(live.FromHandle(handle), nullptr);
  live.Remove(gate);
  SysMem->Free(stranger);
}

// Sets are statics that outlive the memory system's report at exit: once the last object leaves, the
// set holds no block of the memory system.
TEST(LiveSetTest, TheLastObjectOutGivesTheSetsStorageBack) {
  CoreEnvironment env;
  ZLiveSet<Gate> live;
  Gate gates[3];
  const size_t before = SysMem->Heap()->BytesInUse();
  for (Gate& gate : gates) live.Add(&gate);
  live.Remove(&gates[0]);
  EXPECT_GT(SysMem->Heap()->BytesInUse(), before) << "two still live";
  live.Remove(&gates[2]);
  live.Remove(&gates[1]);
  EXPECT_EQ(SysMem->Heap()->BytesInUse(), before);
}

}  // namespace
