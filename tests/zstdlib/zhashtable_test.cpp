#include "engine/zstdlib/zhashtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/zstdlib/zquicksort.h"
#include "tests/common/lwtest.h"

namespace {

class HashTableTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
};

// Keys hash to chosen values, so probe sequences can be steered.
class ScriptedHashTable : public ZHashTable {
 public:
  explicit ScriptedHashTable(u32 capacity) : ZHashTable(capacity) {}
  void GetKeyHashes(uword key, u32* first, u32* second) override {
    *first = firstHash;
    *second = u32(key) * secondStep;
  }
  u32 firstHash = 0;
  u32 secondStep = 0;
};

TEST_F(HashTableTest, CapacityIsAPowerOfTwoOfAtLeast32) {
  struct Case {
    u32 request, capacity;
  } cases[] = {{0, 32}, {31, 32}, {32, 32}, {33, 64}, {64, 64}, {1026, 2048}};
  for (const Case& c : cases) {
    ZStringHashTable table(c.request);
    EXPECT_EQ(table.GetCapacity(), c.capacity) << c.request;
    ZStringHashTable resized(0);
    resized.Resize(c.request);
    EXPECT_EQ(resized.GetCapacity(), c.capacity) << c.request;
    EXPECT_EQ(resized.GetRequestedCapacity(), c.capacity) << c.request;
  }
}

TEST_F(HashTableTest, TextKeysInsertFindAndReplace) {
  ZStringHashTable table(32);
  std::string god = "god", other = "god";  // equal texts at different addresses
  EXPECT_TRUE(table.Insert(god.c_str(), 1, false));
  EXPECT_TRUE(table.Insert(other.c_str(), 2, false));
  EXPECT_EQ(table.GetCount(), 1u);
  ASSERT_NE(table.Find("god"), nullptr);
  EXPECT_EQ(table.Find("god")->value, 2u);
  EXPECT_EQ(table.Find("God"), nullptr);  // text keys are case-sensitive
  EXPECT_EQ(table.Find("dog"), nullptr);
}

TEST_F(HashTableTest, GrowFlagDoublesAFullTableAndKeepsEntries) {
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back("MSG_" + std::to_string(i));
  ZStringHashTable table(32);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(table.Insert(keys[i].c_str(), uword(i), true));
  EXPECT_EQ(table.GetCapacity(), 32u);
  EXPECT_FALSE(table.Insert(keys[32].c_str(), 32, false));  // full, no growing
  EXPECT_TRUE(table.Insert(keys[32].c_str(), 32, true));
  EXPECT_EQ(table.GetCapacity(), 64u);
  for (int i = 33; i < 100; ++i) ASSERT_TRUE(table.Insert(keys[i].c_str(), uword(i), true));
  EXPECT_EQ(table.GetCount(), 100u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_NE(table.Find(keys[i].c_str()), nullptr) << i;
    EXPECT_EQ(table.Find(keys[i].c_str())->value, uword(i));
  }
  table.Resize(10);  // below the count: ignored
  EXPECT_EQ(table.GetCapacity(), 128u);

  ZStringHashTable copy(0);
  copy = table;
  EXPECT_EQ(copy.GetCapacity(), 128u);
  EXPECT_EQ(copy.GetCount(), 100u);
  EXPECT_EQ(copy.Find(keys[99].c_str())->value, 99u);
}

TEST_F(HashTableTest, ShrinkStopsAtTheRequestedCapacity) {
  std::vector<std::string> keys = {"a", "b", "c"};
  ZStringHashTable table(64);
  for (auto& k : keys) table.Insert(k.c_str(), 1, true);
  table.Grow();
  table.Grow();
  EXPECT_EQ(table.GetCapacity(), 256u);
  table.Shrink();
  EXPECT_EQ(table.GetCapacity(), 64u);
  for (auto& k : keys) EXPECT_NE(table.Find(k.c_str()), nullptr);
}

TEST_F(HashTableTest, DoubleHashingStartsAtTheScaledHashAndStepsByTheOddSecondHash) {
  ScriptedHashTable table(32);
  table.firstHash = 12345;
  table.secondStep = 2;  // even: the step becomes key * 2 | 1
  u32 start = u32((u64(12345u * 0x9E3779B9u) * 32) >> 32);
  // Keys 1..32 share the start slot; all fit, each probing on by its own odd step.
  for (uword key = 1; key <= 32; ++key) ASSERT_TRUE(table.Insert(key, key * 10, false)) << key;
  EXPECT_EQ(table.GetCount(), 32u);
  EXPECT_EQ(table.GetEntries()[start].key, 1u);
  EXPECT_EQ(table.GetEntries()[(start + 5) & 31].key, 2u);  // step 2 * 2 | 1
  for (uword key = 1; key <= 32; ++key) EXPECT_EQ(table.Find(key)->value, key * 10);
  EXPECT_GT(table.GetLargestProbeCount(), 0u);
  EXPECT_EQ(table.Find(33), nullptr);
  EXPECT_FALSE(table.Insert(33, 0, false));
}

