// The name table's bounded lookup.
#include "engine/enginedata/znamehashtable.h"

#include "tests/enginedata/enginetestsupport.h"

namespace {

using NameHashTableTest = EngineTest;

TEST_F(NameHashTableTest, LookupFindsEveryNameAfterGrowthAndMissesOthers) {
  // 1026 is not a power of two, so the capacity comes out as the next one up, 2048.
  ZNameHashTable table(1026);
  EXPECT_EQ(table.GetCapacity(), 2048u);
  uword value = 0;
  EXPECT_FALSE(table.Lookup("anything", &value));  // a fresh table answers at once

  std::vector<std::string> names;
  // This is one name more than the 2048 slots, so the inserts must have grown the table to 4096 on
  // the way. The lookups below show that every entry kept its value.
  for (int i = 0; i < 2049; ++i) names.push_back("name" + std::to_string(i));
  for (size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(table.Insert(names[i].c_str(), i, true));
  EXPECT_EQ(table.GetCapacity(), 4096u);
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(table.Lookup(names[i].c_str(), &value)) << names[i];
    EXPECT_EQ(value, i);
  }
  EXPECT_FALSE(table.Lookup("Name1", &value));  // texts compare case-sensitively
  EXPECT_FALSE(table.Lookup("name99999", &value));
}

TEST_F(NameHashTableTest, TheSameTextTwiceKeepsOneEntryWithTheLastValue) {
  ZNameHashTable table(32);
  // The two strings hold equal text at different addresses, so only comparing the texts can find
  // the first entry again.
  std::string a = "shared", b = "shared";
  table.Insert(a.c_str(), 1, true);
  table.Insert(b.c_str(), 2, true);
  uword value = 0;
  EXPECT_EQ(table.GetCount(), 1u);
  ASSERT_TRUE(table.Lookup("shared", &value));
  EXPECT_EQ(value, 2u);
}

}  // namespace
