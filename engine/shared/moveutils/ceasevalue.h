// A scalar blended from a start to a target over a duration of game time with an ease-in-out curve
// (power 1 linear, 2 to 6 ever steeper in the middle), for the game cameras. The owner keeps its
// own copy of the value and hands it in on every update: a copy that differs by more than the
// threshold becomes the new start. Times are game-clock ticks of 1/1024 s.
//
// Invariants: the curve runs from the start at the start time to the target at start time plus
// duration and is symmetric about its middle; past that the value is the target; a duration of 0
// or less is over at once.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLoadGame;
class ZSaveGame;

class CEaseValue {
 public:
  // Updates a value; returns whether the ease is over. A value changed from outside by more than
  // the threshold restarts from it, and the update answers false.
  bool Update(float* value);
  // Restarts toward t unless it lies within the threshold of the current target.
  void SetTarget(float t);
  // Eases from the current value to t from now; the threshold becomes 1% of the distance.
  void Restart(float t);
  // Takes v as the current value and start from now when it differs by more than the threshold;
  // returns whether it did.
  bool Snap(float v);
  // A new duration (ticks) that differs by at least a tick restarts the curve from the current
  // value now.
  void SetDuration(ZTime ticks);
  // The curve's shape: 0 and 1 linear, 2 to 6 in use.
  void SetPower(s32 power) { m_power = power; }
  // Where the curve starts; the start time is not touched.
  void SetStart(float start) { m_start = start; }
  // The next update starts the curve again from the current value.
  void RequestRestart() { m_restartPending = 1; }
  // Now at or past the end of the curve.
  bool IsDone() const;
  // Whether ticks differs enough from the duration for SetDuration to take it.
  bool DurationDiffers(ZTime ticks) const;

  // current, target, start, restart pending, start time, duration, power, threshold. Load returns
  // false when the reader ran out of data.
  void Save(ZSaveGame* stream);
  bool Load(ZLoadGame* stream);

  float GetCurrent() const { return m_current; }
  float GetTarget() const { return m_target; }
  float GetStart() const { return m_start; }
  float GetThreshold() const { return m_threshold; }
  ZTime GetStartTime() const { return m_startTime; }
  ZTime GetDuration() const { return m_duration; }
  s32 GetPower() const { return m_power; }

  // The ease-in half of the curve for a fraction t in [0, 0.5]: t for powers up to 1, else
  // 2^(power - 1) t^power.
  static float EaseIn(float t, s32 power);
  // The whole curve for a fraction t in [0, 1].
  static float Curve(float t, s32 power);

 private:
  // Starts the curve again from the current value now.
  void Rebase(ZTime now);
  // The value at now on the curve; unchanged outside it.
  void Evaluate(ZTime now);

  float m_current = 0.0f;
  float m_target = 0.0f;
  float m_start = 0.0f;
  u8 m_restartPending = 1;
  ZTime m_startTime = -1024;
  ZTime m_duration = 2048;
  s32 m_power = 2;
  float m_threshold = 0.001f;
};
