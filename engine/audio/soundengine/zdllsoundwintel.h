// The sound module of this platform. Nothing plays yet: it takes the commands the rest of the
// engine sends it.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/zstdlib/zdllbase.h"
#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZLoadGame;
class ZSaveGame;

// Commands of the sound module.
enum : u32 { SYNTHCMD_PAUSEALLBUFFERS = 4608 };

class ZDllSoundWintel : public ZDllBase {
 public:
  ZDllSoundWintel();
  ~ZDllSoundWintel() override;

  void Init() override;
  void Shutdown() override;
  virtual void PrintStatus();
  virtual void SendCommand(u32 command);
  // The user's volume setting of a volume group (0 sound effects, 1 music, 2 speech, 3 the fourth
  // group). Mode 2: a setting from 0 to 100. Only kept so far: nothing plays yet.
  virtual void SetGroupVolume(int group, int setting, int mode);

  // What the engine database's frame and scene queries use. Nothing plays yet, so they have
  // nothing to do.
  virtual void ProcessSynthReplies() {}
  virtual void Update() {}
  virtual void UpdateSoundEvents() {}
  // 1 holds the output while the engine does a long piece of work, 0 resumes it.
  virtual void Pause(int hold) { (void)hold; }
  virtual uword GetSoundObject(uword value) {
    (void)value;
    return 0;
  }
  virtual uword NextSoundObjectLink(uword value) {
    (void)value;
    return 0;
  }

  // Sound objects and what the scene's sound operations ask of them. Kept to their least until the
  // module plays sounds: the module makes and owns the records; banks, material mappings and sound
  // events are not there yet.
  // A sound of the bank tied to the current camera, in the mode.
  virtual ZSoundObject* CreateSoundObject(u32 sound, int mode);
  // A positional sound on the geom: stopped, volume and pitch 1.0, cones of 360 degrees.
  virtual ZSoundObject* CreatePositionalSoundObject(ZGEOM* geom, u32 sound, uword source,
                                                    const ZVec3& position);
  // The record goes; its notify lists are freed by whoever stops the sound.
  virtual void FreeSoundObject(ZSoundObject* record);
  // The description of the sound at the bank offset; null without banks.
  virtual const ZSoundDesc* GetBankObject(u32 bankOffset) { return (void)bankOffset, nullptr; }
  // The sound of the mapping of two materials; 0 without one.
  virtual u32 GetMaterialMapping(u32 materialA, u32 materialB) { return (void)materialA, (void)materialB, 0; }
  // The bank offset of the first material whose name matches the pattern; 0 without banks.
  virtual u32 FindMaterial(const char* pattern) { return (void)pattern, 0; }
  // The entry of the sound set at the bank offset whose name matches (a random one for an empty
  // name); 0 without banks.
  virtual u32 FindInSoundSet(u32 soundSet, const char* name) { return (void)soundSet, (void)name, 0; }
  // Records a sound event that other systems hear.
  virtual void AddSoundEvent(ZGEOM* geom, const ZVec3& worldPosition, u32 kind, u32 sound, uword first,
                             uword second) {
    (void)geom, (void)worldPosition, (void)kind, (void)sound, (void)first, (void)second;
  }
  // Notify lists: geom references; a new link goes to the head.
  virtual ZSoundNotifyLink* AddNotifyLink(ZSoundNotifyLink* head, u32 ref);
  virtual void FreeNotifyList(ZSoundNotifyLink* head);
  // Tells every geom on the list that the sound (its reference and bank offset) stopped.
  virtual void SendStopNotifications(ZSoundNotifyLink* head, u32 ref, u32 bankOffset) {
    (void)head, (void)ref, (void)bankOffset;
  }
  // While busy the module takes no stop requests.
  virtual bool IsBusy() { return false; }
  // Its state in a saved game, in a buffer it selects itself. Nothing plays yet, so nothing is kept.
  virtual void SaveState(ZSaveGame* writer) { (void)writer; }
  virtual void LoadState(ZLoadGame* reader) { (void)reader; }

  // What a scene load tells the module, kept to their least until the module plays sounds: it keeps
  // the scene's sound bank and sound graph (engine memory, freed when the scene is popped or
  // replaced) and the names and sizes of the stream parts.
  void PushScene(const char* sceneName) override;
  void PopScene() override;
  // The first scene starts.
  virtual void Initialize() { m_initialized = true; }
  virtual void SetBankData(u8* data, s32 size);
  // Whether a stream wave of the name (or pattern) exists; there are no streams yet.
  virtual bool FindWave(const char* name) { return (void)name, false; }
  virtual void SetStreamFileName(const char* path) { m_streamFile = path ? path : ""; }
  virtual void LoadWaveHeaders(s32 size, const char* path);
  virtual void LoadWaveBank(s32 size, const char* path);
  virtual void InstallSoundGraph(u8* data, s32 size);
  // The scene is loaded: its sound graph starts.
  virtual void InitSoundGraph() { m_graphStarted = m_graph != nullptr; }

  bool IsInitialized() const { return m_initialized; }
  int GetSceneLevel() const { return m_sceneLevel; }
  const u8* GetBankData() const { return m_bank; }
  s32 GetBankSize() const { return m_bankSize; }
  const u8* GetSoundGraph() const { return m_graph; }
  bool IsSoundGraphStarted() const { return m_graphStarted; }
  const std::string& GetWaveHeaderPath() const { return m_waveHeaders; }
  const std::string& GetWaveBankPath() const { return m_waveBank; }

  // Source records of the scene's sound-source objects, named by their engine database handles.
  // Kept to their least until the module plays sounds: a record is made and freed
  // (FreeSoundObject), and a source starts when its handle names a record in use.
  virtual ZSoundObject* AllocSourceRecord();
  // Whether the source started.
  virtual bool StartSource(u32 handle);
  virtual void StopSource(u32 handle) { (void)handle; }

  bool IsRunning() const { return m_running; }
  u32 LastCommand() const { return m_lastCommand; }
  static constexpr int VolumeGroupCount = 4;
  // The last setting of a group; -1 before any and for a group that does not exist.
  int GetGroupSetting(int group) const {
    return group >= 0 && group < VolumeGroupCount ? m_groupSettings[group] : -1;
  }

 private:
  bool m_running = false;
  u32 m_lastCommand = 0;
  int m_groupSettings[VolumeGroupCount] = {-1, -1, -1, -1};
  std::vector<ZSoundObject*> m_soundObjects;
  bool m_initialized = false;
  int m_sceneLevel = 0;
  u8* m_bank = nullptr;
  s32 m_bankSize = 0;
  u8* m_graph = nullptr;
  bool m_graphStarted = false;
  std::string m_streamFile;
  std::string m_waveHeaders;
  std::string m_waveBank;
};

// Pauses every playing sound buffer (the main window lost its activation).
void PauseAllSoundBuffers();
