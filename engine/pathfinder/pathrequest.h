// One path request as the pathfinder queues it: 52 bytes, kept whole in the queue and in saved games
// (written field by field there).
#pragma once

#include "engine/zstdlib/zvec3.h"

struct PathRequest {
  s32 number;
  s32 requester;  // GeomRef; 0 cancelled, -1 nobody waiting
  ZVec3 start;    // as the caller gave it
  ZVec3 goal;
  s32 reserved[3];  // 0 when made and after loading
  float maxCost;    // 0 unlimited
  u8 noStartPoint;  // no exact start vertex
  u8 noGoalPoint;   // no exact goal vertex
  u8 padding[2];
};

static_assert(sizeof(PathRequest) == 52, "a path request is 52 bytes");
