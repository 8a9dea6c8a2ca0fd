// The aiming helper's part in the hero's movement: the aim kept inside a mounted gun's arc.
#include <algorithm>
#include <cmath>

#include "LWBackground/cmachineguncontrolgroup.h"
#include "LWBackground/zcamhelper.h"
#include "engine/geomsbase/zgeom.h"

namespace {

constexpr s32 MountedGunWeapon = 9;
constexpr float GunPitchDown = 0.5235988f;    // 30 degrees
constexpr float GunPitchUp = 0.31415927f;     // 18 degrees
constexpr float GunDefaultArc = 0.34906587f;  // 20 degrees
constexpr const char* GunGroupName = "MachinegunControlGroup";

}  // namespace

float ZCamHelper::GunHalfArc() {
  ZGEOM* gun = MannedGun();
  // Looked up at each use: the gun may go, and with it its routine.
  auto* group = gun ? dynamic_cast<CMachinegunControlGroup*>(gun->FindEvent(GunGroupName)) : nullptr;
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
