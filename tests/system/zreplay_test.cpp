// The replay recorder on its own: the run-length code, the entries it writes, and playing them back
// with the ways a playback ends.
#include "engine/system/zreplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/system/_wintel/zsysfilewintel.h"
#include "tests/common/lwtest.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Encoded(const Bytes& in) {
  // Room to spare for small inputs, where the two-byte counts outweigh the data. The vector is
  // then cut to the length Encode returns, which is 0 for empty input and also for a refusal.
  Bytes out(4 * in.size() + 100);
  out.resize(ZReplay::Encode(in.data(), in.size(), out.data(), out.size()));
  return out;
}

Bytes Decoded(const Bytes& coded, size_t length) {
  Bytes out(length);
  size_t produced = 0;
  // Decode also answers true when the tokens stand for more than the output holds, so the produced
  // count is compared as well; without that a coding that is too long would pass.
  EXPECT_TRUE(ZReplay::Decode(coded.data(), coded.size(), out.data(), out.size(), &produced));
  EXPECT_EQ(produced, length);
  return out;
}

// The parentheses choose the constructor that takes a count and a value; braces would ask for a
// list of two bytes.
Bytes Repeat(size_t n, u8 value) { return Bytes(n, value); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each token opens with a signed 16-bit count, low byte first. A positive count repeats the one
// byte after it: 4, 0, 7 is four sevens. A negative count announces that many literal bytes: 0xFD,
// 0xFF is -3, so three bytes follow. Equal bytes become a run from four on; shorter repeats stay
// inside the literal around them.
TEST(ReplayCode, RunsAndLiteralStretches) {
  struct Case {
    const char* what;
    Bytes in;
    Bytes coded;
  } cases[] = {
      {"four equal bytes are a run", {7, 7, 7, 7}, {4, 0, 7}},
      {"three equal bytes are a literal", {7, 7, 7}, {0xFD, 0xFF, 7, 7, 7}},
      {"a literal stops where a run begins", {1, 2, 3, 3, 3, 3, 3}, {0xFE, 0xFF, 1, 2, 5, 0, 3}},
      {"short runs stay in the literal", {1, 1, 2, 2, 2, 9}, {0xFA, 0xFF, 1, 1, 2, 2, 2, 9}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    // The coded bytes are compared exactly and then decoded on their own, so an encoder and a
    // decoder that are wrong in the same way do not pass together.
    EXPECT_EQ(Encoded(c.in), c.coded) << c.what;
    EXPECT_EQ(Decoded(c.coded, c.in.size()), c.in) << c.what;
  }
}

TEST(ReplayCode, LongRunsAndStretchesAreSplit) {
  Bytes run = Repeat(40000, 0);
  // The largest count is 0x7FFF, so the run needs a second token; 0x41, 0x1C is 0x1C41, or 7233.
  EXPECT_EQ(Encoded(run), (Bytes{0xFF, 0x7F, 0, 0x41, 0x1C, 0}));  // 32767 + 7233
  Bytes literal(40000);
  // Neighbouring bytes differ, also where 255 wraps to 0, so no run forms and the whole input is
  // literal.
  for (size_t i = 0; i < literal.size(); ++i) literal[i] = u8(i);
  Bytes coded = Encoded(literal);
  // Two literal tokens, each with a two-byte count: 32767 and 7233 bytes.
  EXPECT_EQ(coded.size(), 40000u + 4);
  EXPECT_EQ(coded[0], 0x01);  // -32767
  EXPECT_EQ(coded[1], 0x80);
  EXPECT_EQ(Decoded(coded, literal.size()), literal);

  // A fixed seed gives the same data on each run. Stretches of 1 to 9 bytes over three values fall
  // on both sides of the four-byte limit, and neighbouring stretches of one value merge.
  std::mt19937 random(7);
  Bytes mixed;
  for (int i = 0; i < 2000; ++i) {
    Bytes part = Repeat(random() % 9 + 1, u8(random() % 3));
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  EXPECT_EQ(Decoded(Encoded(mixed), mixed.size()), mixed);
  // The coder refuses output beyond its limit.
  Bytes small(3);
  EXPECT_EQ(ZReplay::Encode(literal.data(), literal.size(), small.data(), small.size()), 0u);
}

TEST(ReplayCode, TokensMustFitTheCodedBytes) {
  // Half a count, a run count without its byte, and a literal of three with only two bytes left.
  const Bytes broken[] = {{4}, {4, 0}, {0xFD, 0xFF, 1, 2}};
  for (const Bytes& coded : broken) {
    u8 out[8];
    size_t produced = 0;
    EXPECT_FALSE(ZReplay::Decode(coded.data(), coded.size(), out, sizeof out, &produced));
  }
  // Tokens that stand for more than the output holds write no further than its end.
  Bytes coded = {0xFF, 0x7F, 9};
  u8 out[8] = {};
  size_t produced = 0;
  // The limit passed is 4 although the array holds 8, so out[4] would show a write past the limit.
  // The produced count still tells the full length the tokens stand for.
  EXPECT_TRUE(ZReplay::Decode(coded.data(), coded.size(), out, 4, &produced));
  EXPECT_EQ(produced, 32767u);
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(out[4], 0);
}

// Recording and playback use separate objects, so what the player knows comes from the recorded
// bytes or the play file alone.
class ReplayTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
  ZSysFileWintel files;
  ZReplay recorder;
  ZReplay player;

  // The entries of a recording: each coded difference record.
  static std::vector<Bytes> Entries(const Bytes& recording) {
    // An entry is a four-byte length, low byte first, followed by that many coded bytes. The
    // length is used as it stands, so the recording must be whole, as the recorder makes it.
    std::vector<Bytes> entries;
    for (size_t at = 0; at + 4 <= recording.size();) {
      u32 length =
          u32(recording[at] | recording[at + 1] << 8 | recording[at + 2] << 16 | recording[at + 3] << 24);
      entries.emplace_back(recording.begin() + long(at + 4), recording.begin() + long(at + 4 + length));
      at += 4 + length;
    }
    return entries;
  }
};

TEST_F(ReplayTest, UnchangedValuesCodeAsRunsOfZeros) {
  s32 value = 1234;
  for (int i = 0; i < 3; ++i)
    recorder.Record(&value, 4, 3, "engine/system/_wintel/zsysinterfacewintel.cpp", 40, nullptr);
  std::vector<Bytes> entries = Entries(recorder.GetRecording());
  ASSERT_EQ(entries.size(), 3u);
  // The first is taken against zeros: the record itself, with the last 15 characters of the source.
  Bytes first = Decoded(entries[0], 32);
  // The record is 28 bytes of header and then the value: identifier at 0, size at 4, end of the
  // source path with its closing zero at 8, line at 24. With a four-byte value that makes 32.
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(first[4], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&first[8])), "rfacewintel.cpp");
  EXPECT_EQ(first[24], 40);
  EXPECT_EQ(first[28] | first[29] << 8, 1234);
  // The same call with the same value differs nowhere from the one before, so all 32 bytes are
  // zero and code as a single run.
  EXPECT_EQ(entries[1], (Bytes{32, 0, 0}));
  EXPECT_EQ(entries[2], (Bytes{32, 0, 0}));
}

