/*
 * Advances a number to its target in per-frame steps, with a state that goes from accelerating,
 * usually through braking, to arrived. SetParams has to come before Start, because Start copies
 * the acceleration and applies the speed limits. Update then decides on braking, moves the value
 * and changes the speed, in that order, until the state is arrived; only another Start sets it
 * moving again.
 */
#include "engine/shared/moveutils/cpulltovalueaccel.h"

#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zsyscom.h"

void CPullToValueAccel::SetParams(float defaultAcc, float minSpeed, float maxSpeed) {
  m_fDefaultAcc = defaultAcc;
  // A zero acceleration would never brake and never arrive.
  if (defaultAcc == 0.0f) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: m_fDefaultAcc cannot be 0.0 in CPullToValueAccel::SetParams()");
    m_fDefaultAcc = MathTooSmall;
  }
  m_minSpeed = minSpeed;
  m_maxSpeed = maxSpeed;
}

bool CPullToValueAccel::Start(float value, float target, float initialSpeed) {
  m_value = value;
  m_target = target;
  m_done = 0;
  m_state = PULL_ACCELERATING;
  m_acceleration = m_fDefaultAcc;
  m_speed = initialSpeed;
  if (m_speed < m_minSpeed)
    m_speed = m_minSpeed;
  else if (m_speed > m_maxSpeed)
    m_speed = m_maxSpeed;
  // Equality is tested exactly, so even a tiny difference starts a real pull, which then arrives
  // in its first update.
  if (value > target) {
    m_direction = -1.0f;
  } else if (value < target) {
    m_direction = 1.0f;
  } else {
    m_done = 1;
    m_state = PULL_ARRIVED;
  }
  return m_done != 0;
}

bool CPullToValueAccel::Update(float* out) {
  *out = m_value;
  if (m_state == PULL_ARRIVED) return true;
  // Checking first lets a braking decision reach this frame's speed step, while the move still
  // uses the speed left by the previous frame.
  CheckBraking();
  UpdateValue();
  UpdateSpeed();
  *out = m_value;
  return m_done != 0;
}

void CPullToValueAccel::CheckBraking() {
  if (m_state != PULL_ACCELERATING) return;
  float remaining = GetRemaining();
  // At speed 4 with acceleration 2 the stopping distance is 16 / 2 * 0.5 = 4, so braking begins
  // with 4 units remaining. The small margin makes exact equality count.
  float stop = CalcDistance(m_fDefaultAcc, 0.0f);
  if (stop + MathTooSmall > remaining) {
    m_state = PULL_BRAKING;
    m_acceleration = -m_fDefaultAcc;
  }
}

void CPullToValueAccel::UpdateValue() {
  m_value += MoveFrameSeconds() * m_speed * m_direction;
  // The test depends on the direction because a frame can jump past the target: going up to 10, a
  // step from 9.9 to 10.2 counts as arrived and is set back to 10.
  bool arrived = m_direction < 0.0f ? m_value <= m_target + MathTooSmall : m_value > m_target - MathTooSmall;
  if (!arrived) return;
  m_value = m_target;
  m_done = 1;
  m_state = PULL_ARRIVED;
}

void CPullToValueAccel::UpdateSpeed() {
  m_speed += MoveFrameSeconds() * m_acceleration;
  // Only the acceleration is cleared at top speed. The state stays accelerating, so CheckBraking
  // goes on looking for the braking point while the value cruises.
  if (m_acceleration > 0.0f && m_speed > m_maxSpeed) {
    m_speed = m_maxSpeed;
    m_acceleration = 0.0f;
  } else if (m_acceleration < 0.0f && m_speed < m_minSpeed) {
    m_speed = m_minSpeed;
    m_acceleration = 0.0f;
  }
}

float CPullToValueAccel::GetRemaining() { return std::fabs(m_target - m_value); }

float CPullToValueAccel::CalcDistance(float fPosAcc, float wanted) {
  if (std::fabs(fPosAcc) < MathTooSmall) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: CPullToValueAccel::CalcDistance called with fPosAcc == 0");
    return MathHuge;
  }
  float diff = wanted - m_speed;
  return diff * diff / fPosAcc * 0.5f;
}

float CPullToValueAccel::CalcDistanceQuiet(float acc, float wanted) {
  float diff = wanted - m_speed;
  return acc > MathTooSmall ? diff * diff / acc * 0.5f : MathHuge;
}

bool CPullToValueAccel::Save(ZSaveGame* stream) {
  stream->Write(m_value)->Write(m_target)->Write(m_acceleration)->Write(m_speed)->Write(m_direction);
  stream->Write(m_done)->Write(m_state);
  stream->Write(m_minSpeed)->Write(m_maxSpeed)->Write(m_fDefaultAcc);
  return true;
}

// The reads must follow the order and types written by Save.
bool CPullToValueAccel::Load(ZLoadGame* stream) {
  for (float* field : {&m_value, &m_target, &m_acceleration, &m_speed, &m_direction}) stream->Read(field);
  stream->Read(&m_done);
  stream->Read(&m_state);
  for (float* field : {&m_minSpeed, &m_maxSpeed, &m_fDefaultAcc}) stream->Read(field);
  return !stream->HasFailed();
}
