/*
 * Starts sounds at a geom's position and changes the records that play them. Starting goes through
 * the sound module, which returns a sound id; the record behind an id is looked up in the engine
 * database and may be missing. A record owns its three notify lists as handles of the module, so
 * code that replaces or drops a handle frees the list first. Starting, copying and stopping return
 * early when there is no module, while a fade works on the record and the clock alone.
 */
#include "engine/geomsbase/zgeomsound.h"

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

// The module returns the handle to keep after adding the link, so it is written back; without a
// module the list stays as it was.
void PushNotify(u32* list, u32 ref) {
  if (ZSoundDllBase* sound = EngineSoundModule()) *list = sound->AddNotifyLink(*list, ref);
}

ZSoundObject* RecordOf(u32 soundId) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSoundObject(soundId) : nullptr;
}

}  // namespace

// The module creates the sound first, then its record receives a range, and last the event for
// listeners is raised. Any of these later steps may be left out, and the sound id is still
// returned.
u32 ZGEOM::AddSound3D(const ZMat3* orientation, const ZVec3& position, u32 sound, u32 kind, uword first,
                      uword second) {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || !sound) return 0;
  u32 soundId = 0;
  {
    ZProfileScope timed("Addsound3d");
    soundId = module->CreatePositionalSoundObject(this, sound, orientation ? &orientation->r[0] : nullptr,
                                                  position);
  }
  ZSoundObject* record = RecordOf(soundId);
  // Without a record there is no definition to read, so neither range nor event follows.
  if (!record) return soundId;
  const u8* description = module->GetBankObject(record->sound);
  bool isSound = ZSoundBank::KindOf(description) == SOUNDBANK_SOUND;
  ZSoundDef def = ZSoundBank::ReadSound(description);
  // The bank gives the distance in metres and the record takes scene units. This comes before the
  // test for quiet sounds, so they get their range too.
  if (isSound) SetSoundRange(record, def.distance * SoundMetresToUnits);
  if (kind == SOUNDKIND_QUIET) return soundId;
  // Only a plain sound entry has an event kind of its own; another bank entry gives 0 and ends at
  // the next test.
  if (kind == SOUNDKIND_BANKEVENT) kind = isSound ? def.EventType() : 0;
  // Bank sounds without an event kind are not heard by others.
  if (kind == SOUNDKIND_BANKEVENT) return soundId;
  // The position was given in the geom's frame, while the event takes a world point.
  module->AddSoundEvent(this, LocalToWorldPoint(position), kind, sound, first, second);
  return soundId;
}

// The pair of materials selects the sound; a pair that maps to 0 plays nothing and returns 0.
u32 ZGEOM::AddSound3DByName(const ZMat3* orientation, const ZVec3& position, u32 materialA, u32 materialB,
                            u32 kind, uword first, uword second) {
  ZSoundDllBase* module = EngineSoundModule();
  u32 sound = module ? module->GetMaterialMapping(materialA, materialB) : 0;
  return sound ? AddSound3D(orientation, position, sound, kind, first, second) : 0;
}

u32 SoundPlayOnce(u32 sound) {
  ZSoundDllBase* module = EngineSoundModule();
  return module ? module->CreateSoundObject(sound, SOUNDTYPE_2D_PURE) : 0;
}

void CopySoundSettings(ZSoundObject* record, const ZSoundObject* other) {
  ZSoundDllBase* module = EngineSoundModule();
  // Copying a record onto itself must stop here: the loop below would free each list before
  // copying it.
  if (!module || !record || !other || record == other) return;
  record->minDistance = other->minDistance;
  record->maxDistance = other->maxDistance;
  record->distanceScale = other->distanceScale;
  record->volume = other->volume;
  record->volumeFactor = other->volumeFactor;
  record->pitch = other->pitch;
  record->pitchChange = other->pitchChange;
  record->coneInside = other->coneInside;
  record->coneOutside = other->coneOutside;
  record->coneOutsideVolume = other->coneOutsideVolume;
  record->coneExtra = other->coneExtra;
  record->position = other->position;
  record->direction = other->direction;
  record->group = other->group;
  record->type = other->type;
  record->sound = other->sound;
  record->requestedSound = other->requestedSound;
  // Each record frees its own lists, so the copy gets lists of its own.
  for (u32 ZSoundObject::*list :
       {&ZSoundObject::audibleRooms, &ZSoundObject::excludedRooms, &ZSoundObject::stopNotify}) {
    module->FreeNotifyList(record->*list);
    record->*list = module->CopyNotifyList(other->*list);
  }
  // The rooms flag comes over with the rest and so agrees with the room lists just copied.
  record->flags = other->flags;
  record->lastWord = 0;
}

void SetSoundSlotA(ZSoundObject* record, u32 ref) {
  if (!record) return;
  PushNotify(&record->audibleRooms, ref);
  record->flags |= SOUNDFLAG_ROOMS;
}

void SetSoundSlotB(ZSoundObject* record, u32 ref) {
  if (!record) return;
  PushNotify(&record->excludedRooms, ref);
  record->flags |= SOUNDFLAG_ROOMS;
}

// Unlike the two room lists, this one sets no flag: StopSoundSource looks at the list handle
// itself.
void SetSoundSlotC(ZSoundObject* record, u32 ref) {
  if (record) PushNotify(&record->stopNotify, ref);
}

bool SoundSourceFadeStep(ZSoundObject* record) {
  if (!SysInterface || !record->fading) return true;
  if (ZTimeToSeconds(SysInterface->GetEngineTime()) < record->fadeStart) return true;
  ZEngineDataBase* database = EngineDataBase();
  bool paused = database && database->IsPaused();
  float frame = paused ? SysInterface->GetRealFrameDuration() : SysInterface->GetTimeDelta();
  record->fadeVolume -= record->fadeRate * frame;
  if (record->fadeVolume < 1.0f) {
    // The record's volume keeps the value of the step before; only the state and the fading mark
    // change.
    record->state = SOUNDSTATE_IDLE;
    record->fading = false;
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
  if (!module || module->IsShuttingDown() || !record) return;
  if (ZGEOM* owner = ZGEOM::GeomOf(record->owner)) {
    // Cleared before the delete, so code that runs while the geom goes finds no owner in this
    // record.
    record->owner = 0;
    delete owner;
  }
  // Sent before the loop below frees the list that names the receivers.
  if (record->stopNotify && record->sound)
    module->SendStopNotifications(record->stopNotify, record->id, record->sound);
  // The handles are zeroed as they are freed, so a later stop or copy does not free the same list
  // again.
  for (u32* list : {&record->audibleRooms, &record->excludedRooms, &record->stopNotify}) {
    module->FreeNotifyList(*list);
    *list = 0;
  }
}
