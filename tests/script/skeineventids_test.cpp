/*
 * Checks a table that hands out event ids from 1 upward for names compared without regard to case,
 * with 0 for a name it does not hold. Making a table publishes it as the process-wide one and
 * destroying it withdraws it, so the tests hold one table at a time.
 */
#include "engine/Skein_Engine/skeineventids.h"

#include <string>

#include "tests/script/scripttestsupport.h"

namespace {

using SkeinEventIdsTest = ScriptTest;

TEST_F(SkeinEventIdsTest, NamesGetIdsInOrderWithoutRegardToCase) {
  SKEINEventIds ids;
  EXPECT_EQ(GetScriptEventNames(), &ids);
  EXPECT_EQ(ids.FindId("Never"), 0);
  EXPECT_EQ(ids.GetCount(), 0u);
  EXPECT_EQ(ids.GetId("ObjectVisible"), 1);
  EXPECT_EQ(ids.GetId("objectvisible"), 1);
  EXPECT_EQ(ids.GetId("Hit"), 2);
  EXPECT_EQ(ids.GetCount(), 2u);
  EXPECT_STREQ(ids.GetName(1), "ObjectVisible");
  EXPECT_EQ(ids.GetName(0), nullptr);
  EXPECT_EQ(ids.GetName(3), nullptr);
  ids.SetValue(2, 40);
  EXPECT_EQ(ids.GetValue(2), 40);
  EXPECT_EQ(ids.GetValue(1), 0);
}

TEST_F(SkeinEventIdsTest, TableGrowsAndKeepsItsOwnCopies) {
  SKEINEventIds ids;
  for (int i = 1; i <= 1000; ++i) {
    std::string name = "Event" + std::to_string(i);
    ASSERT_EQ(ids.GetId(name.c_str()), i);
  }
  EXPECT_EQ(ids.GetBucketCount(), 1543u);
  // The lookups run after all the insertions and in another case, so an id or name lost while the
  // table grew would show here.
  for (int i = 1; i <= 1000; ++i) {
    std::string name = "EVENT" + std::to_string(i);
    ASSERT_EQ(ids.FindId(name.c_str()), i);
    ASSERT_EQ(std::string(ids.GetName(u16(i))), "Event" + std::to_string(i));
  }
}

TEST_F(SkeinEventIdsTest, LeavesTheProcessWideTableWithItsEnd) {
  { SKEINEventIds ids; }
  EXPECT_EQ(GetScriptEventNames(), nullptr);
  EXPECT_EQ(SKEINEventIds::GetInstance(), nullptr);
}

}  // namespace
