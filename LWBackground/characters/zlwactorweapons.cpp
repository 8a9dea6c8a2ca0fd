// The game actor's two weapons: made from the weapon templates of its properties, taken out and put
// away through hand actions, fired in bursts at the aim target (thrown for grenades and fire bombs),
// dropped on death and deleted; and the upper-body animations they ask for. The weapons are kept as
// GeomRefs and resolved at every use, so a weapon deleted meanwhile reads as none.
#include <algorithm>
#include <cmath>

#include "LWBackground/zdroppedweapons.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhandsactions.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Line of fire: how far rockets and throws look, and how far short of a near aim point.
constexpr float RocketRange = 600.0f;
constexpr float ThrowRange = 400.0f;
constexpr float NearAimMargin = 25.0f;
// The collision query of the line of fire.
constexpr int LineOfFireKind = 1;
constexpr u32 LineOfFireClassMask = 2;
// A dropped weapon keeps at least this many rounds.
constexpr s32 DroppedRoundsFloor = 5;

bool IsMultiplayer() { return SysInterface && SysInterface->MultiplayerMode != 0; }

bool IsThrownKind(s32 kind) {
  return kind == ZItemTemplateWeapon::Grenade || kind == ZItemTemplateWeapon::Molotov;
}

// Weapons whose template fires nothing (knives, clubs) take no rounds, show no aim and are not
// left lying when their carrier dies.
bool IsUsable(ZItemTemplateWeapon* weaponTemplate) {
  return weaponTemplate && weaponTemplate->CanFireProjectiles();
}

const char* NameOf(ZGEOM* geom) {
  const char* name = geom ? geom->GetShownName() : nullptr;
  return name && *name ? name : "<NONAME>";
}

ZGROUP* ItemRoot() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

// Making and deleting ---------------------------------------------------------------------------------

ZGEOM* ZLWActor::GetWeaponTemplate(u32 ref) {
  ZGEOM* geom = ref ? GeomOf(ref) : nullptr;
  return geom && geom->IsKindOf(ZItemTemplate::TypeId) ? geom : nullptr;
}

ZGEOM* ZLWActor::CreateItemFromTemplate(u32 templateRef) {
  auto* itemTemplate = dynamic_cast<ZItemTemplate*>(GetWeaponTemplate(templateRef));
  if (!itemTemplate) return nullptr;
  ZItem* item = itemTemplate->CreateItem(ItemRoot(), ZItemTemplate::ItemTag);
  if (!item) return nullptr;
  const u32 itemRef = RefOf(item);
  item->AttachToOwner(RefOf(this), nullptr, true);
  // The owner's messages may have deleted it.
  if (!RefAlive(itemRef)) return nullptr;
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(item)) {
    // A clip of unknown size keeps what the weapon was made with.
    const s32 clip = weapon->GetMagazineSize();
    if (IsUsable(weapon->GetWeaponTemplate()) && clip >= 0) weapon->SetAmmoLeft(clip);
    weapon->SetChambered(true);
  }
  return item;
}

void ZLWActor::CreateWeapons() {
  CreateWeapon(false);
  CreateWeapon(true);
}

void ZLWActor::CreateWeapon(bool secondary) {
  const u32 templateRef = secondary ? m_secondWeaponTemplate : m_weaponTemplate;
  u32& slot = WeaponSlot(secondary);
  if (GeomOf(slot) || !templateRef) return;
  ZGEOM* item = CreateItemFromTemplate(templateRef);
  if (!item) {
    SysCom->SetSource(ZSRC)->Printf(secondary ? "ERROR: Actor %s had an invalid weapon2template"
                                              : "ERROR: Actor %s had an invalid weapontemplate",
                                    GetShownName());
    return;
  }
  slot = RefOf(item);
  if (secondary) {
    AttachSecondHand(slot);
  } else if (m_weaponInHand) {
    AttachFirstHand(slot);
  } else if (auto* carried = dynamic_cast<ZItem*>(item)) {
    carried->SetState(IS_HIDE, nullptr);
  }
}

