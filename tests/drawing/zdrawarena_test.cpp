// The draw base's arena: allocation from both ends, merging of free blocks, the record pool, and the
// arena as the draw base hands it out.
#include "engine/drawing/zdrawarena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/drawing/zdrawbase.h"
#include "tests/common/lwtest.h"

namespace {

TEST(DrawArena, OrdinaryBlocksComeFromTheBottomAndSpritesFromTheTop) {
  ZDrawArena arena;
  // A block is named by its byte offset into the arena. Sizes are rounded up to a multiple of 16,
  // so 1 byte takes 16 and 20 bytes take 32.
  arena.Reset(4096);
  EXPECT_EQ(arena.AllocLow(1), 0u) << "1 byte takes a whole granule";
  EXPECT_EQ(arena.AllocLow(20), 16u);
  EXPECT_EQ(arena.AllocHigh(1), 4096u - 16);
  EXPECT_EQ(arena.AllocHigh(17), 4096u - 16 - 32);
  // Each end has handed out 16 + 32 = 48 bytes, which leaves 4096 - 96 = 4000 in one block in the
  // middle.
  EXPECT_EQ(arena.GetLargestFree(), 4096u - 48 - 48);
  EXPECT_EQ(arena.GetFreeBlockCount(), 1);
  // Offset 0 is a valid block, as the first allocation shows, so failure needs the separate value
  // NoBlock. A size of zero is refused as well.
  EXPECT_EQ(arena.AllocLow(0), ZDrawArena::NoBlock);
  EXPECT_EQ(arena.AllocLow(4096), ZDrawArena::NoBlock);
  EXPECT_EQ(arena.AllocHigh(4096), ZDrawArena::NoBlock);
}

TEST(DrawArena, AFreedBlockBetweenTwoFreeBlocksMergesAllThree) {
  // Blocks large enough to lie in different buckets, so merging crosses buckets.
  ZDrawArena arena;
  arena.Reset(1 << 20);
  u32 a = arena.AllocLow(10000), b = arena.AllocLow(10000), c = arena.AllocLow(10000);
  // Taking the whole remainder leaves no free tail. Otherwise c would join that tail when freed
  // and the count of 2 below would not hold.
  u32 rest = arena.AllocLow(arena.GetLargestFree());
  ASSERT_NE(rest, ZDrawArena::NoBlock);
  EXPECT_EQ(arena.GetFreeBlockCount(), 0);
  ASSERT_TRUE(arena.Free(a, 10000));
  ASSERT_TRUE(arena.Free(c, 10000));
  EXPECT_EQ(arena.GetFreeBlockCount(), 2);
  // b touches a free block on both sides, so two records become one of 30000 bytes.
  ASSERT_TRUE(arena.Free(b, 10000));
  EXPECT_EQ(arena.GetFreeBlockCount(), 1);
  EXPECT_EQ(arena.GetLargestFree(), 3 * ZDrawArena::RoundUp(10000));
  // Free is told the size by its caller, so the remainder has to be worked out here: 1048576 -
  // 30000 = 1018576.
  ASSERT_TRUE(arena.Free(rest, (1 << 20) - 3 * ZDrawArena::RoundUp(10000)));
  EXPECT_EQ(arena.GetLargestFree(), 1u << 20) << "the arena is whole again";
}

TEST(DrawArena, ALowBlockIsTakenFromTheLowestFittingBlockOfTheLowestBucket) {
  ZDrawArena arena;
  arena.Reset(4096);
  std::vector<u32> blocks;
  // The blocks lie at 0, 64 and so on up to 448, and the free tail starts at 512.
  for (int i = 0; i < 8; ++i) blocks.push_back(arena.AllocLow(64));
  arena.Free(blocks[5], 64);
  arena.Free(blocks[1], 64);
  // Of the holes at 64 and 320 the lower one is split, which leaves 32 bytes at 96. The next 64
  // bytes therefore come from 320, ahead of the tail.
  EXPECT_EQ(arena.AllocLow(32), blocks[1]);
  EXPECT_EQ(arena.AllocLow(64), blocks[5]) << "the hole left at blocks[1] is too small";
  // The hole at 96 could hold 16 bytes too, but a high block is cut from the upper end of the
  // tail.
  EXPECT_EQ(arena.AllocHigh(16), 4096u - 16);
}

TEST(DrawArena, AFreeThatNeedsARecordWhenNoneIsLeftIsRefused) {
  constexpr u32 Blocks = 2 * ZDrawArena::MaxFreeBlocks + 2;
  ZDrawArena arena;
  // The arena is exactly as large as the blocks allocated below, so no free tail uses up a record.
  arena.Reset(Blocks * 16);
  for (u32 i = 0; i < Blocks; ++i) ASSERT_EQ(arena.AllocLow(16), i * 16);
  // Every other block freed: each one is a free block of its own.
  for (u32 i = 0; i < ZDrawArena::MaxFreeBlocks; ++i) ASSERT_TRUE(arena.Free(2 * i * 16, 16));
  EXPECT_EQ(arena.GetFreeBlockCount(), ZDrawArena::MaxFreeBlocks);
  // Both neighbours of this block are still allocated, so it cannot join anything and would need a
  // record of its own.
  EXPECT_FALSE(arena.Free(2 * ZDrawArena::MaxFreeBlocks * 16, 16));
  // Block 1 lies between the free blocks 0 and 2. The three become one, which gives a record back.
  EXPECT_TRUE(arena.Free(16, 16)) << "one that joins its neighbours needs no new record";
  EXPECT_EQ(arena.GetFreeBlockCount(), ZDrawArena::MaxFreeBlocks - 1);
}

class DrawBaseArenaTest : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the draw base already exists when its
  // arena is made.
  DrawBaseArenaTest() { drawBase.CreateFrameBuffers(); }