TEST_F(ReplayTest, PlaybackGivesBackTheRecordedValues) {
  const char* file = "src/game/logic.cpp";
  float position[3] = {1, 2, 3};
  s32 seed = 77;
  recorder.Record(position, sizeof position, 4, file, 1, nullptr);
  recorder.Record(&seed, sizeof seed, 17, file, 2, nullptr);
  position[1] = 5;
  recorder.Record(position, sizeof position, 4, file, 3, nullptr);
  // Checked values may differ in size from call to call.
  u8 small[2] = {1, 2}, large[6] = {9, 8, 7, 6, 5, 4};
  recorder.Record(large, sizeof large, 0, file, 4, nullptr);
  recorder.Record(small, sizeof small, 0, file, 5, nullptr);
  recorder.Record(large, sizeof large, 0, file, 6, nullptr);
  player.SetPlayback(recorder.GetRecording());

  float live[3] = {};
  s32 liveSeed = 0;
  // The folders, the case and the line all differ from the recorded call, yet it matches: only the
  // last 15 characters of the path, "/game/logic.cpp", are compared, without regard to case.
  uword consumed = player.Play(live, sizeof live, 4, "other/folder/GAME/LOGIC.CPP", 99, "replay.rec");
  EXPECT_GT(consumed, 0u);
  EXPECT_EQ(live[2], 3.0f);
  // Play returns how far into the recording it has come, so the result grows with each entry and
  // equals the recording's size after the last one.
  EXPECT_GT(player.Play(&liveSeed, sizeof liveSeed, 17, file, 2, "replay.rec"), consumed);
  EXPECT_EQ(liveSeed, 77);
  EXPECT_GT(player.Play(live, sizeof live, 4, file, 3, "replay.rec"), 0u);
  EXPECT_EQ(live[1], 5.0f);
  u8 a[6] = {}, b[2] = {}, c[6] = {};
  player.Play(a, sizeof a, 0, file, 4, "replay.rec");
  player.Play(b, sizeof b, 0, file, 5, "replay.rec");
  EXPECT_EQ(player.Play(c, sizeof c, 0, file, 6, "replay.rec"), recorder.GetRecording().size());
  EXPECT_EQ(Bytes(c, c + 6), Bytes(large, large + 6));
  EXPECT_EQ(Bytes(b, b + 2), Bytes(small, small + 2));
  EXPECT_FALSE(player.HasPlayFailed());

  // At the end of the recording the live values are used from then on.
  s32 after = 5;
  // Running out of entries counts as a failed playback but logs no error, since a run may simply
  // last longer than its recording.
  EXPECT_EQ(player.Play(&after, sizeof after, 17, file, 7, "replay.rec"), 0u);
  EXPECT_TRUE(player.HasPlayFailed());
  EXPECT_EQ(after, 5);
  EXPECT_FALSE(log.Contains("ERROR"));
}