void ZLWActor::DeleteWeapons() {
  for (bool secondary : {false, true}) {
    u32& slot = WeaponSlot(secondary);
    ZGEOM* weapon = GeomOf(slot);
    slot = 0;
    delete weapon;
  }
}

ZItemWeapon* ZLWActor::Weapon(bool secondary) {
  return dynamic_cast<ZItemWeapon*>(GeomOf(WeaponSlot(secondary)));
}

s32 ZLWActor::GetWeaponMode(bool secondary) {
  ZItemWeapon* weapon = Weapon(secondary);
  return weapon ? weapon->GetFireMode() : -1;
}

void ZLWActor::ReleaseWeapons() {
  m_primaryWeapon = 0;
  m_secondaryWeapon = 0;
}

s32 ZLWActor::GetWeaponAmmo(bool secondary) {
  ZItemWeapon* weapon = Weapon(secondary);
  return weapon ? weapon->GetAmmoLeft() : -1;
}

// Hands ------------------------------------------------------------------------------------------------

bool ZLWActor::IsWeaponInHand(ZGEOM* item) {
  return item && (item == GetFirstHandItem() || item == GetSecondHandItem());
}

bool ZLWActor::DrawItem(ZGEOM* item) {
  if (!item) return false;
  const u32 ref = RefOf(item);
  const s32 action = ref == m_secondaryWeapon ? HANDACTION_GET_L : HANDACTION_GET_R;
  if (!IsHandActionPending(action)) DoHandAction(action, ref);
  return true;
}

bool ZLWActor::ConcealItem(ZGEOM* item) {
  if (!item) return false;
  s32 action = 0;
  if (item == GetFirstHandItem()) {
    action = HANDACTION_PUT_R;
  } else if (item == GetSecondHandItem()) {
    action = HANDACTION_PUT_L;
  } else {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Trying to conceal item '%s' not in hand of %s", NameOf(item),
                                    NameOf(this));
    return false;
  }
  if (!IsHandActionPending(action)) DoHandAction(action, RefOf(item));
  return true;
}

bool ZLWActor::HolsterWeapon(bool secondary) {
  ZGEOM* weapon = GeomOf(WeaponSlot(secondary));
  if (!weapon) {
    SysCom->SetSource(ZSRC)->Printf("Actors %s trying to holster non-existent weapon", GetShownName());
    return false;
  }
  if (!IsWeaponInHand(weapon)) return false;
  ReleaseLinkTarget(0.0f, nullptr);
  return ConcealItem(weapon);
}

bool ZLWActor::PullWeapon(bool secondary) {
  ZGEOM* weapon = GeomOf(WeaponSlot(secondary));
  if (!weapon) {
    SysCom->SetSource(ZSRC)->Printf("Actors %s trying to pull non-existent weapon", GetShownName());
    return false;
  }
  return IsWeaponInHand(weapon) || DrawItem(weapon);
}

void ZLWActor::StartOwnHandAction(s32 type, ZItem* item) {
  ZHandAction* action = CreateHandAction(type);
  if (!action) return;
  if (auto* targeted = dynamic_cast<ZHandItemAction*>(action)) targeted->SetTarget(item);
  StartHandAction(action);
}

// Firing -----------------------------------------------------------------------------------------------

