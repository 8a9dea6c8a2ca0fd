/*
 * Finds the toolkit's sounds by name and plays them as 2D sound objects, with Load filling the
 * shared handle table that Play hands on to Start.
 */
#include "engine/zwindows/zwinsounds.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/system/zsysinterface.h"

const char* const ZWinSounds::Names[SOUND_COUNT] = {"*Scroll*", "*Select*", "*Show*", "*Hide*"};
u32 ZWinSounds::s_handles[SOUND_COUNT] = {};

namespace {

// The record's audibility class of the toolkit's sounds.
constexpr s32 WinSoundClass = 3;

}  // namespace

void ZWinSounds::Load() {
  ZSoundDllBase* sound = EngineSoundModule();
  // Without a sound module each handle becomes 0, which Start answers with 0 instead of an id.
  for (int i = 0; i < SOUND_COUNT; ++i) s_handles[i] = sound ? sound->FindSound(Names[i]) : 0;
}

u32 ZWinSounds::Start(u32 handle) {
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound || !handle) return 0;
  const u32 id = sound->CreateSoundObject(handle, SOUNDTYPE_2D_PURE);
  ZSoundObject* record = id ? sound->GetSoundObject(id) : nullptr;
  if (!record) return 0;
  record->priorityClass = WinSoundClass;
  // Only these two bits change: the group check is switched on and the pause taken off, while the
  // record's other flags stay.
  record->flags = (record->flags | SOUNDFLAG_GROUPCHECK) & ~u32(SOUNDFLAG_PAUSED);
  return id;
}

u32 ZWinSounds::Play(int n) {
  if (n < 0 || n >= SOUND_COUNT) return 0;
  Load();
  if (!s_handles[n]) Load();
  if (const u32 id = Start(s_handles[n])) return id;
  Load();
  return Start(s_handles[n]);
}
