// The helicopter's weapons: the nose cannon aimed at the target, the two wing-gun clusters that fire
// one barrel at a time in attack mode with their fire loops, and the rockets.
#include <algorithm>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/zheli.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr s32 FireModeVehicle = 3;
constexpr s32 RefilledAmmo = 100;
// The left cluster fires up to this much of a second later than the right one, at random.
constexpr float LeftGunJitter = 0.03f;
// A wing-gun shot at a target aims this far above the point across from the barrel.
constexpr float BarrelAimLift = 75.0f;
// The fire loops: the left one pitched up and started a little later; both fade in 0.1 s.
constexpr s32 LeftGunPitch = 25;
constexpr s32 RightGunPitch = 0;
constexpr float LeftGunDelay = 0.1f;
constexpr float GunFadeRatePerVolume = 10.0f;

ZSoundObject* SoundObjectOf(u32 soundId) {
  ZSoundDllBase* sound = EngineSoundModule();
  return sound && soundId ? sound->GetSoundObject(soundId) : nullptr;
}

// A weapon with an empty magazine is topped up, one with an empty chamber takes a round.
void LoadWeapon(ZItem* item, ZItemWeapon* weapon) {
  if (weapon && weapon->GetAmmoLeft() == 0) weapon->SetAmmoLeft(RefilledAmmo);
  if (!weapon || !weapon->IsChambered()) {
    item->SetState(IS_EXTRA2, nullptr);
    item->SetState(IS_NORMAL, nullptr);
  }
}

}  // namespace

void ZHeli::UpdateWeapons() {
  ZGEOM* target = LiveTarget();
  ZVec3 p = m_facing;
  ZVec3 aimPoint{};
  if (target) {
    aimPoint = WorldPositionOf(target);
    p = aimPoint - LocalToWorldPoint(m_cannonPos);
  }
  if (ZItem* cannon = GetCannon()) {
    ZVec3 local = WorldToLocalDir(p);
    ZMat3 mat;
    Mat3FromDirection(mat, &local, nullptr);
    OperateWeapon(cannon, aimPoint, mat, m_cannonPos, m_attackMode != 0, true);
  }
  if (GeomOf(m_leftGun) || GeomOf(m_rightGun)) UpdateGunSounds();
  if (!m_attackMode) return;
  float now = GameSeconds();
  if (now >= m_rightGunTime) {
    FireCluster(m_rightBarrels, &m_rightBarrelIndex, target);
    m_rightGunTime = now + GunIntervalSeconds;
  }
  if (now >= m_leftGunTime) {
    FireCluster(m_leftBarrels, &m_leftBarrelIndex, target);
    m_leftGunTime = now + GunIntervalSeconds + EngineRandomUnit() * LeftGunJitter;
  }
  if (GetRocket(0) && now >= m_rocketTime) {
    FireRocket(target);
    m_rocketTime = now + EngineRandomUnit() * MaxRocketIntervalSeconds;
  }
}

ZVec3 ZHeli::AimAcross(const ZVec3& world, float x) {
  ZVec3 local = WorldToLocalPoint(world);
  local.x = x;
  return LocalToWorldPoint(local);
}

void ZHeli::FireCluster(const u32 barrels[BarrelsPerGun], s32* index, ZGEOM* target) {
  *index = std::clamp(*index, 0, BarrelsPerGun - 1);
  auto* barrel = dynamic_cast<ZItem*>(GeomOf(barrels[*index]));
  if (barrel) {
    ZVec3 barrelPos = barrel->GetNode()->GetPos();
    if (target) {
      ZVec3 aim = AimAcross(WorldPositionOf(target), barrelPos.x * 0.5f);
      aim.y += BarrelAimLift;
      FireBarrel(barrel, true, aim);
    } else {
      // Without a target the barrel fires along the facing and keeps its place in the ring.
      ZVec3 forward = WorldToLocalDir(m_facing);
      ZMat3 mat;
      Mat3FromDirection(mat, &forward, nullptr);
      OperateWeapon(barrel, {}, mat, barrelPos, true, false);
    }
  }
  *index = (*index + 1) % BarrelsPerGun;
}

// The draw picks one of the rockets made; a draw of 1 stays on the last.
void ZHeli::FireRocket(ZGEOM* target) {
  int count = std::clamp(m_rocketCount, 1, MaxRockets);
  int pick = std::clamp(int(EngineRandomUnit() * float(count)), 0, count - 1);
  ZItem* rocket = GetRocket(pick);
  if (!rocket) return;
  auto* weapon = dynamic_cast<ZItemWeapon*>(rocket);
  LoadWeapon(rocket, weapon);
  if (target && weapon)
    weapon->SetAimTarget(AimAcross(WorldPositionOf(target), rocket->GetNode()->GetPos().x));
  rocket->SetState(IS_ACTIVATE, nullptr);
  rocket->SetState(IS_NORMAL, nullptr);
}

void ZHeli::FireBarrel(ZItem* item, bool fire, const ZVec3& aimPoint) {
  if (!fire) {
    item->SetState(IS_NORMAL, nullptr);
    return;
  }
  auto* weapon = dynamic_cast<ZItemWeapon*>(item);
  if (weapon) weapon->SetFireMode(FireModeVehicle);
  LoadWeapon(item, weapon);
  item->SetState(IS_NORMAL, nullptr);
  item->SetState(IS_ACTIVATE, nullptr);
  if (weapon) weapon->SetAimTarget(aimPoint);
}

// Gun sounds ----------------------------------------------------------------------------------------------

// The fire loops play on the gun geoms themselves and stay out of the mover's looped sounds.
void ZHeli::UpdateGunSounds() {
  if (m_attackMode) {
    StartGunSound(m_leftGun, &m_leftGunSound, LeftGunPitch, LeftGunDelay);
    StartGunSound(m_rightGun, &m_rightGunSound, RightGunPitch, 0.0f);
    return;
  }
  for (u32* sound : {&m_leftGunSound, &m_rightGunSound}) {
    if (ZSoundObject* record = SoundObjectOf(*sound)) {
      record->fading = true;
      record->fadeVolume = record->volume;
      record->fadeStart = GameSeconds();
      record->fadeRate = record->volume * GunFadeRatePerVolume;
    }
    *sound = 0;
  }
}

void ZHeli::StartGunSound(u32 gunRef, u32* sound, s32 pitch, float delay) {
  ZGEOM* gun = GeomOf(gunRef);
  if (!gun || SoundObjectOf(*sound)) return;
  *sound = gun->AddSound3D(nullptr, {0.0f, 0.0f, 0.0f}, m_gunCue, 0, 0, 0);
  ZSoundObject* record = SoundObjectOf(*sound);
  if (!record) return;
  record->pitchChange = pitch - record->pitch;
  record->pitch = pitch;
  if (delay > 0.0f) record->startDelay = delay;
  record->volumeFactor = GetOcclusionVolume();
}
