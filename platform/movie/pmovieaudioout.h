// The sound of a movie on the default audio device (SDL audio), the way the movie's own audio
// renderer plays it. Without an audio device the movie plays silent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;

class PMovieAudioOut {
 public:
  // An output for the decoder's sound; null when no device can take it.
  static std::unique_ptr<PMovieAudioOut> Open(const AVCodecContext* codec);
  PMovieAudioOut(const PMovieAudioOut&) = delete;
  PMovieAudioOut& operator=(const PMovieAudioOut&) = delete;
  ~PMovieAudioOut();

  // Queues a decoded frame of sound; frames of another layout than the opened one are dropped.
  void Queue(const AVFrame* frame);
  // Running plays the queue; stopping pauses and empties it.
  void SetRunning(bool running);

 private:
  PMovieAudioOut(std::uint32_t device, int sampleFormat, int channels)
      : m_device(device), m_sampleFormat(sampleFormat), m_channels(channels) {}

  std::uint32_t m_device;
  int m_sampleFormat;  // the decoder's sample format
  int m_channels;
  std::vector<std::uint8_t> m_interleaved;
};
