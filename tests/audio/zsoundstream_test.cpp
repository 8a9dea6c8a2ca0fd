// Stream slots and the file streamer: reads round robin, one at a time, from absolute offsets of
// the stream file; short last blocks, loops across the wave's end, slot limits, a pending read, and
// reads that fail.
#include "engine/audio/synth/zsoundstream.h"

#include <string>
#include <vector>

#include "engine/audio/synth/_wintel/zsoundstreamerwintel.h"
#include "tests/audio/audiotestsupport.h"

namespace {

// The read size given to each slot, 65,536 bytes.
constexpr u32 Block = 0x10000;

// Byte i of the test stream file: a pattern that tells every offset apart.
u8 PatternAt(u32 i) { return u8((i * 7) ^ (i >> 9)); }

class StreamTest : public AudioTest {
 protected:
  StreamTest() {
    std::string bytes(FileSize, '\0');
    for (u32 i = 0; i < FileSize; ++i) bytes[i] = char(PatternAt(i));
    dir.Write("streams.wav", bytes);
    // Must come before Start: without the reader thread a read happens only when a test calls
    // ServeRead, so each step between asking and finishing can be checked.
    streamer.SetRunReader(false);
    streamer.Start();
    EXPECT_TRUE(streamer.OpenFile(dir.File("streams.wav").c_str()));
  }

  // One service pass and the read it asked for.
  void Pump(int passes = 1) {
    for (int i = 0; i < passes; ++i) {
      // ServiceStreams hands over at most one read and ServeRead carries it out on this thread.
      // The next pass picks up the finished read and can ask for another.
      streamer.ServiceStreams();
      streamer.ServeRead();
    }
  }

  // Takes `bytes` bytes (in requests of at most `piece`), pumping when data is not ready; the
  // answers of the calls that delivered something, and the bytes.
  std::vector<u8> Take(ZSoundStream* stream, u32 bytes, u32 piece, std::vector<int>* answers) {
    std::vector<u8> taken;
    // The guard ends the loop after 1000 calls, so a stream that never becomes ready fails the
    // test instead of hanging it.
    for (int guard = 0; taken.size() < bytes && guard < 1000; ++guard) {
      std::vector<u8> buffer(piece);
      u32 delivered = 0;
      // The last request is cut to what is still wanted, so the result never grows past `bytes`.
      int answer = stream->GetData(buffer.data(), std::min<u32>(piece, bytes - u32(taken.size())), &delivered,
                                   nullptr);
      if (answer == ZSoundStream::DATA_NOT_READY) {
        Pump();
        continue;
      }
      answers->push_back(answer);
      // A call may deliver less than was asked for, as at the end of a wave; only the delivered
      // part of the buffer is kept.
      taken.insert(taken.end(), buffer.begin(), buffer.begin() + delivered);
      if (answer == ZSoundStream::DATA_ENDED) break;
    }
    return taken;
  }

