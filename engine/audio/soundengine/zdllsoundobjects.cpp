// The module's sound objects: making and starting them, stopping and freeing them, their notify
// lists and the per-frame object pass.
//
// Stopping a record's source may delete its owner geom, and whatever that geom's teardown does may
// start or stop other sounds. So loops that stop sources walk a copy of the ids they cover, and the
// object pass skips an id that such a teardown has taken off the playing list meanwhile.
#include <vector>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundtime.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr float FullCone = 360.0f;
// Objects made relative to the scene's root.
constexpr float RootMinDistance = 10000.0f, RootMaxDistance = 12800.0f;
constexpr s32 StartPriorityClass = 2;
// The fade of StopSoundObjects(-2) takes 0.3 s.
constexpr float LoopFadeRate = 3.3333333f;
constexpr int FadeLoopedSources = -2;
constexpr int AllGroups = -1;

constexpr u32 PositionalFlags = SOUNDFLAG_FREEWHENENDED | SOUNDFLAG_OCCLUDABLE | SOUNDFLAG_GROUPCHECK;

// Types placed in the world each frame: all but those that play as they are.
bool IsPlaced(s32 type) {
  return type != SOUNDTYPE_2D_PURE && type != SOUNDTYPE_MUSIC && type != SOUNDTYPE_FRONT;
}

}  // namespace

void ZDllSound::CollectIds(REFTAB* table, std::vector<REF>* ids) {
  ids->clear();
  REFTABITER it;
  table->StartLoop(&it);
  for (uword id = table->GetNextNoCheck(&it); it.block; id = table->GetNextNoCheck(&it))
    ids->push_back(REF(id));
}

// Making and starting --------------------------------------------------------------------------------

ZSoundObject* ZDllSound::AllocateSoundObject() { return m_objects.GetObject(m_objects.AllocateObject()); }

u32 ZDllSound::CreatePositionalSoundObject(ZGEOM* geom, u32 sound, const ZVec3* direction,
                                           const ZVec3& position) {
  ZSoundObject* record = AllocateSoundObject();
  if (!record) return 0;
  record->type = SOUNDTYPE_3D;
  record->volumeFactor = 1.0f;
  record->volume = 1.0f;
  record->coneInside = record->coneOutside = FullCone;
  record->flags = PositionalFlags;
  record->parent = ZGEOM::RefOf(geom);
  record->distanceScale = 1.0f;
  record->position = position;
  if (direction) record->direction = *direction;
  return StartCreated(record, sound);
}

u32 ZDllSound::CreateSoundObject(u32 sound, s32 type) {
  ZSoundObject* record = AllocateSoundObject();
  if (!record) return 0;
  ZEngineDataBase* database = EngineDataBase();
  record->parent = database ? ZGEOM::RefOf(database->GetRootGroup()) : 0;
  record->volumeFactor = 1.0f;
  record->volume = 1.0f;
  record->flags =
      type == SOUNDTYPE_2D_PURE ? SOUNDFLAG_FREEWHENENDED | SOUNDFLAG_OCCLUDABLE : SOUNDFLAG_FREEWHENENDED;
  record->coneInside = record->coneOutside = FullCone;
  record->minDistance = RootMinDistance;
  record->maxDistance = RootMaxDistance;
  record->type = type;
  return StartCreated(record, sound);
}

u32 ZDllSound::StartCreated(ZSoundObject* record, u32 sound) {
  record->startTime = SoundClockTicks();
  record->state = SOUNDSTATE_IDLE;
  record->requestedSound = record->sound = sound;
  if (!Addnewplaybuffer(record)) return DropUnstarted(record);
  return record->id;
}

u32 ZDllSound::DropUnstarted(ZSoundObject* record) {
  StopAndRelease(record->id);
  return 0;
}

bool ZDllSound::AddNewPlayBuffer(u32 soundId) {
  ZSoundObject* record = m_objects.GetObject(soundId);
  if (!record) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::AddNewPlayBuffer tried to start unexisting buffer");
    return false;
  }
  return Addnewplaybuffer(record);
}

