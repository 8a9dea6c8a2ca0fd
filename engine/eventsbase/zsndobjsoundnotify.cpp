/*
 * Polls the sound record each frame until its start latency is no longer zero, then switches its
 * own updates off and sends one message to the target geom.
 */
#include "engine/eventsbase/zsndobjsoundnotify.h"

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundNotify, "SoundNotify", "ZSNDOBJ", 0, EVENT_INIT | EVENT_FRAME);

void ZSNDOBJ_SoundNotify::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_target = reader->GetInt();
  m_msgNotify = reader->GetWord();
}

void ZSNDOBJ_SoundNotify::OnInit() {
  ZSoundObject* record = OwnerSoundRecord(this);
  m_playLength = record ? record->timeLeft : 0.0f;
}

void ZSNDOBJ_SoundNotify::OnFrameUpdate() {
  ZSoundObject* record = OwnerSoundRecord(this);
  // A missing record and a latency of exactly 0 both count as not started yet, so the polling goes
  // on.
  if (!record || record->startLatency == 0.0f) return;
  // Off before the message: its receiver may delete the source and this routine with it.
  ClearTimerFlags(EVENT_FRAME, false);
  // A target that does not resolve gets no second try, because the updates are already off.
  if (ZGEOM* target = GeomOfRef(m_target)) target->ReceiveMessage(m_msgNotify, 0, nullptr);
}

bool ZSNDOBJ_SoundNotify::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_target)->Write(m_msgNotify)->Write(m_playLength);
  return true;
}

bool ZSNDOBJ_SoundNotify::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_target);
  reader->Read(&m_msgNotify);
  reader->Read(&m_playLength);
  return true;
}
