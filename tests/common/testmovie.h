// Writes small AVI movies for the movie tests with FFmpeg's encoders: MJPEG pictures of solid
// colours, one per frame, and optionally a PCM tone.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct TestMovie {
  int width = 32;
  int height = 24;
  int framesPerSecond = 25;
  std::vector<std::uint32_t> colors;  // 0xRRGGBB, one per frame
  bool withSound = false;
  int sampleRate = 22050;
};

namespace testmovie {

struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
};

inline bool Drain(AVFormatContext* format, Encoder& encoder, const AVFrame* frame) {
  if (avcodec_send_frame(encoder.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = packet != nullptr;
  while (ok && avcodec_receive_packet(encoder.codec, packet) == 0) {
    av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
    packet->stream_index = encoder.stream->index;
    ok = av_interleaved_write_frame(format, packet) >= 0;
  }
  av_packet_free(&packet);
  return ok;
}

inline bool OpenEncoder(AVFormatContext* format, AVCodecID id, Encoder* encoder,
                        void (*setUp)(AVCodecContext*, const TestMovie&), const TestMovie& movie) {
  const AVCodec* codec = avcodec_find_encoder(id);
  encoder->stream = codec ? avformat_new_stream(format, nullptr) : nullptr;
  encoder->codec = encoder->stream ? avcodec_alloc_context3(codec) : nullptr;
  if (!encoder->codec) return false;
  setUp(encoder->codec, movie);
  if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder->codec, codec, nullptr) < 0) return false;
  encoder->stream->time_base = encoder->codec->time_base;
  return avcodec_parameters_from_context(encoder->stream->codecpar, encoder->codec) >= 0;
}

inline void SetUpPictures(AVCodecContext* codec, const TestMovie& movie) {
  codec->width = movie.width;
  codec->height = movie.height;
  codec->time_base = AVRational{1, movie.framesPerSecond};
  codec->framerate = AVRational{movie.framesPerSecond, 1};
  codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
  codec->flags |= AV_CODEC_FLAG_QSCALE;
  codec->global_quality = FF_QP2LAMBDA * 2;
}

inline void SetUpSound(AVCodecContext* codec, const TestMovie& movie) {
  codec->sample_fmt = AV_SAMPLE_FMT_S16;
  codec->sample_rate = movie.sampleRate;
  codec->time_base = AVRational{1, movie.sampleRate};
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&codec->ch_layout, &mono);
}

// One solid picture in full-range YCbCr.
inline bool WritePicture(AVFormatContext* format, Encoder& encoder, std::uint32_t rgb, int index) {
  AVFrame* frame = av_frame_alloc();
  frame->format = encoder.codec->pix_fmt;
  frame->width = encoder.codec->width;
  frame->height = encoder.codec->height;
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const int values[3] = {int(std::lround(0.299 * r + 0.587 * g + 0.114 * b)),
                         int(std::lround(-0.168736 * r - 0.331264 * g + 0.5 * b + 128)),
                         int(std::lround(0.5 * r - 0.418688 * g - 0.081312 * b + 128))};
  for (int plane = 0; ok && plane < 3; ++plane) {
    int rows = plane ? (frame->height + 1) / 2 : frame->height;
    int value = values[plane] < 0 ? 0 : values[plane] > 255 ? 255 : values[plane];
    for (int y = 0; y < rows; ++y)
      memset(frame->data[plane] + y * frame->linesize[plane], value, size_t(frame->linesize[plane]));
  }
  frame->pts = index;
  frame->quality = encoder.codec->global_quality;
  ok = ok && Drain(format, encoder, frame);
  av_frame_free(&frame);
  return ok;
}

inline bool WriteTone(AVFormatContext* format, Encoder& encoder, const TestMovie& movie, int index) {
  const int samples = movie.sampleRate / movie.framesPerSecond;
  AVFrame* frame = av_frame_alloc();
  frame->format = encoder.codec->sample_fmt;
  frame->nb_samples = samples;
  frame->sample_rate = movie.sampleRate;
  av_channel_layout_copy(&frame->ch_layout, &encoder.codec->ch_layout);
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  for (int i = 0; ok && i < samples; ++i) {
    double t = double(index * samples + i) / movie.sampleRate;
    reinterpret_cast<std::int16_t*>(frame->data[0])[i] = std::int16_t(8000 * std::sin(t * 440 * 2 * M_PI));
  }
  frame->pts = std::int64_t(index) * samples;
  ok = ok && Drain(format, encoder, frame);
  av_frame_free(&frame);
  return ok;
}

}  // namespace testmovie

// Writes the movie; false when the libraries refused a step.
inline bool WriteTestMovie(const std::string& path, const TestMovie& movie) {
  using namespace testmovie;
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0) return false;
  Encoder pictures, sound;
  bool ok = OpenEncoder(format, AV_CODEC_ID_MJPEG, &pictures, SetUpPictures, movie);
  if (ok && movie.withSound) ok = OpenEncoder(format, AV_CODEC_ID_PCM_S16LE, &sound, SetUpSound, movie);
  ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(format, nullptr) >= 0;
  for (int i = 0; ok && i < int(movie.colors.size()); ++i) {
    ok = WritePicture(format, pictures, movie.colors[size_t(i)], i);
    if (ok && movie.withSound) ok = WriteTone(format, sound, movie, i);
  }
  ok = ok && Drain(format, pictures, nullptr);
  if (ok && movie.withSound) ok = Drain(format, sound, nullptr);
  ok = ok && av_write_trailer(format) >= 0;
  if (format->pb) avio_closep(&format->pb);
  avcodec_free_context(&pictures.codec);
  avcodec_free_context(&sound.codec);
  avformat_free_context(format);
  return ok;
}
