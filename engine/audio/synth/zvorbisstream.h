// The Ogg Vorbis decoder of a voice: it takes the coded bytes of a streamed wave from its stream
// slot, WorkSize bytes at a time, and writes 16-bit stereo PCM frames (4 bytes each) wherever Run is
// told. A mono stream writes its one channel to both sides; a stream of more channels gives its
// first two. The decoder keeps its place between calls, so consecutive Runs continue the sound
// without a gap.
//
// The headers may be longer than the slot's ring (long comments, embedded pictures): Open takes
// them as the slot delivers, keeping its place while the data is not there yet. Once they are in,
// it knows where the audio begins and makes that the slot's loop restart, so a looping stream goes
// on with its first audio page; header pages that come round again before that (a loop that
// wrapped before the headers were read) are passed over by page number.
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
  // the data is not there yet (call again later: it goes on where it stopped) or the stream is
  // broken (IsBroken, logged).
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
  // Where the audio data begins in the stream: the bytes of the header pages (0 before Open).
  u32 GetAudioStart() const { return m_open ? m_headerBytes : 0; }

 private:
  enum State { NEEDS_PACKET = 0, HAS_SAMPLES = 1, STOPPED_IN_PACKET = 3 };
  enum Input { INPUT_OK, INPUT_NONE, INPUT_SHORT };

  static constexpr int HeaderCount = 3;

  // Feeds the next WorkSize bytes of the stream to the sync state.
  Input TakeInput();
  // Takes pages until the three headers are in; false while waiting for data or when broken.
  bool ReadHeaders();
  // The next page of the sync state into m_page, counting the bytes it covers: 1 a page, 0 none
  // yet, -1 bytes skipped.
  int NextHeaderPage();
  bool TakeHeaderPage();
  // A page of the headers met again after a loop wrap.
  bool IsHeaderPageAgain() const;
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
  int m_headers = 0;           // header packets read
  u32 m_headerBytes = 0;       // bytes of the stream the header pages (and any bytes skipped) took
  u32 m_inputBytes = 0;        // bytes taken from the stream while reading the headers
  long m_lastHeaderPage = -1;  // sequence number of the page that ended the headers
  State m_state = NEEDS_PACKET;
  bool m_syncMade = false;
  bool m_streamMade = false;
  bool m_infoMade = false;
  bool m_dspMade = false;
  bool m_open = false;
  bool m_broken = false;
  bool m_endOfData = false;
};
