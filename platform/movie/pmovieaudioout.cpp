/*
 * Plays decoded sound by queueing it on an SDL device rather than through a callback. Open picks a
 * device format that matches the decoder's samples, Queue brings each frame into that interleaved
 * form, and SetRunning starts or stops the device. The device opens paused, so sound queued before
 * SetRunning(true) waits.
 */
#include "platform/movie/pmovieaudioout.h"

#include <SDL.h>

#include <cstring>

#include "platform/movie/pffmpeglibrary.h"

namespace {

constexpr int MaxChannels = 8;

// The device format for a decoder sample format; 0 for formats the device cannot take. Doubles
// are handed over as floats.
SDL_AudioFormat DeviceFormat(AVSampleFormat format) {
  // The packed form of a format is the same for planar and interleaved samples, so one case serves
  // both; Queue does the interleaving.
  switch (FFmpeg().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      return AUDIO_U8;
    case AV_SAMPLE_FMT_S16:
      return AUDIO_S16SYS;
    case AV_SAMPLE_FMT_S32:
      return AUDIO_S32SYS;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
      return AUDIO_F32SYS;
    default:
      return 0;
  }
}

}  // namespace

std::unique_ptr<PMovieAudioOut> PMovieAudioOut::Open(const AVCodecContext* codec) {
  if (!codec) return nullptr;
  AVSampleFormat format = codec->sample_fmt;
  int channels = codec->ch_layout.nb_channels;
  SDL_AudioSpec want{};
  want.freq = codec->sample_rate;
  want.format = DeviceFormat(format);
  want.channels = Uint8(channels);
  want.samples = 4096;
  // The channel count is tested as the full int, because the Uint8 above would turn 257 into 1.
  if (!want.format || want.freq <= 0 || channels < 1 || channels > MaxChannels) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<PMovieAudioOut>(new PMovieAudioOut(device, format, channels));
}

PMovieAudioOut::~PMovieAudioOut() {
  SDL_CloseAudioDevice(m_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void PMovieAudioOut::Queue(const AVFrame* frame) {
  // The device format was fixed at Open, and the sizes and plane count below rest on the same
  // format and channel count.
  if (!frame || frame->format != m_sampleFormat || frame->ch_layout.nb_channels != m_channels ||
      frame->nb_samples <= 0) {
    return;
  }
  // A frame comes from a decoder, which loaded the libraries.
  const FFmpegFunctions& av = FFmpeg();
  AVSampleFormat format = AVSampleFormat(m_sampleFormat);
  const bool planar = av.av_sample_fmt_is_planar(format);
  const bool doubles = av.av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_DBL;
  const size_t inSize = size_t(av.av_get_bytes_per_sample(format));
  // Doubles shrink from 8 bytes to 4, so input and output advance by different steps.
  const size_t outSize = doubles ? sizeof(float) : inSize;
  const size_t samples = size_t(frame->nb_samples);
  const size_t channels = size_t(m_channels);
  m_interleaved.resize(samples * channels * outSize);
  std::uint8_t* out = m_interleaved.data();
  for (size_t i = 0; i < samples; ++i) {
    for (size_t c = 0; c < channels; ++c, out += outSize) {
      // Planar sound has one buffer per channel, packed sound a single one. For 16-bit stereo,
      // sample 3 of channel 1 is at byte 6 of plane 1, or at byte (3 x 2 + 1) x 2 = 14 of plane 0.
      const std::uint8_t* in = planar ? frame->extended_data[c] + i * inSize
                                      : frame->extended_data[0] + (i * channels + c) * inSize;
      if (doubles) {
        double value;
        memcpy(&value, in, sizeof value);
        float narrowed = float(value);
        memcpy(out, &narrowed, sizeof narrowed);
      } else {
        memcpy(out, in, inSize);
      }
    }
  }
  // SDL copies the bytes, so m_interleaved can be reused for the next frame.
  SDL_QueueAudio(m_device, m_interleaved.data(), Uint32(m_interleaved.size()));
}

void PMovieAudioOut::SetRunning(bool running) {
  SDL_PauseAudioDevice(m_device, running ? 0 : 1);
  // Without this, the next start would first play sound left from before the stop.
  if (!running) SDL_ClearQueuedAudio(m_device);
}
