// The hero's inventory controller (a member of the hero): it decides whether the hero may pick up
// one more item of a kind and tops ammunition up on pickups, through its inventory bridge
// (ZLWInventoryBridge), which reads and changes the hero's carried items by kind.
#pragma once

#include "LWBackground/cplayerinventory.h"
#include "LWBackground/zlwinventorybridge.h"
#include "engine/zstdlib/ztypes.h"

class CInventoryInfoList;
class ZGEOM;
class ZItem;

class ZLWInventoryController {
 public:
  // The capacities: kinds 13 and 12: 10, 14: 4, 16: 8, 15: 1.
  ZLWInventoryController();

  // Binds the bridge to the hero and keeps the list (the hero sets up its inventory so).
  void SetData(ZGEOM* hero, CInventoryInfoList* list);

  // How many more of the kind the hero may take: weapons 1 while it has none of that class
  // (primary or secondary), else 0; kinds 12-16 the capacity less the current count (0 at or above
  // it); other kinds 1.
  s32 RoomForKind(s32 kind);
  // RoomForKind of the item's kind; without a list "ZLWInventoryController::RoomFor, no
  // InventoryInfolist" and 0.
  s32 RoomFor(ZItem* item);
  // Weapon kinds: the binding's maximum; kinds 12, 13, 14 and 16 the capacity; else 0.
  s32 GetMaximum(ZItem* item);
  // Tops the primary and the secondary weapon up by a third of their binding's pickup amount, to
  // the binding's maximum; outputs each weapon's kind and the rounds it gained. True when a weapon
  // was below its maximum.
  bool AddAmmoPickup(s32* primaryKind, s32* primaryAdded, s32* secondaryKind, s32* secondaryAdded);

  const CItemCounts& GetCapacities() const { return m_capacities; }
  ZLWInventoryBridge* GetBridge() { return &m_bridge; }

 private:
  // Tops the weapon of the kind up when it is below its binding's maximum (set through the
  // bridge); true then. added gets the rounds gained.
  bool TopUp(s32 kind, s32 rounds, s32* added);

  CItemCounts m_capacities;
  CInventoryInfoList* m_list = nullptr;
  ZLWInventoryBridge m_bridge;
};
