/*
 * Answers how many more of an item kind the hero can carry and adds rounds on an ammunition
 * pickup. The info list turns an item into a kind, the bridge reports what is carried, and the two
 * are compared with a fixed capacity or the weapon's binding. SetData has to come first: without a
 * list RoomFor gives 0 and TopUp adds nothing.
 */
#include "LWBackground/zlwinventorycontroller.h"

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsyscom.h"

ZLWInventoryController::ZLWInventoryController() {
  m_capacities.Set(INVKIND_GRENADE_13, 10);
  m_capacities.Set(INVKIND_GRENADE_12, 10);
  m_capacities.Set(INVKIND_ITEM_14, 4);
  m_capacities.Set(INVKIND_ITEM_16, 8);
  m_capacities.Set(INVKIND_ITEM_15, 1);
}

void ZLWInventoryController::SetData(ZGEOM* hero, CInventoryInfoList* list) {
  m_bridge.SetData(hero, list);
  m_list = list;
}

s32 ZLWInventoryController::RoomForKind(s32 kind) {
  s32 weaponKind = 0;
  s32 rounds = 0;
  if (IsSecondaryWeaponKind(kind) || IsPrimaryWeaponKind(kind)) {
    m_bridge.GetWeapon(&weaponKind, &rounds, IsPrimaryWeaponKind(kind));
    // Kind 0 from the bridge means that no weapon of this class is carried.
    return weaponKind == 0 ? 1 : 0;
  }
  if (kind >= INVKIND_GRENADE_12 && kind <= INVKIND_ITEM_16) {
    const s32 capacity = m_capacities.Get(kind);
    const s32 count = m_bridge.GetGrenadeCount(kind);
    // With a capacity of 10 and 7 carried, 3 more fit; a count above the capacity gives 0, not a
    // negative number.
    return count < capacity ? capacity - count : 0;
  }
  return 1;
}

s32 ZLWInventoryController::RoomFor(ZItem* item) {
  if (!m_list) {
    ZLOG("ZLWInventoryController::RoomFor, no InventoryInfolist");
    return 0;
  }
  return RoomForKind(m_list->KindOfItem(item));
}

s32 ZLWInventoryController::GetMaximum(ZItem* item) {
  const s32 kind = m_list ? m_list->KindOfItem(item) : 0;
  if (IsPrimaryWeaponKind(kind) || IsSecondaryWeaponKind(kind)) {
    CInventoryBinding* binding = m_list->FindByKind(kind);
    return binding ? binding->maximum : 0;
  }
  if (kind == INVKIND_ITEM_15) return 0;
  return m_capacities.Get(kind);
}

bool ZLWInventoryController::TopUp(s32 kind, s32 rounds, s32* added) {
  *added = 0;
  CInventoryBinding* binding = kind != 0 && m_list ? m_list->FindByKind(kind) : nullptr;
  if (!binding || rounds >= binding->maximum) return false;
  // The division drops the remainder. With 95 rounds, a pickup of 30 and a maximum of 100, 95 + 10
  // is cut to 100 and 5 are added.
  const s32 topped = std::min(rounds + binding->pickup / 3, binding->maximum);
  m_bridge.SetWeaponAmmo(kind, topped, false);
  *added = topped - rounds;
  return true;
}

bool ZLWInventoryController::AddAmmoPickup(s32* primaryKind, s32* primaryAdded, s32* secondaryKind,
                                           s32* secondaryAdded) {
  s32 primaryRounds = 0;
  s32 secondaryRounds = 0;
  m_bridge.GetWeapon(primaryKind, &primaryRounds, true);
  m_bridge.GetWeapon(secondaryKind, &secondaryRounds, false);
  const bool primary = TopUp(*primaryKind, primaryRounds, primaryAdded);
  // Both calls are made before the results are joined; inside the || a topped primary would skip
  // the secondary.
  const bool secondary = TopUp(*secondaryKind, secondaryRounds, secondaryAdded);
  return primary || secondary;
}
