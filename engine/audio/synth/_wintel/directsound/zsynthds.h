// The default sound driver: the voices play through the DirectSound device (created through the
// EAX library's device creation), hardware 3D voices where the card has them, EAX 3.0 reverb and
// occlusion on hardware static 3D voices when asked for and supported. The primary buffer plays
// from initialisation to shutdown; each voice is one looping device buffer refilled by halves at
// the play cursor.
//
// Threads: Probe, InitDriver, the configuration and Close on the main thread while no sound thread
// runs; the voices and the listener on the sound thread.
#pragma once

#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "platform/dsound/pdsound.h"

class ZSoundBufferDS;

class ZSynthDS : public ZSynthWintel {
 public:
  static constexpr int MaxHardwareTestVoices = 128;
  static constexpr int MaxSoftwareTestVoices = 64;

  ZSynthDS();
  // Shuts the device down if Close did not.
  ~ZSynthDS() override;

  // Enumeration, the device, the cooperative level, its caps, then the primary buffer.
  bool InitDriver() override;
  ZSoundBuffer* CreateVoice() override;
  // The listener on the primary buffer, with the EAX listener when EAX is used.
  bool CreateListener() override;
  // The platform's close, then the device goes ("ds free ok").
  void Close() override;
  void SetUseHardwareBuffers(bool flag) override { m_hardware = flag; }
  SynthInfo* GetInfo() override;
  // Names the driver, counts the 3D voices that can be made (hardware, else software) and checks
  // EAX 3.0 on a hardware voice; shuts the device down again.
  bool Probe() override;

  // The primary buffer: made, formatted and playing; false when it cannot be.
  virtual bool CreatePrimaryBuffer();
  // Stops and releases the primary buffer, releases the device.
  virtual void Shutdown();

  PDirectSound8* GetDevice() const { return m_device; }
  PDirectSoundBuffer* GetPrimaryBuffer() const { return m_primary; }
  bool UsesHardwareBuffers() const { return m_hardware; }
  // True while the probe makes test voices until the device refuses one: that refusal is the
  // count's end, not a fault to report.
  bool IsCountingVoices() const { return m_countingVoices; }
  // The header of the test voices and the listener's dummy voice.
  static const WaveHeader* TestVoiceHeader();

 private:
  bool CreateDevice();
  int CountTestVoices(int most);
  bool ProbeEax();

  PDirectSound8* m_device = nullptr;
  PDirectSoundBuffer* m_primary = nullptr;
  bool m_hardware = true;
  bool m_countingVoices = false;
};

// Makes the driver (the sound module's factory).
ZSynthWintel* MakeSynthDS();
