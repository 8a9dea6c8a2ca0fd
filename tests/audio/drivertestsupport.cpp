/*
 * Makes test tones, writes them out as the header and bank files a synth loads, and builds the
 * command records that play them. The functions at the end measure the recorded output, so a test
 * can compare loudness, pitch and the two stereo sides by number.
 */
#include "tests/audio/drivertestsupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Returns the byte offset of the new header, which start records use as their wave. For example,
// 0.5 seconds at 44100 in stereo gives 22050 frames and 88200 bytes. The peak of 16000 stays well
// inside 16 bits, and every channel gets the same sample.
u32 DriverTest::AddTone(u32 rate, double hertz, double seconds, int channels) {
  u32 frames = u32(rate * seconds);
  u32 dataOffset = u32(bank.size());
  for (u32 i = 0; i < frames; ++i) {
    s16 sample = s16(std::lrint(16000.0 * std::sin(2.0 * M_PI * hertz * i / rate)));
    for (int c = 0; c < channels; ++c) bank.append(reinterpret_cast<const char*>(&sample), 2);
  }
  WaveHeader header{};
  header.format = WAVECODING_PCM;
  header.sampleRate = rate;
  header.bitsPerSample = 16;
  header.channels = u32(channels);
  header.dataOffset = dataOffset;
  header.storedSize = header.pcmSize = frames * 2 * u32(channels);
  header.frameCount = frames;
  u32 offset = u32(headers.size());
  headers.append(reinterpret_cast<const char*>(&header), sizeof header);
  return offset;
}

// The files are a snapshot, so tones have to be added before this call to reach the synth.
void DriverTest::LoadFiles(ZSynth* synth) {
  dir.Write("headers.bin", headers);
  dir.Write("bank.bin", bank);
  EXPECT_TRUE(synth->LoadWaveHeaderFile(u32(headers.size()), dir.File("headers.bin").c_str()));
  EXPECT_TRUE(synth->LoadWaveBankFile(u32(bank.size()), dir.File("bank.bin").c_str()));
}

namespace {

SynthCmdStartSound Common(u32 type, u32 size, u32 soundId, u32 header, u32 mode) {
  SynthCmdStartSound common{};
  common.head = SynthCmdHead{type, size};
  common.startRequest = 1;
  common.chain = -1;
  common.priority = 1;
  common.soundId = soundId;
  common.waveHeader = header;
  common.voiceMode = mode;
  common.volume = 100.0f;
  return common;
}

}  // namespace

SynthCmdStartSound2D DriverTest::Start2D(u32 soundId, u32 header, s32 pan, s32 pitch) {
  SynthCmdStartSound2D record{};
  record.common = Common(SYNTHCMD_STARTSOUND2D, sizeof record, soundId, header, SYNTHVOICE_2D);
  record.common.pitch = pitch;
  record.pan = pan;
  return record;
}

SynthCmdStartSound3D DriverTest::Start3D(u32 soundId, u32 header, float x, float y, float z,
                                         float minDistance, float maxDistance, u32 mode) {
  SynthCmdStartSound3D record{};
  record.common = Common(SYNTHCMD_STARTSOUND3D, sizeof record, soundId, header, mode);
  record.position[0] = x;
  record.position[1] = y;
  record.position[2] = z;
  record.minDistance = minDistance;
  record.maxDistance = maxDistance;
  // Inner and outer cone both span the full circle, so the direction the source faces does not
  // change its loudness.
  record.coneInside = record.coneOutside = 360.0f;
  record.cone[2] = 1.0f;
  return record;
}

SynthCmdUpdateListener DriverTest::ListenerAtOrigin() {
  SynthCmdUpdateListener record{};
  record.head = SynthCmdHead{SYNTHCMD_UPDATELISTENER, sizeof record};
  const float rows[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  memcpy(record.orientation, rows, sizeof rows);
  return record;
}

// Each chain is bracketed by its own begin and end, and the whole list by another pair. Chains
// {0.5} and {1, 0.2} give nine records: 1 + 3 + 4 + 1. An empty list still sends the outer pair.
void DriverTest::AddOcclusionChains(const std::vector<std::vector<float>>& chains) {
  AddPlain(SYNTHCMD_STARTCHAINS);
  for (const std::vector<float>& chain : chains) {
    Add(SynthCmdChainBegin{{SYNTHCMD_CHAINBEGIN, sizeof(SynthCmdChainBegin)}, 0, 0});
    for (float openness : chain)
      Add(SynthCmdFilterValue{{SYNTHCMD_FILTEROCCL, sizeof(SynthCmdFilterValue)}, 0, openness, 0});
    AddPlain(SYNTHCMD_CHAINEND);
  }
  AddPlain(SYNTHCMD_FILTERCHAINSEND);
}

void DriverTest::Run(ZSynth* synth) {
  synth->ProcessCmdFrame();
  synth->Update();
}

// Samples are interleaved, so side 0 takes the even places and side 1 the odd ones.
std::vector<s16> Side(const std::vector<s16>& stereo, int side) {
  std::vector<s16> one;
  for (size_t i = size_t(side); i < stereo.size(); i += 2) one.push_back(stereo[i]);
  return one;
}

// Cuts the silence at both ends and keeps zeros in between: 0, 0, 3, 0, 5, 0 becomes 3, 0, 5.
// All-silent input gives an empty result.
std::vector<s16> Heard(const std::vector<s16>& samples) {
  auto sounding = [](s16 sample) { return sample != 0; };
  auto first = std::find_if(samples.begin(), samples.end(), sounding);
  auto last = std::find_if(samples.rbegin(), samples.rend(), sounding).base();
  return first < last ? std::vector<s16>(first, last) : std::vector<s16>();
}

double Rms(const std::vector<s16>& samples) {
  double sum = 0.0;
  for (s16 sample : samples) sum += double(sample) * sample;
  return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Counts only the steps from negative to non-negative, one per cycle of a plain tone. At 44100
// samples a second, 100 of them in 4410 samples give 1000 Hz. The input must not be empty.
double CrossingRate(const std::vector<s16>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
  return crossings * 44100.0 / double(samples.size());
}

// Positive when a is the louder; twice the level gives about 6 dB. Both need some sound in them
// for a finite result.
double DecibelsOf(const std::vector<s16>& a, const std::vector<s16>& b) {
  return 20.0 * std::log10(Rms(a) / Rms(b));
}