TEST(HashStringPairTest, RotatesEachSignedByteIn) {
  u32 a = 1, b = 1;
  HashStringPair("", &a, &b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  HashStringPair("a", &a, &b);
  EXPECT_EQ(a, 0x6100u);
  EXPECT_EQ(b, 0xC200u);
  HashStringPair("\xE9", &a, &b);  // sign-extended
  EXPECT_EQ(a, 0xFFFFE9FFu);
  EXPECT_EQ(b, 0xFFFFD3FFu);
}

// The hashes as their definition states them, one byte at a time.
void PlainHashes(const std::string& text, u32* first, u32* second) {
  u32 a = 0, b = 0;
  for (char ch : text) {
    u32 c = u32(s32(s8(ch)));
    a = (a ^ c) << 8 | (a ^ c) >> 24;
    b = (b ^ c) << 9 | (b ^ c) >> 23;
  }
  *first = a;
  *second = b;
}

// The word-at-a-time hashes agree with the byte-at-a-time definition for every length and for
// bytes with the top bit set anywhere.
TEST(HashStringPairTest, AgreesWithTheByteByByteDefinition) {
  u32 x = 2024;
  for (int length = 0; length <= 40; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string text;
      for (int i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        char c = char(x >> 24);
        text += c ? c : 'z';
      }
      u32 first = 0, second = 0, plainFirst = 0, plainSecond = 0;
      HashStringPair(text.c_str(), &first, &second);
      PlainHashes(text, &plainFirst, &plainSecond);
      ASSERT_EQ(first, plainFirst) << length;
      ASSERT_EQ(second, plainSecond) << length;
    }
  }
}

// A text table that walks with the virtual text operations, as the generic table does: the same
// slots, the same figures, and Find of the text table answers what its walk answers.
class GenericTextTable : public ZHashTable {
 public:
  explicit GenericTextTable(u32 capacity) : ZHashTable(capacity) {}
  void GetKeyHashes(uword key, u32* first, u32* second) override {
    HashStringPair(reinterpret_cast<const char*>(key), first, second);
  }
  bool KeyEquals(const ZHashEntry* entry, uword key) override {
    return strcmp(reinterpret_cast<const char*>(entry->key), reinterpret_cast<const char*>(key)) == 0;
  }
};

TEST_F(HashTableTest, TextFindAgreesWithTheGenericWalkInAFullTable) {
  std::vector<std::string> keys, others;
  for (int i = 0; i < 64; ++i) keys.push_back("MSG_NAME_" + std::to_string(i * 7919));
  for (int i = 0; i < 64; ++i) others.push_back("MSG_NAME_" + std::to_string(i * 7919 + 1));
  ZStringHashTable text(64);
  GenericTextTable generic(64);
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(text.Insert(keys[i].c_str(), i, false));
    ASSERT_TRUE(generic.Insert(uword(keys[i].c_str()), i, false));
  }
  ASSERT_EQ(text.GetCount(), text.GetCapacity());  // every slot taken: the longest walks
  EXPECT_EQ(text.GetLargestProbeCount(), generic.GetLargestProbeCount());
  EXPECT_EQ(text.GetAverageProbeCount(), generic.GetAverageProbeCount());
  for (u32 slot = 0; slot < 64; ++slot)
    EXPECT_EQ(text.GetEntries()[slot].key, generic.GetEntries()[slot].key);
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string copy = keys[i];
    ASSERT_NE(text.Find(copy.c_str()), nullptr) << copy;
    EXPECT_EQ(text.Find(copy.c_str()),
              &text.GetEntries()[generic.Find(uword(copy.c_str())) - generic.GetEntries()]);
    EXPECT_EQ(text.Find(others[i].c_str()), nullptr);
    EXPECT_EQ(generic.Find(uword(others[i].c_str())), nullptr);
  }
}

// Lookups go through the index, yet the probe counts they give are the walks of the probe
// sequence, slot by slot, and a bound below a key's walk misses it.
class CountingTextTable : public ZStringHashTable {
 public:
  using ZStringHashTable::FindSlot;
  using ZStringHashTable::ZStringHashTable;
};

