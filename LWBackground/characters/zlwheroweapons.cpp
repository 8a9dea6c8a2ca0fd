// The hero's weapon: the frame's weapon step (reload, chamber, aim and fire), aiming the held item,
// the shot's target when the aim is reached, and throwing items away.
#include <cstdint>

#include "LWBackground/zaimsource.h"
#include "LWBackground/zdroppedweapons.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"

namespace {

// The collision classes a shot's line meets: what the aiming helper's view ray meets.
constexpr u32 ShotLineMask = 16;
// Item state 0: the held weapon stops firing.
constexpr s32 StateNormal = 0;

bool UsesAmmunition(ZItemWeapon* weapon) {
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  return weaponTemplate && weaponTemplate->CanFireProjectiles();
}

}  // namespace

// The weapon step ---------------------------------------------------------------------------------------

void ZLWHERO::WeaponStep() {
  ZItem* held = GetFirstHandItem();
  if (!held) return;
  auto* weapon = dynamic_cast<ZItemWeapon*>(held);
  bool readyToAim = weapon != nullptr;
  if (weapon && UsesAmmunition(weapon) && ReloadOrChamber(weapon, &readyToAim)) return;
  if (GetHandActionType()) return;
  if ((IsFirePressed() && WasFirePressed()) || m_aimInProgress) {
    ZVec3 target{};
    if (!AimTarget(&target)) return;
    AimAndFire(target);
    SendToFollowers(EngineMessageId("HeroWeaponFire"), RefOf(this));
    return;
  }
  if (m_aimTime != 0.0f) {
    HoldAimAfterShot();
    return;
  }
  AimOrRelease(readyToAim);
  ReloadHandWeapon();
}

void ZLWHERO::ReloadHandWeapon() {
  ZItemWeapon* weapon = GetFirstHandWeapon();
  if (!weapon || !UsesAmmunition(weapon) || GetHandActionType()) return;
  if (GetAmmoCount(weapon) > 0 && weapon->GetAmmoLeft() < weapon->GetMagazineSize())
    DoHandAction(HANDACTION_RELOAD_R, RefOf(weapon));
}

// True when the step ends here for a reload or a chamber; otherwise readyToAim tells whether the
// weapon may be aimed: chambered, or empty with nothing to reload.
bool ZLWHERO::ReloadOrChamber(ZItemWeapon* weapon, bool* readyToAim) {
  const s32 rounds = weapon->GetAmmoLeft();
  if (IsFirePressed() && GetHandActionType() == HANDACTION_RELOAD_R && rounds > 0) CancelHandAction();
  const s32 reserve = GetAmmoCount(weapon);
  if (reserve > 0 && rounds <= 0) {
    if (!GetHandActionType()) DoHandAction(HANDACTION_RELOAD_R, RefOf(weapon));
    return true;
  }
  if (rounds > 0 && !weapon->IsChambered()) {
    if (!GetHandActionType()) DoHandAction(HANDACTION_CHAMBER_R, RefOf(weapon));
    return true;
  }
  *readyToAim = weapon->IsChambered() || reserve <= 0;
  return false;
}

void ZLWHERO::AimOrRelease(bool readyToAim) {
  ZAimSource* helper = GetAimSource();
  ZVec3 target{};
  if (readyToAim && helper && helper->IsPrecisionAim() && AimTarget(&target)) {
    AimHandItemAt(target);
  } else {
    ReleaseAim();
  }
}

// After a shot the weapon rests and keeps its aim a moment before the hands let go.
void ZLWHERO::HoldAimAfterShot() {
  SetFirstHandItemState(StateNormal);
  ZVec3 target{};
  if (ItemSeconds() < m_aimTime + AimHold && AimTarget(&target)) {
    AimHandItemAt(target);
    return;
  }
  ReleaseAim();
  m_aimTime = 0.0f;
}

void ZLWHERO::ReleaseAim() {
  m_aimBlend = 1.0f;
  if (IsLinkTargetActive()) ReleaseLinkTarget(m_aimBlend, nullptr);
}

bool ZLWHERO::AimTarget(ZVec3* out) {
  ZAimSource* helper = GetAimSource();
  return helper && helper->GetAimTargetPos(out);
}

// Aiming and firing ---------------------------------------------------------------------------------------

void ZLWHERO::AimHandItemAt(const ZVec3& target) {
  if (ZItemWeapon* weapon = GetFirstHandWeapon()) weapon->SetAimTarget(target);
  if (GetFirstHandItem()) SetLinkTargetPoint(target, m_aimBlend, nullptr);
}

void ZLWHERO::AimAndFire(const ZVec3& target) {
  ZItemWeapon* weapon = GetFirstHandWeapon();
  if (!weapon) return;
  ZAimSource* helper = GetAimSource();
  const bool precision = helper && helper->IsPrecisionAim();
  weapon->SetRecoilDamping(precision ? PrecisionKickDamping : 1.0f);
  SetLookAt(target);
  // The hands call UpdateItemInfo once the aim is reached; a retarget keeps that call pending.
  const auto reached = static_cast<ZIKTargetCallback>(&ZPlayer::UpdateItemInfo);
  if (!m_aimInProgress) {
    m_aimInProgress = 1;
    m_aimTime = ItemSeconds();
  }
  SetLinkTargetPoint(target, m_aimBlend, reached);
}

void ZLWHERO::UpdateItemInfo() {
  m_aimInProgress = 0;
  m_aimTime = ItemSeconds();
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZAimSource* helper = GetAimSource();
  ZVec3 target{};
  const bool aimed = helper && helper->IsPrecisionAim() ? helper->GetAimTargetPos(&target)
                                                        : weapon && weapon->GetAimTarget(&target);
  if (weapon && aimed) {
    if (helper) {
      ZMat3 mat;
      ZVec3 from{};
      GetWorldMatPos(&mat, &from);
      from.y += GetEyeHeight();
      helper->TraceRay(&target, from, target - from, ShotLineMask, 1, 0);
    }
    weapon->SetAimTarget(target);
  }
  ZPlayer::UpdateItemInfo();
}

// Throwing ------------------------------------------------------------------------------------------------

void ZLWHERO::ThrowItem(ZItem* item) {
  if (!item) return;
  if (IsMultiplayer())
    if (ZDroppedWeapons* recycle = ZDroppedWeapons::OfScene()) recycle->Add(item);
  ZPlayer::ThrowItem(item);
}
