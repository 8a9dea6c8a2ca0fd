/*
 * Passes the listener's place to DirectSound and, with EAX, the room's reverb. Init fails without
 * the 3D listener, while the EAX part is optional and given up as a whole if a step of it fails.
 * Update ends with the commit that also brings the voices' deferred settings into force, so a
 * voice changed after it waits for the next one.
 */
#include "engine/audio/synth/_wintel/directsound/zsynthlistenerds.h"

#include "engine/audio/synth/_wintel/directsound/zdserror.h"
#include "engine/audio/synth/_wintel/directsound/zeaxobject.h"
#include "engine/audio/synth/_wintel/directsound/zsoundbufferds.h"
#include "engine/audio/synth/_wintel/directsound/zsynthds.h"

ZSynthListenerDS::ZSynthListenerDS(ZSynthDS* synth, PDirectSoundBuffer* primary)
    : m_synth(synth), m_primary(primary) {}

ZSynthListenerDS::~ZSynthListenerDS() {
  // The EAX listener was set up on the dummy voice's buffer, so it goes before the voice.
  delete m_eax;
  delete m_dummy;
  if (m_listener) m_listener->Release();
}

bool ZSynthListenerDS::Init() {
  void* found = nullptr;
  PDSResult result =
      m_primary ? m_primary->QueryInterface(IID_PDirectSound3DListener, &found) : DSERR_UNINITIALIZED;
  if (result != DS_OK) {
    ReportDSError("Query listener failed", result);
    return false;
  }
  m_listener = static_cast<PDirectSound3DListener*>(found);
  if (m_synth->GetUseEax()) InitEax();
  return true;
}

void ZSynthListenerDS::InitEax() {
  m_eax = new ZEaxListener();
  m_dummy = new ZSoundBufferDS(m_synth);
  // If the dummy gets no buffer, Init is not tried. On success both are kept: the dummy's buffer
  // carries the room's properties.
  if (m_dummy->Create(ZSynthDS::TestVoiceHeader(), SYNTHVOICE_3D) &&
      m_eax->Init(m_synth->GetDevice(), m_dummy->GetDeviceBuffer(), true))
    return;
  delete m_eax;
  delete m_dummy;
  m_eax = nullptr;
  m_dummy = nullptr;
}

void ZSynthListenerDS::UpdateReverb() {
  if (!m_eax) return;
  if (!ChainZeroReverb(*m_synth, EaxDirectSoundDefaultReverb(), &m_eax->Properties())) return;
  m_eax->Update();
}

void ZSynthListenerDS::Update(const SynthCmdUpdateListener& record) {
  UpdateReverb();
  ZSynthListener::Update(record);
  if (!m_listener) return;
  PDS3DListenerParams params{};
  params.position = PDSVector{record.position[0], record.position[1], record.position[2]};
  params.velocity = PDSVector{record.velocity[0], record.velocity[1], record.velocity[2]};
  params.orientFront = PDSVector{record.orientation[0], record.orientation[1], record.orientation[2]};
  params.orientTop = PDSVector{record.orientation[3], record.orientation[4], record.orientation[5]};
  // Metres per unit: a position of 250 counts as 2.5 m.
  params.distanceFactor = 0.01f;
  params.rolloffFactor = 1.0f;
  params.dopplerFactor = 1.0f;
  PDSResult result = m_listener->SetAllParameters(&params, DS3D_DEFERRED);
  if (result != DS_OK) ReportDSError("Listener - Set Parameters failed", result);
  result = m_listener->CommitDeferredSettings();
  if (result != DS_OK) ReportDSError("Listener - Commit Deferred Settings failed", result);
}
