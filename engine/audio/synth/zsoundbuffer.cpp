#include "engine/audio/synth/zsoundbuffer.h"

#include <cstring>

#include "engine/audio/synth/synthcmd.h"
#include "engine/audio/synth/zsynth.h"

bool ZSoundBuffer::Create(const WaveHeader* header, s32 mode) {
  m_pendingReported = false;
  Free();
  m_paused = false;
  m_header = header;
  m_voiceMode = mode;
  m_kind = header->IsStreamed() ? KIND_STREAMED : KIND_STATIC;
  m_firstFillPending = true;
  m_ready = false;
  m_active = true;
  m_playPosition = m_bufferLength;
  if (m_kind == KIND_STATIC || OpenStream()) return true;
  m_active = false;
  return false;
}

void ZSoundBuffer::ApplyCommand(const u8* record, u32 type) {
  (void)type;
  SynthCmdStartSound start;
  memcpy(&start, record, sizeof start);
  m_chain = start.chain;
  m_priority = start.priority;
  m_looping = start.looping != 0;
  m_soundId = start.soundId;
  memcpy(m_parameters, start.parameters, sizeof m_parameters);
  m_pitch = start.pitch;
  if (m_paused) {
    m_paused = false;
    Resume();
  }
}

void ZSoundBuffer::Stop() {
  m_owner->ReportStopped(m_soundId);
  m_active = false;
  m_started = false;
  m_soundId = 0;
}

void ZSoundBuffer::Free() {
  m_started = false;
  m_active = false;
  m_ready = false;
  m_header = nullptr;
  m_soundId = 0;
  m_kind = KIND_STATIC;
  m_bufferLength = 0;
}

void ZSoundBuffer::Service() {
  m_previousPlayPosition = m_playPosition;
  m_playPosition = GetPlayPosition();
  if (m_kind != KIND_STATIC || !m_firstFillPending) return;
  Fill();
  m_firstFillPending = false;
  m_ready = true;
}

void ZSoundBuffer::SetPause(bool pause) {
  if (pause == m_paused) return;
  m_paused = pause;
  if (pause) {
    Pause();
  } else {
    Resume();
  }
}
