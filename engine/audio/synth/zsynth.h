// The synth: the platform-independent core of every sound driver. It owns the voices, executes the
// command frames of the sound module on the sound thread, keeps the filter chains of the latest
// chain block, chooses and steals voices by priority, updates the voices once per pass and reports
// started, pending and stopped sounds back in the reply frame. A platform layer adds the hand-over
// of the shared frames, the wave files and the streamer; a driver adds its voices, listener and
// output device.
//
// Threads: construction, the configuration, Open and Close run on the main thread while no sound
// thread exists; ProcessCmdFrame and Update only on the sound thread (or a test's one thread). The
// synth touches the command frame only while it is pending with it and the reply frame only after
// IsReplyBufferFree succeeded. It never calls the fatal-error hook, which may unwind: what would
// call it (an unknown command, a damaged frame) is logged and counted, and the sound module calls
// the hook on the main thread (TakeFaultCount). A start request it cannot follow (no wave header, or
// an empty one; no streamer, stream slot or device buffer for its voice) is dropped with a log line
// and counted for the sound module, which reports the count (TakeDroppedStartCount). The id lists and
// the chains are bounded: an id past a full list and chains or chain elements past 32 are dropped
// with a log line; replies that do not fit the reply frame wait for a later one.
#pragma once

#include <atomic>
#include <string>

#include "engine/audio/synth/synthcmd.h"
#include "engine/audio/synth/waveheader.h"
#include "engine/audio/synth/zsynthframe.h"
#include "engine/audio/synth/zwaveblock.h"

class ZSoundBuffer;
class ZSoundStreamer;
class ZSynthListener;

class ZSynth {
 public:
  static constexpr int StartedIdCapacity = 4096;
  static constexpr int StoppedIdCapacity = 4096;
  static constexpr int PendingIdCapacity = 1024;
  static constexpr int MaxChains = 32;
  static constexpr int MaxChainElements = 32;
  static constexpr int DefaultVoiceCount = 16;
  // Streamed voices that may play at once (the streamer's slots).
  static constexpr int MaxStreamedVoices = 4;

  // Kinds of chain elements, by the filter record they came from.
  enum ChainElementKind {
    CHAINELEMENT_OCCLUSION = 1,      // SYNTHCMD_FILTEROCCL
    CHAINELEMENT_REVERB = 2,         // SYNTHCMD_FILTERREVERB
    CHAINELEMENT_DEFAULTREVERB = 3,  // SYNTHCMD_FILTERDEFAULTREVERB (no record)
    CHAINELEMENT_OBSTRUCTION = 7,    // SYNTHCMD_FILTEROBSTRUCTION
  };
  // A filter of a chain: its record inside the command frame being executed (valid while that frame
  // executes; null for the default reverb) and its kind.
  struct ChainElement {
    const u8* record;
    s32 kind;
  };
  struct FilterChain {
    u32 flag;  // from SYNTHCMD_CHAINBEGIN
    u32 word;
    s32 elementCount;
    ChainElement elements[MaxChainElements];
  };

  ZSynth();
  ZSynth(const ZSynth&) = delete;
  ZSynth& operator=(const ZSynth&) = delete;
  // Frees whatever the synth still owns (Close does the same in order, with the driver).
  virtual ~ZSynth();

