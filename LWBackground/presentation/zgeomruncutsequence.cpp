/*
 * Starts one cut sequence and moves on to another scene when it ends. OnInit sets a wake time; a
 * frame update past that time, or the sound message before it, runs Start, which sends the start
 * message to the routine's own geom. The end message arrives in OnMessage, which passes the scene
 * name read from the properties to the shared clock's EndFilm.
 */
#include "LWBackground/zgeomruncutsequence.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_RunCutsequence, "RunCutsequence", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_KEEPDATA);

ZGEOM_RunCutsequence::ZGEOM_RunCutsequence()
    : m_msgCutStart(EngineMessageId("CutSequence_Start")),
      m_msgCutEnd(EngineMessageId("CutSequence_End")),
      m_msgSoundReady(EngineMessageId("msg_SoundReady")) {}

void ZGEOM_RunCutsequence::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  ZMovieClock::ReadSceneName(reader->PeekType() == DBLK_STRING ? reader->GetString() : "", m_nextScene);
  m_unusedFlag = reader->GetBool();
  // The reference is optional: a value of another type is not consumed here and the member keeps
  // its 0.
  const int type = reader->PeekType();
  if (type == DBLK_LONG || type == DBLK_GEOMREF) m_keepRunningRef = u32(reader->GetInt());
}

void ZGEOM_RunCutsequence::OnInit() { m_wakeTime = ZTimeAdd(EngineNow(), StartDelay); }

void ZGEOM_RunCutsequence::OnStart() {
  m_clock.Hold();
  ZMovieClock::ApplyEffectsVolume();
}

void ZGEOM_RunCutsequence::Start() {
  m_startTime = EngineNow();
  m_started = true;
  if (ZGEOM* owner = GetAttachedGeom()) owner->SendMessage(owner, m_msgCutStart, 0);
}

void ZGEOM_RunCutsequence::StopUpdatesUnlessKept() {
  // The reference is resolved at this moment, so a geom that no longer exists does not keep the
  // updates on.
  if (!ZGEOM::GeomOf(m_keepRunningRef)) ClearTimerFlags(EVENT_FRAME, false);
}

void ZGEOM_RunCutsequence::OnFrameUpdate() {
  // The difference must be above 0: with a wake time of 3048, tick 3048 still waits and 3049
  // starts. When the updates are kept on, m_started stops the cut from being started anew each
  // frame.
  if (m_started || ZTimeSub(EngineNow(), m_wakeTime) <= 0) return;
  Start();
  StopUpdatesUnlessKept();
}

int ZGEOM_RunCutsequence::OnMessage(u16 message, uword) {
  if (message == m_msgSoundReady) {
    Start();
    StopUpdatesUnlessKept();
  } else if (message == m_msgCutEnd) {
    m_clock.EndFilm(m_nextScene);
  }
  return 0;
}

// Saved state ----------------------------------------------------------------------------------------

bool ZGEOM_RunCutsequence::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_wakeTime)->Write(m_startTime)->Write(u8(m_started ? 1 : 0));
  m_clock.Save(writer);
  return true;
}

bool ZGEOM_RunCutsequence::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u8 started = 0;
  // The reads must follow the order of SaveState: both times, the flag's byte, then the clock's
  // own byte.
  reader->Read(&m_wakeTime);
  reader->Read(&m_startTime);
  reader->Read(&started);
  m_started = started != 0;
  m_clock.Load(reader);
  return !reader->HasFailed();
}

void ZGEOM_RunCutsequence::PostLoad(int pass) {
  ZRoutineBase::PostLoad(pass);
  if (pass == 0) m_clock.ResumeAfterLoad();
}
