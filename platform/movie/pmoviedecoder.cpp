/*
 * Pulls pictures out of a movie file on demand: NextPicture asks the video decoder for a frame
 * and, while it has none, has ReadPacket feed it from the file. Sound packets met on the way are
 * decoded at once and queued on the audio output, so sound advances only as pictures are
 * requested. Each frame is scaled to the caller's size and given a time counted from the first
 * timestamp. Open must succeed first, and an audio output must be set before reading for its sound
 * to be heard.
 */
#include "platform/movie/pmoviedecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/movie/pdirectdraw.h"
#include "platform/movie/pffmpeglibrary.h"
#include "platform/movie/pmovieaudioout.h"

namespace {

void SetLastErrorFromLibrary(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  FFmpeg().av_strerror(code, text, sizeof text);
  PlatformMovieSetLastError(text);
}

}  // namespace

PMovieDecoder::~PMovieDecoder() {
  if (!m_av) return;  // the libraries never loaded: nothing was made
  // These calls accept null members, so this also cleans up after an Open that stopped halfway.
  m_av->sws_freeContext(m_scaler);
  m_av->av_frame_free(&m_frame);
  m_av->av_frame_free(&m_audioFrame);
  m_av->av_frame_free(&m_picture);
  m_av->av_packet_free(&m_packet);
  m_av->avcodec_free_context(&m_video);
  m_av->avcodec_free_context(&m_audio);
  m_av->avformat_close_input(&m_format);
}

PMResult PMovieDecoder::Open(const char* path, bool wantAudio) {
  if (!path || !*path) return PM_E_INVALIDARG;
  // One decoder serves one file: once m_format is set, even by an Open that failed at a later
  // step, another Open is refused.
  if (m_format) return PM_E_FAIL;
  // The libraries are loaded by the first movie the program plays; the reason they cannot be is the
  // last error, as for a file that cannot be opened.
  if (!LoadFFmpeg()) return PM_E_FAIL;
  // This points at the process-wide table, which unloading clears, so the libraries must stay
  // loaded until this decoder is destroyed.
  m_av = &FFmpeg();
  // The libraries' own warnings (deprecated pixel formats, guessed timings) are not ours to show.
  m_av->av_log_set_level(AV_LOG_ERROR);
  // A movie is a local file: its name is never taken as a URL or another protocol of the library.
  std::string url = std::string("file:") + path;
  AVDictionary* options = nullptr;
  m_av->av_dict_set(&options, "protocol_whitelist", "file", 0);
  int code = m_av->avformat_open_input(&m_format, url.c_str(), nullptr, &options);
  // The library leaves the options it did not use in the dictionary, so it is freed before the
  // result is looked at, on success and failure alike.
  m_av->av_dict_free(&options);
  if (code < 0) {
    SetLastErrorFromLibrary(code);
    return code == AVERROR(ENOENT)       ? PM_E_FILENOTFOUND
           : code == AVERROR_INVALIDDATA ? PM_E_UNSUPPORTEDSTREAM
                                         : PM_E_FAIL;
  }
  code = m_av->avformat_find_stream_info(m_format, nullptr);
  if (code < 0) {
    SetLastErrorFromLibrary(code);
    return PM_E_UNSUPPORTEDSTREAM;
  }
  m_videoIndex = m_av->av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m_videoIndex < 0) {
    PlatformMovieSetLastError("The file holds no picture stream");
    return PM_E_UNSUPPORTEDSTREAM;
  }
  if (PMResult result = OpenCodec(m_videoIndex, &m_video); PMFailed(result)) return result;
  m_width = m_video->width;
  m_height = m_video->height;
  // The limit is the one offscreen surfaces have, so a surface of the movie's own size can be
  // created.
  if (m_width <= 0 || m_height <= 0 || m_width > PDrawSurface::MaxSize || m_height > PDrawSurface::MaxSize) {
    PlatformMovieSetLastError("The picture size is not usable");
    return PM_E_UNSUPPORTEDSTREAM;
  }
  const AVStream* stream = m_format->streams[m_videoIndex];
  // The average rate can be unknown (0), and then the stream's base rate is used. A rate of
  // 30000/1001 gives about 29.97 pictures per second.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) m_frameRate = av_q2d(rate);
  m_timeBase = av_q2d(stream->time_base);
  if (wantAudio) {
    // Passing the video stream prefers sound that belongs with it. With no such stream the result
    // is negative, which matches no packet in ReadPacket.
    m_audioIndex = m_av->av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0);
    // Sound that cannot be decoded leaves the pictures to play alone.
    if (m_audioIndex >= 0 && PMFailed(OpenCodec(m_audioIndex, &m_audio))) {
      m_audioIndex = -1;
      PlatformMovieClearLastError();
    }
  }
  m_packet = m_av->av_packet_alloc();
  m_frame = m_av->av_frame_alloc();
  m_audioFrame = m_av->av_frame_alloc();
  m_picture = m_av->av_frame_alloc();
  return m_packet && m_frame && m_audioFrame && m_picture ? PM_OK : PM_E_OUTOFMEMORY;
}

PMResult PMovieDecoder::OpenCodec(int streamIndex, AVCodecContext** out) {
  const AVCodecParameters* parameters = m_format->streams[streamIndex]->codecpar;
  const AVCodec* codec = m_av->avcodec_find_decoder(parameters->codec_id);
  if (!codec) {
    char text[128];
    snprintf(text, sizeof text, "No decoder for %s data", m_av->avcodec_get_name(parameters->codec_id));
    PlatformMovieSetLastError(text);
    return PM_E_UNSUPPORTEDSTREAM;
  }
  *out = m_av->avcodec_alloc_context3(codec);
  if (!*out) return PM_E_OUTOFMEMORY;
  int code = m_av->avcodec_parameters_to_context(*out, parameters);
  if (code >= 0) code = m_av->avcodec_open2(*out, codec, nullptr);
  if (code < 0) {
    SetLastErrorFromLibrary(code);
    // This also sets the caller's pointer back to null, so after a failed audio open GetAudioCodec
    // reports no sound.
    m_av->avcodec_free_context(out);
    return PM_E_UNSUPPORTEDSTREAM;
  }
  return PM_OK;
}

