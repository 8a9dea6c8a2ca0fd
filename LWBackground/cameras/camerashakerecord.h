// The data of "msgShakeCamera": a shake of the given amplitude from a source point, felt by the
// game cameras within the radius (a radius not above 2^-13 counts as 4000). It travels inside a
// ZMsgRecord scope and belongs to the sender for the synchronous delivery only.
#pragma once

#include "engine/zstdlib/zvec3.h"

struct CameraShakeRecord {
  float amplitude = 0.0f;
  ZVec3 source{};
  float radius = 0.0f;
};
