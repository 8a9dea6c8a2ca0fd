/*
 * Drives one DirectSound buffer for one voice. Create binds the wave in the base, makes the buffer
 * with control flags chosen by the mode, and then hangs an EAX record on it if it is a hardware 3D
 * buffer. The rest works on that buffer and checks for null first, since Free or a failed Create
 * leaves none. 3D placement and EAX records go out deferred until the listener commits, while
 * volume, frequency and pan act at once. A chain's volume loss is stored by ApplyChainFilters and
 * heard when UpdateVolumeAndPitch next runs.
 */
#include "engine/audio/synth/_wintel/directsound/zsoundbufferds.h"

#include <algorithm>

#include "engine/audio/synth/_wintel/directsound/zdserror.h"
#include "engine/audio/synth/_wintel/directsound/zeaxobject.h"
#include "engine/audio/synth/_wintel/directsound/zsynthds.h"
#include "engine/system/zsyscom.h"

namespace {

// DirectSound refuses SetVolume and SetFrequency on a buffer made without the matching control
// flag. GETCURRENTPOSITION2 asks for the more exact play cursor, which GetPlayPosition hands on.
constexpr u32 VoiceFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;
// CTRL3D is what lets the buffer give out its 3D interface.
constexpr u32 Voice3DFlags = DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;

// The output's channels: Ogg Vorbis is written as stereo whatever it holds.
u16 OutputChannels(const WaveHeader& header) {
  return header.GetCoding() == WAVECODING_OGGVORBIS ? 2 : u16(header.channels);
}

}  // namespace

ZSoundBufferDS::ZSoundBufferDS(ZSynthDS* owner) : ZSoundBufferWintel(owner), m_ds(owner) {}

ZSoundBufferDS::~ZSoundBufferDS() { ReleaseDeviceBuffer(); }

bool ZSoundBufferDS::Create(const WaveHeader* header, s32 mode) {
  if (!ZSoundBufferWintel::Create(header, mode)) return false;
  if (!CreateDeviceBuffer(*header, mode)) return false;
  // Has to follow CreateDeviceBuffer, which sets m_hardware. A failed attach does not fail the
  // voice: it plays on without EAX.
  if (m_ds->GetUseEax() && mode == SYNTHVOICE_3D && m_hardware) AttachEax();
  return true;
}

bool ZSoundBufferDS::CreateDeviceBuffer(const WaveHeader& header, s32 mode) {
  // Create may run again on a voice that still has a buffer; the old one and its interfaces must
  // go before the pointers are overwritten.
  ReleaseDeviceBuffer();
  u16 channels = OutputChannels(header);
  // Samples are 2 bytes: 22,050 Hz mono gives 44,100 bytes a second and frames of 2 bytes, stereo
  // 88,200 and 4.
  PWaveFormat format{WAVE_FORMAT_PCM,   channels, header.sampleRate, header.sampleRate * channels * 2,
                     u16(channels * 2), 16};
  u32 flags = VoiceFlags;
  m_hardware = m_ds->UsesHardwareBuffers() && !header.IsStreamed();
  if (m_hardware) flags |= DSBCAPS_LOCHARDWARE;
  if (mode == SYNTHVOICE_3D) flags |= Voice3DFlags;
  // DirectSound does not accept pan control together with CTRL3D, so it goes to modes that get no
  // 3D interface.
  if (mode == SYNTHVOICE_2D || mode == SYNTHVOICE_3DPANNED) flags |= DSBCAPS_CTRLPAN;
  PDSBufferDesc desc{flags, GetBufferLength(), &format};
  PDirectSound8* device = m_ds->GetDevice();
  PDSResult result = device ? device->CreateSoundBuffer(&desc, &m_buffer, nullptr) : DSERR_UNINITIALIZED;
  if (result != DS_OK) {
    // The probe's count ends when the device has no voice left; anything else is a fault.
    if (result != DSERR_ALLOCATED || !m_ds->IsCountingVoices()) ReportDSError("create buffer failed", result);
    m_buffer = nullptr;
    return false;
  }
  if (mode != SYNTHVOICE_3D) return true;
  void* found = nullptr;
  // A successful query adds a reference, so m_3d needs a Release of its own besides the buffer's.
  result = m_buffer->QueryInterface(IID_PDirectSound3DBuffer, &found);
  if (result == DS_OK) {
    m_3d = static_cast<PDirectSound3DBuffer*>(found);
    return true;
  }
  ReportDSError("Query 3d buffer interface failed", result);
  // Without its 3D interface the voice could not be placed, so the finished buffer is given up as
  // well.
  ReleaseDeviceBuffer();
  return false;
}