  LogCapture log;
  CoreEnvironment core;
  ZDrawBase drawBase;
};

TEST_F(DrawBaseArenaTest, TheIdTableTakesTheBottomAndSpritesTheTop) {
  u8* arena = drawBase.GetArenaMemory();
  ASSERT_NE(arena, nullptr);
  u32 size = drawBase.GetMemorySize();
  // The table of MaxDrawIds pointers sits at offset 0, so the first ordinary block starts right
  // behind it.
  EXPECT_EQ(drawBase.Alloc(1), arena + ZDrawBase::MaxDrawIds * sizeof(void*));
  EXPECT_EQ(drawBase.AllocASprites(1), arena + size - 16);
  EXPECT_EQ(drawBase.GetSpriteAllocations(), 1);
  EXPECT_EQ(drawBase.GetSpriteBytes(), 16);
}

TEST_F(DrawBaseArenaTest, AnArenaWithoutRoomAnswersNullAndSaysSo) {
  // The id table already occupies part of the arena, so a request for the full size cannot fit.
  EXPECT_EQ(drawBase.Alloc(drawBase.GetMemorySize()), nullptr);
  EXPECT_TRUE(log.Contains("ZDrawBase::Alloc -> out of memory!!"));
  EXPECT_EQ(drawBase.AllocASprites(drawBase.GetMemorySize()), nullptr);
  EXPECT_TRUE(log.Contains("ZDrawBase::AllocASprites -> out of memory!!"));
  EXPECT_EQ(drawBase.GetSpriteAllocations(), 0) << "a failed sprite allocation is not counted";
}

TEST_F(DrawBaseArenaTest, ABlockFromOutsideTheArenaIsRefused) {
  ScopedFatalHook hook;
  u8 outside[32];
  EXPECT_CHECK_FAILS(drawBase.Free(outside, 16), "inArena");
}

// A scene change releases the draw base and makes its arena again: the block is the last scene's
// when the size is the same, and holds nothing the last scene wrote.
TEST(DrawBaseMemory, TheNextSceneKeepsTheBlockButNothingWrittenInIt) {
  LogCapture log;
  CoreEnvironment core;
  ZDrawBase drawBase;
  drawBase.Init();
  u8* block = drawBase.GetArenaMemory();
  auto* written = static_cast<u8*>(drawBase.Alloc(64));
  ASSERT_NE(written, nullptr);
  // The pattern differs from the 0xAA expected after the second Init, so any byte left over would
  // show.
  memset(written, 0x5C, 64);
  const size_t at = size_t(written - block);
  drawBase.Release();
  drawBase.Init();
  // This has to be an ASSERT, because the loop below reads through the old pointer and may do so
  // only if the arena is at the same address.
  ASSERT_EQ(drawBase.GetArenaMemory(), block);
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(block[at + i], 0xAA) << i;
  drawBase.Release();
  drawBase.SetMemorySize(1 << 20);
  drawBase.Init();
  // Largest free block plus id table add up to the whole arena, so nothing else is allocated after
  // Init.
  EXPECT_EQ(drawBase.GetLargestFree() + ZDrawBase::MaxDrawIds * sizeof(void*), 1u << 20)
      << "another size, another block";
  drawBase.Release();
}

TEST(DrawBaseMemory, TheMemorySizeTakesEffectAtTheNextFrameBuffers) {
  LogCapture log;
  CoreEnvironment core;
  ZDrawBase drawBase;
  EXPECT_EQ(drawBase.GetMemorySize(), ZDrawBase::DefaultMemorySize);
  EXPECT_FALSE(drawBase.HasFrameBuffers());
  EXPECT_EQ(drawBase.Alloc(16), nullptr) << "no arena before the frame buffers";
  // Only the setting changes here. The arena of 1048576 bytes is made by CreateFrameBuffers below.
  drawBase.SetMemorySize(1 << 20);
  EXPECT_TRUE(log.Contains("SetMemorySize 1.0Mb"));
  drawBase.CreateFrameBuffers();
  EXPECT_EQ(drawBase.GetLargestFree() + ZDrawBase::MaxDrawIds * sizeof(void*), 1u << 20);
}

}  // namespace
