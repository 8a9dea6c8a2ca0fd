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
// `filler` bytes of filler text when filler is not 0.
inline std::string OggHeaderPages(size_t filler, ogg_stream_state* stream, vorbis_dsp_state* dsp) {
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  if (filler) vorbis_comment_add_tag(&comment, "PADDING", std::string(filler, '.').c_str());
  ogg_packet headers[3];
  vorbis_analysis_headerout(dsp, &comment, &headers[0], &headers[1], &headers[2]);
  for (ogg_packet& header : headers) ogg_stream_packetin(stream, &header);
  std::string out;
  ogg_page page;
  while (ogg_stream_flush(stream, &page)) AppendOggPage(&out, page);
  vorbis_comment_clear(&comment);
  return out;
}

// A tone of `frequency` Hz (0: silence) at half scale on every channel. With commentBytes not 0
// the comment header carries that much filler text, as a long comment or an embedded picture
// would: the header pages then take that much more of the stream before its first audio page.
inline std::string EncodeOggTone(int channels, int rate, double seconds, double frequency,
                                 float quality = 0.4f, size_t commentBytes = 0) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, quality);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 4711);
  std::string out = OggHeaderPages(commentBytes, &stream, &dsp);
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