PMResult PMovieDecoder::NextPicture(std::uint32_t* pixels, int pitch, int width, int height,
                                    double* seconds) {
  if (!m_video || !m_picture) return PM_E_NOTINITIALIZED;
  if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return PM_E_INVALIDARG;
  // Frames are taken before more input is given, since one packet may yield no picture or several.
  // EAGAIN means that the decoder needs another packet.
  for (;;) {
    int code = m_av->avcodec_receive_frame(m_video, m_frame);
    if (code == 0) {
      PMResult result = ConvertPicture(pixels, pitch, width, height, seconds);
      m_av->av_frame_unref(m_frame);
      return result;
    }
    // Once the input has ended no packet can follow, so EAGAIN ends the stream too; otherwise the
    // loop would go on reading for ever.
    if (code == AVERROR_EOF || (code == AVERROR(EAGAIN) && m_inputEnded)) return PM_S_ENDOFSTREAM;
    if (code != AVERROR(EAGAIN)) {
      SetLastErrorFromLibrary(code);
      return PM_E_DECODE;
    }
    if (PMResult result = ReadPacket(); PMFailed(result)) return result;
  }
}

PMResult PMovieDecoder::ReadPacket() {
  if (m_av->av_read_frame(m_format, m_packet) < 0) {
    // The end of the file (or of what can be read of it): the decoders give what they still hold.
    m_inputEnded = true;
    // A null packet switches a decoder to draining, so NextPicture can still collect the pictures
    // held back for reordering.
    m_av->avcodec_send_packet(m_video, nullptr);
    DecodeAudio(nullptr);
    return PM_OK;
  }
  int code = 0;
  if (m_packet->stream_index == m_videoIndex) {
    code = m_av->avcodec_send_packet(m_video, m_packet);
  } else if (m_packet->stream_index == m_audioIndex) {
    DecodeAudio(m_packet);
  }
  // The packet is released before the error check, so a failed send does not keep its data.
  // Packets of other streams are simply dropped here.
  m_av->av_packet_unref(m_packet);
  if (code < 0) {
    SetLastErrorFromLibrary(code);
    return PM_E_DECODE;
  }
  return PM_OK;
}

void PMovieDecoder::DecodeAudio(const AVPacket* packet) {
  // Sound errors are not reported: a bad packet costs its sound while the pictures go on. Without
  // an output nothing is decoded. A null packet drains the decoder's last frames.
  if (!m_audio || !m_audioOut || m_av->avcodec_send_packet(m_audio, packet) < 0) return;
  while (m_av->avcodec_receive_frame(m_audio, m_audioFrame) == 0) {
    m_audioOut->Queue(m_audioFrame);
    m_av->av_frame_unref(m_audioFrame);
  }
}

PMResult PMovieDecoder::ConvertPicture(std::uint32_t* pixels, int pitch, int width, int height,
                                       double* seconds) {
  const AVFrame* frame = m_frame;
  // The scaler is kept while sizes and format stay the same and replaced when they change, for
  // example when the stream switches resolution midway. BGRA bytes read as 0xAARRGGBB words on a
  // little-endian machine.
  m_scaler =
      m_av->sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                 height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m_scaler) {
    PlatformMovieSetLastError("The picture cannot be converted");
    return PM_E_DECODE;
  }
  // The scaler writes whole vector blocks, past the end of a row: it fills a padded picture of its
  // own, which is then copied row by row.
  if (m_picture->width != width || m_picture->height != height) {
    m_av->av_frame_unref(m_picture);
    m_picture->format = AV_PIX_FMT_BGRA;
    m_picture->width = width;
    m_picture->height = height;
    if (m_av->av_frame_get_buffer(m_picture, 0) < 0) {
      m_av->av_frame_unref(m_picture);
      return PM_E_OUTOFMEMORY;
    }
  }
  m_av->sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, m_picture->data,
                  m_picture->linesize);
  for (int y = 0; y < height; ++y) {
    // The two row lengths may differ, so only the pixels are copied: a row of 3 pixels moves 12
    // bytes and leaves the caller's padding untouched.
    memcpy(reinterpret_cast<std::uint8_t*>(pixels) + size_t(y) * size_t(pitch),
           m_picture->data[0] + size_t(y) * size_t(m_picture->linesize[0]), size_t(width) * 4);
  }

  // Without a usable timestamp the time comes from the picture count: picture 50, counted from 0,
  // at 25 per second is at 2.0 s.
  double at = double(m_pictures) / m_frameRate;
  std::int64_t stamp = frame->best_effort_timestamp;
  if (stamp != AV_NOPTS_VALUE && m_timeBase > 0.0) {
    if (!m_haveFirstTimestamp) m_firstTimestamp = stamp;
    m_haveFirstTimestamp = true;
    // Files need not start at 0, so times are relative to the first stamp seen. With a time base
    // of 1/90000, a first stamp of 9000 and a stamp of 99000 give 1.0 s.
    at = double(stamp - m_firstTimestamp) * m_timeBase;
  }
  // A stamp earlier than the first one would give a negative time, so it is reported as 0.
  if (seconds) *seconds = at > 0.0 ? at : 0.0;
  ++m_pictures;
  return PM_OK;
}
