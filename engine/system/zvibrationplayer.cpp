/*
 * Plays timed rumble effects by turning envelopes into two motor levels. StartEffect puts a
 * request in the next of a few slots with a start time in game ticks, and Update then takes the
 * slots through Evaluate, Mix, SetMotors and DropEndedEffects in that order. Running slots stay
 * packed at the front of the array, with m_count as their end. Init has to run before effects are
 * started, since until then the effect table holds only disabled envelopes.
 */
#include "engine/system/zvibrationplayer.h"

#include <algorithm>

#include "engine/system/cconfiguration.h"
#include "engine/system/zinputgamecontroller.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float TicksPerSecond = 1024.0f;

// Attack, decay, sustain and release times, peak, sustain level, offset.
constexpr ZVibrationEnvelope On(float a, float d, float s, float r, float peak, float level, float offset) {
  return {a, d, s, r, peak, level, offset, 1};
}
constexpr ZVibrationEnvelope Off = {0, 0, 0, 0, 0, 0, 0, 0};

// Indexed by effect number. In row 4 the left motor stays silent, but its 0.05 s release outlasts
// the right motor's 0.04 s and so sets how long the slot is held.
constexpr ZVibrationEffect Effects[ZVibrationPlayer::EffectCount] = {
    {Off, Off},
    {On(0, 0.06f, 0, 0, 0.95f, 0, 0), Off},
    {On(0, 0.025f, 0.025f, 0.5f, 1, 0.7f, 0), On(0, 0.02f, 0.015f, 0, 1, 1, 0)},
    {On(0, 0.015f, 0.025f, 0.35f, 1, 0.5f, 0), On(0, 0.01f, 0.015f, 0, 1, 1, 0)},
    {On(0, 0, 0, 0.05f, 0, 0, 0), On(0, 0.04f, 0, 0, 1, 1, 0)},
    {On(0, 0.015f, 0.015f, 0, 0.5f, 1, 0), On(0, 0.015f, 0.015f, 0, 0.5f, 1, 0)},
    {On(0.09f, 0.1f, 0.5f, 0.23f, 1, 0.15f, 0), On(0, 0.1f, 0.02f, 0, 1, 0, 0)},
    {On(0.03f, 0.09f, 0.12f, 0.12f, 0.6f, 0.2f, 0), On(0, 0.07f, 0, 0, 0.6f, 0, 0)},
    {On(0.03f, 0.09f, 0.12f, 0.02f, 0.8f, 0.2f, 0), On(0, 0.03f, 0, 0, 0.6f, 0, 0)},
    {On(0.03f, 0.15f, 0.13f, 0.05f, 0.8f, 0.4f, 0), On(0, 0.1f, 0.05f, 0, 1, 1, 0)},
    {On(0.05f, 0.1f, 0.2f, 0.25f, 0.4f, 0.4f, 0), Off},
    {On(0.05f, 0.1f, 0.2f, 0.3f, 0.3f, 0.4f, 0), Off},
};

s32 Now() { return SysInterface ? SysInterface->GetGameTicks() : 0; }

}  // namespace

float ZVibrationEnvelope::Duration() const { return enabled ? attack + decay + sustain + release : 0.0f; }

float ZVibrationEnvelope::Level(float t) const {
  // A delayed effect has not begun yet.
  if (!enabled || t < 0.0f) return 0.0f;
  if (t < attack) return peak * t / attack - offset;
  t -= attack;
  if (t < decay) return (1.0f - t / decay) * peak + sustainLevel * t / decay - offset;
  t -= decay;
  if (t < sustain) return sustainLevel - offset;
  t -= sustain;
  if (t < release) return (1.0f - t / release) * sustainLevel - offset;
  return 0.0f;
}

ZVibrationPlayer::ZVibrationPlayer(ZInputGameController* controller) : m_controller(controller) {}

void ZVibrationPlayer::Init() { std::copy(std::begin(Effects), std::end(Effects), m_effects); }

bool ZVibrationPlayer::StartEffect(const ZVibrationRequest& request) {
  if (request.effect == 0) {
    // The motors keep their last level until the next Update, which finds no effects and sets them
    // to 0; StopAll does so at once.
    m_count = 0;
    std::fill(std::begin(m_slots), std::end(m_slots), Slot{});
    return true;
  }
  if (m_count >= MaxRunning) return false;
  Slot& slot = m_slots[m_count];
  slot = Slot{};
  slot.effect = request.effect;
  slot.start = Now() + s32(request.delay * TicksPerSecond);
  slot.intensity = request.intensity;
  // An undefined number still takes a slot, with duration 0 and silent levels, until
  // DropEndedEffects removes it.
  if (IsDefined(request.effect)) {
    const ZVibrationEffect& effect = m_effects[request.effect];
    slot.duration = std::max(effect.motors[0].Duration(), effect.motors[1].Duration());
  }
  m_longestEnd = std::max(m_longestEnd, slot.start + s32(slot.duration * TicksPerSecond));
  ++m_count;
  return true;
}

void ZVibrationPlayer::StopAll() {
  SetMotors(0.0f, 0.0f);
  m_count = 0;
}

void ZVibrationPlayer::Evaluate() {
  s32 now = Now();
  for (int i = 0; i < m_count; ++i) {
    Slot& slot = m_slots[i];
    if (!IsDefined(slot.effect)) continue;
    float t = float(now - slot.start) / TicksPerSecond;
    slot.left = m_effects[slot.effect].motors[0].Level(t);
    slot.right = m_effects[slot.effect].motors[1].Level(t);
  }
}

// Takes the maximum rather than the sum, so overlapping effects don't add up beyond the strongest
// one. Starting from 0 also keeps a negative level from reaching the motors.
void ZVibrationPlayer::Mix() {
  m_left = 0.0f;
  m_right = 0.0f;
  for (int i = 0; i < m_count; ++i) {
    m_left = std::max(m_left, m_slots[i].left);
    m_right = std::max(m_right, m_slots[i].right);
  }
}

void ZVibrationPlayer::Update() {
  bool vibration = SysInput && SysInput->IsVibrationEnabled();
  bool timeRuns = SysInterface && SysInterface->GetTimeDelta() != 0.0f;
  if (m_paused || m_count == 0 || !vibration || !(timeRuns || m_playWhilePaused)) {
    // Returning here skips DropEndedEffects, so held effects go on counting towards MaxRunning.
    SetMotors(0.0f, 0.0f);
    return;
  }
  Evaluate();
  Mix();
  SetMotors(m_left, m_right);
  DropEndedEffects(Now());
}

void ZVibrationPlayer::DropEndedEffects(s32 now) {
  int kept = 0;
  for (int i = 0; i < m_count; ++i) {
    const Slot& slot = m_slots[i];
    if (float(slot.start) + slot.duration * TicksPerSecond < float(now)) continue;
    // Moves survivors down in their order; kept never passes i, so no unread slot is overwritten.
    m_slots[kept++] = slot;
  }
  std::fill(m_slots + kept, m_slots + m_count, Slot{});
  m_count = kept;
}

bool ZVibrationPlayer::IsVibrationModeOn() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  return configuration && configuration->GetBool(CConfiguration::VibrationModeOption, false);
}

void ZVibrationPlayer::SetMotors(float left, float right) {
  if (!m_controller) return;
  m_controller->SetMotorLeft(left);
  m_controller->SetMotorRight(right);
}