void ZSoundBufferDS::AttachEax() {
  m_eax = new ZEaxSource();
  if (m_eax->Attach(m_buffer, true)) {
    m_eax->Update();
    return;
  }
  // A null m_eax is what sends ApplyChainFilters to the volume loss instead.
  delete m_eax;
  m_eax = nullptr;
}

void ZSoundBufferDS::ReleaseDeviceBuffer() {
  // Playback stops first, then the interfaces taken from the buffer go, then the buffer itself.
  // Each pointer is cleared, so the destructor can run this again after Free.
  PDSResult stopped = m_buffer ? m_buffer->Stop() : DS_OK;
  if (stopped != DS_OK) ReportDSError("~_ZSoundBufferDS() : Stopbuffer failed", stopped);
  if (m_3d) m_3d->Release();
  m_3d = nullptr;
  delete m_eax;
  m_eax = nullptr;
  if (m_buffer) m_buffer->Release();
  m_buffer = nullptr;
  m_hardware = false;
}

// Playing -----------------------------------------------------------------------------------------

void ZSoundBufferDS::Start() {
  ZSoundBufferWintel::Start();
  if (!m_buffer) return;
  // Play starts from the current position; without the rewind a buffer played before would go on
  // from where it stopped.
  m_buffer->SetCurrentPosition(0);
  // A streamed voice's buffer is a ring: it loops while the stream refills it.
  PDSResult result = m_buffer->Play(0, 0, IsLooping() || IsStreamed() ? DSBPLAY_LOOPING : 0);
  if (result != DS_OK) ReportDSError("_ZSoundBufferDS::Start, Play failed", result);
}

void ZSoundBufferDS::Pause() {
  if (m_buffer) m_buffer->Stop();
}

void ZSoundBufferDS::Resume() {
  // No rewind here: Stop left the cursor in place, so playback goes on from the paused spot.
  if (m_buffer) m_buffer->Play(0, 0, IsLooping() || IsStreamed() ? DSBPLAY_LOOPING : 0);
}

void ZSoundBufferDS::Stop() {
  if (m_buffer) m_buffer->Stop();
  ZSoundBufferWintel::Stop();
}

void ZSoundBufferDS::Free() {
  ReleaseDeviceBuffer();
  ZSoundBufferWintel::Free();
}

s32 ZSoundBufferDS::GetPlayPosition() {
  u32 play = 0;
  PDSResult result = m_buffer ? m_buffer->GetCurrentPosition(&play, nullptr) : DSERR_UNINITIALIZED;
  // The position is a byte offset into the buffer. A failed query is logged and reads as 0, the
  // buffer's start.
  if (result == DS_OK) return s32(play);
  SysCom->SetSource(ZSRC)->Printf("ERROR: _ZSoundBufferDS::GetPlayCursor() - GetCurrentPosition failed");
  return 0;
}

bool ZSoundBufferDS::LockOutput(u32 offset, u32 length, ZOutputRegions* regions) {
  void* first = nullptr;
  void* second = nullptr;
  u32 firstLength = 0;
  u32 secondLength = 0;
  // A range that runs past the buffer's end comes back in two pieces: in a buffer of 8,000 bytes,
  // offset 6,000 and length 4,000 give 2,000 bytes at the end and 2,000 at the start. Without a
  // wrap the second piece is null with length 0.
  PDSResult result = m_buffer
                         ? m_buffer->Lock(offset, length, &first, &firstLength, &second, &secondLength, 0)
                         : DSERR_UNINITIALIZED;
  if (result != DS_OK) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: _ZSoundBufferDS::LockBuffer");
    return false;
  }
  *regions = ZOutputRegions{static_cast<u8*>(first), firstLength, static_cast<u8*>(second), secondLength};
  return true;
}

