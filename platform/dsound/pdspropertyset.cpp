// The EAX 3.0 property sets: the listener record of the device and the buffer record of a voice,
// kept whole, and what the mixer makes of them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dsound/pdsobjects.h"

namespace {

// 32-bit fields of the records, by word index.
int32_t Int(const uint8_t* record, int word) {
  int32_t value;
  // Copied bytewise because a record is a plain byte array with no promised alignment. Word 3
  // reads bytes 12 to 15.
  memcpy(&value, record + word * 4, 4);
  return value;
}

float Float(const uint8_t* record, int word) {
  float value;
  memcpy(&value, record + word * 4, 4);
  // Infinities and NaN from the caller become 0, so they can't spread through the gain arithmetic
  // into the mixer.
  return std::isfinite(value) ? value : 0.0f;
}

// Word indexes, not byte offsets: OCCLUSIONDIRECT = 9 is byte 36 of the 72-byte buffer record.
enum BufferWord {
  DIRECT = 0,
  DIRECTHF = 1,
  ROOM = 2,
  OCCLUSION = 6,
  OCCLUSIONLF = 7,
  OCCLUSIONROOM = 8,
  OCCLUSIONDIRECT = 9
};
enum ListenerWord { LISTENER_ROOM = 3, LISTENER_DECAY = 6, LISTENER_REFLECTIONSDELAY = 10 };

float Gain(double millibels) {
  // Written as a negated comparison so that NaN also ends up as silence.
  if (!(millibels > -10000.0)) return 0.0f;
  return float(std::pow(10.0, std::min(millibels, 0.0) / 2000.0));
}

}  // namespace

// Splits the occlusion between the overall gain and the high-frequency gain. With OCCLUSION -2000,
// OCCLUSIONDIRECT 1, OCCLUSIONLF 0.25 and no other attenuation, direct is Gain(-500), about 0.56,
// and highPass is Gain(-1500), about 0.18. Their product is 0.1, the full -2000 for the highs.
PMixerFilter PDSEaxFilter(const uint8_t* r) {
  double occlusion = double(Int(r, OCCLUSION)) * Float(r, OCCLUSIONDIRECT);
  double lowShare = std::clamp(double(Float(r, OCCLUSIONLF)), 0.0, 1.0);
  PMixerFilter filter;
  // The low frequencies lose their share of the occlusion, the highs the whole of it.
  filter.direct = Gain(double(Int(r, DIRECT)) + occlusion * lowShare);
  filter.highPass = Gain(double(Int(r, DIRECTHF)) + occlusion * (1.0 - lowShare));
  // The reverb path scales the same occlusion by its own ratio: OCCLUSION -2000 with OCCLUSIONROOM
  // 0.5 and ROOM 0 sends about 0.32.
  filter.reverbSend = Gain(double(Int(r, ROOM)) + double(Int(r, OCCLUSION)) * Float(r, OCCLUSIONROOM));
  return filter;
}

PReverbParams PDSEaxReverb(const uint8_t* r) {
  PReverbParams reverb;
  reverb.level = Gain(Int(r, LISTENER_ROOM));
  // A room of -10000 or less gives level 0 and switches the reverb off.
  reverb.on = reverb.level > 0.0f;
  reverb.decayTime = Float(r, LISTENER_DECAY);
  reverb.reflectionsDelay = Float(r, LISTENER_REFLECTIONSDELAY);
  return reverb;
}

// Holds references to both objects, so the property set stays usable after the caller has released
// its own.
PDSPropertySet::PDSPropertySet(PDSDevice* device, PDSBuffer* buffer) : m_device(device), m_buffer(buffer) {
  m_device->AddRef();
  m_buffer->AddRef();
}

PDSPropertySet::~PDSPropertySet() {
  // The buffer goes first: this may be its last reference, and the device is then still held while
  // it is destroyed.
  m_buffer->Release();
  m_device->Release();
}

