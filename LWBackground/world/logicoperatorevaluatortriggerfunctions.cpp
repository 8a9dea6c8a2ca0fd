/*
 * Turns counted on and off messages into one result and reports when it changes. OnMessage only
 * moves the counters; OnFrameUpdate combines them and compares the outcome with m_lastResult, so
 * an on and an off within the same frame go unnoticed. Resolve must run before the first
 * evaluation, because its flag decides whether the AND counter is held against a list or just
 * against 0.
 */
#include "LWBackground/logicoperatorevaluatortriggerfunctions.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_LogicOperatorEvaluatorTriggerFunctions = LogicOperatorEvaluatorTriggerFunctions;
ZROUT_CLASSINFO(ZGEOM_LogicOperatorEvaluatorTriggerFunctions, "LogicOperatorEvaluatorTriggerFunctions",
                "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

// These ids hold until properties or a copy overwrite them.
LogicOperatorEvaluatorTriggerFunctions::LogicOperatorEvaluatorTriggerFunctions()
    : m_orIncrement(LevelObjects::Message("OrActivate")),
      m_orDecrement(LevelObjects::Message("OrDeactivate")),
      m_andIncrement(LevelObjects::Message("AndActivate")),
      m_andDecrement(LevelObjects::Message("AndDeactivate")) {}

void LogicOperatorEvaluatorTriggerFunctions::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_target = u32(reader->GetInt());
  m_onMessage = reader->GetWord();
  m_offMessage = reader->GetWord();
  m_orIncrement = reader->GetWord();
  m_orDecrement = reader->GetWord();
  m_counted = u32(reader->GetInt());
  m_andIncrement = reader->GetWord();
  m_andDecrement = reader->GetWord();
  m_operator = reader->GetInt();
}

void LogicOperatorEvaluatorTriggerFunctions::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<LogicOperatorEvaluatorTriggerFunctions*>(other);
  if (!source) return;
  m_target = source->m_target;
  m_onMessage = source->m_onMessage;
  m_offMessage = source->m_offMessage;
  m_orIncrement = source->m_orIncrement;
  m_orDecrement = source->m_orDecrement;
  m_counted = source->m_counted;
  m_andIncrement = source->m_andIncrement;
  m_andDecrement = source->m_andDecrement;
  m_operator = source->m_operator;
}

void LogicOperatorEvaluatorTriggerFunctions::OnInit() { Resolve(); }

void LogicOperatorEvaluatorTriggerFunctions::Resolve() {
  // The cast yields null for a missing geom as well as for one that is not a list, so both give 0.
  m_targetIsList = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_target)) ? 1 : 0;
  m_countedIsList = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_counted)) ? 1 : 0;
}

// An off without an earlier on is dropped: off, on, off gives 0, 1, 0.
void LogicOperatorEvaluatorTriggerFunctions::Count(s32* counter, bool up) {
  if (up)
    ++*counter;
  else if (*counter > 0)
    --*counter;
}

int LogicOperatorEvaluatorTriggerFunctions::OnMessage(u16 message, uword data) {
  (void)data;
  // A role without a message holds 0, so message 0 would otherwise match each unset role.
  if (message == 0) return 0;
  // Each test on its own: one message may be given for several roles.
  if (message == m_orIncrement) Count(&m_orCounter, true);
  if (message == m_orDecrement) Count(&m_orCounter, false);
  if (message == m_andIncrement) Count(&m_andCounter, true);
  if (message == m_andDecrement) Count(&m_andCounter, false);
  return 0;
}

bool LogicOperatorEvaluatorTriggerFunctions::Evaluate() const {
  const bool orTerm = m_orCounter != 0;
  bool andTerm = m_andCounter != 0;
  auto* counted = m_countedIsList ? dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_counted)) : nullptr;
  // With three members the term holds at exactly 3, not at 2 or 4, and an empty list holds at 0.
  // If the list no longer resolves, the plain test against 0 stands.
  if (counted) andTerm = counted->GetMemberCount() == m_andCounter;
  return m_operator == OperatorAnd ? orTerm && andTerm : orTerm || andTerm;
}

void LogicOperatorEvaluatorTriggerFunctions::OnFrameUpdate() {
  const bool result = Evaluate();
  // The last result starts as false, so a first evaluation that is false sends nothing.
  if (result == (m_lastResult != 0)) return;
  // The result is stored before the send, so the change counts as reported whatever the receivers
  // do.
  m_lastResult = result ? 1 : 0;
  LevelObjects::SendToTarget(GetAttachedGeom(), m_target, result ? m_onMessage : m_offMessage);
}

bool LogicOperatorEvaluatorTriggerFunctions::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Saving the last result keeps a load from reporting an unchanged state again.
  writer->Write(m_orCounter)->Write(m_andCounter)->Write(m_lastResult);
  return true;
}

bool LogicOperatorEvaluatorTriggerFunctions::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  Resolve();
  reader->Read(&m_orCounter);
  reader->Read(&m_andCounter);
  reader->Read(&m_lastResult);
  // Evaluate takes any value other than 0 as on, so a negative counter from a record would read as
  // true.
  if (m_orCounter < 0) m_orCounter = 0;
  if (m_andCounter < 0) m_andCounter = 0;
  return !reader->HasFailed();
}
