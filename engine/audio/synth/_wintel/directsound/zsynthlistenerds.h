// The DirectSound driver's listener: the 3D listener of the primary buffer and, while EAX is used,
// an EAX listener carried by a dummy hardware voice. Each update sets the room's reverb from chain
// 0 of the frame (when it has elements), then the listener's place, deferred, and commits every
// deferred setting of the device.
#pragma once

#include "engine/audio/synth/zsynthlistener.h"
#include "platform/dsound/pdsound.h"

class ZEaxListener;
class ZSoundBufferDS;
class ZSynthDS;

class ZSynthListenerDS : public ZSynthListener {
 public:
  ZSynthListenerDS(ZSynthDS* synth, PDirectSoundBuffer* primary);
  ~ZSynthListenerDS() override;

  // The 3D listener, and the EAX listener when EAX is used (dropped when it cannot be had); false
  // without a 3D listener.
  bool Init();
  void Update(const SynthCmdUpdateListener& record) override;

  ZEaxListener* GetEaxListener() const { return m_eax; }

 private:
  void InitEax();
  void UpdateReverb();

  ZSynthDS* m_synth;
  PDirectSoundBuffer* m_primary;
  PDirectSound3DListener* m_listener = nullptr;
  ZEaxListener* m_eax = nullptr;
  ZSoundBufferDS* m_dummy = nullptr;
};