// A known set with an unknown id succeeds with no support bits; only an unknown set is an error.
// Callers therefore have to look at the bits as well as the result.
PDSResult PDSPropertySet::QuerySupport(const PGuid& set, uint32_t id, uint32_t* support) {
  if (!support) return DSERR_INVALIDPARAM;
  *support = 0;
  // The deferred flag changes when a property applies, not which one it is, so it is removed
  // before comparing.
  id &= ~DSPROPERTY_EAX_DEFERRED;
  const uint32_t both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  if (set == DSPROPSETID_EAX30_ListenerProperties) {
    if (id == DSPROPERTY_EAX_ALLPARAMETERS)
      *support = m_device->Options().eaxSetOnly ? KSPROPERTY_SUPPORT_SET : both;
    if (id == DSPROPERTY_EAX_NONE || id == DSPROPERTY_EAXLISTENER_ROOM) *support = both;
    return DS_OK;
  }
  if (set == DSPROPSETID_EAX30_BufferProperties) {
    if (id == DSPROPERTY_EAX_ALLPARAMETERS || id == DSPROPERTY_EAX_NONE) *support = both;
    return DS_OK;
  }
  return DSERR_UNSUPPORTED;
}

// Reads whole records only, and the current ones: deferred listener values don't show here until
// they are committed.
PDSResult PDSPropertySet::Get(const PGuid& set, uint32_t id, void*, uint32_t, void* data, uint32_t dataBytes,
                              uint32_t* returned) {
  id &= ~DSPROPERTY_EAX_DEFERRED;
  if (returned) *returned = 0;
  if (id != DSPROPERTY_EAX_ALLPARAMETERS || !data) return DSERR_INVALIDPARAM;
  const uint8_t* record = nullptr;
  uint32_t size = 0;
  if (set == DSPROPSETID_EAX30_ListenerProperties && !m_device->Options().eaxSetOnly) {
    record = m_device->EaxListener();
    size = EaxListenerRecordSize;
  } else if (set == DSPROPSETID_EAX30_BufferProperties) {
    record = m_buffer->EaxBuffer();
    size = EaxBufferRecordSize;
  }
  if (!record) return DSERR_UNSUPPORTED;
  // A larger buffer is accepted; just the record's size is written and reported in returned.
  if (dataBytes < size) return DSERR_INVALIDPARAM;
  memcpy(data, record, size);
  if (returned) *returned = size;
  return DS_OK;
}

PDSResult PDSPropertySet::Set(const PGuid& set, uint32_t id, void*, uint32_t, void* data,
                              uint32_t dataBytes) {
  if (set == DSPROPSETID_EAX30_ListenerProperties) return SetListener(id, data, dataBytes);
  if (set == DSPROPSETID_EAX30_BufferProperties) return SetBuffer(id, data, dataBytes);
  return DSERR_UNSUPPORTED;
}

PDSResult PDSPropertySet::SetListener(uint32_t id, const void* data, uint32_t dataBytes) {
  bool deferred = (id & DSPROPERTY_EAX_DEFERRED) != 0;
  switch (id & ~DSPROPERTY_EAX_DEFERRED) {
    case DSPROPERTY_EAX_NONE:
      // Commits the whole device, not only the EAX listener. With the deferred flag set it does
      // nothing and still succeeds.
      if (!deferred) m_device->Commit();
      return DS_OK;
    case DSPROPERTY_EAX_ALLPARAMETERS:
      if (!data || dataBytes < EaxListenerRecordSize) return DSERR_INVALIDPARAM;
      m_device->SetEaxListener(static_cast<const uint8_t*>(data), deferred);
      return DS_OK;
    case DSPROPERTY_EAXLISTENER_ROOM: {
      if (!data || dataBytes < 4) return DSERR_INVALIDPARAM;
      int32_t room;
      memcpy(&room, data, 4);
      // The room is in millibels, from -10000 (silent) to 0 (full level); values outside are
      // refused, not clamped.
      if (room < -10000 || room > 0) return DSERR_INVALIDPARAM;
      m_device->SetEaxRoom(room, deferred);
      return DS_OK;
    }
    default:
      return DSERR_UNSUPPORTED;
  }
}

PDSResult PDSPropertySet::SetBuffer(uint32_t id, const void* data, uint32_t dataBytes) {
  bool deferred = (id & DSPROPERTY_EAX_DEFERRED) != 0;
  switch (id & ~DSPROPERTY_EAX_DEFERRED) {
    case DSPROPERTY_EAX_NONE:
      // Although addressed to one buffer, this too applies the pending settings of the entire
      // device.
      if (!deferred) m_device->Commit();
      return DS_OK;
    case DSPROPERTY_EAX_ALLPARAMETERS:
      // Longer data passes, and a failed check leaves the stored record unchanged.
      if (!data || dataBytes < EaxBufferRecordSize) return DSERR_INVALIDPARAM;
      m_buffer->SetEaxBuffer(static_cast<const uint8_t*>(data), deferred);
      return DS_OK;
    default:
      return DSERR_UNSUPPORTED;
  }
}
