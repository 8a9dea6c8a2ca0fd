/*
 * Eases a caller's variable toward a target in fixed time steps, independent of the frame rate. A
 * changed target, duration or variable marks a restart, and the next Update derives a fresh
 * acceleration from the distance and the duration. It then runs the steps due by the engine clock,
 * each choosing between speeding up and braking before it moves. The variable stays with the
 * caller, who must pass the same one to each update.
 */
#include "engine/shared/moveutils/csmoothapproach.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zsyscom.h"

namespace {

bool Differs(float a, float b) { return std::fabs(a - b) > MathTooSmall; }

}  // namespace

CSmoothApproach::CSmoothApproach(float timeStep) : m_timeStep(timeStep) {
  if (!Z_CHECK(timeStep > 0.0f)) m_timeStep = DefaultTimeStep;
}

bool CSmoothApproach::SetTarget(float* value, float target, float duration) {
  // Only a real change asks for a restart, so the same request can be repeated every frame without
  // disturbing the motion.
  if (Differs(target, m_target) || Differs(duration, m_duration)) m_restartPending = 1;
  m_target = target;
  m_duration = duration;
  return Update(value);
}

bool CSmoothApproach::SetTargetValue(float* value, float target) {
  return SetTarget(value, target, m_duration);
}

void CSmoothApproach::SetSpeedLimits(float minSpeed, float maxSpeed) {
  m_minSpeed = minSpeed;
  m_maxSpeed = maxSpeed;
}

bool CSmoothApproach::Arrived() const { return !Differs(m_current, m_target); }

bool CSmoothApproach::Update(float* value) {
  // A value that no longer matches the stored one was changed by the caller, so the approach
  // restarts from where it is now.
  if (Differs(*value, m_current)) m_restartPending = 1;
  m_current = *value;
  if (m_restartPending) Retarget();
  if (Arrived()) {
    *value = m_current;
    return true;
  }
  // The steps due since the last one.
  int steps = std::clamp(TruncToInt32((EngineSeconds() - m_lastStepTime) / m_timeStep), 1, MaxSteps);
  for (int i = 0; i < steps && !Arrived(); ++i) Step();
  // Time short of a whole step is carried over: with a step of 0.01 and 0.035 elapsed, three steps
  // run and 0.005 remains. At the step limit the backlog is dropped instead, so a long pause isn't
  // caught up later.
  m_lastStepTime = steps >= MaxSteps ? EngineSeconds() : m_lastStepTime + float(steps) * m_timeStep;
  *value = m_current;
  return Arrived();
}

void CSmoothApproach::Retarget() {
  m_restartPending = 0;
  // Too short a wish has no acceleration that fits in whole steps (and 0 would divide by zero).
  if (m_duration < m_timeStep) {
    m_current = m_target;
    Settle();
    return;
  }
  float distance = std::fabs(m_target - m_current);
  // Distance 10 and duration 2 give 20 / (4 * 0.25) = 20.
  m_accelerationRate = 2.0f * distance / (m_duration * m_duration * 0.25f);
  if (m_accelerationRate < MathTooSmall) m_accelerationRate = 1.0f;
  m_acceleration = m_accelerationRate;
  m_startValue = m_current;
  // The minimum is at least the speed gained in one step, so braking can't slow the value to a
  // standstill before the target.
  m_minSpeed = std::max(m_minSpeed, m_timeStep * m_accelerationRate);
  m_lastStepTime = EngineSeconds();
  DecideBraking();
}

void CSmoothApproach::DecideBraking() {
  float distance = std::fabs(m_target - m_current);
  // While the stopping distance still fits, the acceleration is left as it was.
  if (distance > m_speed * m_speed / m_accelerationRate * 0.5f) return;
  // This is the deceleration that ends at rest on the target: speed 4 at distance 1.6 needs 16 /
  // 1.6 * 0.5 = 5. Step recomputes it each time, which absorbs the error of the finite steps.
  m_acceleration = distance > MathTooSmall ? -(m_speed * m_speed / distance * 0.5f) : -m_accelerationRate;
}

void CSmoothApproach::Step() {
  DecideBraking();
  float speed = m_speed + m_timeStep * m_acceleration;
  if (m_maxSpeed != 0.0f && speed > m_maxSpeed)
    m_speed = m_maxSpeed;
  else
    m_speed = std::max(speed, m_minSpeed);
  if (m_speed == 0.0f && !Arrived())
    m_accelerationRate = std::fabs(m_acceleration) < MathTooSmall ? 1.0f : m_acceleration;
  // Speed is a magnitude; the sign of the remaining distance supplies the direction.
  float move = m_timeStep * m_speed;
  float remaining = m_target - m_current;
  // Stops on the target rather than passing it.
  m_current = std::fabs(remaining) <= move ? m_target : m_current + std::copysign(move, remaining);
  if (Arrived()) Settle();
}

void CSmoothApproach::Settle() {
  // The next update must derive its acceleration anew, even for an unchanged target.
  m_restartPending = 1;
  m_speed = 0.0f;
  m_acceleration = 0.0f;
}

void CSmoothApproach::Save(ZSaveGame* stream) {
  stream->Write(m_current)->Write(m_target)->Write(m_acceleration)->Write(m_speed)->Write(m_restartPending);
  for (float field :
       {m_lastStepTime, m_startValue, m_accelerationRate, m_minSpeed, m_maxSpeed, m_duration, m_timeStep})
    stream->Write(field);
}

// The time step test is written as a negation so that a NaN is replaced along with zero and
// negative values.
bool CSmoothApproach::Load(ZLoadGame* stream) {
  for (float* field : {&m_current, &m_target, &m_acceleration, &m_speed}) stream->Read(field);
  stream->Read(&m_restartPending);
  for (float* field : {&m_lastStepTime, &m_startValue, &m_accelerationRate, &m_minSpeed, &m_maxSpeed,
                       &m_duration, &m_timeStep})
    stream->Read(field);
  // A damaged record must not bring a step that never ends an update.
  if (!(m_timeStep > 0.0f)) m_timeStep = DefaultTimeStep;
  return !stream->HasFailed();
}
