// A scalar pulled toward a target: it speeds up with a constant acceleration up to a maximum speed,
// cruises, and brakes with the same acceleration so that it comes to rest on the target. The
// vehicles turn and speed up with it. A plain member of its owner, advanced once per frame on the
// main thread by the owner; the time step is the frame duration of the game clock.
//
// Invariants: speed is a magnitude and direction (+1 or -1) carries the sign of motion; the value
// is exactly the target once the pull has arrived; m_fDefaultAcc is never 0. A frame moves the
// value with the speed of the previous frame, then changes the speed. A pull that braked down to a
// minimum speed above 0 keeps crawling at it until it arrives.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZLoadGame;
class ZSaveGame;

enum : s32 { PULL_ACCELERATING = 0, PULL_BRAKING = 1, PULL_ARRIVED = 2 };

class CPullToValueAccel {
 public:
  CPullToValueAccel() = default;
  virtual ~CPullToValueAccel() = default;

  // The acceleration (used negated for braking) and the speed limits; an acceleration of exactly 0
  // is replaced by 2^-13 with a warning. The limits are stored as given.
  virtual void SetParams(float defaultAcc, float minSpeed, float maxSpeed);
  // Starts a pull from value to target with the initial speed limited to [minimum, maximum].
  // Returns true (arrived at once) when value equals target.
  virtual bool Start(float value, float target, float initialSpeed);
  // One frame: writes the value to out and returns whether the pull has arrived.
  virtual bool Update(float* out);
  // Changes the target only: a new target takes effect through Start.
  virtual void SetTarget(float target) { m_target = target; }
  virtual float GetTarget() { return m_target; }
  virtual float GetValue() { return m_value; }
  virtual float GetSpeed() { return m_speed; }
  virtual float GetAcc() { return m_acceleration; }
  virtual bool IsDone() { return m_done != 0; }
  // The frame's speed step; reaching a limit switches the acceleration off.
  virtual void UpdateSpeed();
  // The frame's value step; reaching or passing the target (within 2^-13) arrives exactly on it.
  virtual void UpdateValue();
  // |target - value|.
  virtual float GetRemaining();
  // While accelerating: braking begins once the stopping distance plus 2^-13 exceeds the remaining
  // distance.
  virtual void CheckBraking();

  // The distance over which the speed changes to wanted with acceleration fPosAcc; 1e38 with a
  // warning when |fPosAcc| is below 2^-13. Negative for a negative acceleration.
  float CalcDistance(float fPosAcc, float wanted);
  // As CalcDistance without the warning; 1e38 unless the acceleration exceeds 2^-13.
  float CalcDistanceQuiet(float acc, float wanted);

  // value, target, acceleration, speed, direction, done, state, minimum and maximum speed,
  // acceleration. Load returns false when the reader ran out of data.
  bool Save(ZSaveGame* stream);
  bool Load(ZLoadGame* stream);

  float GetDirection() const { return m_direction; }
  s32 GetState() const { return m_state; }
  float GetDefaultAcc() const { return m_fDefaultAcc; }
  float GetMinSpeed() const { return m_minSpeed; }
  float GetMaxSpeed() const { return m_maxSpeed; }

 private:
  float m_value = 0.0f;
  float m_target = 0.0f;
  float m_acceleration = 0.0f;
  float m_speed = 0.0f;
  float m_direction = 1.0f;
  u8 m_done = 0;
  s32 m_state = PULL_ARRIVED;
  // Owners set the parameters before the first start; these defaults only keep the values defined.
  float m_minSpeed = 0.0f;
  float m_maxSpeed = 0.0f;
  float m_fDefaultAcc = 1.0f;
};
