// The platform layer of the synth, base of every sound driver of this platform: the synth on the
// shared frames and their events, the scene's wave files read whole through the file system, the
// configuration the sound module hands over before it opens the synth (voices, EAX, streams), and
// the static description (SynthInfo) by which the module lists and chooses drivers, the streamer
// of this platform, the checks every wave header passes before a voice plays it, and the unit
// conversions the drivers share. A driver answers GetInfo and Probe and adds its device, voices
// (ZSoundBufferWintel) and listener.
//
// Wave headers and the wave bank are outside data: a header is handed out only when its record and
// name lie inside the header file, its data inside the wave bank (static) or the stream file
// (streamed), it has 1, 2 or 6 channels, a rate of 1 to 192,000 Hz and a known coding in its
// layout (PCM of 8 or 16 bits; IMA ADPCM of 4 bits, mono, blocks of 4n bytes holding 2 x size - 7
// samples; Ogg Vorbis streamed only), and a static wave's 16-bit size is what its data decodes to
// at most. Otherwise the start is dropped with one log line per header and scene.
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
  // The streamer of this platform (its reader thread started), NumberOfStreams slots.
  bool CreateStreamer() override;
  // The streamer's Close (the reader joined, the file closed), then the synth's.
  void Close() override;
  // The streamer's service step, then the synth's pass.
  void Update() override;
  // The base's header, when it passes the checks above (logged once per offset and scene when not).
  const WaveHeader* GetWaveHeader(u32 offset) override;
  // The three scene files. A file that replaces one still loaded first stops (reporting them) the
  // voices that read it: every voice for the headers, static voices for the bank, streamed voices
  // for the stream file; their data is about to go.
  bool LoadWaveHeaderFile(u32 size, const char* path) override;
  bool LoadWaveBankFile(u32 size, const char* path) override;
  bool SetStreamFileName(u32 size, const char* path) override;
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
  // The window that owns the sound device: the main window (null without a system interface).
  // Sound output here needs no window; a driver may hand it to its device.
  virtual void* GetWindowHandle();

  // A voice volume in percent as millibels: 0 at 100 % and above, -2000 at 10 %, -10000 at 0.001 %
  // and below.
  static s32 VolumeToMillibels(float percent);
  // The playback frequency of a wave of the rate at a pitch in 1/1200 octave steps.
  static s32 PitchToFrequency(u32 rate, s32 pitch);
  // Before Initialize: whether the streamer runs its reader thread (tests serve reads themselves),
  // and its poll period.
  void SetStreamReader(bool run, unsigned periodMilliseconds) {
    m_runReader = run;
    m_readerPeriod = periodMilliseconds;
  }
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
  // Bytes of the loaded wave bank; 0 without one.
  u32 GetWaveBankSize() const { return m_waveBank.Size(); }
  // Hands the wave bank over (a replacing synth takes it); the synth then has none.
  u8* TakeWaveBank(u32* size) { return m_waveBank.Take(size); }
  // Takes a wave bank (engine memory) in place of its own.
  void GiveWaveBank(u8* block, u32 size) { m_waveBank.Give(block, size); }

 private:
  static constexpr int ReportedWaveSlots = 16;
  enum WaveSource { SOURCE_HEADERS, SOURCE_BANK, SOURCE_STREAMFILE };

  void StopVoicesUsing(WaveSource source);
  // Why the header cannot be played; null when it can.
  const char* CheckWave(const WaveHeader& header);
  const char* CheckLayout(const WaveHeader& header);
  const char* CheckData(const WaveHeader& header);
  void ReportBadWave(u32 offset, const char* why);

  ZWaveBlock m_waveBank;
  int m_streamCount = 4;
  bool m_useEax = false;
  bool m_runReader = true;
  unsigned m_readerPeriod = 15;
  // Header offsets already reported this scene (a ring), so a looping start logs once.
  u32 m_reportedWaves[ReportedWaveSlots] = {};
  int m_nextReported = 0;
};

// What the sound thread is started with.
struct ZSoundThreadStart {
  ZSynth* synth;
  unsigned periodMilliseconds;  // the longest wait after each pass
};

// The sound thread (argument: a ZSoundThreadStart): while the synth runs, executes a pending command
// frame and gives it back, then updates the synth and waits for the next frame, at most a period.
// Returns 0 once SYNTHCMD_TERMINATE stopped the synth.
unsigned SoundThreadMain(void* start);
