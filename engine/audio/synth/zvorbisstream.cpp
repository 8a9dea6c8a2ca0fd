/*
 * Turns the coded bytes of a sound stream into 16-bit stereo frames with libogg and libvorbis.
 * Open gathers the header packets, over several calls when data is late, and only then readies the
 * synthesis state. Run looks for samples, then packets, then pages, then fresh input, and goes one
 * level down only when the level above is empty. Both use the same sync state, so audio bytes that
 * arrived along with the headers are still there for Run.
 */
#include "engine/audio/synth/zvorbisstream.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/synth/zsoundstream.h"
#include "engine/system/zsyscom.h"

namespace {

// Full scale is 32768: 0.5 gives 16384, while 1.0 would give 32768 and is held at 32767. The lower
// test is negated because a comparison with NaN is false, which keeps NaN away from the cast.
s16 ToSample(float value) {
  float scaled = value * 32768.0f;
  if (!(scaled > -32768.0f)) return -32768;  // NaN too
  if (scaled >= 32767.0f) return 32767;
  return s16(scaled);
}

}  // namespace

bool ZVorbisStream::Open() {
  if (m_open) return true;
  if (m_broken || !m_source) return false;
  // Made once and kept when Open returns false for want of data, so the next call finds the pages
  // and counts gathered so far.
  if (!m_syncMade) {
    ogg_sync_init(&m_sync);
    m_syncMade = true;
    m_endOfData = false;
    m_headers = 0;
    m_headerBytes = m_inputBytes = 0;
    m_lastHeaderPage = -1;
  }
  if (!ReadHeaders()) return false;
  m_samplesPerCall = int(WorkSize) / std::max(m_info.channels, 1);
  vorbis_synthesis_init(&m_dsp, &m_info);
  vorbis_block_init(&m_dsp, &m_block);
  m_dspMade = true;
  m_state = NEEDS_PACKET;
  // A loop goes on with the first audio page, wherever the encoder ended the headers.
  m_source->SetLoopRestart(m_headerBytes);
  m_open = true;
  return true;
}

bool ZVorbisStream::ReadHeaders() {
  while (m_headers < HeaderCount) {
    int page = NextHeaderPage();
    if (page > 0) {
      if (!TakeHeaderPage()) return false;
      continue;
    }
    if (page < 0) continue;  // bytes before a page: skipped
    // An Ogg stream shows its first page within its first WorkSize bytes.
    if (!m_streamMade && (m_endOfData || m_inputBytes >= WorkSize))
      return Fail("Input does not appear to be an Ogg bitstream.");
    if (m_endOfData) return Fail("Corrupt secondary header.");
    // Headers longer than the ring wait for its refills: a wait, not a fault. The next call goes on.
    if (!m_source->CanDeliver()) return false;
    // m_broken stays false here, which tells a wait from a fault. If the data ended instead, the
    // loop goes round once more and fails in the tests above.
    if (TakeInput() == INPUT_NONE && !m_endOfData) return false;
  }
  return true;
}

int ZVorbisStream::NextHeaderPage() {
  // ogg_sync_pageseek gives a page's length, or the skipped bytes as a negative number. Ten stray
  // bytes and a 58-byte page give -10 and 58, so m_headerBytes becomes 68, the offset just behind
  // that page.
  long bytes = ogg_sync_pageseek(&m_sync, &m_page);
  m_headerBytes += u32(bytes < 0 ? -bytes : bytes);
  return bytes > 0 ? 1 : bytes < 0 ? -1 : 0;
}

bool ZVorbisStream::TakeHeaderPage() {
  if (!m_streamMade) {
    ogg_stream_init(&m_stream, ogg_page_serialno(&m_page));
    m_streamMade = true;
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    m_infoMade = true;
  }
  const bool first = m_headers == 0;
  if (ogg_stream_pagein(&m_stream, &m_page) < 0)
    return Fail(first ? "Error reading first page of Ogg bitstream data." : "Corrupt secondary header.");
  while (m_headers < HeaderCount) {
    int result = ogg_stream_packetout(&m_stream, &m_packet);
    // The next packet is not complete yet; ReadHeaders brings another page.
    if (result == 0) break;
    if (result < 0)
      return Fail(m_headers == 0 ? "Error reading initial header packet." : "Corrupt secondary header.");
    if (vorbis_synthesis_headerin(&m_info, &m_comment, &m_packet) < 0)
      return Fail(m_headers == 0 ? "This Ogg bitstream does not contain Vorbis audio data."
                                 : "Corrupt secondary header.");
    ++m_headers;
  }
  // The first header has to be complete on the first page; the later ones may run on over further
  // pages.
  if (m_headers == 0) return Fail("Error reading initial header packet.");
  m_lastHeaderPage = ogg_page_pageno(&m_page);
  return true;
}

bool ZVorbisStream::IsHeaderPageAgain() const {
  // Page numbers rise within a stream: when page 1 ended the headers, pages 0 and 1 are passed
  // over and page 2 is taken.
  return ogg_page_serialno(&m_page) == m_stream.serialno && ogg_page_pageno(&m_page) <= m_lastHeaderPage;
}

