/*
 * Eases a scalar by the game clock. Update first honours a pending restart, then checks the
 * owner's copy for an outside change, and only then evaluates the curve and writes the result
 * back. Each restart path takes the current value as the new start, so the value does not jump.
 */
#include "engine/shared/moveutils/ceasevalue.h"

#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"

// At t = 0.5 the result is 0.5 for every power, so the halves of Curve meet. With power 2, t =
// 0.25 gives 0.125 and Curve(0.75) gives 0.875.
float CEaseValue::EaseIn(float t, s32 power) {
  if (power <= 1) return t;
  // 2^(power - 1) t^power written so that no factor overflows for any power.
  return 0.5f * std::pow(2.0f * t, float(power));
}

float CEaseValue::Curve(float t, s32 power) {
  return t <= 0.5f ? EaseIn(t, power) : 1.0f - EaseIn(1.0f - t, power);
}

bool CEaseValue::Update(float* value) {
  ZTime now = EngineNow();
  if (m_restartPending) Rebase(now);
  if (Snap(*value)) return false;
  Evaluate(now);
  *value = m_current;
  return IsDone();
}

void CEaseValue::Rebase(ZTime now) {
  m_start = m_current;
  m_startTime = now;
  m_restartPending = 0;
}

void CEaseValue::Evaluate(ZTime now) {
  // 64-bit, because elapsed * 1024 would overflow 32 bits from 2^21 ticks on, about 34 minutes.
  s64 elapsed = s64(now) - s64(m_startTime);
  // The test for a duration of 0 or less must come before the division below.
  if (elapsed >= s64(m_duration) || m_duration <= 0) {
    m_current = m_target;
    return;
  }
  // The fraction in 1/1024 steps, as integer arithmetic gives it.
  float t = float(elapsed * 1024 / s64(m_duration)) * (1.0f / 1024.0f);
  // A start time still ahead of the clock can give a negative fraction; the value then holds.
  if (t < 0.0f || t > 1.0f) return;
  m_current = m_start + Curve(t, m_power) * (m_target - m_start);
}

bool CEaseValue::IsDone() const { return s64(EngineNow()) >= s64(m_startTime) + s64(m_duration); }

bool CEaseValue::Snap(float v) {
  // Written as a negated comparison, so a NaN is refused and not taken as the current value.
  if (!(std::fabs(v - m_current) > m_threshold)) return false;
  m_current = m_start = v;
  m_startTime = EngineNow();
  return true;
}

void CEaseValue::Restart(float t) {
  m_startTime = EngineNow();
  m_start = m_current;
  m_target = t;
  // An ease from 0 to 50 ignores outside changes and new targets within 0.5.
  m_threshold = std::fabs(m_current - t) * 0.01f;
}

void CEaseValue::SetTarget(float t) {
  if (std::fabs(m_target - t) > m_threshold) Restart(t);
}

bool CEaseValue::DurationDiffers(ZTime ticks) const {
  return std::fabs(float(s64(m_duration) - s64(ticks))) * (1.0f / 1024.0f) > MathTooSmall;
}

void CEaseValue::SetDuration(ZTime ticks) {
  if (!DurationDiffers(ticks)) return;
  // The target stays, and the whole new duration runs from now, not just the remainder.
  m_duration = ticks;
  m_startTime = EngineNow();
  m_start = m_current;
}

void CEaseValue::Save(ZSaveGame* stream) {
  stream->Write(m_current)->Write(m_target)->Write(m_start)->Write(m_restartPending);
  stream->Write(m_startTime)->Write(m_duration)->Write(m_power)->Write(m_threshold);
}

bool CEaseValue::Load(ZLoadGame* stream) {
  for (float* field : {&m_current, &m_target, &m_start}) stream->Read(field);
  stream->Read(&m_restartPending);
  for (s32* field : {&m_startTime, &m_duration, &m_power}) stream->Read(field);
  stream->Read(&m_threshold);
  return !stream->HasFailed();
}
