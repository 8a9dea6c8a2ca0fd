// The aiming helper's part in the hero's movement: the pivot and view matrix that follow the hero,
// the hero steered from the move axes and the view (movement and turn bits of its control word,
// desired velocity, turn amount, head look, squaring up in close combat), and the aim kept inside a
// mounted gun's arc.
#include <algorithm>
#include <cmath>

#include "LWBackground/entitytracker.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zmannedgunarc.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsextend/zcontrolword.h"
#include "engine/geomsextend/zctrliklnkobj.h"

namespace {

// The bits of the hero's control word the steering writes each frame: the low nine (the moves and
// turns, and the two beside them it clears with them) and the leans.
constexpr u32 SteerBits = 0x1FF | ZControl::LeanLeft | ZControl::LeanRight | ZControl::LeanMirror;

constexpr float RunAbove = 0.7f;
constexpr float BackBelow = -0.5f;
constexpr float FacingClose = 0.99f;
constexpr float SwimFactor = 0.03f, TurnFactor = 0.2f, SettledFactor = 1.0f;
constexpr float SettledAngle = 0.1f;
constexpr float FaceAimDone = 0.01f;
constexpr float PrecisionCreep = 0.3f;
constexpr s32 FaceAimHandAction = 17;
constexpr float CloseCombatRadius = 500.0f;
constexpr float Diagonal = 0.707f;
constexpr float AimRaise = 180.0f;
constexpr float HeadLookAway = -0.707f;
constexpr float HeadLookReach = 100.0f;
// Pivot lead per radian of view pitch: looking down, looking up, looking up sneaking.
constexpr float PivotDown = 20.0f, PivotUp = 15.0f, PivotUpSneaking = 25.0f;
constexpr float JumpPitchLimit = 0.05235988f;  // 3 degrees
constexpr float JumpCameraNear = 110.0f;

constexpr s32 MountedGunWeapon = 9;
constexpr float GunPitchDown = 0.5235988f;    // 30 degrees
constexpr float GunPitchUp = 0.31415927f;     // 18 degrees
constexpr float GunDefaultArc = 0.34906587f;  // 20 degrees

}  // namespace

float ZCamHelper::GunHalfArc() {
  ZGEOM* gun = MannedGun();
  // Looked up at each use: the gun may go, and with it its routine.
  auto* group = gun ? dynamic_cast<ZMannedGunArc*>(gun->FindEvent(ZMannedGunArc::RoutineName)) : nullptr;
  if (!group) return GunDefaultArc;
  const float arc = std::fabs(group->GetHalfArc());
  return arc > MaxStep ? Pi : arc;
}

void ZCamHelper::MountedGunAim() {
  if (HeroWeaponKind() != MountedGunWeapon) {
    m_gunFirstFrame = 1;
    return;
  }
  // The hero faces along its matrix's first row, negated; the gun faces with it.
  const ZVec3 facing = -m_heroMat.ZAxis();
  float gunYaw = 0.0f, gunPitch = 0.0f;
  DirectionToAngles(facing, &gunYaw, &gunPitch);
  if (m_gunFirstFrame) {
    // Just mounted: the aim swings onto the gun at one turn a second before the arc holds it.
    ZVec3 aim = m_aimDir;
    if (aim.NormalizeUnlessZero() == 0.0f) aim = facing;
    ZVec3 gun = facing;
    gun.NormalizeUnlessZero();
    const float between = std::acos(std::clamp(Vec3Dot(aim, gun), -1.0f, 1.0f));
    const float step = FrameSeconds() * Turn;
    const bool arrived = between <= step;
    ZVec3 turned = gun;
    if (!arrived) Vec3Slerp(turned, aim, gun, step / between, 1.0f);
    m_aimDir = turned;
    DirectionToAngles(turned, &m_targetYaw, &m_targetPitch);
    m_viewYaw = m_targetYaw, m_viewPitch = m_targetPitch;
    if (arrived) m_gunFirstFrame = 0;
    return;
  }
  m_targetPitch = std::clamp(m_targetPitch, gunPitch - GunPitchDown, gunPitch + GunPitchUp);
  const float arc = GunHalfArc();
  const float off = WrapAngle(AngleDist(m_targetYaw, gunYaw));
  if (off < -arc) {
    m_targetYaw = WrapAngle(gunYaw - arc);
  } else if (off > arc) {
    m_targetYaw = WrapAngle(gunYaw + arc);
  }
}

