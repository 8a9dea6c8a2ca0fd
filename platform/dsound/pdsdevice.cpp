// The device object: the mixer, its output, the listener and the EAX listener, and the factory
// functions (the enumeration and the EAX library's device creation).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dsound/pdsobjects.h"

// Creates the device object and holds the state its buffers share: the mixer, the optional SDL
// output, the 3D listener and the EAX listener record. The factory copies the current settings
// into a new device, which then makes buffers: a primary one opens the output, a secondary one
// gets a mixer voice and joins the commit list. Immediate settings go straight to the mixer.
// Deferred ones are stored with a pending flag until Commit applies them for the listener, the EAX
// record and each listed buffer together.
bool PGuid::operator==(const PGuid& other) const { return memcmp(this, &other, sizeof other) == 0; }

const PGuid IID_PDirectSound3DBuffer = {
    0x4C1E3A10, 0x7F2B, 0x4D05, {0x9A, 0x11, 0x3E, 0x52, 0x60, 0x0B, 0x21, 0x01}};
const PGuid IID_PDirectSound3DListener = {
    0x4C1E3A11, 0x7F2B, 0x4D05, {0x9A, 0x11, 0x3E, 0x52, 0x60, 0x0B, 0x21, 0x02}};
const PGuid IID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
const PGuid DSPROPSETID_EAX30_ListenerProperties = {
    0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
const PGuid DSPROPSETID_EAX30_BufferProperties = {
    0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};

PDSoundOptions& PDSoundSettings() {
  static PDSoundOptions options;
  return options;
}

// 2000 millibels are a factor of ten in amplitude: -2000 gives 0.1 and -600 about 0.5. Positive
// values are cut to 0, so the gain never exceeds 1. The floor returns true silence, where the
// formula would still leave 0.00001.
float PMillibelsToGain(int32_t millibels) {
  if (millibels <= DSBVOLUME_MIN) return 0.0f;
  return std::pow(10.0f, float(std::min(millibels, 0)) / 2000.0f);
}

// Returns DS_OK even when nothing is found, so a caller learns that there is no output only from
// the callback not being called.
PDSResult PDirectSoundEnumerate(PDSEnumCallback callback, void* context) {
  if (callback && (PDSoundSettings().manualOutput || PSdlAudioOut::IsAvailable()))
    callback(nullptr, "Primary Sound Driver", "", context);
  return DS_OK;
}

PDSResult PEaxDirectSoundCreate8(const PGuid* device, PDirectSound8** out, void* outer) {
  (void)device;
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // The device keeps its own copy of the options, so later changes to the settings don't reach a
  // device that already exists.
  const PDSoundOptions& options = PDSoundSettings();
  if (!options.manualOutput && !PSdlAudioOut::IsAvailable()) return DSERR_NODRIVER;
  *out = new PDSDevice(options);
  return DS_OK;
}

// Device ------------------------------------------------------------------------------------------

PDSDevice::~PDSDevice() { CloseOutput(); }

PDSResult PDSDevice::QueryInterface(const PGuid&, void** out) {
  if (out) *out = nullptr;
  return DSERR_NOINTERFACE;
}

PDSResult PDSDevice::SetCooperativeLevel(void* window, uint32_t level) {
  (void)window;
  // The level is only range-checked, not stored; nothing else in the device depends on it.
  return level >= 1 && level <= 3 ? DS_OK : DSERR_INVALIDPARAM;
}

PDSResult PDSDevice::GetCaps(PDSCaps* caps) {
  // The caller must fill in size before the call. The memset below wipes it, so it is written
  // again afterwards.
  if (!caps || caps->size != sizeof(PDSCaps)) return DSERR_INVALIDPARAM;
  memset(caps, 0, sizeof *caps);
  caps->size = sizeof(PDSCaps);
  caps->minSecondaryRate = DSBFREQUENCY_MIN;
  caps->maxSecondaryRate = DSBFREQUENCY_MAX;
  caps->primaryBuffers = 1;
  caps->maxHwMixingAllBuffers = uint32_t(m_options.hardwareVoices);
  caps->maxHw3DAllBuffers = uint32_t(m_options.hardwareVoices);
  // With 64 hardware voices and 3 in use this reports 61.
  caps->freeHw3DAllBuffers = uint32_t(std::max(m_options.hardwareVoices - m_hardwareInUse, 0));
  return DS_OK;
}

PDSResult PDSDevice::CreateSoundBuffer(const PDSBufferDesc* desc, PDirectSoundBuffer** out, void* outer) {
  if (!desc || !out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  if (desc->flags & DSBCAPS_PRIMARYBUFFER) {
    // A primary buffer carries no data of its own, so a size or a format is refused. It also gets
    // no voice, takes no hardware slot and stays out of m_buffers.
    if (desc->bufferBytes != 0 || desc->format) return DSERR_INVALIDPARAM;
    if (!OpenOutput()) return DSERR_NODRIVER;
    *out = new PDSBuffer(this, desc->flags, nullptr);
    return DS_OK;
  }
  const PWaveFormat* format = desc->format;
  if (!format || format->formatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
  // A 3D voice gets its left/right placement from its position, so pan control can't be combined
  // with it.
  if ((desc->flags & DSBCAPS_CTRL3D) && (desc->flags & DSBCAPS_CTRLPAN)) return DSERR_INVALIDPARAM;
  if ((desc->flags & DSBCAPS_LOCHARDWARE) && m_hardwareInUse >= m_options.hardwareVoices)
    return DSERR_ALLOCATED;
  PMixerFormat mixing{format->channels, format->bitsPerSample, int(format->samplesPerSec)};
  PMixer::Voice* voice = m_mixer.CreateVoice(mixing, desc->bufferBytes, (desc->flags & DSBCAPS_CTRL3D) != 0);
  if (!voice) return DSERR_BADFORMAT;
  auto* buffer = new PDSBuffer(this, desc->flags, voice);
  // Counted only once the voice exists, so a refused format doesn't use up a slot. Forget gives
  // the slot back.
  if (buffer->IsHardware()) ++m_hardwareInUse;
  // The card's 3D voices feed its reverb from the start; software voices never do.
  if (buffer->IsHardware() && (desc->flags & DSBCAPS_CTRL3D))
    m_mixer.SetFilter(voice, PMixerFilter{1.0f, 1.0f, 1.0f});
  m_buffers.push_back(buffer);
  *out = buffer;
  return DS_OK;
}

// m_buffers holds plain pointers without references, so a buffer must be taken out before it is
// destroyed, or Commit would call into freed memory. An unlisted buffer returns early and leaves
// the hardware count alone.
void PDSDevice::Forget(PDSBuffer* buffer) {
  auto found = std::find(m_buffers.begin(), m_buffers.end(), buffer);
  if (found == m_buffers.end()) return;
  m_buffers.erase(found);
  if (buffer->IsHardware()) --m_hardwareInUse;
}

bool PDSDevice::OpenOutput() {
  // With manual output there is nothing to open and the caller uses Render. An output that is
  // already open is reused by further primary buffers.
  if (m_options.manualOutput || m_output) return true;
  m_output = PSdlAudioOut::Open(&m_mixer);
  return m_output != nullptr;
}

void PDSDevice::SetOutputRunning(bool running) {
  if (m_output) m_output->SetRunning(running);
}

// Listener and commit -------------------------------------------------------------------------------

namespace {

PVec3 Vec(const PDSVector& v) { return PVec3{v.x, v.y, v.z}; }

}  // namespace

// There is one stored copy for both cases: a deferred call overwrites it without touching the
// mixer, and the last call before the commit wins. An immediate call also clears the pending flag,
// as its values have replaced the deferred ones.
void PDSDevice::SetListener(const PDS3DListenerParams& params, bool deferred) {
  m_listener = params;
  m_listenerPending = deferred;
  if (deferred) return;
  PMixerListener listener;
  listener.position = Vec(params.position);
  listener.velocity = Vec(params.velocity);
  listener.front = Vec(params.orientFront);
  listener.top = Vec(params.orientTop);
  listener.rolloff = params.rolloffFactor;
  m_mixer.SetListener(listener);
}

// Reads exactly EaxListenerRecordSize bytes, so the caller must have checked the length.
void PDSDevice::SetEaxListener(const uint8_t* record, bool deferred) {
  memcpy(deferred ? m_eaxListenerPending : m_eaxListener, record, EaxListenerRecordSize);
  if (deferred) {
    m_eaxListenerIsPending = true;
    return;
  }
  ApplyEaxListener();
}

void PDSDevice::SetEaxRoom(int32_t room, bool deferred) {
  uint8_t* record = deferred ? m_eaxListenerPending : m_eaxListener;
  // The first deferred room starts from the current record, so that the commit changes the room
  // alone. If a record is already pending it is kept, and only its room is replaced.
  if (deferred && !m_eaxListenerIsPending) memcpy(m_eaxListenerPending, m_eaxListener, EaxListenerRecordSize);
  // Byte 12 is word 3 of the record, LISTENER_ROOM in the property set code.
  memcpy(record + 12, &room, 4);
  if (deferred) {
    m_eaxListenerIsPending = true;
    return;
  }
  ApplyEaxListener();
}

void PDSDevice::ApplyEaxListener() { m_mixer.SetReverb(PDSEaxReverb(m_eaxListener)); }

void PDSDevice::Commit() {
  // Passing false sends the stored values to the mixer and clears the pending flag.
  if (m_listenerPending) SetListener(m_listener, false);
  if (m_eaxListenerIsPending) {
    memcpy(m_eaxListener, m_eaxListenerPending, EaxListenerRecordSize);
    m_eaxListenerIsPending = false;
    ApplyEaxListener();
  }
  for (PDSBuffer* buffer : m_buffers) buffer->Commit();
}

// Listener interface ----------------------------------------------------------------------------------

PDSResult PDSListener::QueryInterface(const PGuid&, void** out) {
  if (out) *out = nullptr;
  return DSERR_NOINTERFACE;
}

// Any apply value other than DS3D_DEFERRED takes effect at once.
PDSResult PDSListener::SetAllParameters(const PDS3DListenerParams* params, uint32_t apply) {
  if (!params) return DSERR_INVALIDPARAM;
  m_device->SetListener(*params, apply == DS3D_DEFERRED);
  return DS_OK;
}

// Reaches beyond the listener: pending EAX values and the buffers' deferred settings are applied
// too.
PDSResult PDSListener::CommitDeferredSettings() {
  m_device->Commit();
  return DS_OK;
}
