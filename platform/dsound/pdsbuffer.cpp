// Buffers: the primary buffer runs the output; a secondary buffer is a mixer voice with its
// controls, its 3D values and its EAX record, and hands out its 3D and property-set interfaces.
#include <algorithm>
#include <cstring>

#include "platform/dsound/pdsobjects.h"

namespace {

PVec3 Vec(const PDSVector& v) { return PVec3{v.x, v.y, v.z}; }

}  // namespace

// A null voice marks the primary buffer, and the methods below branch on that. The buffer holds a
// reference on the device, which the destructor gives back.
PDSBuffer::PDSBuffer(PDSDevice* device, uint32_t flags, PMixer::Voice* voice)
    : m_device(device), m_flags(flags), m_voice(voice) {
  m_device->AddRef();
  m_3d.minDistance = 1.0f;
  m_3d.maxDistance = 1e9f;
  // Both cones span the full circle, so the direction has no effect until a program narrows them.
  m_3d.insideConeAngle = m_3d.outsideConeAngle = 360;
  m_3d.coneOrientation = PDSVector{0.0f, 0.0f, 1.0f};
  // The pending copy starts equal to the live values.
  m_3dPending = m_3d;
  if (m_voice) Apply3D();
}

// The device forgets the buffer before its voice is destroyed, so it does not keep a buffer whose
// voice is gone. The reference is released last because the steps before it still use the device.
PDSBuffer::~PDSBuffer() {
  if (m_voice) {
    m_device->Forget(this);
    m_device->Mixer().DestroyVoice(m_voice);
  } else {
    m_device->CloseOutput();
  }
  m_device->Release();
}

PDSResult PDSBuffer::QueryInterface(const PGuid& iid, void** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  // The listener belongs to the primary buffer, the 3D interface to a secondary one, and both need
  // DSBCAPS_CTRL3D. Each successful query creates a new object; otherwise out stays null and the
  // answer is DSERR_NOINTERFACE.
  if (iid == IID_PDirectSound3DListener && !m_voice && (m_flags & DSBCAPS_CTRL3D)) {
    *out = static_cast<PDirectSound3DListener*>(new PDSListener(m_device));
  } else if (iid == IID_PDirectSound3DBuffer && m_voice && (m_flags & DSBCAPS_CTRL3D)) {
    *out = static_cast<PDirectSound3DBuffer*>(new PDS3DBuffer(this));
  } else if (iid == IID_IKsPropertySet && m_voice && IsHardware() && (m_flags & DSBCAPS_CTRL3D)) {
    // The EAX sets live on the card: only its 3D voices carry them.
    *out = static_cast<PKsPropertySet*>(new PDSPropertySet(m_device, this));
  }
  return *out ? DS_OK : DSERR_NOINTERFACE;
}

PDSResult PDSBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                          uint32_t* secondBytes, uint32_t flags) {
  (void)flags;
  if (!m_voice) return DSERR_INVALIDCALL;
  uint32_t size = m_device->Mixer().Size(m_voice);
  if (!first || !firstBytes || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  uint8_t* data = m_device->Mixer().Data(m_voice);
  // A range past the end wraps to the start: with size 1000, offset 900 and 300 bytes, the first
  // part is 100 bytes at 900 and the second 200 bytes at 0.
  uint32_t head = std::min(bytes, size - offset);
  *first = data + offset;
  *firstBytes = head;
  if (second) *second = head < bytes ? data : nullptr;
  if (secondBytes) *secondBytes = bytes - head;
  if (head < bytes && (!second || !secondBytes)) return DSERR_INVALIDPARAM;
  return DS_OK;
}

// Lock hands out pointers into the voice's own data, so nothing is copied back and the arguments
// are not needed.
PDSResult PDSBuffer::Unlock(void*, uint32_t, void*, uint32_t) {
  if (!m_voice) return DSERR_INVALIDCALL;
  m_device->Mixer().Unlock();
  return DS_OK;
}

// On the primary buffer this starts the device's output, not a sound, and the looping flag plays
// no part.
PDSResult PDSBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
  if (!m_voice) {
    m_device->SetOutputRunning(true);
    return DS_OK;
  }
  m_device->Mixer().Play(m_voice, (flags & DSBPLAY_LOOPING) != 0);
  return DS_OK;
}

PDSResult PDSBuffer::Stop() {
  if (!m_voice) {
    m_device->SetOutputRunning(false);
    return DS_OK;
  }
  m_device->Mixer().Stop(m_voice);
  return DS_OK;
}

PDSResult PDSBuffer::SetCurrentPosition(uint32_t bytes) {
  if (!m_voice) return DSERR_INVALIDCALL;
  // The size itself is already out of range; the last valid position is one byte before it.
  if (bytes >= m_device->Mixer().Size(m_voice)) return DSERR_INVALIDPARAM;
  m_device->Mixer().SetPosition(m_voice, bytes);
  return DS_OK;
}

PDSResult PDSBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  if (!m_voice) return DSERR_INVALIDCALL;
  // The mixer has a single position, so the play and write cursors are reported as equal.
  uint32_t at = m_device->Mixer().GetPosition(m_voice);
  if (play) *play = at;
  if (write) *write = at;
  return DS_OK;
}

PDSResult PDSBuffer::SetVolume(int32_t millibels) {
  if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  // Volume can only attenuate: 0 is full level and negative values are hundredths of a decibel.
  if (millibels < DSBVOLUME_MIN || millibels > 0) return DSERR_INVALIDPARAM;
  m_volume = millibels;
  // Without a voice the value is only remembered in m_volume.
  if (m_voice) m_device->Mixer().SetVolume(m_voice, PMillibelsToGain(millibels));
  return DS_OK;
}

