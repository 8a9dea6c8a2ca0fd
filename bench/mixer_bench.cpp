// Mixing 64 voices (mono and stereo 16-bit at 11,025 to 48,000 Hz, mixed volumes and pans,
// looping) into 44,100 Hz stereo 16-bit, one 1,024-frame period at a time: the sound device's
// mixer against OpenAL Soft mixing the same voices in software (its loopback device, no sound
// card), and against a plain per-sample loop that does the same work frame by frame, voice by
// voice. Voices mixed per second (a voice for a second of output counts one) are reported with each.
//
// OpenAL Soft is held to the mixer's settings: linear resampling, no HRTF, no output limiter. Its
// mono voices are placed at the angle of their pan with no distance attenuation (constant power, as
// the mixer pans); its stereo voices go straight to their sides at the voice's volume, which
// leaves it the lighter work of the two for those.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  float pan;  // 0 left .. 1 right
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
    voice.pan = float(i % 9) / 8.0f;
    voice.left = std::cos(voice.pan * 1.5707964f);
    voice.right = std::sin(voice.pan * 1.5707964f);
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

// OpenAL Soft's loopback device with the 64 voices playing; empty when the library refuses it.
class OpenAlMix {
 public:
  OpenAlMix() {
    m_device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!m_device) return;
    const ALCint attributes[] = {ALC_FREQUENCY,
                                 PMixer::Rate,
                                 ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 ALC_MONO_SOURCES,
                                 Voices,
                                 ALC_STEREO_SOURCES,
                                 Voices,
                                 0};
    m_context = alcCreateContext(m_device, attributes);
    if (!m_context || !alcMakeContextCurrent(m_context)) return;
    const ALint linear = LinearResampler();
    for (const VoiceSpec& spec : MakeVoices()) AddVoice(spec, linear);
    m_ready = alGetError() == AL_NO_ERROR && linear >= 0;
  }
  OpenAlMix(const OpenAlMix&) = delete;
  OpenAlMix& operator=(const OpenAlMix&) = delete;
  ~OpenAlMix() {
    if (!m_sources.empty()) alDeleteSources(ALsizei(m_sources.size()), m_sources.data());
    if (!m_buffers.empty()) alDeleteBuffers(ALsizei(m_buffers.size()), m_buffers.data());
    alcMakeContextCurrent(nullptr);
    if (m_context) alcDestroyContext(m_context);
    if (m_device) alcCloseDevice(m_device);
  }

  bool Ready() const { return m_ready; }
  void Render(int16_t* out, int frames) { alcRenderSamplesSOFT(m_device, out, frames); }

 private:
  // The index of the library's linear resampler, -1 when it has none by that name.
  static ALint LinearResampler() {
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    for (ALint i = 0; i < count; ++i) {
      const ALchar* name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
      if (name && strcmp(name, "Linear") == 0) return i;
    }
    return -1;
  }

  void AddVoice(const VoiceSpec& spec, ALint resampler) {
    ALuint buffer = 0;
    ALuint source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, spec.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, spec.samples.data(),
                 ALsizei(spec.samples.size() * 2), spec.rate);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, resampler);
    alSourcef(source, AL_GAIN, spec.volume);
    if (spec.channels == 2) {
      alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    } else {
      // At the pan's angle on the unit circle in front, -90 (left) .. 90 degrees (right).
      const float angle = (spec.pan * 2.0f - 1.0f) * 1.5707964f;
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
      alSource3f(source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
    }
    alSourcePlay(source);
    m_buffers.push_back(buffer);
    m_sources.push_back(source);
  }

  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
  std::vector<ALuint> m_buffers;
  std::vector<ALuint> m_sources;
  bool m_ready = false;
};

void OpenAlSoft(benchmark::State& state) {
  OpenAlMix mix;
  if (!mix.Ready()) {
    state.SkipWithError("OpenAL Soft's loopback device with a linear resampler is not available");
    return;
  }
  std::vector<int16_t> out(Frames * 2);
  for (auto _ : state) {
    mix.Render(out.data(), Frames);
    benchmark::DoNotOptimize(out.data());
  }
  CountVoices(state);
}

void PlainLoop(benchmark::State& state) {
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
// The outside reference: the ratio printed for Mix64Voices is engine / OpenAL Soft.
BENCHMARK(OpenAlSoft)->Name("Mix64Voices/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Name("Mix64Voices/plainloop")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double plain = reporter.Median("Mix64Voices/plainloop");
    if (plain > 0.0)
      printf("%-40s engine / plain loop = %.2f\n", "Mix64Voices",
             reporter.Median("Mix64Voices/engine") / plain);
  });
}