void ZLWActor::Fire(bool secondary, s32 burst) {
  if (GetLocomotionState() == StateOnPathway) return;
  ZItemWeapon* weapon = Weapon(secondary);
  if (!weapon) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Actor %s tries to shoot but have no weapon", GetShownName());
    return;
  }
  ZVec3 aim{};
  if (!IsLinkTargetActive() || !GetLinkTargetPoint(&aim)) return;
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  const s32 kind = weaponTemplate ? weaponTemplate->GetType() : ZItemTemplateWeapon::Pistol;
  if (!LineOfFireClear(weapon, kind, aim)) return;
  weapon->SetAimTarget(aim);
  if (IsUsable(weaponTemplate)) {
    if (weapon->GetAmmoLeft() <= 0) {
      if (!GetHandActionType()) ReloadItem(weapon);
      return;
    }
    if (!weapon->IsChambered()) {
      if (!GetHandActionType()) ChamberItem(weapon);
      return;
    }
  }
  m_burstRemaining = s8(burst);
  if (!IsThrownKind(kind)) {
    // The actor pulls the trigger itself: a weapon made loaded and chambered starts with it released
    // and would otherwise never fire until its first reload.
    weapon->SetTriggerHeld(true);
    // From normal to firing, so a weapon that still fires starts a new burst.
    weapon->SetState(IS_NORMAL, nullptr);
    weapon->SetState(IS_ACTIVATE, nullptr);
    return;
  }
  m_burstRemaining = 1;
  if (GetHandActionType()) return;
  if (weapon == GetFirstHandItem()) {
    StartOwnHandAction(HandActionThrowFirst, weapon);
  } else if (weapon == GetSecondHandItem()) {
    StartOwnHandAction(HandActionThrowSecond, weapon);
  } else {
    SysCom->SetSource(ZSRC)->Printf("Trying to throw grenade/molotov not in any hand");
  }
}

// Rockets and throws look along the aim first; an aim point nearer than the range is looked at up
// to 25 short of it (never behind the muzzle).
bool ZLWActor::LineOfFireClear(ZItemWeapon* weapon, s32 kind, const ZVec3& aim) {
  float range = 0.0f;
  if (kind == ZItemTemplateWeapon::RocketLauncher) {
    range = RocketRange;
  } else if (IsThrownKind(kind)) {
    range = ThrowRange;
  } else {
    return true;
  }
  if (!weapon->GetMuzzleExitBox()) return true;
  ZVec3 muzzle{};
  weapon->GetMuzzleWorldPosition(&muzzle);
  const ZVec3 d = aim - muzzle;
  const float length = d.Length();
  const ZVec3 u = length > 0.0f ? d * (1.0f / length) : ZVec3{};
  if (length <= range) range = std::max(0.0f, length - NearAimMargin);
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision || range <= 0.0f) return true;
  ZCollisionBoxHit hit;
  return !collision->CollideSegment(&hit, LineOfFireKind, muzzle, u * range, LineOfFireClassMask, 0, true,
                                    false);
}

// Dropping and throwing ----------------------------------------------------------------------------------

void ZLWActor::DropWeapons() {
  DropHandItem(GetFirstHand(), true);
  DropHandItem(GetSecondHand(), false);
}

void ZLWActor::DropHandItem(ZIKHAND* hand, bool firstHand) {
  ZItem* held = hand->GetItem();
  if (!held) return;
  ZItem* dropped = held;
  if (!IsMultiplayer()) {
    dropped = DropCopyOf(hand);
    if (!dropped) return;
  } else {
    WeaponSlot(!firstHand) = 0;
  }
  const u32 droppedRef = RefOf(dropped);
  if (hand->GetItemRef() == droppedRef) hand->AttachItem(this, 0);
  dropped->SetState(IS_NORMAL, nullptr);
  if (!RefAlive(droppedRef)) return;
  auto* weapon = dynamic_cast<ZItemWeapon*>(dropped);
  if (!weapon) return ThrowItem(dropped);
  ThrowWeapon(weapon, dropped, firstHand);
}

