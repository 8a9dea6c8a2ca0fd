/*
 * Sends EAX 3.0 listener and source settings to a DirectSound buffer through its property set
 * interface. Attach, shared by listener and source, fetches that interface and holds it until the
 * object goes; the settings live in m_properties and go to the device as one block, either by
 * SetDefaults or by Update. A send without an interface counts as failed and is logged. The
 * listener can also make a small buffer of its own when it is given none.
 */
#include "engine/audio/synth/_wintel/directsound/zeaxobject.h"

#include "engine/system/zsyscom.h"

namespace {

bool SupportsGetAndSet(PKsPropertySet* set, const PGuid& id) {
  u32 support = 0;
  const u32 both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  // Masking alone would be non-zero with just one of the two bits, so the result is compared with
  // both.
  return set->QuerySupport(id, EAXPROPERTY_ALLPARAMETERS, &support) == DS_OK && (support & both) == both;
}

}  // namespace

ZEaxObject::~ZEaxObject() {
  if (m_propertySet) m_propertySet->Release();
}

bool ZEaxObject::Attach(PDirectSoundBuffer* buffer, bool setDefaults) {
  void* found = nullptr;
  if (!buffer || buffer->QueryInterface(IID_IKsPropertySet, &found) != DS_OK || !found) return false;
  // The old interface goes only after the new one was found, so a failed query leaves the object
  // attached as before.
  if (m_propertySet) m_propertySet->Release();
  m_propertySet = static_cast<PKsPropertySet*>(found);
  if (setDefaults) SetDefaults();
  return true;
}

bool ZEaxObject::CheckEax3() {
  if (!m_propertySet) {
    SysCom->SetSource(ZSRC)->Printf("Querying uninitialized buffer");
    return false;
  }
  bool available = IsEAX3Available(m_propertySet);
  SysCom->SetSource(ZSRC)->Printf("%s", available ? "EAX 3.0 OK" : "EAX 3.0 not supported");
  return SupportsGetAndSet(m_propertySet, DSPROPSETID_EAX30_ListenerProperties);
}

bool IsEAX3Available(PKsPropertySet* set) {
  if (!set) return false;
  if (!SupportsGetAndSet(set, DSPROPSETID_EAX30_ListenerProperties) ||
      !SupportsGetAndSet(set, DSPROPSETID_EAX30_BufferProperties))
    return false;
  s32 room = -10000;
  // Reported support is not enough: a real write to the listener has to succeed. The probe leaves
  // its room value behind.
  if (set->Set(DSPROPSETID_EAX30_ListenerProperties, EAXPROPERTY_ROOM, nullptr, 0, &room, sizeof room) ==
      DS_OK)
    return true;
  SysCom->SetSource(ZSRC)->Printf("IsEAX3Available: Unbale to seta listener property");
  return false;
}

// Listener ------------------------------------------------------------------------------------------

ZEaxListener::~ZEaxListener() {
  // The interface goes before the buffer it belongs to.
  if (m_propertySet) m_propertySet->Release();
  // The base destructor runs after this one and would release the interface a second time if it
  // were not null.
  m_propertySet = nullptr;
  if (m_ownBuffer) m_ownBuffer->Release();
}

bool ZEaxListener::SetDefaults() {
  m_properties = EaxGenericListener();
  if (m_propertySet &&
      m_propertySet->Set(DSPROPSETID_EAX30_ListenerProperties, EAXPROPERTY_ALLPARAMETERS | EaxDeferred,
                         nullptr, 0, &m_properties, sizeof m_properties) == DS_OK)
    return true;
  SysCom->SetSource(ZSRC)->Printf("EAX Set listener  DefaultValues failed");
  return false;
}

bool ZEaxListener::Init(PDirectSound8* device, PDirectSoundBuffer* buffer, bool setDefaults) {
  if (!buffer) {
    PWaveFormat format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
    PDSBufferDesc desc{DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE, 64, &format};
    if (!device || device->CreateSoundBuffer(&desc, &m_ownBuffer, nullptr) != DS_OK) {
      SysCom->SetSource(ZSRC)->Printf("ZEaxListener::Init() - Create sound buffer failed");
      return false;
    }
    buffer = m_ownBuffer;
  }
  if (!Attach(buffer, setDefaults)) return false;
  m_prepared = m_properties;
  return true;
}

bool ZEaxListener::Update() {
  m_properties.tail.flags = 0x3f;
  // Sent without EaxDeferred, unlike SetDefaults, so the driver does not hold it back for a later
  // commit.
  if (m_propertySet && m_propertySet->Set(DSPROPSETID_EAX30_ListenerProperties, EAXPROPERTY_ALLPARAMETERS,
                                          nullptr, 0, &m_properties, sizeof m_properties) == DS_OK)
    return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZEaxListener::Update - SetListenerProperties failed");
  return false;
}

// Source ------------------------------------------------------------------------------------------

ZEaxSource::ZEaxSource() {
  m_properties.occlusionLFRatio = 0.25f;
  m_properties.occlusionRoomRatio = 0.5f;
}

bool ZEaxSource::SetDefaults() {
  m_properties = EaxSourceDefaults();
  return SendDeferred("EAX default values failed");
}

bool ZEaxSource::Update() {
  m_properties.flags = 7;
  return SendDeferred("ERROR: ZEaxSource::Update - Set parameters failed");
}

// Deferred settings wait in the driver until they are committed, which none of the methods here
// does, so true means accepted and not yet heard.
bool ZEaxSource::SendDeferred(const char* failure) {
  if (m_propertySet &&
      m_propertySet->Set(DSPROPSETID_EAX30_BufferProperties, EAXPROPERTY_ALLPARAMETERS | EaxDeferred, nullptr,
                         0, &m_properties, sizeof m_properties) == DS_OK)
    return true;
  SysCom->SetSource(ZSRC)->Printf("%s", failure);
  return false;
}
