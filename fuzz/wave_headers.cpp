// Arbitrary bytes as a scene's wave header file and wave bank (which also serves as the stream
// file): every 4-byte aligned header offset is started on a memory-driver voice, serviced and
// refilled, then freed. The header checks and the fills must never read outside the header file,
// the bank, the stream or a ring, nor write outside the voice's output.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/zstdlib/zmalloc.h"
#include "fuzz/fuzzenvironment.h"
#include "tests/audio/memorystreamer.h"
#include "tests/audio/memorysynth.h"

namespace {

class FuzzSynth : public MemorySynth {
 public:
  explicit FuzzSynth(std::string stream) : m_stream(std::move(stream)) {}
  bool CreateStreamer() override {
    auto* streamer = new MemoryStreamer(m_stream);
    SetStreamer(streamer);
    return true;
  }

 private:
  std::string m_stream;
};

u8* Copy(const uint8_t* data, size_t size) {
  if (!size) return nullptr;
  auto* block = static_cast<u8*>(EngineAlloc(size));
  memcpy(block, data, size);
  return block;
}

void StartAndPlay(FuzzSynth* synth, u8* frame, u32 header, bool looping) {
  SynthCmdStartSound2D record{};
  record.common.head = SynthCmdHead{SYNTHCMD_STARTSOUND2D, sizeof record};
  record.common.startRequest = 1;
  record.common.looping = looping;
  record.common.soundId = header;
  record.common.waveHeader = header;
  record.common.voiceMode = SYNTHVOICE_2D;
  ZSynthFrameWriter writer(frame, 512);
  writer.Begin();
  writer.Append(record);
  synth->ProcessCmdFrame();
  for (int pass = 0; pass < 6; ++pass) {
    synth->Update();
    for (int i = 0; i < synth->GetVoiceCount(); ++i) {
      auto* voice = static_cast<MemoryVoice*>(synth->GetVoice(i));
      if (voice && voice->IsActive()) voice->SetPosition(pass % 2 ? 0 : voice->GetBufferLength() / 2);
    }
  }
  writer.Begin();
  writer.AppendPlain(SYNTHCMD_REMOVEALL);
  synth->ProcessCmdFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  // The first two bytes give the header file's length; the header file, then the bank follow.
  size_t headerSize = size >= 2 ? size_t(data[0] | (data[1] << 8)) : 0;
  size_t rest = size >= 2 ? size - 2 : 0;
  headerSize = std::min(headerSize, rest);
  const uint8_t* headers = data + (size >= 2 ? 2 : 0);
  const uint8_t* bank = headers + headerSize;
  size_t bankSize = rest - headerSize;

  ZSynthHandOver::CreateModuleEvents();
  ZSynthHandOver::CreateSynthEvent();
  FuzzSynth synth(std::string(reinterpret_cast<const char*>(bank), bankSize));
  synth.SetVoiceCount(2);
  if (!synth.Initialize()) return 0;
  std::vector<u8> frame(512);
  synth.SetCmdFrame(frame.data(), u32(frame.size()));
  synth.GiveWaveHeaders(Copy(headers, headerSize), u32(headerSize));
  synth.GiveWaveBank(Copy(bank, bankSize), u32(bankSize));
  for (u32 offset = 4; offset + sizeof(WaveHeader) <= headerSize && offset <= 64 * 4; offset += 4)
    StartAndPlay(&synth, frame.data(), offset, (offset / 4) % 2 == 1);
  synth.Close();
  return 0;
}