bool ZDllSound::Addnewplaybuffer(ZSoundObject* record) {
  if (!record || record->state != SOUNDSTATE_IDLE) return false;
  // Everything is checked before the record changes: a start that fails leaves it as it was.
  u32 resolved = m_bank.ResolvePlayable(record->sound);
  const u8* object = m_bank.GetObject(resolved);
  if (!object || !m_bank.GetWave(object)) return false;
  u32 kind = ZSoundBank::KindOf(object);
  if (kind != SOUNDBANK_SOUND && kind != SOUNDBANK_WAVE) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSound::Addnewplaybuffer got unknown type");
    return false;
  }
  record->priorityClass = StartPriorityClass;
  record->fading = false;
  record->fadeStart = record->fadeVolume = record->fadeRate = 0.0f;
  record->sound = resolved;
  record->startTime = SoundClockTicks();
  record->timeLeft = m_bank.GetDuration(resolved);
  // A start in the very tick the pause began is held with the others.
  if (m_paused && ZTimeSecondsToTicks(ZTimeToSeconds(record->startTime)) == m_pauseTime)
    record->flags |= SOUNDFLAG_PAUSED;
  if (kind == SOUNDBANK_SOUND) {
    ZSoundDef def = ZSoundBank::ReadSound(object);
    record->flags = def.Loops() ? record->flags | SOUNDFLAG_LOOPING : record->flags & ~SOUNDFLAG_LOOPING;
    record->volume = def.volume;
    SetSoundRange(record, def.distance * SoundMetresToUnits);
  }
  record->state = IsGroupAudible(record->group) ? SOUNDSTATE_QUEUED : SOUNDSTATE_MUTED;
  // Starting a source again must not put its id on the list twice.
  m_playingList.AddOnce(record->id);
  ++m_playingChanges;
  return true;
}

// Stopping and freeing --------------------------------------------------------------------------------

void ZDllSound::StopSoundObject(u32 soundId) {
  ZSoundObject* record = m_objects.GetObject(soundId);
  if (m_playingList.TryRemove(soundId)) {
    ++m_playingChanges;
    m_deferredStopList.AddOnce(soundId);
    if (record) record->state = SOUNDSTATE_IDLE;
    return;
  }
  if (record && record->state == SOUNDSTATE_STOPPENDING) m_deferredStopList.AddOnce(soundId);
}

void ZDllSound::StopSoundObjects(int group) {
  // Its own copy: a teardown during the object pass may call it.
  std::vector<REF> ids;
  CollectIds(&m_playingList, &ids);
  for (REF id : ids) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (!record) continue;
    if (group == FadeLoopedSources) {
      if (!(record->flags & SOUNDFLAG_SOURCELOOPED) || record->state != SOUNDSTATE_PLAYING) continue;
      record->fading = true;
      record->fadeVolume = record->volume;
      record->fadeStart = EngineSeconds();
      record->fadeRate = record->volume * LoopFadeRate;
    } else if (group == AllGroups || record->group == group) {
      StopAndRelease(id);
    }
  }
}

void ZDllSound::StopAndRelease(u32 soundId) {
  ZSoundObject* record = m_objects.GetObject(soundId);
  if (!record) return;
  StopSoundSource(record);
  // The owner's teardown may have freed the record already: then the id fails here.
  FreeSoundObjectById(soundId);
}

void ZDllSound::FreeSoundObjectById(u32 soundId) { m_objects.FreeObject(soundId); }

void ZDllSound::FreeSoundObject(ZSoundObject* record) {
  if (record && record->id) m_objects.FreeObject(record->id);
}

// Notify lists ----------------------------------------------------------------------------------------

void ZDllSound::SendStopNotifications(u32 list, u32 soundId, u32 sound) {
  // The receivers may change lists: the geoms to tell are taken first.
  u32 refs[ZSoundLinkPool::Capacity];
  int count = m_links.GetValues(list, refs, ZSoundLinkPool::Capacity);
  ZSoundStopNotice notice{soundId, sound};
  ZMsgRecord<ZSoundStopNotice> sent(&notice);
  for (int i = 0; i < count; ++i) {
    if (ZGEOM* geom = ZGEOM::GeomOf(refs[i])) geom->ReceiveMessage(m_stopMessageId, sent.Data(), nullptr);
  }
}

