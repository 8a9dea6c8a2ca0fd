/*
 * Resolves a sound id to its live sound object and edits that record in place: Mark sets group,
 * volume and speech flag, FadeOut the fade's start state.
 */
#include "LWGui/zspeechsound.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/system/zsysinterface.h"

namespace {

ZSoundObject* RecordOf(u32 soundId) {
  ZSoundDllBase* module = EngineSoundModule();
  return module && soundId ? module->GetSoundObject(soundId) : nullptr;
}

}  // namespace

bool ZSpeechSound::Mark(u32 soundId, int group, float volume) {
  ZSoundObject* record = RecordOf(soundId);
  if (!record) return false;
  record->group = group;
  record->volume = volume;
  record->flags |= SpeechFlag;
  return true;
}

void ZSpeechSound::FadeOut(u32 soundId, float now) {
  ZSoundObject* record = RecordOf(soundId);
  if (!record) return;
  record->fading = true;
  record->fadeVolume = record->volume;
  record->fadeStart = now;
  // A volume of 80 gives a rate of 800 per second, so it reaches zero in 0.1 s.
  record->fadeRate = FadeRatePerVolume * record->volume;
}
