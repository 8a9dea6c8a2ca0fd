// Helpers shared by the movement utilities: the clocks they follow, and angles and parameters made
// safe for their inputs. Nothing here keeps a clock of its own: every update reads the system
// interface at the moment of the call, so a paused game (frame duration 0) moves nothing, a loaded
// game continues from the restored game time, and tests set the time directly.
#pragma once

#include <algorithm>

#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zscalar.h"
#include "engine/zstdlib/zvec3.h"

// Seconds of game time the current frame added; 0 while paused or without a system interface.
inline float MoveFrameSeconds() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

// The angle between two directions in radians (0 to pi); 0 when either has no direction, where
// Vec3Angle would answer NaN.
inline float MoveAngleBetween(const ZVec3& a, const ZVec3& b) {
  return a.IsZero() || b.IsZero() ? 0.0f : Vec3Angle(a, b);
}

// A curve parameter limited to [0, 1].
inline float MoveClampParam(float param) { return std::clamp(param, 0.0f, 1.0f); }