TEST_F(ReplayTest, AnotherCallThanRecordedEndsThePlayback) {
  s32 value = 1;
  recorder.Record(&value, 4, 18, "a.cpp", 1, nullptr);
  // A second equal entry, so that one matching the later call is still left after the first is
  // turned down.
  recorder.Record(&value, 4, 18, "a.cpp", 1, nullptr);
  struct Case {
    const char* what;
    u32 id;
    u32 size;
    const char* file;
  } cases[] = {
      {"another identifier", 17, 4, "a.cpp"},
      {"another size", 18, 8, "a.cpp"},
      {"another source file", 18, 4, "b.cpp"},
  };
  for (const Case& c : cases) {
    player.SetPlayback(recorder.GetRecording());
    // Eight bytes, so the buffer also covers the case that asks for a larger size.
    u8 live[8] = {42};
    EXPECT_EQ(player.Play(live, c.size, c.id, c.file, 1, "r"), 0u) << c.what;
    EXPECT_TRUE(player.HasPlayFailed()) << c.what;
    EXPECT_EQ(live[0], 42) << c.what;
    // Nothing more is played, even a call that would match.
    EXPECT_EQ(player.Play(&value, 4, 18, "a.cpp", 1, "r"), 0u) << c.what;
    player.EndPlayback();
  }
  EXPECT_FALSE(log.Contains("ERROR"));
}

// Each case breaks the entry at a different depth: the length word, the length against the file,
// then the tokens inside. 0xF0, 0xFF announces 16 literal bytes where the entry has two.
TEST_F(ReplayTest, ADamagedRecordingEndsThePlaybackWithAnError) {
  s32 value = 3;
  recorder.Record(&value, 4, 18, "a.cpp", 1, nullptr);
  const Bytes good = recorder.GetRecording();
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"a length word cut short", {5, 0}},
      {"a length beyond the file", Join({{200, 0, 0, 0}, Bytes(good.begin() + 4, good.end())})},
      {"a literal beyond its entry", {4, 0, 0, 0, 0xF0, 0xFF, 1, 2}},
      {"a run without its byte", {2, 0, 0, 0, 32, 0}},
  };
  for (const Case& c : cases) {
    log.Clear();
    player.SetPlayback(c.bytes);
    s32 live = 9;
    EXPECT_EQ(player.Play(&live, 4, 18, "a.cpp", 1, "damaged.rec"), 0u) << c.what;
    EXPECT_EQ(live, 9) << c.what;
    EXPECT_TRUE(player.HasPlayFailed()) << c.what;
    // The position named is the start of the entry, so it is 0 even where the fault lies in a
    // token further in.
    EXPECT_TRUE(log.Contains("ERROR: Replay damaged.rec is damaged at byte 0")) << c.what;
    player.EndPlayback();
  }
  // An entry whose tokens stand for more than the record ends the playback without writing past it.
  player.SetPlayback({3, 0, 0, 0, 0xFF, 0x7F, 1});
  s32 live = 9;
  // The token itself is well formed, a run of 32767 bytes; only its length, against a record of
  // 32, gives it away.
  EXPECT_EQ(player.Play(&live, 4, 18, "a.cpp", 1, "r"), 0u);
  EXPECT_EQ(live, 9);
}

TEST_F(ReplayTest, AMissingOrEmptyPlayFileIsSaidInPlainWords) {
  TempDir dir;
  dir.Write("empty.rec", "");
  for (auto [name, fault] : {std::pair{"missing.rec", "is missing"}, std::pair{"empty.rec", "is empty"}}) {
    log.Clear();
    std::string path = dir.File(name);
    s32 live = 4;
    // No SetPlayback comes first, so Play has to fetch the recording from the path itself.
    EXPECT_EQ(player.Play(&live, 4, 18, "a.cpp", 1, path.c_str()), 0u);
    EXPECT_TRUE(log.Contains("ERROR: Replay " + path + " " + fault +
                             "; nothing is played back and the run goes on live"))
        << log.text();
    EXPECT_TRUE(player.HasPlayFailed());
    player.EndPlayback();
  }
}

TEST_F(ReplayTest, RecordingStopsWhenFullAndCanSaveAsItGoes) {
  TempDir dir;
  std::string path = dir.File("live.rec");
  s32 value = 1;
  // The first value needs 4 + 1008 = 1012 bytes of these 1013. Its entry then takes at least 7, a
  // length word and one token, so even a value of size 0 would need 1015.
  recorder.SetCapacity(4 + 1008 + 1);
  EXPECT_GT(recorder.Record(&value, 4, 18, "a.cpp", 1, path.c_str()), 0u);
  size_t length = recorder.GetRecording().size();
  // With a path given, the file already holds the whole recording when Record returns.
  EXPECT_EQ(dir.Read("live.rec").size(), length);
  // 1,008 bytes are kept free beyond each value: the next value no longer fits, nor any after it.
  EXPECT_EQ(recorder.Record(&value, 4, 18, "a.cpp", 1, path.c_str()), 0u);
  EXPECT_EQ(recorder.Record(&value, 0, 18, "a.cpp", 1, path.c_str()), 0u);
  EXPECT_EQ(recorder.GetRecording().size(), length);
  EXPECT_EQ(dir.Read("live.rec").size(), length);
}

}  // namespace