ZGEOM* ZCamHelper::MannedGun() {
  ZLWHERO* hero = Hero();
  return hero ? hero->GetMannedGunGeom() : nullptr;
}

// ---- Pivot and view matrix ---------------------------------------------------------------------

void ZCamHelper::UpdateViewMatrix() {
  const bool sneaking = Hero() && (Hero()->GetControlFlags() & ZControl::Sneak);
  PlacePivot(m_viewPitch < 0.0f ? PivotDown : sneaking ? PivotUpSneaking : PivotUp);
  JumpPitch();
  BuildViewMatrix();
}

void ZCamHelper::UpdateViewMatrixMouse() {
  PlacePivot(m_viewPitch < 0.0f ? PivotDown : PivotUp);
  JumpPitch();
  BuildViewMatrix();
}

void ZCamHelper::PlacePivot(float pitchFactor) {
  ZLWHERO* hero = Hero();
  if (!hero) return;
  ZVec3 viewPoint{};
  hero->GetEyePosition(&viewPoint);
  ZVec3 ahead = m_view.ZAxis();
  ahead.y = 0.0f;
  if (ahead.NormalizeUnlessZero() == 0.0f) {
    m_pivot = viewPoint;
    return;
  }
  // Looking down leads the pivot ahead of the hero, looking up moves it back.
  m_pivot = viewPoint - ahead * (m_viewPitch * pitchFactor);
}

void ZCamHelper::JumpPitch() {
  ZLWHERO* hero = Hero();
  if (!hero || !(hero->GetControlFlags() & ZControl::Airborne)) return;
  if (m_viewPitch < JumpPitchLimit && CameraDistance() < JumpCameraNear)
    m_viewPitch = m_targetPitch = JumpPitchLimit;
}

// ---- Steering ----------------------------------------------------------------------------------

u32 ZCamHelper::BeginSteer(ZLWHERO* hero) {
  const u32 before = hero->GetControlFlags();
  hero->SetControlFlags(before & ~SteerBits);
  hero->SetAimSettled(false);
  return before;
}

bool ZCamHelper::MoveBits(ZLWHERO* hero, float* magnitude, ZVec3* move, bool runStick, bool strafe) {
  u32 flags = hero->GetControlFlags();
  if (!hero->CanSteer() || (flags & ZControl::Locked)) return false;
  if (hero->IsMovementLocked()) *magnitude = 0.0f, *move = {};
  m_moving = *magnitude > 0.0f ? 1 : 0;
  if (m_moving) {
    if (hero->GetMoveStartTime() == 0.0f) hero->SetMoveStartTime(ZTimeToSeconds(Now()));
    flags |= (*magnitude > RunAbove || runStick) && !(flags & ZControl::Wading) ? ZControl::Run
                                                                                : ZControl::Forward;
    if (move->z < BackBelow && strafe) flags |= ZControl::Backward;
  }
  if ((flags & ZControl::OnLadder) && move->z < 0.0f) flags |= ZControl::Backward;
  hero->SetControlFlags(flags);
  return true;
}

ZVec3 ZCamHelper::HeroFacing() const {
  ZVec3 facing = -m_heroMat.ZAxis();
  facing.y = 0.0f;
  facing.NormalizeUnlessZero();
  return facing;
}

ZVec3 ZCamHelper::MoveInWorld(const ZVec3& move) const {
  ZVec3 world = m_view.LocalToParent(move);
  world.y = 0.0f;
  return world;
}

void ZCamHelper::SetDesiredVelocity(ZLWHERO* hero, const ZVec3& move, float magnitude) {
  ZVec3 velocity = MoveInWorld(move);
  velocity.NormalizeUnlessZero();
  velocity = velocity * magnitude;
  // The stick steers along the ground only. Off it, the vertical part is the jump's or the fall's,
  // which the movement carries from step to step: cleared every frame, a jump would end in its
  // first step and a fall would never gather speed.
  if (!hero->IsOnGround()) velocity.y = hero->GetDesiredVelocityRef()->y;
  hero->SetDesiredVelocity(velocity);
}

