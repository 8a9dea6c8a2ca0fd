// Extended settings of a sound source: level in decibels, pan, pitch, range, start delay, a loop
// count, random volume and pitch spreads, the sound group, two record flags and the category. They
// are written into the source's sound record when the properties are read, at init, after a load and
// whenever a sibling routine starts the sound and asks for them (ApplyAll). The record is looked up
// at every use and never kept. With a loop count of two or more the routine counts the looped play
// time down and deletes the source once it has run out; it touches nothing of itself afterwards.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZSNDOBJ;
struct ZSoundObject;

class ZSNDOBJ_SoundExtend : public ZRoutineBase {
 public:
  // The settings in the order the properties and the saved state hold them.
  struct Settings {
    float volumeDb = 0.0f;
    s32 pan = 0;
    s32 pitch = 0;
    float range = 0.0f;
    float extra1 = 0.0f;
    float extra2 = 0.0f;
    float startDelay = 0.0f;  // milliseconds
    s32 loopCount = 0;
    bool flag10 = false;
    float randomVolume = 0.0f;
    s32 randomPitch = 0;
    s32 group = 0;
    s32 type = 0;
    s32 keepFlag2 = 1;
    s32 keepFlag4 = 1;
  };

  ZSNDOBJ_SoundExtend();

  // Reads the settings, then writes them all.
  void ReadProperties(DBREAD* reader) override;
  // Writes them all; the loop counting runs only when a count asks for it.
  void OnInit() override;
  // Counts a counted loop's play time down; deletes the source when it ran out.
  void OnFrameUpdate() override;
  // MSG_ANIMSOUNDSTART writes the basic settings again.
  int OnMessage(u16 message, uword data) override;
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Writes every setting into the source's record; nothing without an owner or record.
  void ApplyAll();
  // Writes the loop flag, the level and the range only.
  void ApplyBasic();
  // The playback-rate factor of a pitch in cents: 1 + c/1200 upwards, 1/(1 - c/1200) downwards.
  static float PitchFactor(s32 cents);
  // The category value a Type code writes: 0->2, 1->0, 2->1, 3->3, 4->4, anything else 2.
  static s32 CategoryOfType(s32 type);

  const Settings& GetSettings() const { return m_settings; }

 private:
  // The owner's record; null without an owner or a record.
  ZSoundObject* Record(ZSNDOBJ** owner);
  // Frame updates off unless the scene runs (a scene still loading settles them here).
  void SettleFrameUpdate(bool on);

  Settings m_settings;
  u16 m_msgAnimSoundStart = 0;
};