TEST_F(HashTableTest, LookupProbeCountsAreTheWalksOfTheProbeSequence) {
  std::vector<std::string> keys;
  for (int i = 0; i < 64; ++i) keys.push_back("MSG_NAME_" + std::to_string(i * 7919));
  CountingTextTable table(64);
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(table.Insert(keys[i].c_str(), i, false));
  u32 longest = 0;
  for (const std::string& key : keys) {
    u32 first = 0, second = 0;
    PlainHashes(key, &first, &second);
    u32 slot = u32((u64(first * 0x9E3779B9u) * 64) >> 32), walked = 0;
    while (strcmp(reinterpret_cast<const char*>(table.GetEntries()[slot].key), key.c_str()) != 0) {
      slot = (slot + (second | 1u)) & 63;
      ++walked;
    }
    u32 probes = 99;
    EXPECT_EQ(table.FindSlot(key.c_str(), 64, &probes), s64(slot)) << key;
    EXPECT_EQ(probes, walked) << key;
    if (walked > 0) {
      EXPECT_EQ(table.FindSlot(key.c_str(), walked - 1, &probes), -1) << key;
    }
    longest = std::max(longest, walked);
  }
  EXPECT_EQ(longest, table.GetLargestProbeCount());
  u32 probes = 99;
  EXPECT_EQ(table.FindSlot("MSG_NAME_1", 64, &probes), -1);
  EXPECT_EQ(probes, 0u);
}

// Keys of one first hash share their tag: the texts themselves tell them apart.
TEST_F(HashTableTest, KeysWithTheSameTagAreToldApartByTheirTexts) {
  // "ab" and "ba" differ; texts whose bytes fold alike share the first hash: a^c lanes.
  u32 f1, s1, f2, s2;
  HashStringPair("abcde", &f1, &s1);
  HashStringPair("ebcda", &f2, &s2);
  ASSERT_EQ(f1, f2);  // the same bytes in the same places modulo four
  ASSERT_NE(s1, s2);
  ZStringHashTable table(32);
  table.Insert("abcde", 1, false);
  EXPECT_EQ(table.Find("ebcda"), nullptr);
  table.Insert("ebcda", 2, false);
  EXPECT_EQ(table.Find("abcde")->value, 1u);
  EXPECT_EQ(table.Find("ebcda")->value, 2u);
  EXPECT_EQ(table.GetCount(), 2u);
}

// Texts of one length whose bytes are swapped four places apart share the first hash and so the
// signature: the byte comparison tells them apart at every place, for every length, and texts too
// short for that are found by their own bytes.
TEST_F(HashTableTest, TextsOfOneSignatureAreComparedOverTheirWholeLength) {
  for (size_t length = 0; length <= 20; ++length) {
    std::string stored;
    for (size_t i = 0; i < length; ++i) stored += char('a' + i % 26);
    ZStringHashTable table(32);
    ASSERT_TRUE(table.Insert(stored.c_str(), 7, false));
    std::string copy = stored;
    ASSERT_NE(table.Find(copy.c_str()), nullptr) << length;
    EXPECT_EQ(table.Find(copy.c_str())->value, 7u);
    EXPECT_EQ(table.Find((copy + "x").c_str()), nullptr) << length;
    // Four places apart the first hash stays; eight apart the bytes fold alike for the lookup
    // index too.
    for (size_t gap : {4, 8}) {
      for (size_t i = 0; i + gap < length; ++i) {
        std::string swapped = stored;
        std::swap(swapped[i], swapped[i + gap]);
        u32 f1, s1, f2, s2;
        HashStringPair(stored.c_str(), &f1, &s1);
        HashStringPair(swapped.c_str(), &f2, &s2);
        ASSERT_EQ(f1, f2);
        EXPECT_EQ(table.Find(swapped.c_str()), nullptr) << length << " " << i << " " << gap;
      }
    }
  }
}

// A text too long for its length to fit in a signature is still told apart from another of its
// length.
TEST_F(HashTableTest, TextsLongerThanASignatureHoldsAreComparedToTheirEnds) {
  std::string a(ZHashTable::MaxKeyWord + 3, 'q'), b = a;
  b.back() = 'r';
  ZStringHashTable table(32);
  ASSERT_TRUE(table.Insert(a.c_str(), 1, false));
  EXPECT_EQ(table.Find(b.c_str()), nullptr);
  ASSERT_TRUE(table.Insert(b.c_str(), 2, false));
  EXPECT_EQ(table.Find(a.c_str())->value, 1u);
  EXPECT_EQ(table.Find(b.c_str())->value, 2u);
}

