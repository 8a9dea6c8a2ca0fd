/*
 * Plays a voice through one kit buffer, which Create makes after the base has bound the wave and
 * ReleaseKitBuffer gives back. Samples reach it through LockOutput, which hands out a region of
 * the buffer's own memory. The update methods pass pan, place, volume and pitch on to the kit, and
 * ApplyChainFilters keeps the loss that UpdateVolumeAndPitch takes off the volume. Most methods
 * accept a missing buffer, as a voice has none before Create or after Free.
 */
#include "engine/audio/synth/_wintel/vodezapower/zsoundbufferdp.h"

#include <algorithm>

#include "engine/audio/synth/_wintel/vodezapower/zsynthdp.h"
#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "engine/system/zsyscom.h"

namespace {

// The voice layer writes 16-bit samples, Ogg Vorbis as stereo.
u32 OutputChannels(const WaveHeader& header) {
  // A mono Ogg Vorbis wave therefore still gets a two-channel buffer.
  return header.GetCoding() == WAVECODING_OGGVORBIS ? 2 : header.channels;
}

}  // namespace

ZSoundBufferDP::ZSoundBufferDP(ZSynthDP* owner) : ZSoundBufferWintel(owner), m_dp(owner) {}

bool ZSoundBufferDP::Create(const WaveHeader* header, s32 mode) {
  // A voice may be created again, so the buffer of its last wave goes first; otherwise the new
  // pointer would overwrite it unreleased.
  ReleaseKitBuffer();
  if (!ZSoundBufferWintel::Create(header, mode)) return false;
  VPMain* kit = m_dp->GetKit();
  if (kit) {
    u32 channels = OutputChannels(*header);
    // A panned 3D voice takes the 2D branch, since it is heard through pan and not through a
    // position.
    m_buffer = mode == SYNTHVOICE_3D
                   ? kit->CreateBuffer3D(GetBufferLength(), header->sampleRate, 16, channels)
                   : kit->CreateBuffer2D(GetBufferLength(), header->sampleRate, 16, channels);
  }
  if (m_buffer) return true;
  m_dp->LogKitError();
  return false;
}

void ZSoundBufferDP::ReleaseKitBuffer() {
  if (!m_buffer) return;
  m_buffer->Stop();
  m_buffer->Release();
  // Cleared so that a second call, such as the destructor's after Free, does nothing.
  m_buffer = nullptr;
}

void ZSoundBufferDP::Start() {
  ZSoundBufferWintel::Start();
  if (!m_buffer) {
    SysCom->SetSource(ZSRC)->Printf("ZSoundBufferDP::Start() - no buffer ");
    return;
  }
  m_buffer->SetPlayPosition(0);
  // A streamed voice plays as a loop even if its wave does not, because its refills reuse the same
  // buffer.
  m_buffer->Play(IsLooping() || IsStreamed());
  if (m_dp->GetFlushSwitches() & DPFLUSH_STARTCOMMIT) m_buffer->Commit();
}

void ZSoundBufferDP::Pause() {
  if (m_buffer) m_buffer->Stop();
}

void ZSoundBufferDP::Resume() {
  // Unlike Start, this leaves the play position alone.
  if (m_buffer) m_buffer->Play(IsLooping() || IsStreamed());
}

void ZSoundBufferDP::Stop() {
  ZSoundBufferWintel::Stop();
  if (m_buffer) m_buffer->Stop();
}

void ZSoundBufferDP::Free() {
  ReleaseKitBuffer();
  ZSoundBufferWintel::Free();
}

s32 ZSoundBufferDP::GetPlayPosition() { return m_buffer ? s32(m_buffer->GetPlayPosition()) : 0; }

bool ZSoundBufferDP::LockOutput(u32 offset, u32 length, ZOutputRegions* regions) {
  // The offset is tested first so the unsigned subtraction cannot wrap. With a buffer of 8000,
  // offset 4000 and length 4000 pass, while length 4001 fails. A region never runs past the end,
  // so the second one stays empty.
  if (!m_buffer || offset >= GetBufferLength() || length > GetBufferLength() - offset) return false;
  *regions = ZOutputRegions{m_buffer->Data() + offset, length, nullptr, 0};
  return true;
}

void ZSoundBufferDP::SetPan(s32 pan) {
  if (m_buffer) m_buffer->SetPan(float(std::clamp(pan, -10000, 10000)));
}

void ZSoundBufferDP::Update2D(const SynthCmdStartSound2D& record) {
  ZSoundBufferWintel::Update2D(record);
  SetPan(record.pan);
}

void ZSoundBufferDP::Update3D(SynthCmdStartSound3D* record) {
  ZSoundBufferWintel::Update3D(record);
  if (m_voiceMode == SYNTHVOICE_3DPANNED) return SetPan(GetPan());
  if (m_voiceMode != SYNTHVOICE_3D || !m_buffer) return;
  m_buffer->SetPosition(record->position[0] * 0.01f, record->position[1] * 0.01f,
                        record->position[2] * 0.01f);
  m_buffer->SetDistances(record->minDistance * 0.01f,
                         std::min(record->maxDistance * 0.01f, ZSynthDP::MaxKitDistance), 1.0f);
  m_buffer->SetOrientation(record->cone[0], record->cone[1], record->cone[2], 0.0f, 0.0f, 0.0f);
  // Maps the outside volume from -10000..0 to 0..1: -10000 gives 0, -5000 gives 0.5 and 0 gives 1.
  m_buffer->SetCone(record->coneInside, record->coneOutside,
                    (record->coneOutsideVolume + 10000.0f) * 0.0001f);
  m_buffer->SetVelocity(0.0f, 0.0f, 0.0f);
}

void ZSoundBufferDP::UpdateVolumeAndPitch(const SynthCmdStartSound& record) {
  if (!m_buffer || !m_header) return;
  // With a loss of 50, volume 80 gives 0.3, and volume 40 is held at 0 instead of going negative.
  m_buffer->SetVolume(std::max(record.volume - m_volumeLoss, 0.0f) * 0.01f);
  m_buffer->SetFrequency(float(ZSynthWintel::PitchToFrequency(m_header->sampleRate, record.pitch)));
  if (m_dp->GetFlushSwitches() & DPFLUSH_VOLUMECOMMIT) m_buffer->Commit();
}

void ZSoundBufferDP::ApplyChainFilters() { m_volumeLoss = ChainVolumeLoss(*m_owner, m_chain); }
