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
//
// The scene's sounds: the bank (ZSoundBank, zdllsoundbank.cpp), the pool of sound objects and their
// notify lists (ZSoundObjectManager, ZSoundLinkPool, zdllsoundobjects.cpp), the group volumes and
// fades (zdllsoundgroups.cpp) and their saved state (zdllsoundsave.cpp). The playing list holds the
// ids of the started objects, the deferred-stop list the ids the synth is to let go with the next
// frame that can be sent; the per-frame pass (UpdateListenerAndSources) runs the object pass and
// the group fade-out over them before it decides what reaches the synth.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundgraph.h"
#include "engine/audio/soundengine/zsoundlinkpool.h"
#include "engine/audio/soundengine/zsoundobjectmanager.h"
#include "engine/audio/synth/zsynthframe.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zstring.h"

class CConsoleCommandFloat;
class ZROOM;
class ZSoundEventController;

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
  // Faults of the sound thread reach the fatal-error hook here, and the starts it dropped are
  // counted in a warning; then the replies.
  void ProcessSynthReplies() override;
  // Serves this frame's listeners of the scene's sound events.
  void UpdateSoundEvents() override;
  // The replies again, then the per-frame pass. Answers true.
  bool Update() override;
  void Pause(bool paused) override;
  bool IsPaused() override { return m_paused; }
  void SendCommand(u32 type) override;

  void SetBankData(u8* data, s32 size) override;
  bool SetStreamFileName(s32 size, const char* path) override;
  bool LoadWaveHeaders(s32 size, const char* path) override;
  bool LoadWaveBank(s32 size, const char* path) override;
  void InstallSoundGraph(u8* data, s32 size) override;
  void InitSoundGraph() override;
  void AdjustExit(s32 exit, float openness) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  void SetEnvironmentOverride(u32 environment) override { m_environmentOverride = environment; }
  void SetCutSceneEnvironment(u32 environment) override { m_cutSceneEnvironment = environment; }
  u32 GetCutSceneEnvironment() const { return m_cutSceneEnvironment; }
  float GetListenerMode() override { return m_listenerMode; }

  // The sound bank (engine/audio/soundengine/zdllsoundbank.cpp); ZSoundBank holds the rules.
  const u8* GetBankObject(u32 offset) override { return m_bank.GetObject(offset); }
  const char* GetObjectNameByOffset(u32 offset) override { return m_bank.GetNameByOffset(offset); }
  u32 FindWave(const char* pattern) override { return m_bank.FindInList(ZSoundBank::WAVES, pattern); }
  u32 FindSound(const char* pattern) override { return m_bank.FindInList(ZSoundBank::SOUNDS, pattern); }
  u32 FindSoundSet(const char* pattern) override { return m_bank.FindInList(ZSoundBank::SOUNDSETS, pattern); }
  u32 FindMaterial(const char* pattern) override { return m_bank.FindInList(ZSoundBank::MATERIALS, pattern); }
  u32 FindInSoundSet(u32 soundSet, const char* name) override {
    return m_bank.FindInSoundSet(soundSet, name);
  }
  u32 GetMaterialMapping(u32 materialA, u32 materialB) override {
    return m_bank.GetMaterialMapping(materialA, materialB);
  }
  bool IsWave(u32 offset) override { return ZSoundBank::KindOf(m_bank.GetObject(offset)) == SOUNDBANK_WAVE; }
  float GetDuration(u32 offset) override { return m_bank.GetDuration(offset); }
  bool IsLooping(u32 offset) override { return m_bank.IsLooping(offset); }
  const u8* ResolveSound(u32 offset) override { return m_bank.ResolveSound(offset); }
  // The mapping and room objects whose names match the pattern; null without one.
  virtual const u8* FindMaterialMappingByName(const char* pattern);
  virtual const u8* FindRoom(const char* pattern);
  // The first object of any list whose name matches, in list order; null without one.
  virtual const u8* FindAnyObject(const char* pattern) { return m_bank.FindAnyObject(pattern); }
  // Offset of a wave or sound for a start: mappings followed, each set picking by its mode.
  virtual u32 ResolvePlayable(u32 offset) { return m_bank.ResolvePlayable(offset); }
  // Logs the whole bank, list by list.
  virtual void DumpBank() { m_bank.DumpBank(); }
  static float PitchToFactor(s32 steps) { return ZSoundBank::PitchToFactor(steps); }
  // Obstruction in millibels: -100 (100 - percent) less 10 r^2, r = a / b when a (1 for 0) exceeds b.
  static s32 ComputeObstruction(s32 a, s32 b, s32 percent);
  // Millibels of a volume percentage: -10,000 for 0, else 3,000 log10(percent / 100), truncated.
  static s32 PercentToMillibels(s32 percent);
  ZSoundBank& GetBank() { return m_bank; }

  // Sound objects (engine/audio/soundengine/zdllsoundobjects.cpp).
  ZSoundObject* AllocateSoundObject() override;
  u32 CreatePositionalSoundObject(ZGEOM* geom, u32 sound, const ZVec3* direction,
                                  const ZVec3& position) override;
  u32 CreateSoundObject(u32 sound, s32 type) override;
  bool AddNewPlayBuffer(u32 soundId) override;
  bool Addnewplaybuffer(ZSoundObject* record) override;
  void StopSoundObject(u32 soundId) override;
  void StopSoundObjects(int group) override;
  void FreeSoundObjectById(u32 soundId) override;
  void FreeSoundObject(ZSoundObject* record) override;
  ZSoundObject* GetSoundObject(u32 soundId) override { return m_objects.GetObject(soundId); }
  u32 NextSoundObjectLink(ZSoundObject* record) override { return record ? record->id : 0; }
  u32 AddNotifyLink(u32 list, u32 value) override { return m_links.AddLink(list, value); }
  void FreeNotifyList(u32 list) override { m_links.FreeList(list); }
  u32 CopyNotifyList(u32 list) override { return m_links.CopyList(list); }
  void SendStopNotifications(u32 list, u32 soundId, u32 sound) override;
  bool IsShuttingDown() override { return m_shuttingDown; }
  // The per-frame object pass over the playing list, before the audibility pass: deferred stops,
  // group checks, fades, placement and the time left. Ids whose voices the synth must remove this
  // frame are added to the stop list.
  virtual void UpdatePlayingObjects(REFTAB* playing, REFTAB* stopList);
  // The group fade-out of FadeOutGroups for this frame, before the audibility pass; ids stopped are
  // added to the stop list. Nothing while no fade is active.
  virtual void UpdateGroupFadeOut(REFTAB* stopList);
  // After a group volume changed: every playing object of a silent group is muted and added to the
  // stop list. Nothing when no volume changed since the last frame.
  void MuteSilentGroups(REFTAB* stopList);
  // The ids the last frame's passes gave the synth to remove.
  REFTAB* GetFrameStops() { return &m_frameStops; }
  // Whether the listener's room (a GeomRef) hears the object: with audible rooms listed exactly when
  // the room is on that list, else with excluded rooms exactly when it is not, else always.
  bool RoomTest(const ZSoundObject& record, u32 listenerRoom) const;
  ZSoundObjectManager& GetObjectManager() { return m_objects; }
  ZSoundLinkPool& GetLinkPool() { return m_links; }
  REFTAB* GetPlayingList() { return &m_playingList; }
  REFTAB* GetDeferredStopList() { return &m_deferredStopList; }

  // Volumes (engine/audio/soundengine/zdllsoundgroups.cpp).
  void SetMasterVolume(float percent) override { m_masterVolume = percent * 0.01f; }
  float GetMasterVolume() const { return m_masterVolume; }
  void SetGroupVolume(int group, float value, int mode) override;
  float GetGroupVolume(int group) override;
  void SetGroupParameter(int group, s32 value) override;
  s32 GetGroupParameter(int group) override;
  void FadeOutGroups(int groupMask, float seconds) override;
  int GetFadeGroups() override { return m_fadeGroups; }
  // The group's linear volume (1.0 unchanged) and whether it is audible; false and 0 out of range.
  float GetGroupGain(int group) const;
  bool IsGroupAudible(int group) const;
  // Whether a group volume changed since the last call; the call clears it.
  bool TakeVolumesChanged();
  // The user's settings 0-100 of mode 2 give these gains (percent).
  static const float GroupGainTable[101];

  // AI sound events, kept and delivered by the scene's controller.
  // A new event of the kind (0: none) stamped with the engine time; nothing outside a scene.
  void AddSoundEvent(ZGEOM* geom, const ZVec3& worldPosition, u32 kind, u32 sound, uword first,
                     uword second) override;
  void AddSoundEventListener(ZGEOM* geom) override;
  void RemoveSoundEventListener(ZGEOM* geom) override;
  // The scene's controller; null outside a scene.
  ZSoundEventController* GetEventController() { return m_eventController; }

  // Hands the built command frame to the sound thread. False without a driver, for a frame never
  // begun ("Command array uninitialized") or one that does not fit the buffer ("CmdFrame buffer
  // overflow"); a frame whose end record is not in place is corrupt: logged, the fatal-error hook,
  // and not handed over.
  virtual bool SendCmdFrameBuffer();
  // The per-frame pass (zdllsoundframe.cpp): places the listener, runs the object pass, decides
  // what is audible and what matters most, and writes and sends the command frame when the sound
  // thread gave the last one back (else the removals wait in the deferred-stop list). False, before
  // any object is touched, when there is neither listener nor camera.
  virtual bool UpdateListenerAndSources();

  // The listener: the geom when it resolves (else a warning and no change).
  void SetListener(u32 geomRef);
  // The listener geom when it resolves, else the current camera of the first render window; null
  // without either.
  ZGEOM* GetListener();
  // The extra listeners' mode (up to four players, each heard through its own camera).
  void SetExtraListeners(bool on) { m_extraListenerMode = on; }
  bool GetExtraListeners() const { return m_extraListenerMode; }
  // Sets slot 0-3 active with its listener and reference geoms; false for another index.
  bool SetExtraListener(int index, ZGEOM* listener, ZGEOM* reference);
  // Clears slot 0-3's active flag; false above 3.
  bool ClearExtraListener(int index);
  // Slot 0-3's listener and reference GeomRefs; false, leaving them, for a slot out of range or
  // not active.
  bool GetExtraListener(int index, u32* listenerRef, u32* referenceRef) const {
    if (index < 0 || index >= ExtraListenerCount || !m_extraListeners[index].active) return false;
    *listenerRef = m_extraListeners[index].listenerRef;
    *referenceRef = m_extraListeners[index].referenceRef;
    return true;
  }
  const ZMat3& GetListenerMatrix() const { return m_listenerMat; }
  const ZVec3& GetListenerPosition() const { return m_listenerPos; }

  // The audibility passes over the playing list: delays, rooms and ranges (candidates still need
  // a path through the sound graph), then priorities; in the extra listeners' mode one pass for
  // both. Ids whose voices are to go are added to the stop list.
  void ComputeSoundDelays(REFTAB* playing, std::vector<REF>* candidates, std::vector<REF>* audible,
                          REFTAB* stopList);
  void ComputePriorities(const std::vector<REF>& audible);
  void ComputeAudibility(REFTAB* playing, REFTAB* stopList);
  // The audible ids in ascending priority, as the last pass left them.
  const std::vector<REF>& GetPriorityList() const { return m_priorityIds; }
  // Writes removals, chains, starts and the listener into the begun frame: each record only when it
  // and the end record fit (removals that do not fit wait in the deferred-stop list).
  void BuildCmdFrame(const std::vector<REF>& candidates, REFTAB* stopList);
  // At most MaxSourceCommands start or update records, in ascending priority.
  void AddSourceCommands();
  static constexpr int MaxSourceCommands = 65;
  // The frame writers of the platform (engine/audio/soundengine/_wintel).
  virtual void AddChainCommands() = 0;
  virtual bool FillStartCommand(const ZSoundObject& record, SynthCmdStartSound3D* command, u32* size) = 0;
  virtual void AddListenerCommand() = 0;
  // The reverb a chain item names: a bank room object, or with "sound_envdef" set an environment
  // definition's; false when it cannot be found.
  bool FindReverb(u32 reference, SynthReverbRecord* out);
  // The block behind a memory-system handle of an environment definition, and its size; null when
  // the handle names none (this platform's memory system hands out no such handles).
  virtual const u8* ResolveEnvironmentHandle(u32 handle, u32* size) {
    (void)handle, (void)size;
    return nullptr;
  }
  virtual bool IsEnvironmentDefinitionOn() { return false; }
  // Debug displays into the text grid.
  void DisplayStatus();
  void DisplaySourceLabels();
  // Whether a playing object plays the sound of the bank name (case ignored), as the status display
  // would list it.
  bool IsPlaying(const char* name);

  // Millibel and distance helpers other subsystems use.
  // Seconds sound takes over the distance: 0 below 1,000 units.
  static float DistanceToDelay(float distance);
  // The first parent that is a room, else the scene's root group.
  static ZGEOM* FindParentRoom(ZGEOM* geom);
  // The room that holds the geom's node; the root group for null.
  static ZROOM* GetGeomRoom(ZGEOM* geom);
  // Reads a waiting reply frame, hands it back and leaves it empty.
  virtual void ProcessSynthCmdArray();
  // A reply of a type the module does not know: logged and accepted (true).
  virtual bool ProcessSynthCmdUnknown(const SynthCmdView& record);
  // No listener, empty playing and deferred-stop lists, no fade, no extra listeners.
  virtual void Reset();
  // Stops the record's source (its owner geom goes, its stop-notify geoms are told, its lists are
  // freed) and frees the id; an id without a record does nothing.
  void StopAndRelease(u32 soundId);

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
  // Start requests the driver dropped on the sound thread since the last call.
  virtual int TakeDroppedStarts() { return 0; }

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

  const u8* GetBankData() const { return m_bank.GetData(); }
  s32 GetBankSize() const { return m_bank.GetSize(); }
  // The scene's sound graph; null without one.
  ZSoundGraph* GetSoundGraph() const { return m_graph.get(); }
  bool IsSoundGraphStarted() const { return m_graphStarted; }

 protected:
  // What a reply tells of the sound of the id; ids that no longer name a sound are skipped.
  // Started: the latency of the start is taken into its time left. Stopped: a one-shot sound
  // outside MUSIC that is not muted has ended. Stream pending: its time left grows by 2 s.
  virtual void OnSourceStarted(u32 soundId);
  virtual void OnSourceStopped(u32 soundId);
  virtual void OnStreamPending(u32 soundId);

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
  // An extra listener as one pass sees it.
  struct PlacedListener {
    ZMat3 mat;
    ZVec3 position;
    ZVec3 reference;
  };
  struct SoundGroup {
    float volume;  // linear, 1.0 unchanged
    bool audible;
    s32 parameter;  // added to the pitch of each start
  };

  void ReportSynthFaults();
  // Steps of the per-frame pass.
  bool PlaceListener();
  bool FindReferencePoint(ZVec3* point);
  void ClassifyAudible();
  void SetDistanceScales();
  void SendFrame();
  void DeferStops();
  void AddRemoval(REF id);
  void AddRemoveChains();
  bool AddSourceCommand(REF id);
  void AddPriority(REF id, ZSoundObject* record, float loudness);
  void InsertPriority(REF id, float loudness);
  void ClassifyForExtraListeners(REF id, ZSoundObject* record, const PlacedListener* listeners, int count,
                                 REFTAB* stopList);
  void ShowDebug();
  void HandleReply(const SynthCmdView& record);
  void ApplyUserConfiguration();
  // Adds a file command to the open file frame (starting one when none is open or restart is set).
  bool AddFileCmd(u32 type, s32 size, const char* path, bool restart);
  // Sends the open file frame and waits until the sound thread has executed it.
  void SendFileFrame();
  void DiscardReadyReplies();
  void FreeSceneParts();
  // The object pass's steps for one playing id.
  void UpdatePlayingObject(REF id, REFTAB* playing, REFTAB* stopList);
  void StopDeferredObjects(REFTAB* stopList);
  void PlaceObject(ZSoundObject* record);
  // Frees a record the creator could not start, and answers 0.
  u32 DropUnstarted(ZSoundObject* record);
  // The shared part of both creators: start time, state and sound, then the start.
  u32 StartCreated(ZSoundObject* record, u32 sound);
  // Calls the function with each id of the playing list that has a record, and the record; the
  // function must not change the list.
  template <class Function>
  void ForEachPlayingRecord(Function function) {
    REFTABITER it;
    m_playingList.StartLoop(&it);
    for (uword id = m_playingList.GetNextNoCheck(&it); it.block; id = m_playingList.GetNextNoCheck(&it)) {
      if (ZSoundObject* record = m_objects.GetObject(REF(id))) function(REF(id), record);
    }
  }
  // Restarts the group's playing objects (its volume came back from silence).
  void RestartGroup(int group);
  void SetPausedFlags(bool paused);
  // The table's ids in order into the vector (emptied first); the table may change afterwards.
  static void CollectIds(REFTAB* table, std::vector<REF>* ids);
  // A loaded playing list becomes the module's; its playing objects are to start again.
  void TakePlayingList(REFTAB* playing);
  // Loaded listeners that still resolve register again.
  void RegisterListeners(REFTAB* listeners);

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
  SoundGroup m_groups[SoundGroupCount] = {
      {1.0f, true, 0}, {0.2f, true, 0}, {0.95f, true, 0}, {0.85f, true, 0}};
  float m_masterVolume = 1.0f;
  bool m_volumesChanged = false;
  bool m_fadeActive = false;
  int m_fadeGroups = 0;
  float m_fadeDuration = 0.0f;
  float m_fadeStart = 0.0f;  // real-time clock, seconds
  ZSoundObjectManager m_objects;
  ZSoundLinkPool m_links;
  ZSoundEventController* m_eventController = nullptr;
  u32 m_listenerGeom = 0;
  zstring m_sceneName;
  u32 m_environmentOverride = 0;
  u32 m_cutSceneEnvironment = 0;
  bool m_fileFrameOpen = false;
  REFTAB m_deferredStopList{32, 0};
  REFTAB m_playingList{32, 0};
  REFTAB m_frameStops{32, 0};
  // Changes of the playing list made outside the object pass, so that the pass notices them.
  u32 m_playingChanges = 0;
  ZMat3 m_listenerMat{};
  ZVec3 m_listenerPos{};
  bool m_statusShown = false;
  // The pass's working lists, emptied each frame (kept, so that a frame allocates nothing).
  std::vector<REF> m_candidates;
  std::vector<REF> m_audible;
  std::vector<REF> m_pausedIds;
  std::vector<std::pair<float, REF>> m_priorities;
  std::vector<REF> m_priorityIds;
  // The ids the per-frame steps walk (kept, so that a frame allocates nothing).
  std::vector<REF> m_passIds;
  std::vector<REF> m_deferredIds;
  std::vector<REF> m_fadeIds;

  ZSoundBank m_bank;
  std::unique_ptr<ZSoundGraph> m_graph;
  bool m_graphStarted = false;
};