// Without a memory system the arrays come from the C heap, where the leak checker sees any array a
// rehash leaves behind.
TEST(HashTableMemoryTest, RehashingGivesBackEveryOldArray) {
  std::vector<std::string> keys;
  for (int i = 0; i < 200; ++i) keys.push_back("KEY_" + std::to_string(i));
  ZStringHashTable table(32);
  for (const std::string& key : keys) ASSERT_TRUE(table.Insert(key.c_str(), 1, true));
  EXPECT_EQ(table.GetCapacity(), 256u);
  table.Resize(32);
  table.Shrink();
  EXPECT_EQ(table.GetCapacity(), 256u);  // the count keeps it
  for (const std::string& key : keys) EXPECT_NE(table.Find(key.c_str()), nullptr);
}

TEST(QuickSortTest, KeysCarryTheirPointers) {
  int p1, p2, p3;
  u32 keys[] = {3, 1, 2};
  void* pointers[] = {&p3, &p1, &p2};
  QuickSortKeys(keys, pointers, 0, 2);
  EXPECT_EQ(keys[0], 1u);
  EXPECT_EQ(keys[2], 3u);
  EXPECT_EQ(pointers[0], &p1);
  EXPECT_EQ(pointers[1], &p2);
  EXPECT_EQ(pointers[2], &p3);
}

// Long parts are partitioned a block at a time, short ones sorted by insertion: every size and
// spread of keys (all equal, few distinct, all distinct, already ordered, reversed) comes out
// ordered with each key still beside its pointer.
TEST(QuickSortTest, KeysOfEverySpreadComeOutOrderedWithTheirPointers) {
  u32 x = 11;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  for (int size : {2, 15, 16, 17, 100, 129, 130, 1000, 5000}) {
    for (int spread : {1, 3, 1000, 0}) {
      for (int order = 0; order < 3; ++order) {
        std::vector<u32> keys(static_cast<size_t>(size));
        for (u32& k : keys) k = spread ? next() % u32(spread) + (next() & 0x80000000u) : next();
        if (order == 1) std::sort(keys.begin(), keys.end());
        if (order == 2) std::sort(keys.rbegin(), keys.rend());
        std::vector<void*> pointers(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
          pointers[i] = reinterpret_cast<void*>(uword(keys[i]) * 2 + 1);
        std::vector<u32> expected = keys;
        std::sort(expected.begin(), expected.end());
        QuickSortKeys(keys.data(), pointers.data(), 0, size - 1);
        ASSERT_EQ(keys, expected) << size << " " << spread << " " << order;
        for (size_t i = 0; i < keys.size(); ++i)
          ASSERT_EQ(pointers[i], reinterpret_cast<void*>(uword(keys[i]) * 2 + 1));

        std::vector<void*> addresses = pointers;
        std::reverse(addresses.begin(), addresses.end());
        QuickSortPointers(addresses.data(), 0, size - 1);
        ASSERT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
      }
    }
  }
}

TEST(QuickSortTest, SortsUnsignedWithDuplicatesAndSubranges) {
  std::vector<u32> keys;
  u32 x = 7;
  for (int i = 0; i < 1000; ++i) {
    x = x * 1103515245u + 12345u;
    keys.push_back(x % 50 + (i % 7 == 0 ? 0x80000000u : 0));
  }
  std::vector<void*> pointers(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) pointers[i] = reinterpret_cast<void*>(uword(keys[i]) << 4);
  QuickSortKeys(keys.data(), pointers.data(), 0, int(keys.size()) - 1);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(pointers[i], reinterpret_cast<void*>(uword(keys[i]) << 4));

  std::vector<int> objects(200);
  std::vector<void*> addresses;
  for (size_t i = 0; i < objects.size(); ++i) addresses.push_back(&objects[(i * 37) % objects.size()]);
  QuickSortPointers(addresses.data(), 10, 189);  // only the middle part
  EXPECT_TRUE(std::is_sorted(addresses.begin() + 10, addresses.begin() + 190));
  EXPECT_EQ(addresses[0], &objects[0]);
  EXPECT_EQ(addresses[199], &objects[(199 * 37) % 200]);
  QuickSortPointers(addresses.data(), 5, 5);
  QuickSortPointers(addresses.data(), 6, 5);
}

}  // namespace
