#include "LWBackground/zlwheromovementmachinegun.h"

#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwherostaterecord.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"

// The hero makes this state through the records of the states that work level objects.
static const ZLWHeroStateRecord s_machineGunRecord(ZLWHeroStateRecord::Make<ZLWHeroMovementMachinegun>);

namespace {

ZVec3 Horizontal(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

}  // namespace

u32 ZLWHeroMovementMachinegun::Ask(ZGEOM* gun, const char* question) {
  u32 answer = 0;
  ZMsgRecord<u32> record(&answer);
  SendTo(gun, question, record.Data());
  return answer;
}

ZGEOM* ZLWHeroMovementMachinegun::FindGun(const ZVec3& pos, float* distance) {
  ZLIST* list = FindLevelList(ListName, &m_list);
  if (!list) return nullptr;
  for (int i = 0; i < list->GetMemberCount(); i++) {
    ZGEOM* gun = ZGEOM::GeomOf(list->GetMember(i));
    if (!gun) continue;
    if (gun->WorldToLocalPoint(pos).z > 0.0f) continue;
    const ZVec3 behind = gun->LocalToWorldPoint({0.0f, 0.0f, -BehindGun});
    if (!(Horizontal(pos - behind).Length() <= Reach)) continue;
    if (Ask(gun, "GetOwner") != 0) continue;
    *distance = Horizontal(pos - gun->LocalToWorldPoint({})).Length();
    return gun;
  }
  return nullptr;
}

bool ZLWHeroMovementMachinegun::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3&) {
  if (ControlFlags() & FlagMounted) {
    if (IsActionBusy()) OfferCancel(ZLWHERO::ContextLeaveMachineGun);
    return IsActionBusy();
  }
  float distance = 0.0f;
  ZGEOM* gun = FindGun(pos, &distance);
  if (!gun || !OfferAction(ZLWHERO::ContextUseMachineGun, distance * 0.5f)) return false;
  m_gun = ZGEOM::RefOf(gun);
  return true;
}

void ZLWHeroMovementMachinegun::Enter() {
  ZLWHERO* hero = Hero();
  ZGEOM* gun = GetGun();
  BeginAction(true);
  m_firing = false;
  if (!hero || !gun) return;
  hero->SetControlFlags((hero->GetControlFlags() | FlagMounted) & ~ZLWHERO::FlagWalkModifier);
  hero->SetMannedGun(m_gun);
  hero->SetWeaponHidden(true, HideManning);
  m_item = Ask(gun, "GetItemWeapon");
  m_centre = Ask(gun, "GetCenter");
  SendTo(gun, "SetOwner", ZGEOM::RefOf(hero));
}

ZItemWeapon* ZLWHeroMovementMachinegun::Weapon() const {
  return dynamic_cast<ZItemWeapon*>(ZGEOM::GeomOf(m_item));
}

void ZLWHeroMovementMachinegun::SetFiring(bool on) {
  ZItemWeapon* weapon = Weapon();
  if (on) {
    const ZTime now = EngineNow();
    if (weapon && (!m_firing || ZTimeSub(now, m_trigger) >= TriggerRenewal)) {
      // A gun fresh from its template has no round chambered, and a weapon fires only once one is:
      // the first pull readies it as a finished chambering would.
      if (!weapon->IsChambered()) {
        weapon->SetChambered(true);
        weapon->SetTriggerHeld(true);
      }
      weapon->SetFireMode(FireMode);
      // A weapon takes a pull only when its state changes, and a pull fires one burst: each renewal
      // releases the trigger and pulls it again, so that the gun fires on while the input is held.
      if (m_firing) weapon->SetState(IS_NORMAL, nullptr);
      weapon->SetState(IS_ACTIVATE, nullptr);
      m_trigger = now;
    }
  } else if (m_firing && weapon) {
    weapon->SetState(IS_NORMAL, nullptr);
  }
  m_firing = on;
}

bool ZLWHeroMovementMachinegun::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                     ZVec3* velocity) {
  *velocity = {};
  *newMat = mat;
  *newPos = pos;
  ZLWHERO* hero = Hero();
  ZGEOM* gun = GetGun();
  if (!hero || !gun || IsActionCancelled() || hero->IsDead()) {
    SetFiring(false);
    EndAction();
    return false;
  }
  ZVec3 aim{};
  ZCamHelper* helper = hero->GetCamHelper();
  const bool aiming = helper && helper->GetAimTargetPos(&aim);
  if (aiming) {
    ZMsgRecord<ZVec3> point(&aim);
    SendTo(gun, "AimWeaponAt", point.Data());
  }
  // The hero faces along -r0: behind the centre is along its levelled r0.
  ZVec3 level = Horizontal(mat.r[0]);
  if (level.NormalizeUnlessZero() != 0.0f) {
    newMat->r[0] = level;
    UprightAround(newMat);
  }
  if (ZGEOM* centre = ZGEOM::GeomOf(m_centre)) {
    ZMat3 centreMat;
    ZVec3 centrePos{};
    centre->GetWorldMatPos(&centreMat, &centrePos);
    *newPos = centrePos + newMat->r[0] * SeatDistance;
    newPos->y = pos.y;
  }
  if (aiming) hero->SetLookAt(aim);
  SetFiring(hero->IsFirePressed());
  return false;
}

bool ZLWHeroMovementMachinegun::Leave(bool cancel) {
  if (!ReleaseAction(cancel)) return false;
  ZLWHERO* hero = Hero();
  SetFiring(false);
  if (hero) {
    hero->SetMannedGun(0);
    hero->ClearActionTime();
    hero->GetAimTarget().Reset();
    hero->SetControlFlags(hero->GetControlFlags() & ~FlagMounted);
    hero->SetWeaponHidden(false, HideManning);
  }
  SendTo(GetGun(), "SetOwner", 0);
  m_gun = m_item = m_centre = 0;
  return true;
}
