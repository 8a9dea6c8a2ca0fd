#include "engine/audio/synth/zvorbisstream.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/synth/zsoundstream.h"
#include "engine/system/zsyscom.h"

namespace {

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
  m_source->SetLoopRestart(ZSoundStream::OggLoopRestart);
  ogg_sync_init(&m_sync);
  m_syncMade = true;
  m_endOfData = false;
  Input input = TakeInput();
  if (input == INPUT_NONE && !m_endOfData) {
    Close();  // not read yet: the next fill tries again
    return false;
  }
  if (ogg_sync_pageout(&m_sync, &m_page) != 1) return Fail("Input does not appear to be an Ogg bitstream.");
  if (!ReadHeaders() || !ReadSecondaryHeaders()) return false;
  m_samplesPerCall = int(WorkSize) / std::max(m_info.channels, 1);
  vorbis_synthesis_init(&m_dsp, &m_info);
  vorbis_block_init(&m_dsp, &m_block);
  m_dspMade = true;
  m_state = NEEDS_PACKET;
  m_open = true;
  return true;
}

bool ZVorbisStream::ReadHeaders() {
  ogg_stream_init(&m_stream, ogg_page_serialno(&m_page));
  m_streamMade = true;
  vorbis_info_init(&m_info);
  vorbis_comment_init(&m_comment);
  m_infoMade = true;
  if (ogg_stream_pagein(&m_stream, &m_page) < 0)
    return Fail("Error reading first page of Ogg bitstream data.");
  if (ogg_stream_packetout(&m_stream, &m_packet) != 1) return Fail("Error reading initial header packet.");
  if (vorbis_synthesis_headerin(&m_info, &m_comment, &m_packet) < 0)
    return Fail("This Ogg bitstream does not contain Vorbis audio data.");
  return true;
}

bool ZVorbisStream::ReadSecondaryHeaders() {
  int headers = 0;
  while (headers < 2) {
    int page = ogg_sync_pageout(&m_sync, &m_page);
    if (page < 0) continue;  // bytes before a page: skipped
    if (page == 0) {
      if (m_endOfData || TakeInput() != INPUT_OK) return Fail("Corrupt secondary header.");
      continue;
    }
    ogg_stream_pagein(&m_stream, &m_page);
    while (headers < 2) {
      int result = ogg_stream_packetout(&m_stream, &m_packet);
      if (result == 0) break;
      if (result < 0 || vorbis_synthesis_headerin(&m_info, &m_comment, &m_packet) < 0)
        return Fail("Corrupt secondary header.");
      ++headers;
    }
  }
  return true;
}

bool ZVorbisStream::Fail(const char* message) {
  SysCom->SetSource(ZSRC)->Printf("%s", message);
  Close();
  m_broken = true;
  return false;
}

ZVorbisStream::Input ZVorbisStream::TakeInput() {
  char* buffer = ogg_sync_buffer(&m_sync, long(WorkSize));
  u32 delivered = 0;
  int answer = m_source->GetData(reinterpret_cast<u8*>(buffer), WorkSize, &delivered, nullptr);
  ogg_sync_wrote(&m_sync, long(delivered));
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
          m_state = STOPPED_IN_PACKET;
          return RUN_FULL;
        }
        continue;
      }
      m_state = NEEDS_PACKET;
    }
    if (done == frames) return RUN_FULL;
    int packet = ogg_stream_packetout(&m_stream, &m_packet);
    if (packet > 0) {
      if (vorbis_synthesis(&m_block, &m_packet) == 0) {
        vorbis_synthesis_blockin(&m_dsp, &m_block);
      } else {
        SysCom->SetSource(ZSRC)->Printf("FAILED vorbis_synthesis");
      }
      m_state = HAS_SAMPLES;
      continue;
    }
    if (packet < 0) continue;  // a gap in the packets: go on with the next
    int page = ogg_sync_pageout(&m_sync, &m_page);
    if (page > 0) {
      ogg_stream_pagein(&m_stream, &m_page);
      continue;
    }
    if (page < 0) {
      SysCom->SetSource(ZSRC)->Printf("Serious WARNING -> Corrupt or missing data in bitstream");
      continue;
    }
    if (m_endOfData) return RUN_NO_DATA;
    Input input = TakeInput();
    if (input == INPUT_SHORT) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZVorbisStream::Run - Requested size not available");
      Close();
      m_broken = true;
      return RUN_NO_DATA;
    }
    if (input == INPUT_NONE) return RUN_NO_DATA;
  }
}

u32 ZVorbisStream::CopySamples(u8* output, u32 frames) {
  float** pcm = nullptr;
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
  m_state = NEEDS_PACKET;
}