float ZCamHelper::TurnAngle(const ZVec3& desired) const {
  return std::acos(std::clamp(Vec3Dot(HeroFacing(), desired), -1.0f, 1.0f));
}

float ZCamHelper::TurnHero(ZLWHERO* hero, const ZVec3& desired, float factor) {
  const ZVec3 facing = HeroFacing();
  const float cosine = Vec3Dot(facing, desired);
  const u32 flags = hero->GetControlFlags();
  const float angle = TurnAngle(desired);
  // No direction to turn to (a foe straight above, an aim point at the hero) leaves the turn alone.
  if (desired.LengthSq() == 0.0f) return 0.0f;
  if (cosine >= FacingClose || (flags & ZControl::OnLadder)) return angle;
  const float across = Vec3Cross(desired, facing).y;
  hero->SetControlFlags(flags | (across > 0.0f ? ZControl::TurnRight : ZControl::TurnLeft));
  // The hero closes a share of the remaining angle every sixtieth of a second.
  float seconds = StepSeconds();
  if (seconds == 0.0f) seconds = 0.001f;
  const float sixtieths = seconds * 60.0f;
  const float share = std::min(1.0f, factor * sixtieths);
  hero->SetTurnAmount(angle * share / sixtieths);
  return angle;
}

void ZCamHelper::SteerHeroClassic() {
  ZLWHERO* hero = Hero();
  if (!hero) return;
  BeginSteer(hero);
  // The horizontal look axis strafes in this mode, once it is pushed half way.
  ZVec3 move{std::fabs(m_lookH) >= 0.5f ? m_lookH : 0.0f, 0.0f, m_moveF};
  float magnitude = move.NormalizeUnlessZero();
  const bool runStick = std::sqrt(m_moveF * m_moveF + m_moveS * m_moveS) > RunAbove;
  if (!MoveBits(hero, &magnitude, &move, runStick, true)) return;
  ZVec3 desired = m_view.ZAxis();
  if (!(move == ZVec3{})) {
    desired = MoveInWorld(move);
    // Backing up, the hero keeps facing ahead.
    if (move.z < BackBelow) desired = -desired;
  }
  desired.y = 0.0f;
  desired.NormalizeUnlessZero();
  SetDesiredVelocity(hero, move, magnitude);
  TurnHero(hero, desired, (hero->GetControlFlags() & ZControl::NoFootsteps) ? SwimFactor : TurnFactor);
}

void ZCamHelper::SteerHero() {
  ZLWHERO* hero = Hero();
  if (!hero) return;
  const u32 before = BeginSteer(hero);
  ZVec3 move{m_moveS, 0.0f, m_moveF};
  float magnitude = move.NormalizeUnlessZero();
  // Through the scope the hero only creeps.
  if (m_precision) magnitude = magnitude > RunAbove ? PrecisionCreep : 0.0f;
  const bool strafe = hero->IsAimPoseActive() || hero->GetHandActionType() == FaceAimHandAction ||
                      m_precision || hero->IsFaceAimRequested();
  if (!MoveBits(hero, &magnitude, &move, false, strafe)) return;
  ZVec3 toTarget{};
  ZVec3 desired{};
  if ((hero->GetControlFlags() & ZControl::Busy) && CloseCombatTarget(hero, &toTarget)) {
    if (magnitude > 0.0f) CloseCombatBits(hero, move, toTarget);
    desired = toTarget;
  } else {
    desired = AimDirectionFor(magnitude, move, strafe);
  }
  desired.y = 0.0f;
  desired.NormalizeUnlessZero();
  if ((hero->GetControlFlags() & (ZControl::Forward | ZControl::Run)) !=
      (before & (ZControl::Forward | ZControl::Run)))
    hero->SetGaitWord(0);
  SetDesiredVelocity(hero, move, magnitude);
  if (!(hero->GetControlFlags() & ZControl::OnLadder)) {
    const bool settled = m_precision && magnitude == 0.0f && TurnAngle(desired) < SettledAngle;
    hero->SetAimSettled(settled);
    const float factor = (hero->GetControlFlags() & ZControl::NoFootsteps) ? SwimFactor
                         : settled                                         ? SettledFactor
                                                                           : TurnFactor;
    TurnHero(hero, desired, factor);
    if (hero->GetTurnAmount() < FaceAimDone) hero->SetFaceAimRequest(false);
  }
  HeadLook(hero);
}

