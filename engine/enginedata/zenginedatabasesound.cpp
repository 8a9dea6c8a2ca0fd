// The engine database's sound lookup: sound objects are the sound module's records, named by their
// sound ids, so the lookup forwards to the module on every call.
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"

ZSoundObject* ZEngineDataBase::GetSoundObject(u32 soundId) {
  ZSoundDllBase* sound = EngineSoundModule();
  return sound ? sound->GetSoundObject(soundId) : nullptr;
}

u32 ZEngineDataBase::GetSoundObjectId(ZSoundObject* record) {
  ZSoundDllBase* sound = EngineSoundModule();
  return sound ? sound->NextSoundObjectLink(record) : 0;
}
