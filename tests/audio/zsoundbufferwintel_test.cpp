// Voices of this platform on the memory driver: Ogg Vorbis, IMA ADPCM and PCM data written into the
// output as 16-bit PCM, refills by halves that continue where the last stopped, panned 3D voices,
// the unit conversions, and waves whose files are damaged: dropped or silent with a log line, and
// never the fatal-error hook.
#include "engine/audio/synth/_wintel/zsoundbufferwintel.h"

#include <cmath>

#include "engine/audio/synth/zsynthlistener.h"
#include "tests/audio/voicetestsupport.h"
#include "tools/scenewriter/oggwriter.h"

namespace {

// The streamed bit makes the header's offset and size refer to the stream file instead of the wave
// bank.
constexpr u32 Ogg = WAVECODING_OGGVORBIS | WaveHeader::StreamedBit;

// Left (or right) channel of interleaved stereo samples.
std::vector<s16> Channel(const std::vector<s16>& stereo, int channel) {
  std::vector<s16> one;
  // Channel 0 takes samples 0, 2, 4 and so on, channel 1 takes 1, 3, 5.
  for (size_t i = channel; i < stereo.size(); i += 2) one.push_back(stereo[i]);
  return one;
}

// Upward zero crossings per second.
double CrossingRate(const std::vector<s16>& samples, double rate) {
  // A sine rises through zero once a period, so a 440 Hz tone gives about 440. Silence in the
  // input still counts as time and lowers the result; an empty input gives 0/0, a NaN that no
  // EXPECT_NEAR accepts.
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
  return crossings * rate / double(samples.size());
}

// The longest run of silent samples.
size_t LongestSilence(const std::vector<s16>& samples) {
  size_t longest = 0;
  size_t run = 0;
  for (s16 sample : samples) {
    // The maximum is taken at every sample, so a run that reaches the end of the data counts too.
    run = sample == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

class OggVoiceTest : public VoiceTest {
 protected:
  // The Ogg stream of the tone at offset 4096 of the stream file, its comment carrying commentBytes
  // of filler; the header's offset.
  u32 AddOgg(int channels, double seconds, size_t commentBytes = 0) {
    std::string ogg = EncodeOggTone(channels, 44100, seconds, 440.0, 0.4f, commentBytes);
    // Filler on both sides of the wave: a voice that starts at the wrong offset or reads past the
    // wave's size hands the decoder bytes that are not Ogg. Only the fixture's strings change
    // here, so LoadFiles must come after this call and before Start.
    stream.assign(4096, '\x11');
    stream += ogg;
    stream.append(100, '\x22');
    return AddHeader(MakeWaveHeader(Ogg, u32(channels), 44100, 4096, u32(ogg.size())));
  }
};

TEST_F(OggVoiceTest, AStereoToneAtOffset4096PlaysAs16BitPcmAtItsFrequency) {
  u32 header = AddOgg(2, 2.0);
  LoadFiles();
  Start(1, header);
  MemoryVoice* voice = VoiceOf(1);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->GetBufferLength(), ZSoundBuffer::OggFillSize);
  // At 176,400 bytes a second, 1.49 s is about 262,000 bytes, or some 131,000 for each of the two
  // refills.
  std::vector<s16> pcm = Play(voice, 2);  // 1.49 s
  std::vector<s16> left = Channel(pcm, 0);
  EXPECT_EQ(left, Channel(pcm, 1));
  EXPECT_NEAR(CrossingRate(left, 44100.0), 440.0, 5.0);
  // The first 2000 samples, about 45 ms, are left out. A tone may touch zero for a sample or so at
  // each crossing, hence runs of up to three are accepted.
  EXPECT_LT(LongestSilence(std::vector<s16>(left.begin() + 2000, left.end())), 4u);
  // A peak at 0.4 of full scale is about 13107; the lower bound leaves room for the loss of the
  // coding.
  EXPECT_GT(*std::max_element(left.begin(), left.end()), 12000);
}

TEST_F(OggVoiceTest, ALoopingStreamGoesOnWithoutAGap) {
  // 0.4 s holds exactly 176 periods of 440 Hz, so the end of the wave meets its start in phase and
  // a correct loop changes neither the crossing rate nor the silence.
  u32 header = AddOgg(2, 0.4);
  LoadFiles();
  Start(1, header, true);
  std::vector<s16> left = Channel(Play(VoiceOf(1), 4), 0);  // 2.97 s: seven loops
  EXPECT_LT(LongestSilence(std::vector<s16>(left.begin() + 2000, left.end())), 4u);
  EXPECT_NEAR(CrossingRate(left, 44100.0), 440.0, 5.0);
  // Each loop goes on with the first audio page: the decoder never meets header bytes.
  for (const char* complaint : {"WARNING", "Corrupt", "FAILED", "ERROR"})
    EXPECT_FALSE(log.Contains(complaint)) << log.text();
}

// A file as outside encoders write them, its comment longer than the slot's two blocks (a long
// text, an embedded picture): the voice waits for the headers and plays.
TEST_F(OggVoiceTest, AStreamWhoseCommentPassesTheSlotsTwoBlocksPlays) {
  u32 header = AddOgg(2, 2.0, 100000);
  LoadFiles();
  Start(1, header);
  MemoryVoice* voice = VoiceOf(1);
  ASSERT_NE(voice, nullptr);
  std::vector<s16> left = Channel(Play(voice, 2), 0);  // 1.49 s
  // Must stop the test here when nothing was played: begin() + 2000 on an empty vector would be
  // out of range.
  ASSERT_FALSE(left.empty()) << log.text();
  EXPECT_LT(LongestSilence(std::vector<s16>(left.begin() + 2000, left.end())), 4u);
  EXPECT_NEAR(CrossingRate(left, 44100.0), 440.0, 5.0);
  for (const char* complaint : {"WARNING", "Corrupt", "FAILED", "ERROR"})
    EXPECT_FALSE(log.Contains(complaint)) << log.text();
}

TEST_F(OggVoiceTest, AMonoStreamPlaysOnBothChannels) {
  u32 header = AddOgg(1, 1.0);
  LoadFiles();
  Start(1, header);
  // The tone has 44,100 frames and the two refills take about 65,500, so the play runs well past
  // its end.
  std::vector<s16> pcm = Play(VoiceOf(1), 2);  // 1.49 s
  std::vector<s16> left = Channel(pcm, 0);
  EXPECT_EQ(left, Channel(pcm, 1));
  // Only the first 40,000 samples are measured, all inside the tone; the silence after it would
  // pull the rate below 440.
  EXPECT_NEAR(CrossingRate(std::vector<s16>(left.begin(), left.begin() + 40000), 44100.0), 440.0, 5.0);
  // Past the tone's end the rest is silence.
  EXPECT_EQ(LongestSilence(left), left.size() - 44100) << "ends at " << left.size() - LongestSilence(left);
}

// IMA ADPCM -------------------------------------------------------------------------------------------

TEST_F(VoiceTest, AHandBuiltAdpcmBlockDecodesToKnownSamplesThenSilence) {
  // First sample 1000 at step index 0, then the codes 7, 15, 0; the frame count ends it mid-fill.
  const u8 block[8] = {0xE8, 0x03, 0, 0, 0xF7, 0x00, 0x00, 0x00};
  // Taken before the append, since the bank's old size is the offset of the new data.
  u32 data = u32(bank.size());
  bank.append(reinterpret_cast<const char*>(block), sizeof block);
  WaveHeader adpcm = MakeWaveHeader(WAVECODING_IMAADPCM, 1, 22050, data, sizeof block);
  adpcm.bitsPerSample = 4;
  adpcm.adpcmBlockSize = 8;
  // The block header itself holds the first sample, and the 4 bytes after it hold two codes each:
  // 1 + 4 * 2 = 9.
  adpcm.adpcmSamplesPerBlock = 9;
  // Only 4 of the block's 9 samples belong to the wave; the other five must come out as silence,
  // not as decoded padding.
  adpcm.frameCount = 4;
  adpcm.pcmSize = 18;
  u32 header = AddHeader(adpcm);
  LoadFiles();
  Start(1, header);
  MemoryVoice* voice = VoiceOf(1);
  ASSERT_NE(voice, nullptr);
  synth.Pump();
  std::vector<s16> samples(9);
  // Asserted before the copy, which reads 18 bytes whatever the output holds.
  ASSERT_EQ(voice->output.size(), 18u);
  memcpy(samples.data(), voice->output.data(), 18);
  // The low half of 0xF7 comes first. Step 7, code 7: 0 + 7 + 3 + 1 = 11, giving 1011 and index 8.
  // Step 16, code 15: -(2 + 16 + 8 + 4) = -30, giving 981 and index 16. Step 34, code 0: 34 / 8 =
  // 4, giving 985.
  EXPECT_EQ(samples, (std::vector<s16>{1000, 1011, 981, 985, 0, 0, 0, 0, 0}));
}

TEST_F(VoiceTest, AStreamedAdpcmWaveRefillsWhereTheLastFillStopped) {
  constexpr u32 BlockSize = 256;
  // A 256-byte block has a 4-byte header with one sample and 252 bytes of two codes each, 505
  // samples in all. 32 blocks make one refill of 16,160 samples, and three of those make 48,480.
  std::vector<s16> tone(3 * 32 * (2 * BlockSize - 7));  // three stream blocks
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = s16(12000 * std::sin(double(i) * 0.05));
  ImaAdpcmCoded coded = EncodeImaAdpcm(tone, BlockSize);
  stream.assign(512, '\0');
  stream += coded.bytes;
  WaveHeader adpcm =
      MakeWaveHeader(WAVECODING_IMAADPCM | WaveHeader::StreamedBit, 1, 22050, 512, u32(coded.bytes.size()));
  adpcm.bitsPerSample = 4;
  adpcm.adpcmBlockSize = BlockSize;
  adpcm.adpcmSamplesPerBlock = 2 * BlockSize - 7;
  adpcm.frameCount = u32(tone.size());
  u32 header = AddHeader(adpcm);
  LoadFiles();
  Start(1, header);
  std::vector<s16> played = Play(VoiceOf(1), 5);
  // The comparison uses the encoder's own decoding, not the tone, because ADPCM is lossy. Zeros
  // fill the two refills that lie past the wave's end.
  std::vector<s16> expected = coded.decoded;
  expected.resize(played.size(), 0);
  ASSERT_EQ(played.size(), 5u * 16160u);
  // An exact match over all refills: a fill that resumed at the wrong block would differ from that
  // sample on.
  auto differ = std::mismatch(played.begin(), played.end(), expected.begin());
  EXPECT_EQ(differ.first, played.end()) << "first difference at sample " << differ.first - played.begin();
}

// PCM ---------------------------------------------------------------------------------------------------

TEST_F(VoiceTest, StaticPcmIsCopiedAndEightBitDataWidened) {
  const std::vector<s16> wide = {-32768, -1, 0, 1, 32767, 1234};
  u32 wideData = u32(bank.size());
  bank.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  const u8 narrow[4] = {0, 128, 255, 129};
  u32 narrowData = u32(bank.size());
  bank.append(reinterpret_cast<const char*>(narrow), sizeof narrow);
  u32 sixteen = AddHeader(MakeWaveHeader(WAVECODING_PCM, 1, 22050, wideData, u32(wide.size() * 2)));
  WaveHeader eightBit = MakeWaveHeader(WAVECODING_PCM, 1, 22050, narrowData, sizeof narrow);
  eightBit.bitsPerSample = 8;
  // The size after widening, not the size in the bank: 4 bytes of 8-bit data become 8 bytes of
  // output.
  eightBit.pcmSize = 2 * sizeof narrow;
  u32 eight = AddHeader(eightBit);
  LoadFiles();
  Start(1, sixteen);
  Start(2, eight);
  synth.Pump();
  auto samples = [](MemoryVoice* voice) {
    std::vector<s16> out(voice->output.size() / 2);
    memcpy(out.data(), voice->output.data(), voice->output.size());
    return out;
  };
  EXPECT_EQ(samples(VoiceOf(1)), wide);
  // 8-bit PCM is unsigned with its zero at 128, so each byte becomes (b - 128) * 256: 0 gives
  // -32768, 255 gives 32512 and 129 gives 256.
  EXPECT_EQ(samples(VoiceOf(2)), (std::vector<s16>{-32768, 0, 32512, 256}));
  EXPECT_TRUE(VoiceOf(1)->IsStarted());
}

TEST_F(VoiceTest, AStreamedPcmWaveEndsInSilence) {
  // One 64 KB block and a short one of 8 KB: 36,864 samples, while the four refills take 65,536.
  constexpr u32 Length = 0x10000 + 0x2000;
  stream.assign(1024, '\0');
  for (u32 i = 0; i < Length / 2; ++i) {
    // Setting the low bit keeps every sample non-zero, so data can't be mistaken for the silence
    // expected after the end.
    s16 sample = s16(i | 1);
    stream.append(reinterpret_cast<const char*>(&sample), 2);
  }
  u32 header = AddHeader(MakeWaveHeader(WAVECODING_PCM | WaveHeader::StreamedBit, 1, 22050, 1024, Length));
  LoadFiles();
  Start(1, header);
  std::vector<s16> played = Play(VoiceOf(1), 4);
  ASSERT_EQ(played.size(), 4u * 0x4000u);
  for (u32 i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], i < Length / 2 ? s16(i | 1) : 0) << i;
}

TEST_F(VoiceTest, AStreamedStartWithoutAFreeStreamSlotIsDroppedWithALineAndCounted) {
  stream.assign(1000, '\x40');
  u32 streamed = AddHeader(MakeWaveHeader(WAVECODING_PCM | WaveHeader::StreamedBit, 1, 22050, 16, 900));
  LoadFiles();
  // With a single slot the first streamed voice takes it, and the second start has to fail for
  // want of a slot although its wave is sound.
  synth.Streamer()->SetSlotCount(1);
  Start(1, streamed);
  Start(2, streamed);
  EXPECT_NE(VoiceOf(1), nullptr);
  EXPECT_EQ(VoiceOf(2), nullptr);
  EXPECT_EQ(synth.TakeDroppedStartCount(), 1);
  EXPECT_TRUE(log.Contains("sound 2 dropped: no stream slot or device buffer for its voice")) << log.text();
}

TEST_F(VoiceTest, ReplacingTheSceneFilesStopsTheVoicesThatReadThem) {
  bank.append(400, '\x30');
  u32 header = AddHeader(MakeWaveHeader(WAVECODING_PCM, 1, 22050, 16, 400));
  stream.assign(1000, '\x40');
  u32 streamed = AddHeader(MakeWaveHeader(WAVECODING_PCM | WaveHeader::StreamedBit, 1, 22050, 16, 900));
  LoadFiles();
  Start(1, header);
  Start(2, streamed);
  ASSERT_NE(VoiceOf(1), nullptr);
  ASSERT_NE(VoiceOf(2), nullptr);
  // A new stream file: the streamed voice goes, the static one plays on.
  synth.SetStreamFileName(0, dir.File("streams.wav").c_str());
  // The stream file is replaced before the headers because new headers end both voices, which
  // would hide that this step ends only the streamed one.
  EXPECT_EQ(VoiceOf(2), nullptr);
  EXPECT_NE(VoiceOf(1), nullptr);
  // New headers: every voice held a header of the old block.
  synth.LoadWaveHeaderFile(u32(headers.size()), dir.File("headers.bin").c_str());
  EXPECT_EQ(VoiceOf(1), nullptr);
}

// Panning and conversions --------------------------------------------------------------------------------

struct PanCase {
  const char* name;
  float source[3];
  // Negative for a source on the listener's left, positive on the right, with 1000 as the full
  // deflection.
  s32 pan;
  // The volume left in the record after the call, from a start of 100.
  float volume;
};

class PanTest : public VoiceTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PanTest, PansByDirectionAndDistance) {
  // The listener stands at the origin, its rows pointing front along z, up along y and right along
  // x, so a source's x alone moves the pan.
  SynthCmdUpdateListener listener{{SYNTHCMD_UPDATELISTENER, 68}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {0, 0, 0}, {}};
  synth.GetListener()->Update(listener);
  SynthCmdStartSound3D record{};
  memcpy(record.position, GetParam().source, sizeof record.position);
  record.minDistance = 10.0f;
  record.common.volume = 100.0f;
  auto* voice = static_cast<MemoryVoice*>(synth.GetVoice(0));
  // The call also writes the attenuated volume back into the record, so the volume is checked
  // after it.
  EXPECT_EQ(voice->ComputePan3D(&record), GetParam().pan);
  EXPECT_FLOAT_EQ(record.common.volume, GetParam().volume);
}

