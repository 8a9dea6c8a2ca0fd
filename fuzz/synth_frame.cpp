// Arbitrary bytes as a command frame for the recording synth, with a wave header block taken from
// the input's start: the synth must execute or refuse every record without reading or writing
// outside the frame, the header block or the reply frame, and leave the frame consumed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "fuzz/fuzzenvironment.h"
#include "tests/audio/recordingsynth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  // The first two bytes give the header block's length; the header block, then the frame follow.
  size_t headerSize = size >= 2 ? size_t(data[0] | (data[1] << 8)) : 0;
  size_t rest = size >= 2 ? size - 2 : 0;
  if (headerSize > rest) headerSize = rest;
  const uint8_t* headers = data + (size >= 2 ? 2 : 0);
  // A copy of exactly the frame's size, so that any read past it is caught.
  std::vector<u8> frame(headers + headerSize, headers + rest);

  ZSynthHandOver::CreateModuleEvents();
  RecordingSynth synth;
  synth.SetVoiceCount(6);
  if (!synth.Initialize()) return 0;
  synth.SetCmdFrame(frame.data(), u32(frame.size()));
  u8* block = nullptr;
  if (headerSize) {
    block = static_cast<u8*>(EngineAlloc(headerSize));
    memcpy(block, headers, headerSize);
  }
  synth.GiveWaveHeaders(block, u32(headerSize));
  synth.ProcessCmdFrame();
  synth.Update();
  synth.Close();
  return 0;
}
