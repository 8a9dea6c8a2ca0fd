// The portable sound module: every sound state of the engine lives here, on the main thread. It
// talks to the synth driver, which runs on the sound thread, only through the shared frames: one
// command frame the module writes and hands over (never more than one in flight), and one reply
// frame the sound thread writes and hands back. The module writes the command frame only while it
// owns it and reads the reply frame only after taking it; the hand-over itself (the events, the
// thread, the driver) is the platform module's.
//
// Frames are built through BeginCmdFrame and AddCmd, which never write past the buffer, and sent by
// SendCmdFrameBuffer. The blocking senders (SendCommand, the file commands, scene push and pop)
// poll for the frame (WaitForCmdFrame); the per-frame path never waits. Without an installed driver
// nothing is sent and nobody waits.
#pragma once

#include <vector>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/synth/zsynthframe.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

class CConsoleCommandFloat;

class ZDllSound : public ZSoundDllBase {
 public:
  // Size of the command frame when the platform gives none of its own.
  static constexpr u32 PortableCmdBufferSize = 32000;
  static constexpr int ExtraListenerCount = 4;
  static constexpr float DefaultListenerMode = 3.0f;

  ZDllSound();
  ~ZDllSound() override;

  // The system interface releases the module itself, not with the module list.
  bool GetDllFlag() override { return false; }
  // A scene starts: its name, an empty object pool, no listener; the synth is told and has taken
  // the command when this returns.
  void PushScene(const char* sceneName) override;
  // Everything of the scene goes; the synth is told and has taken the command when this returns.
  void PopScene() override;

  void PrintStatus() override;
  // Flags, the notify message, volumes and listener mode of the user configuration, then the
  // driver (InstallSynth); logs when no driver could be installed.
  void Initialize() override;
  // Faults of the sound thread reach the fatal-error hook here; then the replies.
  void ProcessSynthReplies() override;
  void UpdateSoundEvents() override {}
  // The replies again, then the per-frame pass. Answers true.
  bool Update() override;
  void Pause(bool paused) override;
  bool IsPaused() override { return m_paused; }
  void SendCommand(u32 type) override;

  void SetBankData(u8* data, s32 size) override;
  bool FindWave(const char* name) override;
  bool SetStreamFileName(s32 size, const char* path) override;
  bool LoadWaveHeaders(s32 size, const char* path) override;
  bool LoadWaveBank(s32 size, const char* path) override;
  void InstallSoundGraph(u8* data, s32 size) override;
  void InitSoundGraph() override { m_graphStarted = m_graph != nullptr; }
  void SaveState(ZSaveGame* writer) override { (void)writer; }
  void LoadState(ZLoadGame* reader) override { (void)reader; }

  void SetEnvironmentOverride(u32 environment) override { m_environmentOverride = environment; }
  void SetCutSceneEnvironment(u32 environment) override { m_cutSceneEnvironment = environment; }
  float GetListenerMode() override { return m_listenerMode; }
  int GetFadeGroups() override { return m_fadeGroups; }
  void SetGroupVolume(int group, int setting, int mode) override;

  ZSoundObject* CreateSoundObject(u32 sound, int mode) override;
  ZSoundObject* CreatePositionalSoundObject(ZGEOM* geom, u32 sound, uword source,
                                            const ZVec3& position) override;
  void FreeSoundObject(ZSoundObject* record) override;
  uword GetSoundObject(uword value) override { return (void)value, 0; }
  uword NextSoundObjectLink(uword value) override { return (void)value, 0; }
  const ZSoundDesc* GetBankObject(u32 bankOffset) override { return (void)bankOffset, nullptr; }
  u32 GetMaterialMapping(u32 materialA, u32 materialB) override {
    return (void)materialA, (void)materialB, 0;
  }
  u32 FindMaterial(const char* pattern) override { return (void)pattern, 0; }
  u32 FindInSoundSet(u32 soundSet, const char* name) override { return (void)soundSet, (void)name, 0; }
  void AddSoundEvent(ZGEOM* geom, const ZVec3& worldPosition, u32 kind, u32 sound, uword first,
                     uword second) override {
    (void)geom, (void)worldPosition, (void)kind, (void)sound, (void)first, (void)second;
  }
  ZSoundNotifyLink* AddNotifyLink(ZSoundNotifyLink* head, u32 ref) override;
  void FreeNotifyList(ZSoundNotifyLink* head) override;
  void SendStopNotifications(ZSoundNotifyLink* head, u32 ref, u32 bankOffset) override {
    (void)head, (void)ref, (void)bankOffset;
  }
  bool IsBusy() override { return m_shuttingDown; }
  ZSoundObject* AllocSourceRecord() override;
  bool StartSource(u32 handle) override;
  void StopSource(u32 handle) override { (void)handle; }

  // Hands the built command frame to the sound thread. False without a driver, for a frame never
  // begun ("Command array uninitialized") or one that does not fit the buffer ("CmdFrame buffer
  // overflow"); a frame whose end record is not in place is corrupt: logged, the fatal-error hook,
  // and not handed over.
  virtual bool SendCmdFrameBuffer();
  // The per-frame pass over the playing objects and the frame it sends; false when nothing was
  // placed (no listener).
  virtual bool UpdateListenerAndSources();
  // Reads a waiting reply frame, hands it back and leaves it empty.
  virtual void ProcessSynthCmdArray();
  // A reply of a type the module does not know: logged and accepted (true).
  virtual bool ProcessSynthCmdUnknown(const SynthCmdView& record);
  // No listener, empty playing and deferred-stop lists, no fade, no extra listeners.
  virtual void Reset();

