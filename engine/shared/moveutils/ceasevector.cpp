/*
 * Moves a vector by easing one scalar, the distance or angle from the snapshot. Restart in the
 * derived class sets the way and its length, and Place turns the eased amount back into a vector.
 */
#include "engine/shared/moveutils/ceasevector.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

bool CEaseVector::Update(ZVec3* value) {
  SetStart(*value);
  // Handing the ease its own current amount keeps its check for outside changes quiet; SetStart
  // has already dealt with those.
  float amount = m_ease.GetCurrent();
  bool done = m_ease.Update(&amount);
  m_current = Place(amount);
  *value = m_current;
  return done;
}

void CEaseVector::SetStart(const ZVec3& start) {
  if (!(Vec3Distance(start, m_current) > MoveThreshold)) return;
  m_current = start;
  Restart();
}

void CEaseVector::SetEnd(const ZVec3& end) {
  // Measured from the last accepted end, so slow drift adds up: two moves of 0.06 the same way
  // restart the ease.
  if (!(Vec3Distance(end, m_end) > MoveThreshold)) return;
  m_end = end;
  Restart();
}

void CEaseVector::SetDuration(ZTime ticks) {
  if (!m_ease.DurationDiffers(ticks)) return;
  Restart();
  m_ease.SetDuration(ticks);
}

void CEaseVector::Rebase() {
  m_snapshot = m_current;
  m_ease.RequestRestart();
}

void CEaseVector::RestartEase(float full) {
  m_ease.SetStart(0.0f);
  // The amount must be back at 0 before SetTarget, whose restart takes the current amount as its
  // start and derives the threshold from it.
  m_ease.Snap(0.0f);
  m_ease.SetTarget(full);
}

void CEaseVector::Save(ZSaveGame* stream) {
  stream->Write(m_current)->Write(m_end)->Write(m_snapshot)->Write(m_fourth);
  m_ease.Save(stream);
}

bool CEaseVector::Load(ZLoadGame* stream) {
  for (ZVec3* field : {&m_current, &m_end, &m_snapshot, &m_fourth}) stream->Read(field);
  return m_ease.Load(stream);
}
