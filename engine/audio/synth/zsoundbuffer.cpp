/*
 * Keeps the state of one voice from binding a wave to giving its stream slot back. Create ends the
 * former use, sizes the output and, for a streamed wave, opens a slot; ApplyCommand takes over the
 * start's values, and Service decides when the derived class's Fill may run. Stop and Free both
 * release the slot, so the stream pointer is null whenever the voice has none.
 */
#include "engine/audio/synth/zsoundbuffer.h"

#include <cstring>

#include "engine/audio/synth/synthcmd.h"
#include "engine/audio/synth/zsoundstreamer.h"
#include "engine/audio/synth/zsynth.h"

namespace {

// Bytes of output a streamed wave refills through, and the stream's block size.
u32 StreamedFillSize(const WaveHeader& header) {
  // For IMA ADPCM each half of the output takes what one read block decodes to, as 16-bit mono:
  // with blocks of 1024 bytes and 2041 samples, 8192 / 1024 * 2041 * 4 = 65312 bytes. A block size
  // of 0 gives 0 instead of a division by zero.
  switch (header.GetCoding()) {
    case WAVECODING_IMAADPCM:
      return header.adpcmBlockSize
                 ? ZSoundBuffer::AdpcmReadBlock / header.adpcmBlockSize * header.adpcmSamplesPerBlock * 4
                 : 0;
    case WAVECODING_OGGVORBIS:
      return ZSoundBuffer::OggFillSize;
    default:
      return ZSoundBuffer::StreamFillSize;
  }
}

u32 StreamReadBlock(const WaveHeader& header) {
  if (header.GetCoding() == WAVECODING_IMAADPCM) return ZSoundBuffer::AdpcmReadBlock;
  if (header.GetCoding() == WAVECODING_OGGVORBIS) return ZSoundBuffer::OggReadBlock;
  return header.channels == 6 ? ZSoundBuffer::SixChannelBufferLength : ZSoundBuffer::StreamFillSize;
}

}  // namespace

bool ZSoundBuffer::Create(const WaveHeader* header, s32 mode) {
  m_pendingReported = false;
  // Free clears the header, kind and buffer length, so it has to run before they are set.
  Free();
  m_paused = false;
  m_header = header;
  m_voiceMode = mode;
  m_kind = header->IsStreamed() ? KIND_STREAMED : KIND_STATIC;
  m_fillSize = s32(m_kind == KIND_STREAMED ? StreamedFillSize(*header) : header->pcmSize);
  // Six-channel streams refill by halves of whole frames. (A static wave's buffer is its size.)
  bool sixChannelStream = m_kind == KIND_STREAMED && header->channels == 6;
  // Half of 0x18000 is 49152 bytes, exactly 4096 frames of six 16-bit samples; half of
  // StreamFillSize, 32768 bytes, would split a frame.
  m_bufferLength = sixChannelStream ? s32(SixChannelBufferLength) : m_fillSize;
  m_firstFillPending = true;
  m_ready = false;
  m_active = true;
  m_decoder.Clear();
  m_playPosition = m_bufferLength;
  if (m_kind == KIND_STATIC) return true;
  m_currentHalf = 0;
  if (OpenStream()) return true;
  m_active = false;
  m_ready = false;
  return false;
}

bool ZSoundBuffer::OpenStream() {
  ZSoundStreamer* streamer = m_owner->GetStreamer();
  m_stream =
      streamer ? streamer->OpenStream(m_header->dataOffset, m_header->storedSize, StreamReadBlock(*m_header))
               : nullptr;
  if (!m_stream) return false;
  m_stream->SetChannels(int(m_header->channels));
  // This is the flag the voice holds at this moment; ApplyCommand passes the start record's own
  // value on to the stream and the decoder.
  m_stream->SetLooping(m_looping);
  // An Ogg Vorbis wave loops from its start until its decoder has read the headers and moved the
  // restart to its first audio page (ZVorbisStream::Open).
  m_stream->ResetBlocks(ZSoundStream::RESTART);
  if (m_header->GetCoding() == WAVECODING_IMAADPCM)
    m_decoder.SetStream(m_stream, m_header->adpcmBlockSize, m_header->frameCount, m_looping);
  return true;
}

void ZSoundBuffer::ReleaseStream() {
  if (m_stream) m_stream->Release();
  m_stream = nullptr;
}

void ZSoundBuffer::ApplyCommand(const u8* record, u32 type) {
  (void)type;
  SynthCmdStartSound start;
  memcpy(&start, record, sizeof start);
  m_chain = start.chain;
  m_priority = start.priority;
  m_looping = start.looping != 0;
  if (m_stream) m_stream->SetLooping(m_looping);
  m_decoder.SetLooping(m_looping);
  m_soundId = start.soundId;
  memcpy(m_parameters, start.parameters, sizeof m_parameters);
  m_pitch = start.pitch;
  if (m_paused) {
    m_paused = false;
    Resume();
  }
}

void ZSoundBuffer::Stop() {
  // Comes first because the report needs the sound id, which is cleared below.
  m_owner->ReportStopped(m_soundId);
  m_active = false;
  m_started = false;
  m_soundId = 0;
  ReleaseStream();
}

void ZSoundBuffer::Free() {
  ReleaseStream();
  m_started = false;
  m_active = false;
  m_ready = false;
  m_header = nullptr;
  m_soundId = 0;
  m_kind = KIND_STATIC;
  m_decoder.Clear();
  m_bufferLength = 0;
}

void ZSoundBuffer::Service() {
  m_previousPlayPosition = m_playPosition;
  m_playPosition = GetPlayPosition();
  if (m_kind == KIND_STATIC) {
    if (!m_firstFillPending) return;
    Fill();
    m_firstFillPending = false;
    m_ready = true;
    return;
  }
  if (!m_stream) return;
  if (m_ready) {
    Fill();
  } else if (m_stream->IsReady()) {
    // The two positions span the whole buffer, as if the device had played all of it. If Fill
    // writes nothing, m_ready stays false and the next Service tries again.
    m_previousPlayPosition = 0;
    m_playPosition = m_bufferLength;
    if (Fill()) {
      m_ready = true;
      m_firstFillPending = false;
    }
  }
}

void ZSoundBuffer::SetPause(bool pause) {
  // Lets Pause and Resume run once per change, however often the same state is asked for.
  if (pause == m_paused) return;
  m_paused = pause;
  if (pause) {
    Pause();
  } else {
    Resume();
  }
}
