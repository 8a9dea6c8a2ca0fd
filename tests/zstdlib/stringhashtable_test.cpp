/*
 * Checks an integer-keyed tree and a string table through their public calls: keys go in by one of
 * several add routes, come back through the matching find, and leave by remove or clear. The route
 * decides how a key is compared and who frees it: Add folds case, AddCopy keeps the spelling,
 * AddRaw stores the caller's pointer. A lookup answers 0 for a missing key, so the tests store
 * nonzero values.
 */
#include "engine/zstdlib/stringhashtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/zstdlib/zmalloc.h"
#include "tests/common/lwtest.h"

TEST(ZRBTreeMap, MapsKeysToValuesAndRecyclesNodes) {
  ZRBTreeMap map(32);
  for (int i = 0; i < 200; ++i) map.Add(i * 3, uword(i + 1000));
  EXPECT_EQ(map.FindValue(30), 1010u);
  EXPECT_EQ(map.FindValue(31), 0u);
  for (int i = 0; i < 200; i += 2) map.RemoveKey(i * 3);  // inner nodes too: payloads move
  for (int i = 0; i < 200; ++i) EXPECT_EQ(map.FindValue(i * 3), i % 2 ? uword(i + 1000) : 0u) << i;
  map.Validate();
  // The 100 keys left bound a red-black tree's height by 2 * log2(101), about 13.3, so 14 is the
  // next whole number.
  EXPECT_LE(map.Height(), 14);
}

TEST(StringHashTable, KeysIgnoreCaseAndReplaceValues) {
  StringHashTable table(32);
  table.Add("Fire", 1);
  EXPECT_EQ(table.Find("FIRE"), 1u);
  EXPECT_TRUE(table.Changed());
  table.Add("fire", 2);
  EXPECT_EQ(table.Find("Fire"), 2u);
  EXPECT_EQ(table.GetFlatSize(), 4 + 8 + 4 + 5);  // one bucket, one entry
  EXPECT_STREQ(table.GetRootKey(), "fire");
  EXPECT_EQ(table.Find("water"), 0u);
  table.Remove("FiRe");
  EXPECT_EQ(table.Find("fire"), 0u);
  EXPECT_EQ(table.BucketCount(), 0);
  // A key too long for the lookup's local buffer.
  std::string longKey(300, 'K');
  table.Add(longKey.c_str(), 9);
  EXPECT_EQ(table.Find(std::string(300, 'k').c_str()), 9u);
}

TEST(StringHashTable, EqualHashesShareABucket) {
  StringHashTable table(32);
  // The rest of the test needs this collision, so a hash that tells the two keys apart stops it
  // here.
  ASSERT_EQ(StringHashTable::Hash("ab", 2), StringHashTable::Hash("ba", 2));
  table.Add("ab", 1);
  table.Add("ba", 2);
  EXPECT_EQ(table.BucketCount(), 1);
  EXPECT_EQ(table.Find("ab"), 1u);
  EXPECT_EQ(table.Find("ba"), 2u);
  const char* key = nullptr;
  uword value = 0;
  // Entries of a bucket keep the order in which they were added, so index 1 is "ba" and index 2 is
  // past the end.
  ASSERT_NE(table.GetRootEntry(1, &key, &value), nullptr);
  EXPECT_STREQ(key, "ba");
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(table.GetRootEntry(2, &key, &value), nullptr);
  table.Remove("ab");
  EXPECT_EQ(table.BucketCount(), 1);
  table.Remove("ba");  // the last key of the bucket takes bucket and tree node with it
  EXPECT_EQ(table.BucketCount(), 0);
  EXPECT_EQ(table.GetRootEntry(0, &key, &value), nullptr);
}

TEST(StringHashTable, ExactKeysCopiedOrBorrowed) {
  StringHashTable table(32);
  table.AddCopy("Zip/Member.TXT", 5);
  EXPECT_EQ(table.FindExact("Zip/Member.TXT"), 5u);
  EXPECT_FALSE(table.ContainsExact("zip/member.txt"));
  EXPECT_EQ(table.Find("zip/member.txt"), 0u);  // stored unchanged, not lower-cased
  // The length 14 leaves out the terminator. The caller gets the existing entry and must fill in
  // key and value again, with a key from EngineAlloc because the table frees the keys it owns.
  uword* entry = table.FindOrAddBytes("Zip/Member.TXT", 14);
  EXPECT_EQ(entry[StringHashTable::EntryKey], 0u);  // the old key is released and cleared
  char* key = static_cast<char*>(EngineAlloc(15));
  memcpy(key, "Zip/Member.TXT", 15);
  entry[StringHashTable::EntryKey] = uword(key);
  entry[StringHashTable::EntryValue] = 6;
  EXPECT_EQ(table.FindExact("Zip/Member.TXT"), 6u);
  table.Clear();
  EXPECT_FALSE(table.Changed());

  // Borrowed keys are never freed, not even after a Clear.
  std::vector<std::string> names = {"a.txt", "b.txt"};
  table.SetKeysNotOwned(true);
  table.AddRaw(names[0].c_str(), 1);
  table.AddRaw(names[1].c_str(), 2);
  table.Clear();
  table.AddRaw(names[0].c_str(), 3);
  table.AddRaw(names[0].c_str(), 4);
  EXPECT_EQ(table.FindExact("a.txt"), 4u);
}