bool ZCamHelper::CloseCombatTarget(ZLWHERO* hero, ZVec3* toTarget) {
  // In close combat the hero walks, never runs.
  u32 flags = hero->GetControlFlags();
  if (flags & ZControl::Run) hero->SetControlFlags((flags & ~ZControl::Run) | ZControl::Forward);
  m_nearestCharacter = CloseCombatRadius;
  ZLWGameData* data = ZLWGameData::Get();
  EntityTracker* tracker = data ? data->entityTracker : nullptr;
  if (!tracker) return false;
  const ZVec3 facing = HeroFacing();
  bool found = false;
  int iterator = -1;
  while (ZLNKOBJ* character = tracker->FindNear(m_heroPos, CloseCombatRadius, &iterator)) {
    auto* controlled = dynamic_cast<ZCTRLIKLNKOBJ*>(character);
    if (character == hero || (controlled && controlled->IsDead())) continue;
    ZMat3 mat;
    ZVec3 position{};
    character->GetWorldMatPos(&mat, &position);
    const ZVec3 to = position - m_heroPos;
    if (to.LengthSq() > CloseCombatRadius * CloseCombatRadius) continue;
    // The last character in front of the hero in the tracker's order wins.
    if (Vec3Dot(to, facing) < 0.0f) continue;
    *toTarget = to;
    found = true;
  }
  if (found) m_nearestCharacter = toTarget->Length();
  return found;
}

void ZCamHelper::CloseCombatBits(ZLWHERO* hero, const ZVec3& move, const ZVec3& toTarget) {
  ZVec3 direction = MoveInWorld(move);
  direction.NormalizeUnlessZero();
  ZVec3 to = toTarget;
  to.y = 0.0f;
  to.NormalizeUnlessZero();
  // The hero faces the foe: the stick's direction against the foe's picks the step.
  u32 flags = hero->GetControlFlags() & ~(ZControl::Backward | ZControl::StrafeLeft | ZControl::StrafeRight);
  const float along = Vec3Dot(direction, to);
  if (along <= -Diagonal) {
    flags |= ZControl::Backward;
  } else if (along <= Diagonal) {
    flags |= Vec3Cross(direction, to).y < 0.0f ? ZControl::StrafeRight : ZControl::StrafeLeft;
  }
  hero->SetControlFlags(flags);
}

ZVec3 ZCamHelper::AimDirectionFor(float magnitude, const ZVec3& move, bool strafe) {
  const ZVec3 forward = m_view.ZAxis();
  if (magnitude == 0.0f && strafe) {
    ZVec3 aim{};
    GetAimTargetPos(&aim);
    ZVec3 to = aim - (m_heroPos + ZVec3{0.0f, AimRaise, 0.0f});
    if (Vec3Dot(to, forward) < 0.0f) to = aim - m_heroPos;
    return to;
  }
  if (magnitude == 0.0f) return HeroFacing();
  if (m_precision) return forward;
  const ZVec3 world = MoveInWorld(move);
  return move.z < BackBelow && strafe ? -world : world;
}

void ZCamHelper::HeadLook(ZLWHERO* hero) {
  if (hero->IsAimPoseActive()) return;
  const s32 state = hero->GetMovementIndex();
  if (state >= 15 && state <= 17) return;
  const ZVec3 facing = HeroFacing();
  ZVec3 ahead = m_view.ZAxis();
  ahead.y = 0.0f;
  ahead.NormalizeUnlessZero();
  if (Vec3Dot(ahead, facing) <= HeadLookAway) return;
  const int head = hero->GetHeadBone();
  if (head < 0) return;
  ZVec3 bone{};
  hero->GetBonePosition(head, &bone);
  ZVec3 look = facing + m_view.ZAxis() * 2.0f;
  look.y = 0.0f;
  hero->SetLookAt(hero->LocalToWorldPoint(bone) + look * HeadLookReach);
}