bool ZDllSound::RoomTest(const ZSoundObject& record, u32 listenerRoom) const {
  if (m_links.Count(record.audibleRooms) > 0) return m_links.Contains(record.audibleRooms, listenerRoom);
  if (m_links.Count(record.excludedRooms) > 0) return !m_links.Contains(record.excludedRooms, listenerRoom);
  return true;
}

// The object pass ------------------------------------------------------------------------------------

void ZDllSound::UpdatePlayingObjects(REFTAB* playing, REFTAB* stopList) {
  StopDeferredObjects(stopList);
  CollectIds(playing, &m_passIds);
  u32 changes = m_playingChanges;
  for (REF id : m_passIds) {
    // A teardown during the pass may have taken the id off the list.
    if (changes != m_playingChanges && !playing->Contains(id)) continue;
    UpdatePlayingObject(id, playing, stopList);
  }
}

void ZDllSound::StopDeferredObjects(REFTAB* stopList) {
  CollectIds(&m_deferredStopList, &m_deferredIds);
  m_deferredStopList.Clear();
  for (REF id : m_deferredIds) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (record && record->state == SOUNDSTATE_STOPPENDING) StopAndRelease(id);
    stopList->Add(id);
  }
}

void ZDllSound::UpdatePlayingObject(REF id, REFTAB* playing, REFTAB* stopList) {
  ZSoundObject* record = m_objects.GetObject(id);
  if (!record || (record->parent && !ZGEOM::GeomOf(record->parent))) {
    // A sound whose parent is gone goes with it.
    playing->TryRemove(id);
    stopList->Add(id);
    StopAndRelease(id);
    return;
  }
  if (record->flags & SOUNDFLAG_PAUSED) return;
  if (record->flags & SOUNDFLAG_GROUPCHECK) {
    record->flags &= ~SOUNDFLAG_GROUPCHECK;
    bool audible = IsGroupAudible(record->group);
    if (record->state == SOUNDSTATE_MUTED && audible) {
      record->state = SOUNDSTATE_QUEUED;
    } else if (record->state != SOUNDSTATE_MUTED && !audible) {
      record->state = SOUNDSTATE_MUTED;
      stopList->Add(id);
    }
  }
  if (!SoundSourceFadeStep(record)) {
    // Faded out: it leaves the playing list on the next pass, when it has no record any more.
    StopAndRelease(id);
    stopList->Add(id);
    return;
  }
  if (IsPlaced(record->type)) PlaceObject(record);
  if (record->flags & SOUNDFLAG_LOOPING) return;
  if (s64(SoundClockTicks()) < s64(record->startTime) + ZTimeSecondsToTicks(record->startDelay)) return;
  record->timeLeft = (record->timeLeft - SoundClockFrameSeconds()) / PitchToFactor(record->pitchChange);
  record->pitchChange = 0;
  if (record->timeLeft <= 0.0f) {
    playing->TryRemove(id);
    record->state = SOUNDSTATE_IDLE;
    bool release = (record->flags & SOUNDFLAG_FREEWHENENDED) || record->fading;
    record->flags &= SOUNDFLAG_FREEWHENENDED;
    if (release) StopAndRelease(id);
    stopList->Add(id);
  } else if (record->state == SOUNDSTATE_ENDED) {
    stopList->Add(id);
  }
}

void ZDllSound::PlaceObject(ZSoundObject* record) {
  if (ZGEOM* owner = ZGEOM::GeomOf(record->owner)) {
    if (ZBaseGeom* node = owner->GetNode()) {
      record->position = node->GetPos();
      record->direction = node->GetMat().r[0];
    }
  }
  ZGEOM* parent = ZGEOM::GeomOf(record->parent);
  if (!parent) {
    const char* name = m_bank.GetNameByOffset(record->sound);
    SysCom->SetSource(ZSRC)->Printf("No parent for sound %s", name ? name : "(null)");
    record->worldPosition = record->position;
    record->worldDirection = record->direction;
    return;
  }
  record->worldPosition = parent->LocalToWorldPoint(record->position);
  record->worldDirection = parent->LocalToWorldDir(record->direction);
}