// A fresh copy of the held item falls where the item was, a level item anyone may pick up; the item
// itself goes with its slot, so that nothing of the actor's stays hidden in the scene after its death.
ZItem* ZLWActor::DropCopyOf(ZIKHAND* hand) {
  ZItem* held = hand->GetItem();
  hand->AttachItem(this, 0);
  ZMat3 mat;
  ZVec3 pos{};
  held->GetMainGeomTransform(&mat, &pos);
  const u32 templateRef = held->GetTemplateRef();
  const u32 heldRef = RefOf(held);
  for (bool secondary : {false, true}) {
    if (WeaponSlot(secondary) == heldRef) WeaponSlot(secondary) = 0;
  }
  delete held;
  auto* copy = dynamic_cast<ZItem*>(CreateItemFromTemplate(templateRef));
  if (!copy) return nullptr;
  const u32 copyRef = RefOf(copy);
  copy->PlaceAt(mat, pos);
  if (RefAlive(copyRef)) copy->Activate();
  return RefAlive(copyRef) ? copy : nullptr;
}

void ZLWActor::ThrowWeapon(ZItemWeapon* weapon, ZItem* thrown, bool firstHand) {
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  if (!IsUsable(weaponTemplate)) {
    if (weaponTemplate) {
      weaponTemplate->DeleteItem(weapon);
    } else {
      delete weapon;
    }
    return;
  }
  const u32 ref = RefOf(weapon);
  ThrowItem(thrown);
  if (!RefAlive(ref)) return;
  weapon->SetState(IS_NORMAL, nullptr);
  if (firstHand && m_dropAmmo >= 0) {
    weapon->SetAmmoLeft(m_dropAmmo);
  } else {
    const float r = EngineRandomUnit();
    const s32 spare = s32(std::trunc(float(weapon->GetMagazineSize() - DroppedRoundsFloor) * r));
    weapon->SetAmmoLeft(std::max(DroppedRoundsFloor, DroppedRoundsFloor + spare));
  }
  if (IsMultiplayer())
    if (ZLWGameData* data = ZLWGameData::Get()) data->AddLooseWeapon(weapon);
}

void ZLWActor::ThrowItem(ZItem* item) {
  if (item && IsMultiplayer())
    if (ZDroppedWeapons* list = ZDroppedWeapons::OfScene()) list->Add(item);
  ZActor::ThrowItem(item);
}

// Animations and rounds -----------------------------------------------------------------------------------

s32 ZLWActor::GetAmmoCount(ZItem* weapon) { return (void)weapon, UnlimitedAmmo; }

const ZAnimRecord* ZLWActor::GetAimAnim() {
  if (m_specialAnim || GetLocomotionState() == StateOnPathway) return nullptr;
  if (m_mannedGun) return m_machineGunAimAnim;
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  if (weaponTemplate && !IsUsable(weaponTemplate)) return nullptr;
  const s32 action = GetHandActionType();
  if (action == HandActionThrowSecond || action == HandActionThrowFirst) return nullptr;
  if (!weaponTemplate) return GetHandAnim(HANDANIM_POINT_RIGHT);
  using W = ZItemTemplateWeapon;
  switch (const s32 kind = weaponTemplate->GetType()) {
    case W::Pistol:
    case W::Revolver: {
      ZItemWeapon* other = GetSecondHandWeapon();
      ZItemTemplateWeapon* otherTemplate = other ? other->GetWeaponTemplate() : nullptr;
      const bool pair = otherTemplate && otherTemplate->GetType() == kind;
      return GetHandAnim(pair ? HANDANIM_AIM_TWO : HANDANIM_AIM_GUN);
    }
    case W::SubMachineGun:
    case W::MachineGun:
    case W::Rifle:
    case W::PumpGun:
    case W::ShotGun:
      return GetHandAnim(HANDANIM_AIM_RIFLE);
    case W::RocketLauncher:
      return GetHandAnim(HANDANIM_AIM_RPG);
    case W::Grenade:
      return nullptr;
    default:
      return GetHandAnim(HANDANIM_AIM_GUN);
  }
}

const ZAnimRecord* ZLWActor::GetUpperBodyHoldAnim(ZItem* first, ZItem* second) {
  if (m_flags & FlagCloseCombatStance) return FindAnim("UB_CC_Stand");
  return ZActor::GetUpperBodyHoldAnim(first, second);
}
