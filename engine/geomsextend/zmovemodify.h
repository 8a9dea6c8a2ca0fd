// The move-modify record: the data of "MSG_MOVEMODIFY", which an object that moves (a vehicle, a
// moving platform) sends to a player before the player's own update. With a strength above 1 the
// mover pushes the player; with 1 or less the player answers in the record how far the mover may go
// (fraction, end placement replaced, handled set). The record lives on the mover's stack and is sent
// inside a ZMsgRecord<ZMoveModify> scope; it is never saved.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;

struct ZMoveModify {
  // Above this the mover pushes the player; at or below it the player stops the mover.
  static constexpr float PushStrength = 1.0f;

  u8 handled = 0;  // set by the player when it answered
  ZGEOM* mover = nullptr;
  float strength = 0.0f;
  ZVec3 radii{};  // half axes of the mover's ellipsoid
  ZMat3 startMat{};
  ZVec3 startPos{};
  ZMat3 endMat{};         // replaced by the player's answer
  ZVec3 endPos{};         // replaced by the player's answer
  float fraction = 0.0f;  // the player's answer: the part of the step (0 to 1) the mover may make
};
