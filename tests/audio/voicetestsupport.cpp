#include "tests/audio/voicetestsupport.h"

#include <algorithm>
#include <cstring>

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
  header.pcmSize = storedSize;
  return header;
}

namespace {

constexpr int StepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int IndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One sample coded against the predictor; predictor and index move as a decoder's would.
u32 EncodeSample(int sample, int* predictor, int* index) {
  int step = StepTable[*index];
  int difference = sample - *predictor;
  u32 code = difference < 0 ? 8 : 0;
  difference = std::abs(difference);
  int reconstructed = step >> 3;
  for (u32 bit = 4, part = step; bit; bit >>= 1, part >>= 1) {
    if (difference >= int(part)) {
      code |= bit;
      difference -= part;
      reconstructed += part;
    }
  }
  *predictor = std::clamp(code & 8 ? *predictor - reconstructed : *predictor + reconstructed, -32768, 32767);
  *index = std::clamp(*index + IndexAdjust[code & 7], 0, 88);
  return code;
}

}  // namespace

ImaAdpcmCoded EncodeImaAdpcm(const std::vector<s16>& samples, u32 blockSize) {
  ImaAdpcmCoded coded;
  u32 perBlock = 2 * blockSize - 7;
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
        size_t at = start + 1 + word * 8 + nibble;
        codes |= EncodeSample(at < samples.size() ? samples[at] : 0, &predictor, &index) << (4 * nibble);
        coded.decoded.push_back(s16(predictor));
      }
      coded.bytes.append(reinterpret_cast<const char*>(&codes), 4);
    }
  }
  return coded;
}
