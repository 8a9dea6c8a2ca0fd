/*
 * Plays keyed values from chunk images built in memory. A resource is started on a chunk with a
 * loop flag and a speed; Evaluate turns elapsed time into a position and stores each track's value
 * there, which FindValue then reads by track id. A simpler player is tested last: it returns the
 * position alone, taken from the times of a chunk's elements. Time runs at 1024 units to the
 * second, and -1 means there is no position.
 */
#include "engine/zstdlib/zchunkresource.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zchunkkeyplayer.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

float Value(ZChunkResource& resource, u32 id) {
  // A value no track holds, so a failed lookup also fails the caller's comparison.
  float value = -999.0f;
  EXPECT_TRUE(resource.FindValue(id, &value));
  return value;
}

class ChunkResourceTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  ZChunkResource resource;
};

}  // namespace

TEST_F(ChunkResourceTest, EvaluateInterpolatesWrapsAndStops) {
  std::vector<u8> chunk = ParamTrackChunk(30, {{0, 0.0f}, {10, 100.0f}, {30, 400.0f}}, {{0, 7.0f}});
  // At speed 10, 512 units give position 5. Position 20 lies midway between the keys at 10 and 30,
  // hence 250. With looping, 4096 units reach 40 and wrap to 10, and 3072 reach 30 and wrap to 0,
  // whereas without looping 30 is still the last key.
  struct Case {
    bool loop;
    ZTime elapsed;
    float position;
    float value;
  } cases[] = {
      {false, 0, 0.0f, 0.0f},       {false, 512, 5.0f, 50.0f},    {false, 1024, 10.0f, 100.0f},
      {false, 2048, 20.0f, 250.0f}, {false, 3072, 30.0f, 400.0f}, {true, 4096, 10.0f, 100.0f},
      {true, 3072, 0.0f, 0.0f},     {true, 3584, 5.0f, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " after " << c.elapsed);
    ASSERT_TRUE(resource.Start(chunk.data(), c.loop, 10.0f));
    EXPECT_FLOAT_EQ(resource.Evaluate(c.elapsed), c.position);
    EXPECT_FLOAT_EQ(Value(resource, ZChunkResource::FirstTrackId), c.value);
    EXPECT_FLOAT_EQ(Value(resource, ZChunkResource::SecondTrackId), 7.0f);
  }
  EXPECT_EQ(resource.GetTrackCount(), 2) << "a new start replaces the tracks";
  // Past the end of a track that does not loop: -1, and the values stay.
  resource.Start(chunk.data(), false, 10.0f);
  resource.Evaluate(512);
  // 4096 units would be position 40, past the length of 30, so position and value remain those of
  // the call before.
  EXPECT_EQ(resource.Evaluate(4096), -1.0f);
  EXPECT_FLOAT_EQ(Value(resource, ZChunkResource::FirstTrackId), 50.0f);
  EXPECT_FLOAT_EQ(resource.GetPosition(), 5.0f);
}

TEST_F(ChunkResourceTest, PositionsBeforeTheFirstKeyStayOnIt) {
  std::vector<u8> chunk = ParamTrackChunk(20, {{4, 40.0f}, {12, 120.0f}});
  resource.Start(chunk.data(), true, 1.0f);
  EXPECT_FLOAT_EQ(resource.Evaluate(2048), 2.0f);
  EXPECT_FLOAT_EQ(Value(resource, ZChunkResource::FirstTrackId), 40.0f);
  // Elapsed time counts from Start, not from the last call, so this is position 8, midway between
  // the keys at 4 and 12.
  EXPECT_FLOAT_EQ(resource.Evaluate(8 * 1024), 8.0f);
  EXPECT_FLOAT_EQ(Value(resource, ZChunkResource::FirstTrackId), 80.0f);
}

TEST_F(ChunkResourceTest, MissingTracksAndEmptyLengths) {
  std::vector<u8> chunk = ParamTrackChunk(0, {{0, 1.0f}});
  resource.Start(chunk.data(), true, 1.0f);
  // A length of 0 leaves no position to play, even when looping, though the track is still
  // counted.
  EXPECT_EQ(resource.Evaluate(100), -1.0f);
  float value;
  EXPECT_FALSE(resource.FindValue(ZChunkResource::SecondTrackId, &value));
  EXPECT_FALSE(resource.FindValue(0x100003, &value));
  EXPECT_EQ(resource.GetTrackCount(), 1);
}

TEST_F(ChunkResourceTest, NegativeSpeedIsFatal) {
  std::vector<u8> chunk = ParamTrackChunk(10, {{0, 1.0f}});
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(resource.Start(chunk.data(), false, -1.0f), "speed >= 0.0f");
}

TEST_F(ChunkResourceTest, SaveAndLoadSpeedLoopAndPosition) {
  std::vector<u8> chunk = ParamTrackChunk(30, {{0, 0.0f}, {30, 30.0f}});
  resource.Start(chunk.data(), true, 2.5f);
  // Four seconds at 2.5 reach position 10, within the length of 30, so nothing wraps before
  // saving.
  resource.Evaluate(4096);
  const std::vector<u8> bytes = SavedRecord(resource, 1);
  EXPECT_EQ(bytes.size(), 9u);

  ZChunkResource loaded;
  LoadRecord(loaded, bytes, 1);
  EXPECT_EQ(loaded.GetSpeed(), 2.5f);
  EXPECT_TRUE(loaded.GetLoop());
  EXPECT_EQ(loaded.GetPosition(), 10.0f);
}

TEST(ZChunkKeyPlayer, PlaysTheElementTimesOnceOrLooping) {
  CoreEnvironment env;
  CHUNK item(1);
  // Each element is a time and two floats, 12 bytes, which is the stride; the last of the three
  // starts 24 bytes after the first.
  for (s32 time : {0, 4, 10}) {
    std::vector<u8> element;
    AppendU32(element, u32(time));
    AppendFloat(element, 1.0f);
    AppendFloat(element, 2.0f);
    item.AddData(element.data(), u32(element.size()));
  }
  std::vector<u8> image = ChunkImage(item);
  ZChunkKeyPlayer player;
  ASSERT_TRUE(player.Init(image.data(), 100, false, 2.0f));
  EXPECT_EQ(player.GetStride(), 12u);
  EXPECT_EQ(player.GetLast(), player.GetFirst() + 24);
  EXPECT_FLOAT_EQ(player.GetPosition(100 + 1024), 2.0f);
  // 5.5 seconds at speed 2 make 11, past the last time of 10, so playing once has ended. Looping,
  // 6 seconds make 12 and wrap to 2.
  EXPECT_FLOAT_EQ(player.GetPosition(100 + 512 + 5 * 1024), -1.0f);
  ASSERT_TRUE(player.Init(image.data(), 100, true, 2.0f));
  EXPECT_FLOAT_EQ(player.GetPosition(100 + 6 * 1024), 2.0f);

  CHUNK empty(1);
  std::vector<u8> emptyImage = ChunkImage(empty);
  ZChunkKeyPlayer unused;
  EXPECT_FALSE(unused.Init(emptyImage.data(), 0, false, 1.0f));
  // After a failed Init the player can still be asked and reports no position.
  EXPECT_EQ(unused.GetPosition(50), -1.0f);
}
