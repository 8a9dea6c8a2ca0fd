/*
 * Puts the audio tests on a known footing and moves records between them and the synth. The base
 * fixture resets the state that outlives a test, then the synth fixture opens a synth and gives it
 * a block of wave headers. Commands are appended to a shared frame, and replies are read from
 * another and handed back.
 */
#include "tests/audio/audiotestsupport.h"

#include "engine/audio/synth/zsoundbuffer.h"
#include "engine/zstdlib/ccom.h"

namespace {

// Mono 16-bit at 22050 frames a second, so 22050 frames last one second. A data offset of 0 stands
// for a wave without data.
WaveHeader MakeHeader(u32 format, u32 dataOffset) {
  WaveHeader header{};
  header.format = format;
  header.sampleRate = 22050;
  header.bitsPerSample = 16;
  header.channels = 1;
  header.dataOffset = dataOffset;
  header.frameCount = 22050;
  return header;
}

}  // namespace

AudioTest::AudioTest() {
  GlobalCom.Clear();
  system = new AudioTestSystem();
  SynthLog().Take();
  RecordingSynth::Info() = RecordingSynth::DefaultInfo();
  RecordingSynth::probeAnswer = true;
  RecordingSynth::initAnswer = true;
  ZSynthHandOver::CreateModuleEvents();
  ZSynthHandOver::CreateSynthEvent();
  // Both shared frames are marked as consumed so that nothing left by an earlier test is taken for
  // new records.
  MarkFrameConsumed(ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize);
  MarkFrameConsumed(ZSynthHandOver::ReplyFrameBuffer(), SynthReplyFrameSize);
}

AudioTest::~AudioTest() { delete system; }

void AudioTest::GiveWaveHeaders(ZSynth* synth) {
  constexpr u32 Size = 0xC0;
  auto* block = static_cast<u8*>(EngineAlloc(Size));
  memset(block, 0, Size);
  // Start records name a wave by its byte offset in this block. Each header has 0x30 bytes of
  // room, and the last one starts at 0x90 and must end by 0xC0.
  WaveHeader headers[] = {MakeHeader(WAVECODING_PCM, 16),
                          MakeHeader(WAVECODING_OGGVORBIS | WaveHeader::StreamedBit, 4096),
                          MakeHeader(WAVECODING_PCM, 0)};
  memcpy(block + StaticWave, &headers[0], sizeof(WaveHeader));
  memcpy(block + StreamedWave, &headers[1], sizeof(WaveHeader));
  memcpy(block + WaveWithoutData, &headers[2], sizeof(WaveHeader));
  synth->GiveWaveHeaders(block, Size);
}

std::vector<Reply> AudioTest::TakeReplies() {
  std::vector<Reply> replies;
  if (!ZSynthHandOver::IsReplyReady()) return replies;
  u8* frame = ZSynthHandOver::ReplyFrameBuffer();
  ZSynthFrameReader reader(frame, SynthReplyFrameSize);
  SynthCmdView record;
  while (reader.Next(&record)) {
    SynthCmdWord reply{};
    record.Read(&reply);
    replies.push_back({record.type, reply.value});
  }
  EXPECT_EQ(reader.GetFault(), nullptr);
  // The frame is marked before it is released, because after the release the other side may write
  // to it.
  MarkFrameConsumed(frame, SynthReplyFrameSize);
  ZSynthHandOver::ReleaseReplyBuffer();
  return replies;
}

SynthTest::SynthTest(int voices) {
  synth.SetVoiceCount(voices);
  EXPECT_TRUE(synth.Initialize());
  GiveWaveHeaders(&synth);
}

// The synth closes while the system still exists, as the base destructor deletes that afterwards.
SynthTest::~SynthTest() { synth.Close(); }

void SynthTest::AddStart(u32 soundId, u32 priority, u32 header, u32 startRequest, u32 looping) {
  // The larger 3D record serves both kinds. For a 2D start only the first bytes, up to the 2D
  // size, are appended.
  SynthCmdStartSound3D record{};
  bool threeD = header == StreamedWave;
  u32 size = threeD ? sizeof(SynthCmdStartSound3D) : sizeof(SynthCmdStartSound2D);
  record.common.head = SynthCmdHead{threeD ? SYNTHCMD_STARTSOUND3D : SYNTHCMD_STARTSOUND2D, size};
  record.common.startRequest = startRequest;
  record.common.chain = -1;
  record.common.priority = priority;
  record.common.looping = looping;
  record.common.soundId = soundId;
  record.common.waveHeader = header;
  record.common.voiceMode = threeD ? SYNTHVOICE_3D : SYNTHVOICE_2D;
  record.common.volume = 100.0f;
  ASSERT_TRUE(frame.Append(&record, size));
}

void SynthTest::AddWord(u32 type, u32 value) { ASSERT_TRUE(frame.Append(SynthCmdWord{{type, 12}, value})); }

std::vector<u32> SynthTest::ActiveIds() {
  std::vector<u32> ids;
  for (int i = 0; i < synth.GetVoiceCount(); ++i) {
    ZSoundBuffer* voice = synth.GetVoice(i);
    if (voice && voice->IsActive()) ids.push_back(voice->GetSoundId());
  }
  return ids;
}