// Inside the minimum distance of 10 the pan grows with the distance and the volume stays: x = -5
// gives 5 / 10 * 1000 = 500 to the left. Beyond it the pan is full and the volume falls as 10 / 20
// * 100 = 50. The 999 is the value as computed, one short of full.
INSTANTIATE_TEST_SUITE_P(Positions, PanTest,
                         ::testing::Values(PanCase{"StraightAhead", {0, 0, 10}, 0, 100.0f},
                                           PanCase{"FullAtTheMinimumDistance", {-10, 0, 0}, -1000, 100.0f},
                                           PanCase{"HalfwayToTheMinimumDistance", {-5, 0, 0}, -500, 100.0f},
                                           PanCase{"QuieterBeyondIt", {20, 0, 0}, 999, 50.0f}),
                         [](const ::testing::TestParamInfo<PanCase>& info) { return info.param.name; });

// Volume 10 is a tenth of full scale, 2000 * log10(0.1) = -2000 millibels; volumes above 100 are
// held at 0 and volume 0 gives the floor. Pitch is in cents: 1200 is an octave and doubles the
// frequency.
TEST(SynthConversions, VolumeToMillibelsAndPitchToFrequency) {
  EXPECT_EQ(ZSynthWintel::VolumeToMillibels(100.0f), 0);
  EXPECT_EQ(ZSynthWintel::VolumeToMillibels(10.0f), -2000);
  EXPECT_EQ(ZSynthWintel::VolumeToMillibels(0.0f), -10000);
  EXPECT_EQ(ZSynthWintel::VolumeToMillibels(250.0f), 0);
  EXPECT_EQ(ZSynthWintel::PitchToFrequency(44100, 1200), 88200);
  EXPECT_EQ(ZSynthWintel::PitchToFrequency(44100, -1200), 22050);
  EXPECT_EQ(ZSynthWintel::PitchToFrequency(44100, 0), 44100);
}

