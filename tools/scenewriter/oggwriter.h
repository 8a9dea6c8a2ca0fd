// Ogg Vorbis streams made with the reference encoder, for the sample scene and the tests' fixtures:
// a sine tone of a frequency, channel count, rate and length, as the bytes of one Ogg stream.
// Header-only, so the benchmarks use it too.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>

inline void AppendOggPage(std::string* out, const ogg_page& page) {
  out->append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
  out->append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

// The header pages (identification, then comment and setup) of the encoder, the comment carrying
// `padding` bytes of filler text when padding is not 0.
inline std::string OggHeaderPages(size_t padding, ogg_stream_state* stream, vorbis_dsp_state* dsp) {
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  if (padding) vorbis_comment_add_tag(&comment, "PADDING", std::string(padding, '.').c_str());
  ogg_packet headers[3];
  vorbis_analysis_headerout(dsp, &comment, &headers[0], &headers[1], &headers[2]);
  for (ogg_packet& header : headers) ogg_stream_packetin(stream, &header);
  std::string out;
  ogg_page page;
  while (ogg_stream_flush(stream, &page)) AppendOggPage(&out, page);
  vorbis_comment_clear(&comment);
  return out;
}

// The comment padding that makes the header pages exactly `bytes` long; 0 when they are longer
// already without any.
inline size_t OggPaddingFor(vorbis_info* info, size_t bytes) {
  auto measure = [info](size_t padding) {
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, info);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 4711);
    size_t size = OggHeaderPages(padding, &stream, &dsp).size();
    ogg_stream_clear(&stream);
    vorbis_dsp_clear(&dsp);
    return size;
  };
  // A tag adds its text and a few bytes of framing; the lacing grows by one byte every 255.
  const size_t bare = measure(0);
  if (bare + 16 >= bytes) return 0;
  for (size_t padding = bytes - bare - 16;; ++padding) {
    size_t size = measure(padding);
    if (size == bytes) return padding;
    if (size > bytes) return 0;
  }
}

// A tone of `frequency` Hz (0: silence) at half scale on every channel. With headerBytes not 0 the
// header pages are padded to that length (when they fit in it), so the first audio page starts
// there: a player that loops a stream by starting again at that offset lands on a page boundary.
inline std::string EncodeOggTone(int channels, int rate, double seconds, double frequency,
                                 float quality = 0.4f, size_t headerBytes = 0) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, quality);
  const size_t padding = headerBytes ? OggPaddingFor(&info, headerBytes) : 0;
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 4711);
  std::string out = OggHeaderPages(padding, &stream, &dsp);
  ogg_page page;
  long frames = long(seconds * rate);
  constexpr long Chunk = 1024;
  for (long done = 0;; done += Chunk) {
    long count = std::max(0L, std::min(Chunk, frames - done));
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (long i = 0; i < count; ++i) {
        float value = float(0.5 * std::sin(2.0 * M_PI * frequency * double(done + i) / rate));
        for (int c = 0; c < channels; ++c) buffer[c][i] = value;
      }
    }
    vorbis_analysis_wrote(&dsp, int(count));  // 0 ends the stream
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) AppendOggPage(&out, page);
      }
    }
    if (count <= 0) break;
  }
  while (ogg_stream_flush(&stream, &page)) AppendOggPage(&out, page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_info_clear(&info);
  return out;
}
