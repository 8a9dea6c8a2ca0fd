/*
 * Ties an object to one flag of the running level's targets. OnStart takes the flag's bit, and
 * OnMessage sets the flag when the trigger message arrives. The frame update looks at the flag
 * once and, if it is already set, sends the target message on.
 */
#include "LWBackground/ztargetobtained2.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zrunninglevel.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZTargetObtained2 = ZTargetObtained2;
ZROUT_CLASSINFO(ZGEOM_ZTargetObtained2, "ZTargetObtained2", "ZGEOM", 0,
                EVENT_START | EVENT_FRAME | EVENT_MESSAGE);

void ZTargetObtained2::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // The reads follow the stored order of the properties: word, integer, word.
  m_trigger = reader->GetWord();
  m_target = u32(reader->GetInt());
  m_targetMessage = reader->GetWord();
}

void ZTargetObtained2::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZTargetObtained2*>(other);
  if (!source) return;
  m_trigger = source->m_trigger;
  m_target = source->m_target;
  m_targetMessage = source->m_targetMessage;
  // The copy shares the source's bit until its own OnStart takes a new one.
  m_bit = source->m_bit;
}

void ZTargetObtained2::OnStart() {
  ZRunningLevel* level = ZRunningLevel::Get();
  if (!level) {
    LevelObjects::StopFrameUpdates(this);
    return;
  }
  m_bit = level->NextCounter(TargetKind);
}

void ZTargetObtained2::OnFrameUpdate() {
  // Stopped before the test, so the check is not repeated, whatever the flag says.
  LevelObjects::StopFrameUpdates(this);
  ZRunningLevel* level = ZRunningLevel::Get();
  if (level && level->GetTargetFlag(TargetKind, m_bit))
    LevelObjects::SendToTarget(GetAttachedGeom(), m_target, m_targetMessage);
}

int ZTargetObtained2::OnMessage(u16 message, uword data) {
  (void)data;
  // Zero is ruled out first, or an unset trigger of 0 would match message 0.
  if (message == 0 || message != m_trigger) return 0;
  if (ZRunningLevel* level = ZRunningLevel::Get()) level->SetTargetFlag(TargetKind, m_bit, 1);
  return 0;
}

bool ZTargetObtained2::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_bit);
  return true;
}

bool ZTargetObtained2::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Read into a local so that a failed read leaves m_bit as it was.
  s32 bit = 0;
  reader->Read(&bit);
  if (reader->HasFailed()) return false;
  m_bit = bit;
  return true;
}
