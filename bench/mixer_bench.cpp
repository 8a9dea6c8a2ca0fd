// Mixing 64 voices (mono and stereo 16-bit at 11,025 to 48,000 Hz, mixed volumes and pans,
// looping) into 44,100 Hz stereo: the sound device's mixer against a plain per-sample loop that
// does the same work frame by frame, voice by voice. Voices mixed per second (a voice for a
// second of output counts one) are reported with each.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/benchratio.h"
#include "platform/dsound/pmixer.h"

namespace {

constexpr int Voices = 64;
constexpr int Frames = PMixer::PeriodFrames;
constexpr int Rates[] = {11025, 22050, 44100, 48000};

struct VoiceSpec {
  int channels;
  int rate;
  float volume;
  float left;
  float right;
  std::vector<int16_t> samples;  // one second, interleaved
};

std::vector<VoiceSpec> MakeVoices() {
  std::vector<VoiceSpec> voices;
  for (int i = 0; i < Voices; ++i) {
    VoiceSpec voice;
    voice.channels = i % 3 == 0 ? 2 : 1;
    voice.rate = Rates[i % 4];
    voice.volume = 0.2f + 0.8f * float(i % 7) / 6.0f;
    float pan = float(i % 9) / 8.0f;  // 0 left .. 1 right
    voice.left = std::cos(pan * 1.5707964f);
    voice.right = std::sin(pan * 1.5707964f);
    for (int f = 0; f < voice.rate * voice.channels; ++f)
      voice.samples.push_back(int16_t(8000.0 * std::sin(0.01 * f * (i + 1))));
    voices.push_back(std::move(voice));
  }
  return voices;
}

void CountVoices(benchmark::State& state) {
  // Each iteration mixes Frames frames of every voice: Voices x Frames / 44,100 voice-seconds.
  state.counters["voices/s"] = benchmark::Counter(double(state.iterations()) * Voices * Frames / PMixer::Rate,
                                                  benchmark::Counter::kIsRate);
}

void Engine(benchmark::State& state) {
  PMixer mixer;
  for (const VoiceSpec& spec : MakeVoices()) {
    uint32_t bytes = uint32_t(spec.samples.size() * 2);
    PMixer::Voice* voice = mixer.CreateVoice(PMixerFormat{spec.channels, 16, spec.rate}, bytes, false);
    std::copy_n(reinterpret_cast<const uint8_t*>(spec.samples.data()), bytes, mixer.Data(voice));
    mixer.SetVolume(voice, spec.volume);
    mixer.SetPan(voice, spec.left, spec.right);
    mixer.Play(voice, true);
  }
  std::vector<int16_t> out(Frames * 2);
  for (auto _ : state) {
    mixer.Render(out.data(), Frames);
    benchmark::DoNotOptimize(out.data());
  }
  CountVoices(state);
}

void Reference(benchmark::State& state) {
  std::vector<VoiceSpec> voices = MakeVoices();
  std::vector<double> positions(Voices, 0.0);
  std::vector<int16_t> out(Frames * 2);
  for (auto _ : state) {
    for (int n = 0; n < Frames; ++n) {
      double left = 0.0;
      double right = 0.0;
      for (int v = 0; v < Voices; ++v) {
        const VoiceSpec& voice = voices[size_t(v)];
        int frames = voice.rate;
        double at = positions[size_t(v)];
        int index = int(at);
        int next = (index + 1) % frames;
        double fraction = at - index;
        for (int c = 0; c < 2; ++c) {
          int channel = voice.channels == 2 ? c : 0;
          double a = voice.samples[size_t(index * voice.channels + channel)] / 32768.0;
          double b = voice.samples[size_t(next * voice.channels + channel)] / 32768.0;
          double sample = (a + (b - a) * fraction) * voice.volume;
          (c == 0 ? left : right) += sample * (c == 0 ? voice.left : voice.right);
        }
        at += double(voice.rate) / PMixer::Rate;
        positions[size_t(v)] = at >= frames ? at - frames : at;
      }
      out[size_t(2 * n)] = int16_t(std::lrint(std::clamp(left * 32768.0, -32768.0, 32767.0)));
      out[size_t(2 * n + 1)] = int16_t(std::lrint(std::clamp(right * 32768.0, -32768.0, 32767.0)));
    }
    benchmark::DoNotOptimize(out.data());
  }
  CountVoices(state);
}

}  // namespace

BENCHMARK(Engine)->Name("Mix64Voices/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(Reference)->Name("Mix64Voices/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
