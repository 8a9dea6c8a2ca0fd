// The VodezaPower driver: the voices play through the kit's buffers (zvodezapowerclient.h), one
// per voice refilled by halves at its play position; positions and distances reach the kit scaled
// by 0.01, the maximum distance at most 6000; no EAX. Its flush switches (SynthInfo's hardware
// byte, from Dp_Flush) choose the commits: bit 0 a voice after its start, bit 1 the kit after each
// listener update, bit 2 a voice after each volume and pitch update, bit 3 the listener after each
// update.
//
// Threads: Probe, InitDriver and Close on the main thread while no sound thread runs; the voices
// and the listener on the sound thread.
#pragma once

#include "engine/audio/synth/_wintel/vodezapower/zvodezapowerclient.h"
#include "engine/audio/synth/_wintel/zsynthwintel.h"
#include "engine/audio/synth/zsynthlistener.h"

enum : u8 {
  DPFLUSH_STARTCOMMIT = 1,
  DPFLUSH_LISTENERFLUSH = 2,
  DPFLUSH_VOLUMECOMMIT = 4,
  DPFLUSH_LISTENERCOMMIT = 8
};

class ZSynthDP : public ZSynthWintel {
 public:
  static constexpr int Voices3D = 32;
  static constexpr float MaxKitDistance = 6000.0f;

  ZSynthDP() = default;
  ~ZSynthDP() override { Shutdown(); }

  // The kit's main object and its set-up; false, logging "Code %d: %s", when the kit refuses.
  bool InitDriver() override;
  ZSoundBuffer* CreateVoice() override;
  bool CreateListener() override;
  // The platform's close, then the kit goes.
  void Close() override;
  SynthInfo* GetInfo() override;
  // Names the driver (32 voices, no EAX) once the kit could be made; releases it again.
  bool Probe() override;
  // Releases the kit's main object.
  virtual void Shutdown();

  VPMain* GetKit() const { return m_main; }
  u8 GetFlushSwitches() { return GetInfo()->hardwareVoices; }
  // Logs the client's last error as "Code %d: %s".
  void LogKitError();

 private:
  ZVodezaPowerClient m_client;
  VPMain* m_main = nullptr;
};

// The listener: its place to the kit's listener, then the commits the switches ask for.
class ZSynthListenerDP : public ZSynthListener {
 public:
  explicit ZSynthListenerDP(ZSynthDP* synth) : m_synth(synth) {}
  void Update(const SynthCmdUpdateListener& record) override;

 private:
  ZSynthDP* m_synth;
};

// Makes the driver (the sound module's factory).
ZSynthWintel* MakeSynthDP();