TEST_F(VoiceTest, EaxWithoutSupportStaysOff) {
  EXPECT_FALSE(synth.SetUseEax(true));
  EXPECT_FALSE(synth.GetUseEax());
}

// Damaged files --------------------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  // A part of the log line that the damage must produce.
  const char* logged;
  bool voiceMade;  // the voice is made but stays silent
};

class DamagedWaveTest : public OggVoiceTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedWaveTest, DropsOrSilencesTheVoiceWithALogLine) {
  // In place before the files are loaded, so a fatal call from loading, starting or pumping is
  // counted.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  std::string name = GetParam().name;
  u32 header = 0;
  u32 headerSize = 0;
  if (name == "TruncatedHeaderFile") {
    header = AddHeader(MakeWaveHeader(WAVECODING_PCM, 1, 22050, 16, 0));
    // The size passed to LoadFiles claims 100 bytes more than the header file has. The whole load
    // is refused, so the start finds no headers at all.
    headerSize = u32(headers.size()) + 100;
  } else if (name == "DataPastTheBank") {
    bank.append(1000, '\x40');
    // The bank already holds 16 bytes, so with 1000 appended this wave runs one byte past its end.
    header = AddHeader(MakeWaveHeader(WAVECODING_PCM, 1, 22050, 16, 1001));
  } else if (name == "TruncatedOgg") {
    std::string ogg = EncodeOggTone(2, 44100, 0.5, 440.0);
    // The first 1000 bytes break off inside the Ogg headers, before any audio.
    stream = ogg.substr(0, 1000);
    header = AddHeader(MakeWaveHeader(Ogg, 2, 44100, 0, 1000));
    stream.insert(0, 4096, '\0');
    // The header was made for offset 0, and the stream has since been moved back by 4096 bytes, so
    // the offset is patched in place: 00 10 00 00 is 0x1000 in little-endian order.
    memcpy(&headers[header + offsetof(WaveHeader, dataOffset)], "\x00\x10\x00\x00", 4);
  } else {
    header = AddOgg(2, 0.5);
    // 100 of the 2000 bytes cut are the filler AddOgg put after the wave, so 1900 bytes of the
    // wave itself are gone.
    stream.resize(stream.size() - 2000);  // the stream file ends inside the wave
  }
  LoadFiles(headerSize);
  Start(1, header);
  MemoryVoice* voice = VoiceOf(1);
  synth.Pump(5);
  EXPECT_EQ(voice != nullptr, GetParam().voiceMade);
  if (voice) {
    EXPECT_FALSE(voice->IsReady());
    // Every byte still at 0x55 means the voice wrote nothing at all, not even zeros.
    EXPECT_TRUE(std::all_of(voice->output.begin(), voice->output.end(), [](u8 b) { return b == 0x55; }));
  }
  EXPECT_TRUE(log.Contains(GetParam().logged)) << log.text();
  EXPECT_EQ(hook.calls(), 0);
}

// A voice is made only for the truncated Ogg: its data range lies inside the stream file, so the
// damage shows first in the decoder. The other three are found from sizes before a voice is made.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedWaveTest,
    ::testing::Values(DamageCase{"TruncatedHeaderFile", "dropped: no wave headers are loaded", false},
                      DamageCase{"DataPastTheBank", "dropped: its data lies past the wave bank", false},
                      DamageCase{"TruncatedOgg", "Corrupt secondary header.", true},
                      DamageCase{"StreamFileShorterThanItsHeader",
                                 "dropped: its data lies past the stream file", false}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
