// Arbitrary bytes as one streamed Ogg Vorbis wave: the decoder opens it through a stream slot (its
// headers as the slot delivers them) and decodes until the stream ends. It must never call the fatal-error
// hook, read outside the ring or write past the output it was given, whatever the pages and headers hold.
#include <cstdint>
#include <vector>

#include "engine/audio/synth/zvorbisstream.h"
#include "fuzz/fuzzenvironment.h"
#include "tests/audio/memorystreamer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  if (size == 0) return 0;
  MemoryStreamer streamer(std::string(reinterpret_cast<const char*>(data), size));
  ZSoundStream* stream = streamer.OpenStream(0, u32(size), 0x8000);
  stream->SetLooping(size % 3 == 0);  // loops wrap to the restart offset
  stream->ResetBlocks(ZSoundStream::RESTART);
  streamer.ServiceStreams();
  ZVorbisStream vorbis;
  vorbis.SetSource(stream);
  // Headers longer than the slot's ring are taken as it refills.
  for (int tries = 0; tries < 16 && !vorbis.Open() && !vorbis.IsBroken(); ++tries) streamer.ServiceStreams();
  if (!vorbis.IsOpen()) return 0;
  std::vector<u8> output(0x4002);  // an odd size: whole frames only
  for (int pass = 0; pass < 64 && !stream->HasEnded(); ++pass) {
    u32 written = 0;
    vorbis.Run(output.data(), u32(output.size()), &written);
    streamer.ServiceStreams();
  }
  return 0;
}
