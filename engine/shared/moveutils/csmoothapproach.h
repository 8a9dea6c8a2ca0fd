// A scalar driven toward a target within a wished time, for the game cameras: from the distance and
// the duration it picks an acceleration, speeds up, and brakes so as to come to rest on the target,
// in fixed time steps that follow the game clock (at most ten per update). The owner keeps its own
// copy of the value and hands it in on every call: a copy changed from outside becomes the new
// starting point.
//
// Invariants: the time step is above 0; speed is a magnitude and the motion always heads for the
// target, never past it; an approach whose wished duration is shorter than one step arrives at
// once.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLoadGame;
class ZSaveGame;

class CSmoothApproach {
 public:
  static constexpr float DefaultTimeStep = 1.0f / 60.0f;
  // A long frame runs at most this many steps; the step clock then starts again from now.
  static constexpr int MaxSteps = 10;

  // Seconds per fixed step; 0 or less fails a check and the default is used.
  explicit CSmoothApproach(float timeStep = DefaultTimeStep);

  // Heads for the target within the duration (seconds) from the value, then updates as Update.
  // Returns whether the value has arrived.
  bool SetTarget(float* value, float target, float duration);
  // As SetTarget, keeping the duration.
  bool SetTargetValue(float* value, float target);
  // Runs the steps due since the last one (at least one, at most ten), writes the value back and
  // returns whether it has arrived.
  bool Update(float* value);
  // The speed limits of later approaches: a maximum of 0 means none. Every approach raises the
  // minimum to what one step of its acceleration gives.
  void SetSpeedLimits(float minSpeed, float maxSpeed);

  // current, target, acceleration, speed, restart pending, then the remaining fields in order. Load
  // returns false when the reader ran out of data.
  void Save(ZSaveGame* stream);
  bool Load(ZLoadGame* stream);

  float GetCurrent() const { return m_current; }
  float GetTarget() const { return m_target; }
  float GetSpeed() const { return m_speed; }
  float GetAcceleration() const { return m_acceleration; }
  float GetMinSpeed() const { return m_minSpeed; }
  float GetLastStepTime() const { return m_lastStepTime; }
  float GetTimeStep() const { return m_timeStep; }

 private:
  bool Arrived() const;
  // A new approach from the current value: acceleration from distance and duration.
  void Retarget();
  // Brakes once the stopping distance at the acceleration rate reaches the remaining distance.
  void DecideBraking();
  void Step();
  // On the target: at rest, and the next change starts a new approach.
  void Settle();

  float m_current = 0.0f;
  float m_target = 0.0f;
  float m_acceleration = 0.0f;
  float m_speed = 0.0f;
  u8 m_restartPending = 1;
  float m_lastStepTime = 0.0f;
  float m_startValue = 0.0f;
  float m_accelerationRate = 1.0f;
  float m_minSpeed = 0.0f;
  float m_maxSpeed = 0.0f;
  float m_duration = 1.0f;
  float m_timeStep;
};
