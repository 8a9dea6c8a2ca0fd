// The Ogg Vorbis decoder of a voice: it takes the coded bytes of a streamed wave from its stream
// slot, WorkSize bytes at a time, and writes 16-bit stereo PCM frames (4 bytes each) wherever Run is
// told. A mono stream writes its one channel to both sides; a stream of more channels gives its
// first two. The decoder keeps its place between calls, so consecutive Runs continue the sound
// without a gap.
//
// Nothing here calls the fatal-error hook (it runs on the sound thread): a stream that is not Ogg
// Vorbis, damaged headers or a short delivery are logged, and the decoder is broken from then on
// (Open answers false and Run delivers nothing) until it is closed; damaged pages are skipped.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "engine/zstdlib/ztypes.h"

class ZSoundStream;

class ZVorbisStream {
 public:
  static constexpr u32 WorkSize = 0x8000;
  // Run's answers.
  enum { RUN_NO_DATA = 0, RUN_FULL = 2 };

  ZVorbisStream() = default;
  ZVorbisStream(const ZVorbisStream&) = delete;
  ZVorbisStream& operator=(const ZVorbisStream&) = delete;
  ~ZVorbisStream() { Close(); }

  // The slot the coded bytes come from (null: none).
  void SetSource(ZSoundStream* source) { m_source = source; }
  // Reads the stream's three headers and readies the decoder; true at once when open. False when
  // the data is not there yet (try again later) or the stream is broken (IsBroken, logged).
  bool Open();
  // Decodes up to byteCount bytes (whole 4-byte frames) to output; *written is what it wrote.
  // RUN_FULL when it wrote all of them, RUN_NO_DATA when the stream had no more for now or ended.
  int Run(u8* output, u32 byteCount, u32* written);
  // Frees the decoder's state; it may be opened again (on a new stream) afterwards.
  void Close();
  bool IsOpen() const { return m_open; }
  bool IsBroken() const { return m_broken; }
  // Channels of the open stream (0 before).
  int GetChannels() const { return m_open ? m_info.channels : 0; }
  int GetRate() const { return m_open ? int(m_info.rate) : 0; }

 private:
  enum State { NEEDS_PACKET = 0, HAS_SAMPLES = 1, STOPPED_IN_PACKET = 3 };
  enum Input { INPUT_OK, INPUT_NONE, INPUT_SHORT };

  // Feeds the next WorkSize bytes of the stream to the sync state.
  Input TakeInput();
  bool ReadHeaders();
  bool ReadSecondaryHeaders();
  bool Fail(const char* message);
  u32 CopySamples(u8* output, u32 frames);

  ZSoundStream* m_source = nullptr;
  ogg_sync_state m_sync{};
  ogg_stream_state m_stream{};
  ogg_page m_page{};
  ogg_packet m_packet{};
  vorbis_info m_info{};
  vorbis_comment m_comment{};
  vorbis_dsp_state m_dsp{};
  vorbis_block m_block{};
  int m_samplesPerCall = 0;
  State m_state = NEEDS_PACKET;
  bool m_syncMade = false;
  bool m_streamMade = false;
  bool m_infoMade = false;
  bool m_dspMade = false;
  bool m_open = false;
  bool m_broken = false;
  bool m_endOfData = false;
};