  // Six blocks, enough for the furthest range read in full, which starts at block 2 and is three
  // blocks long.
  static constexpr u32 FileSize = 0x60000;
  // Declared before the streamer, so it is destroyed after it and the directory outlives the
  // streamer's use of the file.
  TempDir dir;
  ZSoundStreamerWintel streamer;
};

TEST_F(StreamTest, AShortLastBlockAnswersTwoThenThree) {
  constexpr u32 Length = Block + 1000;
  ZSoundStream* stream = streamer.OpenStream(4096, Length, Block);
  ASSERT_NE(stream, nullptr);
  stream->ResetBlocks(ZSoundStream::RESTART);
  Pump();
  std::vector<int> answers;
  // Asks for 100 bytes more than the wave has. The first request takes the full block, the second
  // asks for 1100 and gets the last 1000, and the third finds the stream ended.
  std::vector<u8> taken = Take(stream, Length + 100, Block, &answers);
  EXPECT_EQ(answers,
            (std::vector<int>{ZSoundStream::DATA_MORE, ZSoundStream::DATA_LAST, ZSoundStream::DATA_ENDED}));
  ASSERT_EQ(taken.size(), Length);
  for (u32 i = 0; i < Length; i += 997) EXPECT_EQ(taken[i], PatternAt(4096 + i)) << i;
  // Starts at 1 to show that the call sets it to 0 even when the stream has ended.
  u32 delivered = 1;
  EXPECT_EQ(stream->GetData(nullptr, 10, &delivered, nullptr), ZSoundStream::DATA_ENDED);
  EXPECT_EQ(delivered, 0u);
}

struct LoopCase {
  const char* name;
  u32 length;
  // Offset inside the wave, not in the file, at which each further lap begins.
  u32 restart;
};

class StreamLoopTest : public StreamTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(StreamLoopTest, ALoopingWaveGoesOnFromItsRestartAcrossItsEnd) {
  const LoopCase& loop = GetParam();
  constexpr u32 Start = 8192;
  ZSoundStream* stream = streamer.OpenStream(Start, loop.length, Block);
  ASSERT_NE(stream, nullptr);
  // Looping and restart are set before the reset, so they already hold for the first reads it
  // causes.
  stream->SetLooping(true);
  stream->SetLoopRestart(loop.restart);
  stream->ResetBlocks(ZSoundStream::RESTART);
  Pump();
  std::vector<int> answers;
  // Enough for at least three passes over the wave's end, then 5000 bytes more.
  u32 total = 3 * loop.length + 5000;
  std::vector<u8> taken = Take(stream, total, 0x4000, &answers);
  ASSERT_EQ(taken.size(), total);
  for (u32 i = 0, wave = 0; i < total; ++i) {
    ASSERT_EQ(taken[i], PatternAt(Start + wave)) << "byte " << i;
    // Follows the expected position by hand: with length 77,881 and restart 2870, output byte
    // 77,881 is wave byte 2870 again.
    wave = wave + 1 == loop.length ? loop.restart : wave + 1;
  }
  // A looping wave has no last block, so neither DATA_LAST nor DATA_ENDED may appear, even where a
  // lap ends inside a request.
  for (int answer : answers) EXPECT_EQ(answer, ZSoundStream::DATA_MORE);
}

INSTANTIATE_TEST_SUITE_P(Loops, StreamLoopTest,
                         ::testing::Values(LoopCase{"PcmAcrossBlocks", Block + 12345, 0},
                                           LoopCase{"FromItsRestartOffset", Block + 12345, 2870},
                                           LoopCase{"ShorterThanABlock", 40000, 0}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST_F(StreamTest, AFifthOpenAnswersNone) {
  for (int i = 0; i < ZSoundStreamer::MaxSlots; ++i) EXPECT_NE(streamer.OpenStream(0, 100, Block), nullptr);
  EXPECT_EQ(streamer.OpenStream(0, 100, Block), nullptr);
  streamer.GetSlot(2)->Release();
  // Slot 2 is the only free one, so the new stream must be given exactly that slot.
  EXPECT_EQ(streamer.OpenStream(0, 100, Block), streamer.GetSlot(2));
}

TEST_F(StreamTest, AServiceWithAReadPendingDoesNothing) {
  ZSoundStream* first = streamer.OpenStream(0, 3 * Block, Block);
  ZSoundStream* second = streamer.OpenStream(Block, 3 * Block, Block);
  first->ResetBlocks(ZSoundStream::RESTART);
  second->ResetBlocks(ZSoundStream::RESTART);
  streamer.ServiceStreams();
  ASSERT_TRUE(streamer.IsReadPending());
  // Which slot is served first is left open; the test finds out and names them by their part.
  ZSoundStream* asked = first->AreReadsIssued() ? first : second;
  ZSoundStream* waiting = asked == first ? second : first;
  for (int i = 0; i < 3; ++i) streamer.ServiceStreams();
  // Only one read was handed over: the other slot asked for nothing yet.
  EXPECT_FALSE(waiting->AreReadsIssued());
  EXPECT_FALSE(asked->IsReady());
  streamer.ServeRead();
  EXPECT_FALSE(streamer.IsReadPending());
  // One pass does both jobs: it marks the finished read's slot ready and hands over the read of
  // the slot that waited.
  streamer.ServiceStreams();
  EXPECT_TRUE(asked->IsReady());
  EXPECT_TRUE(waiting->AreReadsIssued());
}

TEST_F(StreamTest, AReadPastTheFileEndsTheStreamWithALogLine) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  // Only 100 of the wave's 1000 bytes exist in the file. Opening still succeeds; the fault comes
  // to light when the block is read.
  ZSoundStream* stream = streamer.OpenStream(FileSize - 100, 1000, Block);
  stream->ResetBlocks(ZSoundStream::RESTART);
  // The first pass asks for the read, which fails; the second lets the streamer act on the
  // failure. The stream then reports its end like a wave that is over, without the fatal hook.
  Pump(2);
  EXPECT_TRUE(log.Contains("ZSoundStreamerWintel:: read failed '" + dir.File("streams.wav") + "' Error"));
  u32 delivered = 0;
  EXPECT_EQ(stream->GetData(nullptr, 10, &delivered, nullptr), ZSoundStream::DATA_ENDED);
  EXPECT_EQ(hook.calls(), 0);
}

TEST_F(StreamTest, AReadThatEndsAfterItsSlotWasReusedMarksNothing) {
  ZSoundStream* stream = streamer.OpenStream(0, 3 * Block, Block);
  stream->ResetBlocks(ZSoundStream::RESTART);
  streamer.ServiceStreams();  // the read is handed over...
  stream->Release();          // ...and the slot given to another wave before it is served
  // The case needs the new wave in the very slot whose old read is still pending, hence the
  // assertion.
  ASSERT_EQ(streamer.OpenStream(2 * Block, 3 * Block, Block), stream);
  stream->ResetBlocks(ZSoundStream::RESTART);
  streamer.ServeRead();
  u32 delivered = 0;
  // The read that has just finished belonged to the slot's former wave, so its bytes must not
  // count as data of the new one.
  EXPECT_EQ(stream->GetData(nullptr, 10, &delivered, nullptr), ZSoundStream::DATA_NOT_READY);
  Pump(2);
  const u8* data = nullptr;
  // With a null buffer nothing is copied out; the last argument receives a pointer to the data
  // instead.
  EXPECT_EQ(stream->GetData(nullptr, 10, &delivered, &data), ZSoundStream::DATA_MORE);
  EXPECT_EQ(data[0], PatternAt(2 * Block));
}

TEST_F(StreamTest, TheReaderThreadServesReadsAndCloseJoinsIt) {
  ZSoundStreamerWintel threaded;
  // Set before Start, so the thread runs with the short period from the beginning.
  threaded.SetReaderPeriod(1);
  ASSERT_TRUE(threaded.Start());
  ASSERT_TRUE(threaded.OpenFile(dir.File("streams.wav").c_str()));
  ZSoundStream* stream = threaded.OpenStream(100, 2 * Block, Block);
  stream->ResetBlocks(ZSoundStream::RESTART);
  u32 delivered = 0;
  const u8* data = nullptr;
  int answer = ZSoundStream::DATA_NOT_READY;
  EXPECT_TRUE(WaitUntil([&] {
    threaded.ServiceStreams();
    // The reader thread fills the block at its own time, so the data is asked for only when no
    // read is pending, and the poll goes on until the answer changes.
    if (!threaded.IsReadPending()) answer = stream->GetData(nullptr, 4, &delivered, &data);
    return answer != ZSoundStream::DATA_NOT_READY;
  }));
  ASSERT_EQ(answer, ZSoundStream::DATA_MORE);
  EXPECT_EQ(data[0], PatternAt(100));
  threaded.Close();
}

}  // namespace
