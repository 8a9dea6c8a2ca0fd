// The platform layer of the synth, base of every sound driver of this platform: the synth on the
// shared frames and their events, the scene's wave files read whole through the file system, the
// configuration the sound module hands over before it opens the synth (voices, EAX, streams), and
// the static description (SynthInfo) by which the module lists and chooses drivers. A driver
// answers GetInfo and Probe and adds its device, voices and listener.
//
// Threads: construction, Probe, the configuration, Initialize and Close run on the main thread while
// no sound thread runs; the rest on the sound thread (SoundThreadMain).
#pragma once

#include "engine/audio/synth/zsynth.h"

// The description of a driver, one per driver class, living for the whole run (it outlives the
// objects made to probe the driver).
struct SynthInfo {
  u32 listIndex;  // written by the sound module when it lists the driver
  char id[64];    // the name the SoundRender option uses, "DirectSound" for one
  char displayName[128];
  s32 voices3D;
  u8 eaxSupport;
  u8 hardwareVoices;  // the VodezaPower driver keeps its flush switches here
  u8 eaxAllowed;      // set by the module before the DirectSound probe
};

class ZSynthWintel : public ZSynth {
 public:
  ZSynthWintel();

  bool IsReplyBufferFree() override;
  void SignalReplyReady() override;
  bool IsCmdFramePending() override;
  void ReleaseCmdFrame() override;
  // Frees the wave bank, then the scene state of the synth.
  void ResetSceneState() override;
  bool CreateStreamer() override;
  bool LoadWaveHeaderFile(u32 size, const char* path) override;
  bool LoadWaveBankFile(u32 size, const char* path) override;
  void ShowChains() override {}
  void InstallChain(const FilterChain& chain, int index) override { (void)chain, (void)index; }
  void ChainsComplete() override {}
  // RemoveChain for each id.
  void RemoveChains(const u8* ids, u32 count) override;
  void RemoveChain(u32 id) override { (void)id; }

  // Opens the synth on the shared events: the driver, voices, streamer, listener. False when the
  // driver or its listener failed (the caller deletes the synth).
  virtual bool Initialize();
  // Makes the driver's listener; the base has none to make.
  virtual bool CreateListener() { return true; }
  // The wave bank from the offset on; null for 0, without a bank or past its end.
  virtual const u8* GetWaveData(u32 offset);
  // Voices: the count, at most the driver's 3D voices.
  virtual void SetVoiceCount(int count);
  // EAX is used when asked for and the driver supports it; answers whether it is used.
  virtual bool SetUseEax(bool flag);
  // Whether the driver may use hardware voices; only the DirectSound driver reads it.
  virtual void SetUseHardwareBuffers(bool flag) { (void)flag; }
  // The driver's description; null in the base.
  virtual SynthInfo* GetInfo() { return nullptr; }
  // Probes the device and fills the description; false when the driver cannot play here.
  virtual bool Probe() { return false; }

  // Stream slots of the streamer (1 to 4), from the module's NumberOfStreams.
  void SetStreamCount(int count) { m_streamCount = count; }
  int GetStreamCount() const { return m_streamCount; }
  bool GetUseEax() const { return m_useEax; }
  u32 GetWaveBankSize() const { return m_waveBank.Size(); }
  // Hands the wave bank over (a replacing synth takes it); the synth then has none.
  u8* TakeWaveBank(u32* size) { return m_waveBank.Take(size); }
  // Takes a wave bank (engine memory) in place of its own.
  void GiveWaveBank(u8* block, u32 size) { m_waveBank.Give(block, size); }

 private:
  ZWaveBlock m_waveBank;
  int m_streamCount = 4;
  bool m_useEax = false;
};

// What the sound thread is started with.
struct ZSoundThreadStart {
  ZSynth* synth;
  unsigned periodMilliseconds;  // the sleep after each pass
};

// The sound thread (argument: a ZSoundThreadStart): while the synth runs, executes a pending command
// frame and gives it back, then updates the synth and sleeps. Returns 0 once SYNTHCMD_TERMINATE
// stopped the synth.
unsigned SoundThreadMain(void* start);
