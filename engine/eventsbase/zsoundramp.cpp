#include "engine/eventsbase/zsoundramp.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

void ZSoundRamp::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  if (NextEntryIs(reader, DBLK_ZMSG)) m_msgStart = reader->GetWord();
  if (NextEntryIs(reader, DBLK_ZMSG)) m_msgStop = reader->GetWord();
  float start = ReadSoundTimeStamp(reader);
  float end = ReadSoundTimeStamp(reader);
  ReadTarget(reader);
  if (NextEntryIs(reader, DBLK_FLOAT)) m_probability = float(reader->GetFloat());
  m_enabled = EngineRandomUnit() <= m_probability;
  // With a start message the ramp waits for it.
  if (m_msgStart != 0) m_enabled = false;
  if (ValidTimes(start, end)) {
    m_start = start;
    m_end = end;
  } else {
    Stop();
  }
}

void ZSoundRamp::OnFrameUpdate() {
  if (!m_enabled) return;
  ZTime now = EngineNow();
  if (m_baseTime == 0.0f) m_baseTime = ZTimeToSeconds(now);
  if (!SoundTimeReached(now, m_baseTime + m_start)) return;
  if (!m_running) {
    m_running = true;
    m_current = TakeCurrent();
    m_rate = (Target() - m_current) / (m_end - m_start);
  }
  m_current += SoundFrameDuration() * m_rate;
  bool ended = false;
  if (PassedTarget()) {
    m_current = Target();
    ended = m_stopsAtTarget;
  }
  bool atEnd = SoundTimeReached(now, m_baseTime + m_end);
  // The pitch lands on its target at the end time; the level keeps the value it moved to.
  if (m_stopsAtTarget && atEnd) m_current = Target();
  Apply();
  if (ended || atEnd) Stop();
}

int ZSoundRamp::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgStop)) {
    m_enabled = false;
    Stop();
    return 0;
  }
  if (!IsMessage(message, m_msgStart) || EngineRandomUnit() > m_probability) return 0;
  if (const ZSoundRampStart* start = ZMsgRecord<const ZSoundRampStart>::From(data)) {
    m_start = float(start->start);
    m_end = float(start->end);
    SetTarget(start->target);
  }
  // Without valid times the ramp would have no rate: it waits for a start that brings them.
  if (!ValidTimes(m_start, m_end)) return 0;
  m_running = false;
  m_baseTime = 0.0f;
  m_enabled = true;
  UpdateTimer(EVENT_FRAME);
  return 0;
}

bool ZSoundRamp::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_msgStart)->Write(m_msgStop);
  WriteFlag(writer, m_enabled);
  WriteFlag(writer, m_running);
  writer->Write(m_baseTime)->Write(m_start)->Write(m_end)->Write(m_current);
  WriteTarget(writer);
  writer->Write(m_rate)->Write(m_probability);
  return true;
}

bool ZSoundRamp::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_msgStart);
  reader->Read(&m_msgStop);
  ReadFlag(reader, &m_enabled);
  ReadFlag(reader, &m_running);
  reader->Read(&m_baseTime);
  reader->Read(&m_start);
  reader->Read(&m_end);
  reader->Read(&m_current);
  ReadSavedTarget(reader);
  reader->Read(&m_rate);
  reader->Read(&m_probability);
  return true;
}
