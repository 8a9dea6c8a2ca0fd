// Reads a movie file with FFmpeg: the pictures of its first video stream, converted to 32-bit
// pixels, one at a time; the sound of its first audio stream goes to an audio output on the way.
// The first decoder opened loads the libraries (pffmpeglibrary.h).
#pragma once

#include <cstdint>

#include "platform/movie/pmovietypes.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct FFmpegFunctions;
struct SwsContext;
class PMovieAudioOut;

class PMovieDecoder {
 public:
  PMovieDecoder() = default;
  PMovieDecoder(const PMovieDecoder&) = delete;
  PMovieDecoder& operator=(const PMovieDecoder&) = delete;
  ~PMovieDecoder();

  // Opens the file and the decoder of its video stream (and of its audio stream when wantAudio).
  // PM_E_FILENOTFOUND, PM_E_UNSUPPORTEDSTREAM or PM_E_DECODE on failure (PM_E_FAIL when the libraries
  // cannot be loaded), with the reason set as the thread's last error.
  PMResult Open(const char* path, bool wantAudio);
  bool IsOpen() const { return m_format != nullptr; }

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // Pictures per second as the file gives them (25 when it gives none).
  double GetFrameRate() const { return m_frameRate; }
  // The audio stream's decoder, null when there is none or none was asked for.
  const AVCodecContext* GetAudioCodec() const { return m_audio; }
  void SetAudioOutput(PMovieAudioOut* output) { m_audioOut = output; }

  // Decodes the next picture into pixels (0xAARRGGBB words, rows of pitch bytes), scaled to width x
  // height; seconds receives its presentation time from the start of the movie. PM_OK, or
  // PM_S_ENDOFSTREAM after the last picture, or PM_E_DECODE.
  PMResult NextPicture(std::uint32_t* pixels, int pitch, int width, int height, double* seconds);

 private:
  PMResult OpenCodec(int streamIndex, AVCodecContext** out);
  // Feeds the decoders the next packet of the file; at its end the decoders are told so.
  PMResult ReadPacket();
  void DecodeAudio(const AVPacket* packet);
  PMResult ConvertPicture(std::uint32_t* pixels, int pitch, int width, int height, double* seconds);

  const FFmpegFunctions* m_av = nullptr;  // set once the libraries are loaded
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_video = nullptr;
  AVCodecContext* m_audio = nullptr;
  AVPacket* m_packet = nullptr;
  AVFrame* m_frame = nullptr;
  AVFrame* m_audioFrame = nullptr;
  AVFrame* m_picture = nullptr;  // the converted picture
  SwsContext* m_scaler = nullptr;
  PMovieAudioOut* m_audioOut = nullptr;
  int m_videoIndex = -1;
  int m_audioIndex = -1;
  int m_width = 0;
  int m_height = 0;
  double m_frameRate = 25.0;
  double m_timeBase = 0.0;
  std::int64_t m_firstTimestamp = 0;
  bool m_haveFirstTimestamp = false;
  std::int64_t m_pictures = 0;
  bool m_inputEnded = false;
};