PDSResult PDSBuffer::SetFrequency(uint32_t hertz) {
  if (!(m_flags & DSBCAPS_CTRLFREQUENCY) || !m_voice) return DSERR_CONTROLUNAVAIL;
  // 0 asks for the rate of the voice's own format. It is replaced before the range check, which
  // would otherwise refuse it.
  if (hertz == 0) hertz = uint32_t(m_device->Mixer().Format(m_voice).rate);
  if (hertz < DSBFREQUENCY_MIN || hertz > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  m_device->Mixer().SetFrequency(m_voice, int(hertz));
  return DS_OK;
}

PDSResult PDSBuffer::SetPan(int32_t pan) {
  if (!(m_flags & DSBCAPS_CTRLPAN) || !m_voice) return DSERR_CONTROLUNAVAIL;
  if (pan < -DSBPAN_RIGHT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  m_pan = pan;
  // A pan to one side takes its hundredths of a decibel off the other.
  m_device->Mixer().SetPan(m_voice, pan > 0 ? PMillibelsToGain(-pan) : 1.0f,
                           pan < 0 ? PMillibelsToGain(pan) : 1.0f);
  return DS_OK;
}

PDSResult PDSBuffer::SetFormat(const PWaveFormat* format) {
  // Only the primary buffer takes a format; the format of a voice is fixed.
  if (m_voice) return DSERR_INVALIDCALL;
  if (!format || format->formatTag != WAVE_FORMAT_PCM || format->channels < 1 || format->channels > 2 ||
      (format->bitsPerSample != 8 && format->bitsPerSample != 16) || format->samplesPerSec == 0)
    return DSERR_BADFORMAT;
  // The mixer's output stays 44,100 Hz stereo 16-bit; other formats are converted by the output.
  return DS_OK;
}

PDSResult PDSBuffer::GetStatus(uint32_t* status) {
  if (!status) return DSERR_INVALIDPARAM;
  *status = m_voice && m_device->Mixer().IsPlaying(m_voice) ? 1u : 0u;
  return DS_OK;
}

// 3D and EAX values -------------------------------------------------------------------------------

void PDSBuffer::Set3D(const PDS3DBufferParams& params, bool deferred) {
  if (deferred) {
    m_3dPending = params;
    m_3dIsPending = true;
    return;
  }
  m_3d = params;
  m_3dIsPending = false;
  Apply3D();
}

// Needs a voice: the constructor checks for one, and QueryInterface hands out the 3D interface
// only for buffers that have one.
void PDSBuffer::Apply3D() {
  PMixer3D placement;
  placement.position = Vec(m_3d.position);
  placement.velocity = Vec(m_3d.velocity);
  placement.minDistance = m_3d.minDistance;
  placement.maxDistance = m_3d.maxDistance;
  // Angles above 360 are cut to a full circle before the mixer sees them.
  placement.coneInside = float(std::min<uint32_t>(m_3d.insideConeAngle, 360));
  placement.coneOutside = float(std::min<uint32_t>(m_3d.outsideConeAngle, 360));
  placement.coneOrientation = Vec(m_3d.coneOrientation);
  placement.coneOutsideGain = PMillibelsToGain(m_3d.coneOutsideVolume);
  placement.mode = m_3d.mode == DS3DMODE_HEADRELATIVE ? PMIXER3D_HEADRELATIVE
                   : m_3d.mode == DS3DMODE_DISABLE    ? PMIXER3D_DISABLED
                                                      : PMIXER3D_NORMAL;
  m_device->Mixer().Set3D(m_voice, placement, (m_flags & DSBCAPS_MUTE3DATMAXDISTANCE) != 0);
}

// Copies EaxBufferRecordSize bytes, so record must hold a whole one. As in Set3D, an immediate
// record cancels a pending one.
void PDSBuffer::SetEaxBuffer(const uint8_t* record, bool deferred) {
  memcpy(deferred ? m_eaxPending : m_eax, record, EaxBufferRecordSize);
  m_eaxIsPending = deferred;
  if (!deferred) ApplyEax();
}

void PDSBuffer::ApplyEax() {
  m_eaxSet = true;
  m_device->Mixer().SetFilter(m_voice, PDSEaxFilter(m_eax));
}

// Applies what was deferred, each part only if it is pending, so a second call without new
// deferred values does nothing.
void PDSBuffer::Commit() {
  if (m_3dIsPending) Set3D(m_3dPending, false);
  if (m_eaxIsPending) {
    memcpy(m_eax, m_eaxPending, EaxBufferRecordSize);
    m_eaxIsPending = false;
    ApplyEax();
  }
}

PDSResult PDS3DBuffer::SetAllParameters(const PDS3DBufferParams* params, uint32_t apply) {
  // The distances are tested as not greater than 0, so a NaN is refused along with 0 and negative
  // values.
  if (!params || !(params->minDistance > 0.0f) || !(params->maxDistance > 0.0f) ||
      params->mode > DS3DMODE_DISABLE)
    return DSERR_INVALIDPARAM;
  // Any apply value other than DS3D_DEFERRED takes effect at once.
  m_buffer->Set3D(*params, apply == DS3D_DEFERRED);
  return DS_OK;
}

PDSResult PDS3DBuffer::GetAllParameters(PDS3DBufferParams* params) {
  if (!params) return DSERR_INVALIDPARAM;
  *params = m_buffer->Get3D();
  return DS_OK;
}