  // The hand-over, as the platform module does it.
  virtual bool IsCmdFrameFree() = 0;
  virtual void HandCmdFrameToSynth() {}
  virtual void ReleaseReplyBuffer() {}
  virtual bool IsReplyReady() { return true; }
  // The reply frame (SynthReplyFrameSize bytes); null without one.
  virtual u8* GetReplyBuffer() { return nullptr; }
  // Polls until the command frame is the main thread's; false when it will not become so.
  virtual bool WaitForCmdFrame() { return IsCmdFrameFree(); }
  // Installs the driver and starts the sound thread; false when no driver could be installed.
  virtual bool InstallSynth() = 0;
  // Faults the driver met on the sound thread since the last call.
  virtual int TakeSynthFaults() { return 0; }

  // Starts a command frame at the buffer start, the end record in place.
  void BeginCmdFrame() { m_cmdWriter.Begin(); }
  // Appends a record (its head holds type and size) when it and the end record fit; false writes
  // nothing.
  bool AddCmd(const void* record, u32 size) { return m_cmdWriter.Append(record, size); }
  template <class Record>
  bool AddCmd(const Record& record) {
    return m_cmdWriter.Append(record);
  }

  bool IsSynthInstalled() const { return m_synthInstalled; }
  const zstring& GetSceneName() const { return m_sceneName; }
  u16 GetStopMessageId() const { return m_stopMessageId; }
  // Real-time ticks at which the pause began while paused; the pause's length after resuming.
  s32 GetPauseTime() const { return m_pauseTime; }
  bool GetEnvironmentMorph() const { return m_environmentMorph; }
  u32 GetCmdBufferSize() const { return m_cmdBufferSize; }

  // Kept until the bank and the sound graph are read.
  const u8* GetBankData() const { return m_bank; }
  s32 GetBankSize() const { return m_bankSize; }
  const u8* GetSoundGraph() const { return m_graph; }
  bool IsSoundGraphStarted() const { return m_graphStarted; }
  static constexpr int VolumeGroupCount = 4;
  // The last setting of a group; -1 before any and for a group that does not exist.
  int GetGroupSetting(int group) const {
    return group >= 0 && group < VolumeGroupCount ? m_groupSettings[group] : -1;
  }

 protected:
  // What a reply tells of the sound of the id; ids that no longer name a sound are skipped.
  virtual void OnSourceStarted(u32 soundId) { (void)soundId; }
  virtual void OnSourceStopped(u32 soundId) { (void)soundId; }
  virtual void OnStreamPending(u32 soundId) { (void)soundId; }

  // The command frame the module writes (the platform module sets its own buffer).
  void SetCmdFrame(u8* frame, u32 size);
  void SetSynthInstalled(bool installed) { m_synthInstalled = installed; }
  // Registers MSG_SOUNDNOTIFYSTOPPED with the engine database.
  void RegisterStopMessage();
  void SetEnvironmentMorph(bool on) { m_environmentMorph = on; }

  bool m_shuttingDown = false;
  u32 m_cmdBufferSize = PortableCmdBufferSize;
  ZSynthFrameWriter m_cmdWriter{nullptr, 0};

 private:
  struct ExtraListener {
    bool active;
    u32 referenceRef;
    u32 listenerRef;
  };

  void ReportSynthFaults();
  void HandleReply(const SynthCmdView& record);
  void ApplyUserConfiguration();
  // Adds a file command to the open file frame (starting one when none is open or restart is set).
  bool AddFileCmd(u32 type, s32 size, const char* path, bool restart);
  // Sends the open file frame and waits until the sound thread has executed it.
  void SendFileFrame();
  void DiscardReadyReplies();
  void FreeSceneParts();
  void FreeSoundObjects();

  ExtraListener m_extraListeners[ExtraListenerCount] = {};
  bool m_extraListenerMode = false;
  bool m_environmentMorph = true;
  float m_listenerMode = DefaultListenerMode;
  u16 m_stopMessageId = 0;
  bool m_paused = false;
  s32 m_pauseTime = 0;
  bool m_synthInstalled = false;
  float m_displayStatus = 0.0f;
  CConsoleCommandFloat* m_displayStatusCommand = nullptr;
  CConsoleCommandFloat* m_listenerModeCommand = nullptr;
  bool m_volumesChanged = false;
  bool m_fadeActive = false;
  int m_fadeGroups = 0;
  u32 m_listenerGeom = 0;
  zstring m_sceneName;
  u32 m_environmentOverride = 0;
  u32 m_cutSceneEnvironment = 0;
  bool m_fileFrameOpen = false;
  REFTAB m_deferredStopList{32, 0};
  REFTAB m_playingList{32, 0};

  // Kept until the bank, the sound objects and the sound graph are built.
  int m_groupSettings[VolumeGroupCount] = {-1, -1, -1, -1};
  std::vector<ZSoundObject*> m_soundObjects;
  u8* m_bank = nullptr;
  s32 m_bankSize = 0;
  u8* m_graph = nullptr;
  bool m_graphStarted = false;
};