void ZSoundBufferDS::UnlockOutput(const ZOutputRegions& regions) {
  if (m_buffer &&
      m_buffer->Unlock(regions.first, regions.firstLength, regions.second, regions.secondLength) != DS_OK)
    SysCom->SetSource(ZSRC)->Printf("ERROR: _ZSoundBufferDS::LockBuffer");
}

// Parameters ------------------------------------------------------------------------------------------

void ZSoundBufferDS::SetPan(s32 pan) {
  if (!m_buffer) return;
  PDSResult result = m_buffer->SetPan(std::clamp(pan, -10000, 10000));
  if (result != DS_OK) ReportDSError("_ZSoundBufferDS::UpdatePan: ", result);
}

void ZSoundBufferDS::Update2D(const SynthCmdStartSound2D& record) {
  ZSoundBufferWintel::Update2D(record);
  SetPan(record.pan);
}

void ZSoundBufferDS::Update3D(SynthCmdStartSound3D* record) {
  ZSoundBufferWintel::Update3D(record);
  // A panned voice has no 3D interface; the pan the base holds after its own update stands in for
  // the position.
  if (m_voiceMode == SYNTHVOICE_3DPANNED) return SetPan(GetPan());
  if (m_voiceMode != SYNTHVOICE_3D || !m_3d) return;
  PDS3DBufferParams params{};
  params.position = PDSVector{record->position[0], record->position[1], record->position[2]};
  params.velocity = PDSVector{record->velocity[0], record->velocity[1], record->velocity[2]};
  // A negative float has no valid conversion to u32, so it is raised to 0 first. Fractions of a
  // degree are dropped.
  params.insideConeAngle = u32(std::max(record->coneInside, 0.0f));
  params.outsideConeAngle = u32(std::max(record->coneOutside, 0.0f));
  params.coneOrientation = PDSVector{record->cone[0], record->cone[1], record->cone[2]};
  params.coneOutsideVolume = s32(record->coneOutsideVolume);
  params.minDistance = record->minDistance;
  params.maxDistance = record->maxDistance;
  params.mode = DS3DMODE_NORMAL;
  PDSResult result = m_3d->SetAllParameters(&params, DS3D_DEFERRED);
  if (result != DS_OK) ReportDSError("_ZSoundBufferDS::Update3D: ", result);
}

void ZSoundBufferDS::UpdateVolumeAndPitch(const SynthCmdStartSound& record) {
  if (!m_buffer || !m_header) return;
  // The loss is in the same points as the volume: 80 with one closed exit gives 80 - 50 = 30, with
  // two it stops at 0.
  float volume = std::max(record.volume - m_volumeLoss, 0.0f);
  PDSResult result = m_buffer->SetVolume(ZSynthWintel::VolumeToMillibels(volume));
  if (result != DS_OK) ReportDSError("_ZSoundBufferDS::SetVolume: ", result);
  s32 frequency = std::clamp(ZSynthWintel::PitchToFrequency(m_header->sampleRate, record.pitch), 100, 100000);
  result = m_buffer->SetFrequency(u32(frequency));
  if (result != DS_OK) ReportDSError("_ZSoundBufferDS::SetFrequency: ", result);
}

void ZSoundBufferDS::ApplyChainFilters() {
  // Cleared before the early returns, so a voice that has left its chain gets its full volume
  // back.
  m_volumeLoss = 0.0f;
  if (m_chain < 0) return;
  if (!m_eax || m_voiceMode != SYNTHVOICE_3D) {
    m_volumeLoss = ChainVolumeLoss(*m_owner, m_chain);
    return;
  }
  Eax3BufferProperties& properties = m_eax->Properties();
  // The record lives as long as the EAX source, so the last chain's values are wiped before this
  // chain's go in.
  properties.obstruction = 0;
  properties.obstructionLFRatio = 0.0f;
  properties.occlusion = 0;
  properties.occlusionLFRatio = 0.0f;
  properties.occlusionRoomRatio = 0.0f;
  properties.occlusionDirectRatio = 0.0f;
  properties.exclusion = 0;
  properties.exclusionLFRatio = 1.0f;
  AddChainOcclusion(*m_owner, m_chain, &properties);
  m_eax->Update();
}
