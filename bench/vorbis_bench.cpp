// Decoding a minute of 44.1 kHz stereo Ogg Vorbis to 16-bit PCM: the voices' decoder (ZVorbisStream
// fed through a stream slot) against the reference library's vorbisfile reading the same bytes
// from memory. Both run the whole stream; bytes per second are reported with each.
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "engine/audio/synth/zvorbisstream.h"
#include "fuzz/fuzzenvironment.h"
#include "tests/audio/memorystreamer.h"
#include "tools/scenewriter/oggwriter.h"

namespace {

const std::string& Minute() {
  static const std::string ogg = EncodeOggTone(2, 44100, 60.0, 440.0);
  return ogg;
}

void Engine(benchmark::State& state) {
  MemoryStreamer streamer(Minute());
  std::vector<u8> output(0x20000);
  u64 decoded = 0;
  for (auto _ : state) {
    ZSoundStream* stream = streamer.OpenStream(0, u32(Minute().size()), 0x8000);
    stream->ResetBlocks(ZSoundStream::RESTART);
    streamer.ServiceStreams();
    ZVorbisStream vorbis;
    vorbis.SetSource(stream);
    vorbis.Open();
    for (;;) {
      // The slot reads ahead as the sound thread's service would between fills.
      streamer.ServiceStreams();
      u32 written = 0;
      int answer = vorbis.Run(output.data(), u32(output.size()), &written);
      decoded += written;
      if (answer != ZVorbisStream::RUN_FULL && stream->HasEnded()) break;
    }
    benchmark::DoNotOptimize(output.data());
    stream->Release();
  }
  state.SetBytesProcessed(s64(decoded));
}

struct MemoryFile {
  const std::string* bytes;
  size_t position;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  size_t bytes = std::min(size * count, file->bytes->size() - file->position);
  memcpy(out, file->bytes->data() + file->position, bytes);
  file->position += bytes;
  return size ? bytes / size : 0;
}

void Reference(benchmark::State& state) {
  std::vector<char> output(0x20000);
  u64 decoded = 0;
  for (auto _ : state) {
    MemoryFile file{&Minute(), 0};
    OggVorbis_File vorbis;
    ov_open_callbacks(&file, &vorbis, nullptr, 0, ov_callbacks{ReadMemory, nullptr, nullptr, nullptr});
    int section = 0;
    long got = 0;
    while ((got = ov_read(&vorbis, output.data(), int(output.size()), 0, 2, 1, &section)) > 0)
      decoded += u64(got);
    benchmark::DoNotOptimize(output.data());
    ov_clear(&vorbis);
  }
  state.SetBytesProcessed(s64(decoded));
}

BENCHMARK(Engine)->Name("VorbisMinute/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(Reference)->Name("VorbisMinute/reference")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  FuzzCoreOnce();  // the quiet log channel and the memory system
  return RunWithRatios(argc, argv);
}
