/*
 * Turns the control flags into a velocity and an animation that match. ChooseMotion picks an entry
 * of m_anims as m_current and gives the velocity that entry's speed; after the move GetAnim
 * advances the phase by the distance covered, so the feet keep pace with the ground. FindAnims has
 * to run first, since it fills the entries and builds the three direction sets that ChooseMotion
 * picks from. m_current is chosen anew each step and may be null.
 */
#include "engine/geomsextend/zmovementrun.h"

#include <cmath>

#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

// In the order of ZMovementRun::Anim.
constexpr const char* RunPatterns[ZMovementRun::AnimCount] = {
    "Run_Forward",     "Run*Str*Left",     "Run*Str*Right",   "Run*Backward*",  "Run*Stair*Up*2*",
    "Run*Stair*Down*", "Run*Stop",         "Walk_Forward",    "Walk_Backward",  "Walk_Left*",
    "Walk_Right*",     "Run*Stair*Up*2*",  "Walk_Stair*Down", "Turn*L*",        "Turn*R*",
    "Lean*Forward",    "Lean*Backward",    "Lean_Out_Left",   "Lean_Out_Right", "LeanOut*L*Shoot",
    "LeanOut*R*Shoot", "Sneak_Forward*",   "Sneak_Backward*", "Sneak_Left*",    "Sneak_Right*",
    "Sneak_Turn_Left", "Sneak_Turn_Right", "Drag_Forward*",   "Drag_Backward*", "Drag_Left*",
    "Drag_Right*",
};

// The lean-and-shoot steps go sideways at a fixed pace whatever the animation travels.
constexpr float LeanShootSpeed = 6.0f;
// At 6 units a tick, a cycle of 70 units lasts about 12 ticks.
constexpr float LeanShootTravel = 70.0f;

// Fills the set's four directions from the entries that start at first (forward, backward, left,
// right).
void FillSet(ZAnimPicker* set, ZMovementAnim* first) {
  // The sets are given the addresses of the entries' headers, which ChooseFromSet compares later,
  // and the entries must lie in the order of the keys.
  for (s32 key = ZMovementRun::KeyForward; key <= ZMovementRun::KeyRight; key++)
    set->Add(&first[key - ZMovementRun::KeyForward].header, key, 1.0f);
}

}  // namespace

bool ZMovementRun::TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) {
  if (ControlFlags() & MovementInput) {
    // Each frame with input pushes the deadline on, so the movement keeps control for Linger after
    // the last input; once the deadline has passed, the signed difference below is zero or less.
    m_linger = ZTimeAdd(EngineNow(), Linger);
    return true;
  }
  return s32(ZTimeSub(m_linger, EngineNow())) > 0;
}

bool ZMovementRun::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) {
  m_current = nullptr;
  Integrate(mat, pos, newMat, newPos, velocity);
  return Collide(mat, pos, *newMat, newPos, *velocity);
}

void ZMovementRun::FindAnims() {
  m_current = nullptr;
  for (int i = 0; i < AnimCount; i++) LookUp(&m_anims[i], RunPatterns[i]);
  // Without strafe animations the character strafes with its forward run.
  if (!m_anims[RunStrafeLeft].header) m_anims[RunStrafeLeft] = m_anims[RunForward];
  if (!m_anims[RunStrafeRight].header) m_anims[RunStrafeRight] = m_anims[RunForward];
  // Set after the lookup, which would otherwise overwrite these values with measured ones.
  m_anims[LeanOutLeftShoot].speed = LeanShootSpeed;
  m_anims[LeanOutLeftShoot].travel = {LeanShootTravel, 0.0f, 0.0f};
  m_anims[LeanOutRightShoot].speed = LeanShootSpeed;
  m_anims[LeanOutRightShoot].travel = {-LeanShootTravel, 0.0f, 0.0f};
  // New sets on each call keep a repeated lookup, as on loading a game, from adding the entries
  // twice.
  m_walkSet = std::make_unique<ZAnimPicker>();
  m_sneakSet = std::make_unique<ZAnimPicker>();
  m_dragSet = std::make_unique<ZAnimPicker>();
  FillSet(m_walkSet.get(), &m_anims[WalkForward]);
  FillSet(m_sneakSet.get(), &m_anims[SneakForward]);
  FillSet(m_dragSet.get(), &m_anims[DragForward]);
}