  // Makes the voices (voice count x CreateVoice).
  virtual bool AllocateBuffers();
  virtual void AfterAllocateHook() {}
  // The voice for a new sound of the priority and wave: a free voice, or one to steal from a sound
  // of strictly lower priority (streamed waves compete among the streamed voices when all of those
  // play); null when there is none. Counts the active voices.
  virtual ZSoundBuffer* ChooseVoice(u32 priority, const WaveHeader* header, int flag);
  // Brings the driver's device up; false when it cannot.
  virtual bool InitDriver() = 0;
  virtual void OnPushScene();
  virtual void OnPopScene();
  // Starts a reply frame: the end record at the reply buffer's start. Only while the synth owns it.
  virtual void ResetReplyBuffer();
  // Hands the written reply frame to the module.
  virtual bool HandOverReplies();
  // Takes the reply frame when the module gave it back; the base owns it always.
  virtual bool IsReplyBufferFree() { return true; }
  virtual void SignalReplyReady() {}
  // Services every active voice and starts or reports those whose data came in.
  virtual void UpdateBuffers();
  // Writes the queued replies into the reply frame, as many as fit; the rest stay queued.
  virtual void WriteReplies();
  virtual void BeforeRepliesHook() {}
  virtual void MuteAll(u32 argument) { (void)argument; }
  // Whether a command frame waits for the sound thread; the base has one always.
  virtual bool IsCmdFramePending() { return true; }
  virtual void ReleaseCmdFrame() {}
  virtual ZSoundBuffer* CreateVoice() = 0;
  // Seconds of the wave: frames / rate / channels (0 for a rate or channel count of 0).
  virtual float GetWaveLength(const WaveHeader* header);
  // The header at the offset of the loaded header block; null for 0, without headers, for an
  // unaligned offset or a record that does not lie inside the block.
  virtual const WaveHeader* GetWaveHeader(u32 offset);
  // InitDriver, the voices, the streamer; running from then on. False when the driver failed.
  virtual bool Open();
  // Frees the scene's headers, stream path and chains, stops and frees every voice without
  // reporting it, gives every stream back.
  virtual void ResetSceneState();
  // Everything the synth owns goes: scene state, streamer, listener, voices.
  virtual void Close();
  virtual bool CreateStreamer() = 0;
  // Reads size bytes of the file as the scene's wave header block; false leaves no block.
  virtual bool LoadWaveHeaderFile(u32 size, const char* path) = 0;
  // The same for the wave bank.
  virtual bool LoadWaveBankFile(u32 size, const char* path) = 0;
  // Keeps the path and opens it in the streamer when there is one; a null path is ignored (true).
  // False when the streamer could not open it.
  virtual bool SetStreamFileName(u32 size, const char* path);
  // Executes the pending command frame and marks it consumed.
  virtual void ProcessCmdFrame();
  // One pass of the sound thread after the frame: the voices, then the replies.
  virtual void Update();
  virtual void ShowChains() = 0;
  virtual void InstallChain(const FilterChain& chain, int index) = 0;
  virtual void ChainsComplete() = 0;
  // ids: count little-endian u32 chain indices inside the command frame.
  virtual void RemoveChains(const u8* ids, u32 count) = 0;
  virtual void RemoveChain(u32 id) = 0;

  // The frames the synth reads and writes (the platform layer sets the shared ones).
  void SetCmdFrame(u8* frame, u32 capacity);
  void SetReplyFrame(u8* frame, u32 capacity);
  const u8* GetCmdFrame() const { return m_cmdFrame; }
  u32 GetCmdCapacity() const { return m_cmdCapacity; }
  // Between a successful Open and SYNTHCMD_TERMINATE.
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
  // A voice stopped by Stop: its id goes into the next reply frame.
  void ReportStopped(u32 soundId);
  // Faults met on the sound thread since the last call (logged when met); the count starts again.
  int TakeFaultCount() { return m_faults.exchange(0); }
  // Start requests dropped on the sound thread since the last call (logged when dropped); the count
  // starts again.
  int TakeDroppedStartCount() { return m_droppedStarts.exchange(0); }
  int GetVoiceCount() const { return m_voiceCount; }
  ZSoundBuffer* GetVoice(int index) const;
  int GetActiveVoiceCount() const { return m_activeVoices; }
  int GetChainCount() const { return m_chainCount; }
  const FilterChain& GetChain(int index) const { return m_chains[index]; }
  ZSynthListener* GetListener() const { return m_listener; }
  ZSoundStreamer* GetStreamer() const { return m_streamer; }
  const std::string& GetStreamFilePath() const { return m_streamFilePath; }
  // The loaded wave header block and its size; null and 0 when none.
  const u8* GetWaveHeaderBlock() const { return m_waveHeaders.Data(); }
  u32 GetWaveHeaderSize() const { return m_waveHeaders.Size(); }
  // Hands the header block over (a replacing synth takes it); the synth then has none.
  u8* TakeWaveHeaders(u32* size) { return m_waveHeaders.Take(size); }
  // Takes a header block (engine memory) in place of its own.
  void GiveWaveHeaders(u8* block, u32 size) { m_waveHeaders.Give(block, size); }
  // The disc-error state, reported once until SYNTHCMD_DVDERROR clears it.
  void RaiseDiscError() { m_discError = true; }

