// AVI movies made with FFmpeg's encoders, for the sample's intro movies and the tests' fixtures:
// MJPEG pictures painted pixel by pixel by the caller, one a frame, and optionally a PCM sine tone
// under them. Header-only, so the tests use it without linking the writers.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// The frame rate has to be above 0, because it divides both the time base and the sample rate. At
// the defaults, 22050 samples over 25 pictures give 882 samples under one picture with nothing
// left over.
struct MovieSpec {
  int width = 32;
  int height = 24;
  int framesPerSecond = 25;
  int frames = 0;
  // The colour (0xRRGGBB) of the pixel at (x, y) of the frame.
  std::function<std::uint32_t(int frame, int x, int y)> paint;
  // The tone's pitch in hertz; 0: a movie without sound.
  double toneHertz = 0;
  int sampleRate = 22050;
};

namespace moviewriter {

// The codec context is freed by WriteMovie, while the stream belongs to the format context and
// goes with it. Both stay null until OpenEncoder fills them, so an encoder that was not opened can
// still be passed to the clean-up.
struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
};

// Hands one frame to the encoder and writes out whatever packets it has ready. A null frame starts
// the flush, after which the encoder gives up the packets it still holds.
inline bool Drain(AVFormatContext* format, Encoder& encoder, const AVFrame* frame) {
  if (avcodec_send_frame(encoder.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = packet != nullptr;
  // A non-zero answer ends the loop: the encoder wants more input or, in a flush, has nothing
  // left.
  while (ok && avcodec_receive_packet(encoder.codec, packet) == 0) {
    // The encoder stamps packets in its own time base, and the muxer may have chosen another for
    // the stream when the header was written.
    av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
    packet->stream_index = encoder.stream->index;
    ok = av_interleaved_write_frame(format, packet) >= 0;
  }
  av_packet_free(&packet);
  return ok;
}

// On failure, whatever was made so far stays in the encoder and the format for WriteMovie to free.
// The set-up and the global header flag must come before avcodec_open2, and the stream's
// parameters are copied after it because opening can add to them.
inline bool OpenEncoder(AVFormatContext* format, AVCodecID id, Encoder* encoder,
                        void (*setUp)(AVCodecContext*, const MovieSpec&), const MovieSpec& movie) {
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

// With a tick of one frame, a picture's time stamp is simply its index. The full-range pixel
// format matches the conversion in WritePicture, which spreads brightness over 0 to 255.
inline void SetUpPictures(AVCodecContext* codec, const MovieSpec& movie) {
  codec->width = movie.width;
  codec->height = movie.height;
  codec->time_base = AVRational{1, movie.framesPerSecond};
  codec->framerate = AVRational{movie.framesPerSecond, 1};
  codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
  codec->flags |= AV_CODEC_FLAG_QSCALE;
  codec->global_quality = FF_QP2LAMBDA * 2;
}

// A tick is one sample here, so WriteTone stamps its frames in samples. PCM has no fixed frame
// size, which lets one sound frame last as long as one picture.
inline void SetUpSound(AVCodecContext* codec, const MovieSpec& movie) {
  codec->sample_fmt = AV_SAMPLE_FMT_S16;
  codec->sample_rate = movie.sampleRate;
  codec->time_base = AVRational{1, movie.sampleRate};
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&codec->ch_layout, &mono);
}

// Rounding can step just past a byte: pure blue gives 0.5 * 255 + 128 = 255.5, which rounds to 256
// and is held at 255.
inline std::uint8_t Clamped(double value) {
  const long rounded = std::lround(value);
  return std::uint8_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// The pixel's colour as its three channels.
struct Rgb {
  double r, g, b;
  explicit Rgb(std::uint32_t colour) : r((colour >> 16) & 0xFF), g((colour >> 8) & 0xFF), b(colour & 0xFF) {}
};

// One picture in full-range YCbCr: the brightness of every pixel, each colour difference from the
// top-left pixel of its two by two block.
inline bool WritePicture(AVFormatContext* format, Encoder& encoder, const MovieSpec& movie, int index) {
  AVFrame* frame = av_frame_alloc();
  frame->format = encoder.codec->pix_fmt;
  frame->width = encoder.codec->width;
  frame->height = encoder.codec->height;
  // Format and size must be set before the buffer is asked for. Its rows may be padded, so the
  // pixels below are found through linesize and not through the width.
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  for (int y = 0; ok && y < frame->height; ++y) {
    for (int x = 0; x < frame->width; ++x) {
      const Rgb c(movie.paint(index, x, y));
      frame->data[0][y * frame->linesize[0] + x] = Clamped(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
      // Pixel (4, 2) goes on to write colour sample (2, 1); (5, 2), (4, 3) and (5, 3) stop here
      // and share it.
      if (x % 2 || y % 2) continue;
      const int at = (y / 2) * frame->linesize[1] + x / 2;
      frame->data[1][at] = Clamped(-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b + 128);
      frame->data[2][(y / 2) * frame->linesize[2] + x / 2] =
          Clamped(0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b + 128);
    }
  }
  frame->pts = index;
  frame->quality = encoder.codec->global_quality;
  ok = ok && Drain(format, encoder, frame);
  av_frame_free(&frame);
  return ok;
}

// The tone under one picture.
inline bool WriteTone(AVFormatContext* format, Encoder& encoder, const MovieSpec& movie, int index) {
  const int samples = movie.sampleRate / movie.framesPerSecond;
  AVFrame* frame = av_frame_alloc();
  frame->format = encoder.codec->sample_fmt;
  frame->nb_samples = samples;
  frame->sample_rate = movie.sampleRate;
  av_channel_layout_copy(&frame->ch_layout, &encoder.codec->ch_layout);
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  for (int i = 0; ok && i < samples; ++i) {
    // Time runs from the start of the movie, not of the frame, so the sine carries on without a
    // jump from one frame to the next.
    const double t = double(index * samples + i) / movie.sampleRate;
    reinterpret_cast<std::int16_t*>(frame->data[0])[i] =
        std::int16_t(8000 * std::sin(t * movie.toneHertz * 2 * M_PI));
  }
  frame->pts = std::int64_t(index) * samples;
  ok = ok && Drain(format, encoder, frame);
  av_frame_free(&frame);
  return ok;
}

}  // namespace moviewriter

// Writes the movie; false when the libraries refused a step.
inline bool WriteMovie(const std::string& path, const MovieSpec& movie) {
  using namespace moviewriter;
  // This setting holds for the whole process, not just for this movie.
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0) return false;
  Encoder pictures, sound;
  const bool withSound = movie.toneHertz > 0;
  bool ok = OpenEncoder(format, AV_CODEC_ID_MJPEG, &pictures, SetUpPictures, movie);
  if (ok && withSound) ok = OpenEncoder(format, AV_CODEC_ID_PCM_S16LE, &sound, SetUpSound, movie);
  // The file is opened after the encoders, so a missing encoder leaves no file behind. Both
  // streams have to exist before the header is written.
  ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(format, nullptr) >= 0;
  // Picture and tone of the same index are written in turn, which keeps the two streams close
  // together in the file.
  for (int i = 0; ok && i < movie.frames; ++i) {
    ok = WritePicture(format, pictures, movie, i);
    if (ok && withSound) ok = WriteTone(format, sound, movie, i);
  }
  // Packets still held by the encoders must be written before the trailer closes the file.
  ok = ok && Drain(format, pictures, nullptr);
  if (ok && withSound) ok = Drain(format, sound, nullptr);
  ok = ok && av_write_trailer(format) >= 0;
  // Reached after a failure too: pb is null when the file was not opened, and freeing the format
  // context would not close it.
  if (format->pb) avio_closep(&format->pb);
  avcodec_free_context(&pictures.codec);
  avcodec_free_context(&sound.codec);
  avformat_free_context(format);
  return ok;
}
