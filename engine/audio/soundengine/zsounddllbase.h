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

  // The scene's parts. The bank block (engine memory) is the module's from now on, its size kept:
  // nothing of it is read outside.
  virtual void SetBankData(u8* data, s32 size) = 0;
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
  // A door's exit opened or closed (openness 0 closed .. 1 open); -1 names no exit.
  virtual void AdjustExit(s32 exit, float openness) { (void)exit, (void)openness; }
  // Its state in a saved game (buffer SOUNDDLL, which it selects itself): the playing sounds, the
  // event listeners and the sound objects. Saving answers true. Loading answers false for a damaged
  // buffer (logged; the pool is left empty); a save without the buffer loads an empty pool.
  virtual bool SaveState(ZSaveGame* writer) = 0;
  virtual bool LoadState(ZLoadGame* reader) = 0;

  // Stored only: nothing in the module reads them.
  virtual void SetEnvironmentOverride(u32 environment) { (void)environment; }
  virtual void SetCutSceneEnvironment(u32 environment) { (void)environment; }
  virtual float GetListenerMode() = 0;

  // The sound bank. Sounds, sets, materials and rooms are named by their bank offsets; every query
  // answers 0 or null without a bank, for offset 0 and for offsets that name nothing.
  // The object at the offset (its kind first: SOUNDBANK_* of zsoundbank.h); null without one.
  virtual const u8* GetBankObject(u32 offset) = 0;
  // The name of the object at the offset; null without one.
  virtual const char* GetObjectNameByOffset(u32 offset) = 0;
  // The offset of the first wave, sound, sound set or material whose name matches the pattern
  // (wildcards '*', any case); 0 without one.
  virtual u32 FindWave(const char* pattern) = 0;
  virtual u32 FindSound(const char* pattern) = 0;
  virtual u32 FindSoundSet(const char* pattern) = 0;
  virtual u32 FindMaterial(const char* pattern) = 0;
  // The entry of the sound set whose name matches (a random one for an empty name); 0 without one,
  // and (logged) for an offset that is no sound set.
  virtual u32 FindInSoundSet(u32 soundSet, const char* name) = 0;
  // The sound of the mapping of two materials, in either order; 0 without one.
  virtual u32 GetMaterialMapping(u32 materialA, u32 materialB) = 0;
  virtual bool IsWave(u32 offset) = 0;
  // Seconds of a wave or a sound's wave; 0 (logged) for other objects.
  virtual float GetDuration(u32 offset) = 0;
  // Whether the wave the offset resolves to loops.
  virtual bool IsLooping(u32 offset) = 0;
  // A wave or sound object the offset leads to, sets picked at random; null without one.
  virtual const u8* ResolveSound(u32 offset) = 0;

  // Sound objects, named by sound ids (0: none). Ids of freed objects fail every lookup.
  // A new record (cleared, with the record's defaults); null when all 1,024 are in use (logged).
  virtual ZSoundObject* AllocateSoundObject() = 0;
  // A 3D sound of the bank at a position (and direction, null: forward) relative to the geom,
  // started at once; 0 when it cannot be made or started.
  virtual u32 CreatePositionalSoundObject(ZGEOM* geom, u32 sound, const ZVec3* direction,
                                          const ZVec3& position) = 0;
  // A sound of the bank of the type (SOUNDTYPE_*) relative to the scene's root, started at once; 0
  // when it cannot be made or started.
  virtual u32 CreateSoundObject(u32 sound, s32 type) = 0;
  // Starts an idle object: its sound resolved, its state queued (or muted in a silent group), its id
  // on the playing list. False for an object that is not idle or whose sound does not resolve, and
  // (logged) for an id without a record.
  virtual bool AddNewPlayBuffer(u32 soundId) = 0;
  virtual bool Addnewplaybuffer(ZSoundObject* record) = 0;
  // The synth lets the sound go with the next frame that can be sent; a playing object becomes
  // idle, one in state SOUNDSTATE_STOPPENDING is freed then.
  virtual void StopSoundObject(u32 soundId) = 0;
  // Stops and frees at once the playing objects of the group (0-3; -1 every group); -2 fades out
  // the looped sources instead (0.3 s).
  virtual void StopSoundObjects(int group) = 0;
  virtual void FreeSoundObjectById(u32 soundId) = 0;
  // Frees by the record's id; null and free records do nothing.
  virtual void FreeSoundObject(ZSoundObject* record) = 0;
  // The engine database's sound lookup and its reverse: the record of an id (null for a stale id)
  // and the id of a record (0 for null).
  virtual ZSoundObject* GetSoundObject(u32 soundId) = 0;
  virtual u32 NextSoundObjectLink(ZSoundObject* record) = 0;

  // Notify lists (list numbers; 0 is the empty list) of GeomRefs.
  // The list with the value added after its first link (the value alone for an empty list); a full
  // link pool refuses the value (logged).
  virtual u32 AddNotifyLink(u32 list, u32 value) = 0;
  virtual void FreeNotifyList(u32 list) = 0;
  // A list of its own with the same values in the same order.
  virtual u32 CopyNotifyList(u32 list) = 0;
  // Sends MSG_SOUNDNOTIFYSTOPPED to every geom of the list that still exists, with a
  // ZSoundStopNotice of the sound id and its bank offset as data.
  virtual void SendStopNotifications(u32 list, u32 soundId, u32 sound) = 0;
  // While the module shuts down the scene's sound sources call nothing of it.
  virtual bool IsShuttingDown() = 0;

  // Volumes. Master volume in percent.
  virtual void SetMasterVolume(float percent) = 0;
  // A group's volume (0 FX, 1 MUSIC, 2 SPEECH, 3 EXTRA): mode 0 the value in percent, mode 1 in
  // decibels below 100, mode 2 a user setting 0-100 through the gain table. Groups out of range
  // are ignored.
  virtual void SetGroupVolume(int group, float value, int mode) = 0;
  // The group's volume x 100 (its factor included); 0 for a group out of range.
  virtual float GetGroupVolume(int group) = 0;
  // The value added to the pitch of each start of the group.
  virtual void SetGroupParameter(int group, s32 value) = 0;
  virtual s32 GetGroupParameter(int group) = 0;
  // Fades the playing objects of the groups (bit g: group g) out over the seconds; objects of those
  // groups met on later frames stop at once, until the next scene.
  virtual void FadeOutGroups(int groupMask, float seconds) = 0;
  // Bit g for each group g being faded out.
  virtual int GetFadeGroups() = 0;

  // AI sound events: others hear a sound played at the position; listeners register to hear.
  virtual void AddSoundEvent(ZGEOM* geom, const ZVec3& worldPosition, u32 kind, u32 sound, uword first,
                             uword second) = 0;
  virtual void AddSoundEventListener(ZGEOM* geom) = 0;
  virtual void RemoveSoundEventListener(ZGEOM* geom) = 0;
};
