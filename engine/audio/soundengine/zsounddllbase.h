// The sound interface: what every other subsystem calls on the sound module. One module exists,
// made by the exported factory Create, held by the system interface (EngineSoundModule) and called
// on the main thread only. Without a sound driver the module still answers: queries, sound objects
// and bookkeeping work, nothing is sent to a driver.
//
// Sounds, sound sets, materials and rooms of the scene's sound bank are named by their byte offsets
// in the bank; the scene hands the module its bank, stream and wave files and sound graph at load.
#pragma once

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/zstdlib/zdllbase.h"
#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZLoadGame;
class ZSaveGame;

class ZSoundDllBase : public ZDllBase {
 public:
  // Logs the module's state.
  virtual void PrintStatus() = 0;
  // The first scene starts: options, the driver and the sound thread.
  virtual void Initialize() = 0;

  // The frame, in the engine database's order: the sound thread's replies early, then after drawing
  // the sound events and the update, which hands the frame's commands to the sound thread.
  virtual void ProcessSynthReplies() = 0;
  virtual void UpdateSoundEvents() = 0;
  // Answers true.
  virtual bool Update() = 0;
  // True holds every playing sound (a long piece of work runs), false resumes; a repeated state
  // changes nothing.
  virtual void Pause(bool paused) = 0;
  virtual bool IsPaused() = 0;
  // Sends a frame holding only the command (SYNTHCMD_PUSHSCENE, POPSCENE, PAUSEALLBUFFERS) once the
  // command frame is free; nothing without a driver.
  virtual void SendCommand(u32 type) = 0;

  // The scene's parts. The bank block (engine memory) is the module's from now on.
  virtual void SetBankData(u8* data, s32 size) = 0;
  // Whether the bank holds a wave whose name matches the pattern.
  virtual bool FindWave(const char* name) = 0;
  // The file commands (size of the file, its path): the stream file starts a file frame, the wave
  // headers join it, the wave bank closes it and returns once the sound thread loaded all of them.
  // A negative size (no such file) answers false and adds nothing; without a driver they answer
  // true.
  virtual bool SetStreamFileName(s32 size, const char* path) = 0;
  virtual bool LoadWaveHeaders(s32 size, const char* path) = 0;
  virtual bool LoadWaveBank(s32 size, const char* path) = 0;
  // The sound graph block (engine memory), the module's from now on; started once the scene loaded.
  virtual void InstallSoundGraph(u8* data, s32 size) = 0;
  virtual void InitSoundGraph() = 0;
  // Its state in a saved game, in the buffer it selects itself.
  virtual void SaveState(ZSaveGame* writer) = 0;
  virtual void LoadState(ZLoadGame* reader) = 0;

  // Stored only: nothing in the module reads them.
  virtual void SetEnvironmentOverride(u32 environment) { (void)environment; }
  virtual void SetCutSceneEnvironment(u32 environment) { (void)environment; }
  virtual float GetListenerMode() = 0;
  // Bit g for each group g being faded out.
  virtual int GetFadeGroups() = 0;
  // The user's setting of a volume group (0 sound effects, 1 music, 2 speech, 3 the fourth group).
  // Mode 2: a setting from 0 to 100.
  virtual void SetGroupVolume(int group, int setting, int mode) = 0;

  // Sound objects and what the scene's sound operations ask of them.
  // A sound of the bank tied to the current camera, in the mode.
  virtual ZSoundObject* CreateSoundObject(u32 sound, int mode) = 0;
  // A positional sound on the geom: stopped, volume and pitch 1.0, cones of 360 degrees.
  virtual ZSoundObject* CreatePositionalSoundObject(ZGEOM* geom, u32 sound, uword source,
                                                    const ZVec3& position) = 0;
  // The record goes; its notify lists are freed by whoever stops the sound.
  virtual void FreeSoundObject(ZSoundObject* record) = 0;
  // The engine database's two sound queries, one value in, one value out.
  virtual uword GetSoundObject(uword value) = 0;
  virtual uword NextSoundObjectLink(uword value) = 0;
  // The description of the sound at the bank offset; null without one.
  virtual const ZSoundDesc* GetBankObject(u32 bankOffset) = 0;
  // The sound of the mapping of two materials; 0 without one.
  virtual u32 GetMaterialMapping(u32 materialA, u32 materialB) = 0;
  // The bank offset of the first material whose name matches the pattern; 0 without one.
  virtual u32 FindMaterial(const char* pattern) = 0;
  // The entry of the sound set at the bank offset whose name matches (a random one for an empty
  // name); 0 without one.
  virtual u32 FindInSoundSet(u32 soundSet, const char* name) = 0;
  // Records a sound event that other systems hear.
  virtual void AddSoundEvent(ZGEOM* geom, const ZVec3& worldPosition, u32 kind, u32 sound, uword first,
                             uword second) = 0;
  // Notify lists: geom references; a new link goes to the head.
  virtual ZSoundNotifyLink* AddNotifyLink(ZSoundNotifyLink* head, u32 ref) = 0;
  virtual void FreeNotifyList(ZSoundNotifyLink* head) = 0;
  // Tells every geom on the list that the sound (its reference and bank offset) stopped.
  virtual void SendStopNotifications(ZSoundNotifyLink* head, u32 ref, u32 bankOffset) = 0;
  // While the module shuts down it takes no stop requests.
  virtual bool IsBusy() = 0;
  // Source records of the scene's sound-source objects, named by their engine database handles.
  virtual ZSoundObject* AllocSourceRecord() = 0;
  // Whether the source started.
  virtual bool StartSource(u32 handle) = 0;
  virtual void StopSource(u32 handle) = 0;
};
