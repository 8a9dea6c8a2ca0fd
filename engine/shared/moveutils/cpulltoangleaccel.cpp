/*
 * Turns one direction into another by letting a scalar pull run from 0 to the angle between them
 * and rotating the stored start direction by the pull's current value. Limits go in through
 * SetParams before Start, and Update then runs once per frame.
 */
#include "engine/shared/moveutils/cpulltoangleaccel.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/shared/moveutils/moveutil.h"

void CPullToAngleAccel::SetParams(float defaultAcc, float minSpeed, float maxSpeed) {
  m_pull.SetParams(defaultAcc, minSpeed, maxSpeed);
}

void CPullToAngleAccel::Start(const ZVec3& start, const ZVec3& target) {
  m_start = start;
  m_target = target + m_targetOffset;
  // The angle is measured to the offset target, the same vector Update rotates toward.
  m_pull.Start(0.0f, MoveAngleBetween(m_start, m_target), 0.0f);
}

bool CPullToAngleAccel::Update(ZVec3* out) {
  float angle = 0.0f;
  bool done = m_pull.Update(&angle);
  // At the full angle the result is the target itself, whatever the rounding of the two angles.
  if (done)
    *out = m_target;
  else
    Vec3RotateToward(*out, m_start, m_target, angle);
  return done;
}

bool CPullToAngleAccel::Save(ZSaveGame* stream) {
  stream->Write(m_start)->Write(m_target)->Write(m_targetOffset);
  return m_pull.Save(stream);
}

bool CPullToAngleAccel::Load(ZLoadGame* stream) {
  for (ZVec3* field : {&m_start, &m_target, &m_targetOffset}) stream->Read(field);
  return m_pull.Load(stream);
}
