/*
 * Each frame compares the time since the last strike with m_wait. When a strike is due, Count
 * moves the group counters on and picks the wait that follows, then Strike replaces the sound that
 * is playing. Without a sound module the update returns early, so the count stands still too.
 */
#include "engine/eventsbase/zgeomsoundclock.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZGEOM_SoundClock, "SoundClock", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

constexpr int RoomRecords = 8;

}  // namespace

ZGEOM_SoundClock::ZGEOM_SoundClock()
    : m_audibleRooms(new REFTAB(RoomRecords, 0)), m_secondRooms(new REFTAB(RoomRecords, 0)) {}

// Defined here because the header only forward declares REFTAB, and unique_ptr needs the complete
// type to delete it.
ZGEOM_SoundClock::~ZGEOM_SoundClock() = default;

void ZGEOM_SoundClock::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_sound = u32(reader->GetInt());
  m_altSound = u32(reader->GetInt());
  SetInterval(float(reader->GetFloat()));
  m_pause = float(reader->GetFloat());
  m_strikeInterval = float(reader->GetFloat());
  m_maxStrikes = reader->GetInt();
  m_counting = reader->GetInt() != 0;
  // Only the first table's type is tested: the two room tables are expected as a pair or not at
  // all.
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) {
    reader->GetRefTab(m_audibleRooms.get());
    reader->GetRefTab(m_secondRooms.get());
  }
  m_wait = 0.0f;
  m_lastStrike = 0.0f;
  m_group = m_counting ? 1 : m_maxStrikes;
  m_remaining = m_group;
}

void ZGEOM_SoundClock::Count() {
  // The first strike of a group sets the interval, later ones keep it, and the last one replaces
  // it with the pause below. A fixed group of 3 thus waits interval, interval, pause.
  if (m_group == m_remaining) m_wait = m_strikeInterval;
  --m_remaining;
  if (m_counting) {
    // A group one past the largest marks the restart. With m_maxStrikes 3, group 4 turns into
    // group 1 with nothing remaining, so this call is itself the single strike, and the next block
    // opens group 2 after the pause. The sizes run 1, 2, 3, 1, 2, 3.
    if (m_group > m_maxStrikes) {
      m_group = 1;
      m_remaining = 0;
    }
    if (m_remaining == 0) {
      m_remaining = ++m_group;
      m_wait = m_pause;
    }
  } else if (m_remaining <= 0) {
    // A fixed group of no strikes would count down for ever: it starts again as well.
    m_remaining = m_group;
    m_wait = m_pause;
  }
}

void ZGEOM_SoundClock::OnFrameUpdate() {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module) return;
  ZTime now = EngineNow();
  if (s64(ZTimeSub(now, ZTimeSecondsToTicks(m_lastStrike))) <= ZTimeTruncatedTicks(m_wait)) return;
  m_lastStrike = ZTimeToSeconds(now);
  // Counting comes before the m_started test, so the silent first update uses up one strike of its
  // group.
  Count();
  if (!m_started) {
    m_started = true;
    return;
  }
  Strike();
}

void ZGEOM_SoundClock::Strike() {
  ZSoundDllBase* module = EngineSoundModule();
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (m_strikeSound != 0) {
    // The last sound may have ended by itself, so its id is looked up before it is stopped, and
    // forgotten either way.
    if (module->GetSoundObject(m_strikeSound)) module->StopSoundObject(m_strikeSound);
    m_strikeSound = 0;
  }
  u32 sound = m_sound ? m_sound : m_altSound;
  ZGEOM* parent = owner ? owner->GetParent() : nullptr;
  if (!sound || !node || !parent) return;
  // The bound centre is in the geom's own space; the matrix and position carry it into the space
  // of the parent, which receives the sound.
  ZVec3 point = node->GetMat().LocalToParent(node->GetBoundCenter()) + node->GetPos();
  u32 soundId = parent->AddSound3D(&node->GetMat(), point, sound, SOUNDKIND_BANKEVENT, 0, 0);
  ZSoundObject* record = soundId ? module->GetSoundObject(soundId) : nullptr;
  if (!record) return;
  AddSoundRoomLists(record, m_audibleRooms.get(), m_secondRooms.get());
  m_strikeSound = soundId;
}

bool ZGEOM_SoundClock::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_strikeSound)->Write(m_remaining)->Write(m_group);
  return true;
}

bool ZGEOM_SoundClock::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_strikeSound);
  reader->Read(&m_remaining);
  reader->Read(&m_group);
  return true;
}