ZAnimPicker* ZMovementRun::GetAnimSet() {
  const u32 flags = ControlFlags();
  if (flags & ControlDrag) return m_dragSet.get();
  if ((flags & ControlSneak) && !GetOwner()->GetNoSneakAnims()) return m_sneakSet.get();
  return m_walkSet.get();
}

void ZMovementRun::ChooseFromSet(ZAnimPicker* set, s32 key) {
  ZAnimVariable* picked = set->Pick(key);
  // A picked header that matches no entry leaves m_current as it was, for instance at the turn
  // chosen before.
  for (ZMovementAnim& entry : m_anims)
    if (picked == &entry.header) m_current = &entry;
}

void ZMovementRun::ChooseLean(u32 flags, const ZMat3& mat, ZVec3* velocity) {
  const bool left = (flags & ControlLeanLeft) != 0;
  if (!left && !(flags & ControlLeanRight)) return;
  if (!(flags & ControlLeanShoot)) {
    Choose(left ? LeanOutLeft : LeanOutRight);
    return;
  }
  Choose(left ? LeanOutLeftShoot : LeanOutRightShoot);
  // Left steps toward r2, right away from it; the mirror bit turns both round.
  const bool towardR2 = left != ((flags & ControlLeanMirror) != 0);
  *velocity += towardR2 ? mat.r[2] : -mat.r[2];
}

void ZMovementRun::ChooseMotion(const ZMat3& mat, const ZVec3&, ZVec3* velocity, ZVec3* rotation) {
  const u32 flags = ControlFlags();
  *velocity = {};
  *rotation = {};
  m_current = nullptr;
  // Later choices replace the animation of earlier ones, in the order turn, lean, strafe, walk or
  // run, while their velocities add up.
  if (flags & ControlTurnLeft) {
    Choose(TurnLeft);
    rotation->y = -1.0f;
  } else if (flags & ControlTurnRight) {
    Choose(TurnRight);
    rotation->y = 1.0f;
  }
  ChooseLean(flags, mat, velocity);
  ZAnimPicker* set = GetAnimSet();
  if (flags & ControlStrafeLeft) {
    ChooseFromSet(set, KeyLeft);
    *velocity += mat.r[2];
  } else if (flags & ControlStrafeRight) {
    ChooseFromSet(set, KeyRight);
    *velocity -= mat.r[2];
  }
  rotation->y *= TurnPerTick;
  if (flags & ControlWalk) {
    const bool backward = (flags & ControlBackward) != 0;
    ChooseFromSet(set, backward ? KeyBackward : KeyForward);
    *velocity += backward ? mat.r[0] : -mat.r[0];
  } else if (flags & ControlRun) {
    if (flags & ControlBackward) {
      Choose(RunBackward);
      *velocity += mat.r[0];
    } else {
      Choose((flags & ControlStrafeLeft)    ? RunStrafeLeft
             : (flags & ControlStrafeRight) ? RunStrafeRight
                                            : RunForward);
      *velocity -= mat.r[0];
    }
  }
  // Scaling last makes a diagonal no faster: forward plus left has length 1.41 before and the
  // animation's speed after.
  velocity->SetLength(m_current ? m_current->speed : 1.0f);
}

float ZMovementRun::GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3&,
                            const ZVec3& newPos) {
  if (!m_current) return 0.0f;
  *header = m_current->header;
  // The distance comes from the positions before and after the move, so a runner held by a wall
  // does not step on the spot.
  AdvancePhaseByDistance(*m_current, mat, newPos - oldPos);
  m_phase = std::fmod(m_phase, 1.0f);
  if (m_phase < 0.0f) m_phase += 1.0f;
  return m_phase;
}

void ZMovementRun::AdvancePhaseByDistance(const ZMovementAnim& entry, const ZMat3& mat,
                                          const ZVec3& displacement) {
  const ZVec3 stride = {entry.travel.x, 0.0f, entry.travel.z};
  // An animation that travels nowhere keeps its phase.
  if (stride.IsZero()) return;
  // Just the length is used, so backward movement also advances the phase: 7 units against a
  // stride of 140 add 0.05.
  const ZVec3 local = {Vec3Dot(displacement, mat.r[2]), 0.0f, Vec3Dot(displacement, mat.r[0])};
  const float step = local.Length() / stride.Length();
  // Called before GetAnim wraps the phase, so the interval runs forward, for example from 0.98 to
  // 1.03.
  PlayFootsteps(m_phase, m_phase + step);
  m_phase += step;
}
