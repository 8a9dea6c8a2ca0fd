// A direction turned toward a target direction with bounded angular speed and acceleration: a
// CPullToValueAccel carries the angle turned so far, from 0 to the angle between the two
// directions, and each update turns the start direction by that much. The tank and the helicopter
// turn their hulls and turrets with it.
//
// Invariant: the target direction is the requested one plus a fixed small offset, so the two
// directions are never exactly equal or exactly opposite and the turn always has a plane; the
// offset is part of the saved record.
#pragma once

#include "engine/shared/moveutils/cpulltovalueaccel.h"
#include "engine/zstdlib/zvec3.h"

class CPullToAngleAccel {
 public:
  CPullToAngleAccel() = default;
  virtual ~CPullToAngleAccel() = default;

  // Angular acceleration (radians per second squared) and the angular speed limits (radians per
  // second), as CPullToValueAccel::SetParams.
  virtual void SetParams(float defaultAcc, float minSpeed, float maxSpeed);
  // Starts a turn from start toward target (plus the offset) from rest.
  virtual void Start(const ZVec3& start, const ZVec3& target);
  // One frame: writes the turned direction (the target direction itself at the end of the turn)
  // and returns whether the turn is done.
  virtual bool Update(ZVec3* out);
  virtual bool IsDone() { return m_pull.IsDone(); }

  // Start direction, target direction, target offset, then the pull's record. Load returns false
  // when the reader ran out of data.
  bool Save(ZSaveGame* stream);
  bool Load(ZLoadGame* stream);

  const ZVec3& GetTargetDirection() const { return m_target; }
  CPullToValueAccel& GetPull() { return m_pull; }

 private:
  ZVec3 m_start = {0.0f, 0.0f, 1.0f};
  ZVec3 m_target = {0.0f, 0.0f, 1.0f};
  ZVec3 m_targetOffset = {MathTooSmall, 0.0f, MathTooSmall};
  CPullToValueAccel m_pull;
};
