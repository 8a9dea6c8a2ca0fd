/*
 * Drives a synth on the test's own thread from written wave files to collected samples. A test
 * fills the headers, bank and stream strings, LoadFiles writes them out and loads them, Start
 * passes a start record through the shared command frame, and Play pumps the synth while acting as
 * the playing device. The encoder at the end supplies coded blocks together with the samples a
 * decoder gives back for them.
 */
#include "tests/audio/voicetestsupport.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/synth/zimaadpcmdecoder.h"

VoiceTest::VoiceTest() {
  synth.SetVoiceCount(4);
  EXPECT_TRUE(synth.Initialize());
}

VoiceTest::~VoiceTest() { synth.Close(); }

u32 VoiceTest::AddHeader(const WaveHeader& header) {
  u32 offset = u32(headers.size());
  headers.append(reinterpret_cast<const char*>(&header), sizeof header);
  return offset;
}

void VoiceTest::LoadFiles(u32 headerSize, u32 bankSize) {
  dir.Write("headers.bin", headers);
  dir.Write("bank.bin", bank);
  dir.Write("streams.wav", stream);
  synth.SetStreamFileName(0, dir.File("streams.wav").c_str());
  synth.LoadWaveHeaderFile(headerSize ? headerSize : u32(headers.size()), dir.File("headers.bin").c_str());
  synth.LoadWaveBankFile(bankSize ? bankSize : u32(bank.size()), dir.File("bank.bin").c_str());
}

void VoiceTest::Start(u32 soundId, u32 header, bool looping) {
  SynthCmdStartSound2D record{};
  record.common.head = SynthCmdHead{SYNTHCMD_STARTSOUND2D, sizeof record};
  record.common.startRequest = 1;
  record.common.chain = -1;
  record.common.priority = 1;
  record.common.looping = looping;
  record.common.soundId = soundId;
  record.common.waveHeader = header;
  record.common.voiceMode = SYNTHVOICE_2D;
  record.common.volume = 100.0f;
  ZSynthFrameWriter frame(ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize);
  frame.Begin();
  ASSERT_TRUE(frame.Append(record));
  synth.ProcessCmdFrame();
}

MemoryVoice* VoiceTest::VoiceOf(u32 soundId) {
  for (int i = 0; i < synth.GetVoiceCount(); ++i) {
    ZSoundBuffer* voice = synth.GetVoice(i);
    if (voice && voice->IsActive() && voice->GetSoundId() == soundId) return static_cast<MemoryVoice*>(voice);
  }
  return nullptr;
}

std::vector<s16> VoiceTest::Play(MemoryVoice* voice, int halves) {
  std::vector<s16> pcm;
  for (int guard = 0; guard < 50 && !voice->IsReady(); ++guard) synth.Pump();
  EXPECT_TRUE(voice->IsReady());
  if (!voice->IsReady()) return pcm;
  // Lengths are in bytes: a half of 4,000 bytes adds 2,000 samples to pcm, hence the half / 2 in
  // the resize.
  u32 half = voice->GetBufferLength() / 2;
  for (int i = 0; i < halves; ++i) {
    // While the half plays, the stream reads ahead.
    synth.Pump(2);
    u32 at = (i % 2) * half;
    size_t size = pcm.size();
    pcm.resize(size + half / 2);
    memcpy(pcm.data() + size, voice->output.data() + at, half);
    // The device moves on into the other half; the voice refills this one.
    voice->SetPosition(at == 0 ? half : 0);
    synth.Pump();
  }
  return pcm;
}

WaveHeader MakeWaveHeader(u32 format, u32 channels, u32 rate, u32 dataOffset, u32 storedSize) {
  WaveHeader header{};
  header.format = format;
  header.sampleRate = rate;
  header.bitsPerSample = 16;
  header.channels = channels;
  header.dataOffset = dataOffset;
  header.storedSize = storedSize;
  // Equal sizes fit uncompressed samples; a coding that decodes to more bytes needs its own
  // pcmSize set afterwards.
  header.pcmSize = storedSize;
  return header;
}

namespace {

// One sample coded against the predictor; predictor and index move as a decoder's would.
u32 EncodeSample(int sample, int* predictor, int* index) {
  int step = ImaAdpcmStepTable[*index];
  int difference = sample - *predictor;
  u32 code = difference < 0 ? 8 : 0;
  difference = std::abs(difference);
  // A decoder adds this eighth of the step whatever the code bits are, so it counts from the
  // start.
  int reconstructed = step >> 3;
  for (u32 bit = 4, part = step; bit; bit >>= 1, part >>= 1) {
    // With a step of 7 and a difference of 10 the parts are 7, 3 and 1: the first two are taken,
    // which gives code 6 and a reconstructed difference of 10.
    if (difference >= int(part)) {
      code |= bit;
      difference -= part;
      reconstructed += part;
    }
  }
  *predictor = std::clamp(code & 8 ? *predictor - reconstructed : *predictor + reconstructed, -32768, 32767);
  *index = std::clamp(*index + ImaAdpcmIndexAdjust[code & 7], 0, 88);
  return code;
}

}  // namespace

ImaAdpcmCoded EncodeImaAdpcm(const std::vector<s16>& samples, u32 blockSize) {
  ImaAdpcmCoded coded;
  // The 4-byte block head holds one sample and each byte after it two: a block of 36 bytes gives 1
  // + 2 * 32 = 65.
  u32 perBlock = 2 * blockSize - 7;
  // The step index runs on from block to block, while the predictor restarts at each block's first
  // sample.
  int index = 0;
  for (size_t start = 0; start < samples.size(); start += perBlock) {
    int predictor = samples[start];
    s16 first = s16(predictor);
    coded.bytes.append(reinterpret_cast<const char*>(&first), 2);
    coded.bytes.push_back(char(index));
    coded.bytes.push_back('\0');
    coded.decoded.push_back(first);
    for (u32 word = 0; word < blockSize / 4 - 1; ++word) {
      u32 codes = 0;
      for (u32 nibble = 0; nibble < 8; ++nibble) {
        // Samples past the end are coded as 0 to fill the last block; the first of eight lands in
        // the lowest four bits.
        size_t at = start + 1 + word * 8 + nibble;
        codes |= EncodeSample(at < samples.size() ? samples[at] : 0, &predictor, &index) << (4 * nibble);
        coded.decoded.push_back(s16(predictor));
      }
      coded.bytes.append(reinterpret_cast<const char*>(&codes), 4);
    }
  }
  return coded;
}
