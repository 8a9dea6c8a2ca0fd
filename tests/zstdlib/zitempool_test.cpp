/*
 * Checks the fixed-size item pool, with its own memory and with the caller's, and the sorted word
 * list behind prefix lookups. Both keep state between calls, so the expectations depend on the
 * order of the steps before them.
 */
#include "engine/zstdlib/zitempool.h"

#include <gtest/gtest.h>

#include "engine/zstdlib/zprefixlist.h"
#include "tests/common/lwtest.h"

TEST(ZItemPool, HandsOutIndicesInOrderAndReusesLastFreed) {
  ZItemPool pool;
  pool.InitOwned(10, 3, 16);
  EXPECT_EQ(pool.ItemSize(), 16u);
  int index[3];
  u8* items[3];
  for (int i = 0; i < 3; ++i) {
    items[i] = static_cast<u8*>(pool.AllocIndex(&index[i]));
    EXPECT_EQ(index[i], i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(items[i]) % 16, 0u);
  }
  EXPECT_EQ(items[1] - items[0], 16);
  int none;
  EXPECT_EQ(pool.AllocIndex(&none), nullptr);
  EXPECT_EQ(none, -1);
  pool.FreeItem(items[1]);
  EXPECT_EQ(pool.Alloc(), items[1]);
  // All three items are out at this point; the reset takes them back without single frees, and
  // handing out restarts at index 0.
  pool.ResetIndices();
  EXPECT_EQ(pool.Alloc(), items[0]);
  pool.Release();
}

TEST(ZItemPool, CallerMemoryAndStrayFrees) {
  LogCapture log;
  alignas(8) u8 memory[4 * 8];
  ZItemPool pool;
  pool.Init(5, 4, memory, 8);
  void* a = pool.Alloc();
  EXPECT_EQ(a, memory);
  pool.FreeIndex(0);
  pool.FreeIndex(0);  // nothing out any more: refused instead of writing before the stack
  // Had the second free been counted, the same item could be handed out twice; instead the next
  // two items differ.
  EXPECT_EQ(pool.Alloc(), memory);
  EXPECT_EQ(pool.Alloc(), memory + 8);
  pool.Release();
}

TEST(ZPrefixList, FindsFirstWordWithPrefixInSortedOrder) {
  const char* words[] = {"help", "Commands", "hello"};
  ZPrefixList list(words, 3);
  EXPECT_STREQ(list.FindFirst("he"), "hello");
  EXPECT_EQ(list.FindPrev(), nullptr);  // "Commands" does not begin with "he"
  // The failed step back did not move the position: the next step forward still starts from
  // "hello".
  EXPECT_STREQ(list.FindNext(), "help");
  EXPECT_EQ(list.FindNext(), nullptr);  // the end of the list
  EXPECT_STREQ(list.FindPrev(), "hello");
  // Case is ignored when matching, and the word comes back in its stored spelling.
  EXPECT_STREQ(list.FindFirst("HEL"), "hello");
  EXPECT_STREQ(list.FindFirst("c"), "Commands");
  EXPECT_EQ(list.FindNext(), nullptr);  // "hello" does not begin with "c"
  EXPECT_EQ(list.FindFirst("x"), nullptr);
  EXPECT_EQ(list.FindFirst(nullptr), nullptr);
  EXPECT_EQ(list.FindPrev(), nullptr);
}
