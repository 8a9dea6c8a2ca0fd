/*
 * Runs a timed gain envelope on the record of one sound geom. A start message stores the trigger
 * and switches the frame updates on; each update measures the engine clock against a base time
 * taken at the first update that has a trigger. Fades change the gain step by step and write it to
 * the sound's record, and the updates switch themselves off at the end.
 */
#include "engine/eventsbase/zgroupsoundanimation.h"

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGROUP_SoundAnimation, "SoundAnimation", "ZGROUP", 0, EVENT_INIT | EVENT_FRAME);

ZGROUP_SoundAnimation::ZGROUP_SoundAnimation() : m_msgStart(EngineMessageId("MSG_ANIMSOUNDSTART")) {}

void ZGROUP_SoundAnimation::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  reader->GetString();  // the sound name is used nowhere
  m_delay = ReadSoundTimeStamp(reader);
  m_duration = ReadSoundTimeStamp(reader);
  m_fadeIn = ReadSoundTimeStamp(reader);
  m_fadeOut = ReadSoundTimeStamp(reader);
  m_probability = float(reader->GetFloat());
  // The draw is made once per read of the properties; a routine that loses it stops at its first
  // frame update.
  m_enabled = EngineRandomUnit() <= m_probability;
}

int ZGROUP_SoundAnimation::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgStart)) return 0;
  // The data is the triggering geom's GeomRef, a number; none leaves the updates idle.
  m_trigger = u32(data);
  UpdateTimer(EVENT_FRAME);
  return 0;
}

// The ref is resolved anew for each write, so a sound geom that is gone or has no record is
// skipped.
void ZGROUP_SoundAnimation::WriteGain() {
  auto* sound = dynamic_cast<ZSNDOBJ*>(GeomOfRef(s32(m_soundGeom)));
  if (ZSoundObject* record = sound ? sound->GetRecord() : nullptr) record->volumeFactor = m_gain;
}

void ZGROUP_SoundAnimation::OnFrameUpdate() {
  if (!m_enabled) return Stop();
  if (m_trigger == 0) return;
  ZTime now = EngineNow();
  float dt = SoundFrameDuration();
  // Zero marks a base time not yet taken. A second start message changes the trigger but leaves
  // the running envelope's base time alone.
  if (m_baseTime == 0.0f) m_baseTime = ZTimeToSeconds(now);
  if (!SoundTimeReached(now, m_baseTime + m_delay)) return;
  if (!GeomOfRef(s32(m_trigger))) return Stop();
  if (m_fadeIn != 0.0f && s64(now) <= ZTimeTruncatedTicks(m_baseTime + m_delay + m_fadeIn)) {
    // Each frame adds its share of the fade: a frame of 0.1 in a fade-in of 2 adds 0.05.
    m_gain += dt / m_fadeIn;
    WriteGain();
  }
  if (m_duration == 0.0f) return Stop();
  // The duration counts from the base time, with the delay inside it: delay 1, duration 5 and
  // fade-out 2 start the sound at 1, lower it from 5 and end it at 7.
  if (m_fadeOut != 0.0f && SoundTimeReached(now, m_baseTime + m_duration)) {
    m_gain -= dt / m_fadeOut;
    WriteGain();
  }
  if (SoundTimeReached(now, m_baseTime + m_duration + m_fadeOut)) {
    Stop();
    ZGEOM* sound = GeomOfRef(s32(m_soundGeom));
    m_soundGeom = 0;
    // Nothing of the routine is touched after the delete.
    delete sound;
  }
}

bool ZGROUP_SoundAnimation::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_msgStart)->Write(m_trigger)->Write(m_soundGeom)->Write(m_baseTime);
  return true;
}

// The reads follow the order of the writes in SaveState.
bool ZGROUP_SoundAnimation::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_msgStart);
  reader->Read(&m_trigger);
  reader->Read(&m_soundGeom);
  reader->Read(&m_baseTime);
  return true;
}