bool ZVorbisStream::Fail(const char* message) {
  SysCom->SetSource(ZSRC)->Printf("%s", message);
  // Close clears m_broken, so the flag has to be set after it.
  Close();
  m_broken = true;
  return false;
}

ZVorbisStream::Input ZVorbisStream::TakeInput() {
  char* buffer = ogg_sync_buffer(&m_sync, long(WorkSize));
  u32 delivered = 0;
  int answer = m_source->GetData(reinterpret_cast<u8*>(buffer), WorkSize, &delivered, nullptr);
  ogg_sync_wrote(&m_sync, long(delivered));
  m_inputBytes += delivered;
  // The end is noted before the amount is judged: 1000 last bytes count as INPUT_OK, the same 1000
  // in mid-stream as INPUT_SHORT.
  if (answer == ZSoundStream::DATA_LAST || answer == ZSoundStream::DATA_ENDED) m_endOfData = true;
  if (delivered == 0) return INPUT_NONE;
  if (delivered < WorkSize && !m_endOfData) return INPUT_SHORT;
  return INPUT_OK;
}

int ZVorbisStream::Run(u8* output, u32 byteCount, u32* written) {
  *written = 0;
  if (!m_open) return RUN_NO_DATA;
  u32 frames = byteCount / 4;
  u32 done = 0;
  for (;;) {
    if (m_state != NEEDS_PACKET) {
      float** pcm = nullptr;
      int samples = vorbis_synthesis_pcmout(&m_dsp, &pcm);
      if (samples > 0) {
        u32 take = std::min({u32(samples), u32(m_samplesPerCall), frames - done});
        done += CopySamples(output + done * 4, take);
        *written = done * 4;
        if (done == frames) {
          // Samples may be left over; any state but NEEDS_PACKET makes the next Run ask for those
          // before it takes a new packet.
          m_state = STOPPED_IN_PACKET;
          return RUN_FULL;
        }
        continue;
      }
      m_state = NEEDS_PACKET;
    }
    // Only a request for less than one frame gets here with nothing left to do; a filled output
    // returns above.
    if (done == frames) return RUN_FULL;
    int packet = ogg_stream_packetout(&m_stream, &m_packet);
    if (packet > 0) {
      if (vorbis_synthesis(&m_block, &m_packet) == 0) {
        vorbis_synthesis_blockin(&m_dsp, &m_block);
      } else {
        SysCom->SetSource(ZSRC)->Printf("FAILED vorbis_synthesis");
      }
      // Set after a failed packet too: when no samples come out, the state falls back to
      // NEEDS_PACKET.
      m_state = HAS_SAMPLES;
      continue;
    }
    if (packet < 0) continue;  // a gap in the packets: go on with the next
    int page = ogg_sync_pageout(&m_sync, &m_page);
    if (page > 0) {
      if (!IsHeaderPageAgain()) ogg_stream_pagein(&m_stream, &m_page);
      continue;
    }
    if (page < 0) {
      SysCom->SetSource(ZSRC)->Printf("Serious WARNING -> Corrupt or missing data in bitstream");
      continue;
    }
    // Tested only once packets and pages are used up, so the tail of the stream is still decoded.
    if (m_endOfData) return RUN_NO_DATA;
    Input input = TakeInput();
    if (input == INPUT_SHORT) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZVorbisStream::Run - Requested size not available");
      Close();
      m_broken = true;
      return RUN_NO_DATA;
    }
    // The decoder stays open with its state intact, and a later Run picks up from here.
    if (input == INPUT_NONE) return RUN_NO_DATA;
  }
}

u32 ZVorbisStream::CopySamples(u8* output, u32 frames) {
  float** pcm = nullptr;
  // Asking again yields the same samples, since only vorbis_synthesis_read below uses them up;
  // what is not taken now comes next time.
  vorbis_synthesis_pcmout(&m_dsp, &pcm);
  const float* left = pcm[0];
  const float* right = m_info.channels > 1 ? pcm[1] : pcm[0];
  for (u32 i = 0; i < frames; ++i) {
    s16 frame[2] = {ToSample(left[i]), ToSample(right[i])};
    memcpy(output + i * 4, frame, sizeof frame);
  }
  vorbis_synthesis_read(&m_dsp, int(frames));
  return frames;
}

// Each part is freed only if its flag says it was made, so this works after half-read headers and
// when called twice. The synthesis state goes before m_info, which it points to. The source is
// kept.
void ZVorbisStream::Close() {
  if (m_dspMade) {
    vorbis_block_clear(&m_block);
    vorbis_dsp_clear(&m_dsp);
  }
  if (m_streamMade) ogg_stream_clear(&m_stream);
  if (m_infoMade) {
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
  }
  if (m_syncMade) ogg_sync_clear(&m_sync);
  m_dspMade = m_streamMade = m_infoMade = m_syncMade = false;
  m_open = false;
  m_broken = false;
  m_endOfData = false;
  m_headers = 0;
  m_headerBytes = m_inputBytes = 0;
  m_lastHeaderPage = -1;
  m_state = NEEDS_PACKET;
}
