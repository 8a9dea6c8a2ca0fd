#include "engine/geomsbase/zgeomsound.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float MetresToUnits = 100.0f;
constexpr float FarFactor = 1.28f;
constexpr int ModePlayOnce = 4;

void PushNotify(ZSoundObject* record, int list, u32 ref, bool mark) {
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound || !record) return;
  record->notify[list] = sound->AddNotifyLink(record->notify[list], ref);
  if (mark) record->flags |= SOUNDFLAG_NOTIFY;
}

}  // namespace

ZSoundObject* ZGEOM::AddSound3D(uword source, const ZVec3& position, u32 sound, u32 kind, uword first,
                                uword second) {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || !sound) return nullptr;
  ZSoundObject* record = module->CreatePositionalSoundObject(this, sound, source, position);
  if (!record) return nullptr;
  if (const ZSoundDesc* desc = module->GetBankObject(record->bankOffset)) {
    bool audible = record->volume != 0.0f;
    record->minDistance = audible ? desc->distance * MetresToUnits : 1.0f;
    record->maxDistance = audible ? record->volume * desc->distance * MetresToUnits * FarFactor : 2.0f;
    if (kind == SOUNDKIND_BANKEVENT && desc->kind == SOUNDDESC_EVENTS) kind = desc->eventKind;
  }
  // Quiet sounds and bank sounds without an event kind are not heard by others.
  if (kind == SOUNDKIND_QUIET || kind == SOUNDKIND_BANKEVENT) return record;
  module->AddSoundEvent(this, LocalToWorldPoint(position), kind, sound, first, second);
  return record;
}

ZSoundObject* ZGEOM::AddSound3DByName(uword source, const ZVec3& position, u32 materialA, u32 materialB,
                                      u32 kind, uword first, uword second) {
  ZSoundDllBase* module = EngineSoundModule();
  u32 sound = module ? module->GetMaterialMapping(materialA, materialB) : 0;
  return sound ? AddSound3D(source, position, sound, kind, first, second) : nullptr;
}

ZSoundObject* SoundPlayOnce(u32 sound) {
  ZSoundDllBase* module = EngineSoundModule();
  return module ? module->CreateSoundObject(sound, ModePlayOnce) : nullptr;
}

void CopySoundSettings(ZSoundObject* record, const ZSoundObject* other) {
  record->minDistance = other->minDistance;
  record->maxDistance = other->maxDistance;
  record->volume = other->volume;
  record->pitch = other->pitch;
  record->coneInner = other->coneInner;
  record->coneOuter = other->coneOuter;
  record->coneVolume = other->coneVolume;
  record->position = other->position;
  record->velocity = other->velocity;
  record->group = other->group;
  record->type = other->type;
  record->bankOffset = other->bankOffset;
  for (int i = 0; i < ZSoundObject::NotifyLists; ++i) record->notify[i] = other->notify[i];
  record->flags = other->flags;
  record->lastWord = 0;
}

void SetSoundSlotA(ZSoundObject* record, u32 ref) { PushNotify(record, 0, ref, true); }

void SetSoundSlotB(ZSoundObject* record, u32 ref) { PushNotify(record, 1, ref, true); }

void SetSoundSlotC(ZSoundObject* record, u32 ref) { PushNotify(record, 2, ref, false); }

bool SoundSourceFadeStep(ZSoundObject* record) {
  ZTime now = SysInterface ? SysInterface->GetEngineTime() : 0;
  if (!record->fading || float(now) < record->fadeStart * 1024.0f) return true;
  record->fadeVolume -= record->fadeRate * (SysInterface ? SysInterface->GetTimeDelta() : 0.0f);
  if (record->fadeVolume < 1.0f) {
    record->state = SOUNDSTATE_STOPPED;
    record->fading = 0;
    return false;
  }
  record->volume = record->fadeVolume;
  return true;
}

void ReleaseSoundSource(ZSoundObject* record) {
  if (ZSoundDllBase* module = EngineSoundModule()) module->FreeSoundObject(record);
}

void StopSoundSource(ZSoundObject* record) {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || module->IsBusy() || !record) return;
  u32 ref = record->emitterRef;
  if (ZGEOM* emitter = ZGEOM::GeomOf(ref)) {
    record->emitterRef = 0;
    delete emitter;
  }
  ZSoundNotifyLink* stopped = record->notify[2];
  if (stopped && record->bankOffset) module->SendStopNotifications(stopped, ref, record->bankOffset);
  for (ZSoundNotifyLink*& list : record->notify) {
    module->FreeNotifyList(list);
    list = nullptr;
  }
}
