// The Ogg Vorbis decoder over a stream slot, the slot's reads served at once from memory: headers
// of any length as encoders write them (waited for while the slot refills), and looping streams
// that go on with their first audio page, also when the loop wrapped before the headers were read.
#include "engine/audio/synth/zvorbisstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/synth/zsoundstream.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/audio/memorystreamer.h"
#include "tests/common/lwtest.h"
#include "tools/scenewriter/oggwriter.h"

namespace {

constexpr int Rate = 44100;

// Where the first page with a granule position (the first audio page) begins, read from the page
// headers alone.
size_t FirstAudioPage(const std::string& ogg) {
  const auto* bytes = reinterpret_cast<const u8*>(ogg.data());
  for (size_t at = 0; at + 27 <= ogg.size();) {
    u64 granule = u64(LoadLE32(bytes + at + 6)) | u64(LoadLE32(bytes + at + 10)) << 32;
    if (s64(granule) > 0) return at;  // -1: no packet ends on the page
    size_t segments = bytes[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    at += 27 + segments + body;
  }
  return std::string::npos;
}

// Upward zero crossings per second.
double CrossingRate(const std::vector<s16>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
  return crossings * double(Rate) / double(samples.size());
}

// A memory streamer that keeps where each read began.
class RecordingStreamer : public MemoryStreamer {
 public:
  using MemoryStreamer::MemoryStreamer;
  void RequestRead(ZSoundStream* stream, u32 filePosition, u32 ringOffset, u32 count, int firstBlock,
                   int blocks) override {
    starts.push_back(filePosition);
    MemoryStreamer::RequestRead(stream, filePosition, ringOffset, count, firstBlock, blocks);
  }
  std::vector<u32> starts;
};

struct LoopCase {
  const char* name;
  double seconds;
  size_t commentBytes;
};

class VorbisLoopTest : public ::testing::TestWithParam<LoopCase> {
 protected:
  LogCapture log;
  CoreEnvironment core;
};

// Headers of any length as encoders write them: longer than the slot's ring, they are waited for.
// Once they are read, each loop starts again with the first audio page; a loop that wrapped before
// (a wave shorter than the ring) brings the header pages round once, and they are passed over.
TEST_P(VorbisLoopTest, ALoopGoesOnWithTheFirstAudioPage) {
  const LoopCase& loop = GetParam();
  const std::string ogg = EncodeOggTone(2, Rate, loop.seconds, 440.0, 0.4f, loop.commentBytes);
  RecordingStreamer streamer(ogg);
  ZSoundStream* slot = streamer.OpenStream(0, u32(ogg.size()), ZVorbisStream::WorkSize);
  ASSERT_NE(slot, nullptr);
  slot->SetLooping(true);
  slot->ResetBlocks(ZSoundStream::RESTART);
  streamer.ServiceStreams();
  ZVorbisStream vorbis;
  vorbis.SetSource(slot);
  int waits = 0;
  for (; waits < 50 && !vorbis.Open(); ++waits) {
    ASSERT_FALSE(vorbis.IsBroken()) << log.text();
    streamer.ServiceStreams();
  }
  ASSERT_TRUE(vorbis.IsOpen()) << log.text();
  if (loop.commentBytes > 2 * ZVorbisStream::WorkSize) {
    EXPECT_GT(waits, 0);
  }
  const u32 audioStart = vorbis.GetAudioStart();
  EXPECT_EQ(audioStart, FirstAudioPage(ogg));

  // Three passes of the tone.
  const size_t frames = size_t(loop.seconds * Rate);
  std::vector<s16> left;
  std::vector<u8> output(0x1000);
  for (int pass = 0; pass < 20000 && left.size() < frames * 3; ++pass) {
    // The sound thread serves the streams more often than a voice refills.
    for (int service = 0; service < 4; ++service) streamer.ServiceStreams();
    u32 written = 0;
    vorbis.Run(output.data(), u32(output.size()), &written);
    for (u32 i = 0; i + 4 <= written; i += 4) left.push_back(s16(output[i] | output[i + 1] << 8));
  }
  slot->Release();
  ASSERT_GE(left.size(), frames * 3);
  EXPECT_NE(std::find(streamer.starts.begin(), streamer.starts.end(), audioStart), streamer.starts.end());
  for (const char* complaint : {"Corrupt", "FAILED", "ERROR"})
    EXPECT_FALSE(log.Contains(complaint)) << log.text();
  // The tone throughout (the decoder keeps a little of each pass's last block), with no silence
  // where a loop joins: only the decoder's first block starts quiet.
  EXPECT_NEAR(CrossingRate(left), 440.0, 20.0);
  size_t longest = 0;
  for (size_t i = 2048, run = 0; i < left.size(); ++i) {
    run = left[i] == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, 4u);
}

INSTANTIATE_TEST_SUITE_P(Streams, VorbisLoopTest,
                         ::testing::Values(LoopCase{"AsTheEncoderWritesThem", 0.4, 0},
                                           LoopCase{"ShorterThanABlock", 0.1, 0},
                                           LoopCase{"WithACommentPastTheSlotsTwoBlocks", 0.4, 100000}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

}  // namespace
