/*
 * Each frame the held arrow and modifier keys become a move and a turn in the geom's own axes,
 * scaled by the frame's time and written back as its new placement. The steps are taken from the
 * shared speeds before the speed keys act, so a changed speed first counts in the next frame.
 * Without an arrow key the geom is not touched.
 */
#include "engine/eventsbase/zgeomkeycontimed.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"
#include "platform/win/pwinkeys.h"

ZROUT_CLASSINFO(ZGEOM_KeyConTimed, "KeyConTimed", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

float ZGEOM_KeyConTimed::s_turnSpeed = 3.0f;
float ZGEOM_KeyConTimed::s_moveSpeed = 1.5f;

namespace {

constexpr float Pi = 3.14159265f;

bool Down(int key) { return SysInterface->DebugKeyDown(key); }

// What the arrow keys ask for this frame, in steps of 1.
struct ArrowInput {
  ZVec3 move = {};
  ZVec3 turn = {};
  bool any = false;
};

ArrowInput ReadArrows() {
  ArrowInput in;
  bool alt = Down(VK_MENU), ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
  float upDown = (Down(VK_UP) ? 1.0f : 0.0f) - (Down(VK_DOWN) ? 1.0f : 0.0f);
  float leftRight = (Down(VK_LEFT) ? 1.0f : 0.0f) - (Down(VK_RIGHT) ? 1.0f : 0.0f);
  if (!alt && !ctrl && !shift) {
    in.move.z = upDown;
    in.turn.y = leftRight;
  } else if (ctrl && !shift) {
    in.move.y = -upDown;
    in.move.x = -leftRight;
  } else if (shift && !ctrl) {
    in.turn.x = upDown;
    in.turn.z = leftRight;
  } else {
    // Reached with Ctrl and Shift together or with Alt alone: any stays false, so the arrows do
    // nothing.
    return in;
  }
  in.any = Down(VK_UP) || Down(VK_DOWN) || Down(VK_LEFT) || Down(VK_RIGHT);
  return in;
}

}  // namespace

void ZGEOM_KeyConTimed::AdjustSpeeds(float factor) {
  if (Down('Q') && s_moveSpeed > 1.0f / 8192.0f) s_moveSpeed /= factor;
  if (Down('W') && s_moveSpeed < 30.0f) s_moveSpeed *= factor;
  if (Down('E') && s_turnSpeed > 1.0f / 8192.0f) s_turnSpeed /= factor;
  if (Down('R') && s_turnSpeed < 30.0f) s_turnSpeed *= factor;
}

void ZGEOM_KeyConTimed::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !owner->GetNode() || !SysInterface) return;
  s_turnSpeed = std::fmax(s_turnSpeed, 0.01f);
  s_moveSpeed = std::fmax(s_moveSpeed, 0.01f);
  float turnStep = s_turnSpeed * Pi * 0.005f;
  float moveStep = s_moveSpeed * 5.0f;
  // 1 for a frame of 1/30 s; at move speed 1.5 such a frame moves 1.5 * 5 * 4 = 30 units. The
  // speed factor grows with it: 1.16 at b = 0.5, 1.4 at b = 1.
  float b = SysInterface->GetTimeDelta() * 30.0f;
  // A frame without time changes no speed.
  if (b > 0.0f) AdjustSpeeds(1.0f + std::pow(0.4f, 1.0f / b));
  ArrowInput in = ReadArrows();
  if (!in.any) return;
  ZMat3 matrix = owner->GetNode()->GetMat();
  // Uses the matrix before this frame's turn: with Up and Left held the geom moves along its old
  // heading, then turns.
  ZVec3 position = owner->GetNode()->GetPos() + matrix.LocalToParent(in.move * (moveStep * b * 4.0f));
  ZVec3 angles = in.turn * (turnStep * b);
  for (ZVec3& row : matrix.r) Vec3RotateEuler(row, angles);
  owner->SetMatPos(matrix, position);
}
