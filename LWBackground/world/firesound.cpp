/*
 * Resolves a sound id through the engine's sound module at each call, so Stop and Fade do nothing
 * for an id without a sound.
 */
#include "LWBackground/firesound.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/system/zsysinterface.h"

namespace FireSound {

ZSoundObject* Of(u32 id) {
  ZSoundDllBase* module = EngineSoundModule();
  return module && id ? module->GetSoundObject(id) : nullptr;
}

void Stop(u32 id) {
  if (!Of(id)) return;
  // Of found a sound, so the module exists here.
  ZSoundDllBase* module = EngineSoundModule();
  module->StopSoundObject(id);
  module->FreeSoundObjectById(id);
}

void Fade(u32 id, float factor) {
  if (ZSoundObject* sound = Of(id)) sound->volumeFactor *= factor;
}

}  // namespace FireSound