 protected:
  // Logs a fault of the frame being executed and counts it for the main thread.
  void Fault(const char* what, const SynthCmdView& record);
  void SetListener(ZSynthListener* listener);
  void SetStreamer(ZSoundStreamer* streamer);
  void SetVoiceCountValue(int count) { m_voiceCount = count; }
  void SetRunning(bool running) { m_running.store(running, std::memory_order_release); }

 private:
  struct IdList {
    u32* ids;
    int capacity;
    int count;
    const char* name;
  };

  void ExecuteRecord(const SynthCmdView& record, ZSynthFrameReader* reader);
  void StartSound(const SynthCmdView& record);
  // Logs and counts a start request that cannot be followed; updates of a sound are not counted.
  void DropStart(const SynthCmdStartSound& start, const char* why);
  void RemoveSound(const SynthCmdView& record);
  void RemoveAll();
  void UpdateListener(const SynthCmdView& record);
  void RunChainBlock(const SynthCmdView& start, ZSynthFrameReader* reader);
  void AddChainElement(const SynthCmdView& record, s32 kind, u32 requiredSize, int chain, int* elements);
  void RemoveChainsCommand(const SynthCmdView& record);
  void PauseSound(const SynthCmdView& record);
  void PauseAll();
  void FileCommand(const SynthCmdView& record);
  ZSoundBuffer* FindActiveVoice(u32 soundId);
  void AddId(IdList* list, u32 soundId);
  // Writes the list's first ids as replies of the type while they fit (keeping reserve bytes);
  // the unwritten ones move to the front. False when some did not fit.
  bool WriteIdReplies(IdList* list, u32 type, ZSynthFrameWriter* writer, u32 reserve);
  void ReleaseOwned();
  void DeleteVoices();

  u32 m_startedIds[StartedIdCapacity];
  u32 m_stoppedIds[StoppedIdCapacity];
  u32 m_pendingIds[PendingIdCapacity];
  IdList m_started{m_startedIds, StartedIdCapacity, 0, "started"};
  IdList m_stopped{m_stoppedIds, StoppedIdCapacity, 0, "stopped"};
  IdList m_pending{m_pendingIds, PendingIdCapacity, 0, "pending"};
  std::atomic<bool> m_running{false};
  u8* m_cmdFrame = nullptr;
  u32 m_cmdCapacity = 0;
  ZSynthFrameWriter m_reply{nullptr, 0};
  int m_activeVoices = 0;
  std::string m_streamFilePath;
  ZWaveBlock m_waveHeaders;
  ZSoundBuffer** m_voices = nullptr;
  int m_voiceCount = DefaultVoiceCount;
  int m_allocatedVoices = 0;
  ZSynthListener* m_listener = nullptr;
  ZSoundStreamer* m_streamer = nullptr;
  int m_chainCount = 0;
  FilterChain m_chains[MaxChains] = {};
  bool m_discError = false;
  bool m_discErrorReported = false;
  std::atomic<int> m_faults{0};
  std::atomic<int> m_droppedStarts{0};
};
