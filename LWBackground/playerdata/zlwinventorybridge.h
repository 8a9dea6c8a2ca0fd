// A character's inventory by kind codes. The game counts equipment by the kind codes of the level's
// inventory bindings, while the engine's characters carry item objects: the bridge reads and
// changes a character's carried items by kind. The player data gives the stored inventory to the
// hero and reads it back through it; the hero's inventory controller (ZLWInventoryController)
// keeps one.
//
// The bridge keeps the character (a character with hands) as a GeomRef and asks it for its
// inventory routine and the ammunition of a weapon at each use; every
// operation first checks that the character, the info list and the inventory are there, and when
// not logs the warning of its name and reads 0 or does nothing. An item the bridge needs as a
// weapon that is not one is left alone, and rounds or counts below 0 (a damaged profile) give
// nothing.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CInventoryInfoList;
class REFTAB;
class ZGEOM;
class ZGEOM_Inventory;
class ZItem;
class ZItemAmmo;
class ZItemTemplate;
class ZItemWeapon;
class ZLNKWHANDS;

class ZLWInventoryBridge {
 public:
  // Binds the character and the list; a character without inventory, or a missing argument, logs
  // "ZLWInventoryBridge::SetData,  Warning member data not initialized correct".
  void SetData(ZGEOM* character, CInventoryInfoList* list);

  // The number of carried items of the kind's template.
  s32 GetItem(s32 kind);
  // The rounds of the carried weapon of the kind's template (clip plus its ammunition item); 0 when
  // none.
  s32 GetGrenade(s32 kind);
  // Kinds 12 and 13 as GetGrenade, 14, 15 and 16 as GetItem, others 0.
  s32 GetGrenadeCount(s32 kind);
  // The first carried weapon (in inventory order) of a primary kind, or of a secondary one: its
  // kind and rounds; none: 0 and 0.
  void GetWeapon(s32* kind, s32* rounds, bool primary);
  // Clip rounds plus the ammunition item's count; 0 for an item that is no weapon.
  s32 GetRounds(ZItem* weapon);
  // Count new carried items of the kind.
  void GiveItems(s32 kind, s32 count);
  // A new carried weapon of the kind with the rounds: the clip first, the rest (with fill the
  // binding's maximum less the clip) in the ammunition item. With take in hand it goes into an
  // empty first hand. Nothing for a kind without binding or template.
  void GiveWeapon(s32 kind, s32 rounds, bool takeInHand, bool fill);
  // As GiveWeapon without fill, unless the character already carries a weapon of the kind's
  // template (one the level gave him): that one takes the rounds instead, the clip first and the
  // rest in the ammunition item, so that he never carries the kind twice.
  void GiveWeaponOnce(s32 kind, s32 rounds, bool takeInHand);
  // The carried weapon of the kind gets the rounds (SetAmmoOfWeapon), an ammunition item being made
  // for it when it has none.
  void SetWeaponAmmo(s32 kind, s32 rounds, bool reserveOnly);
  // Reserve only: the ammunition item's count becomes rounds. Otherwise the ammunition item holds
  // rounds less the clip, or without one the clip holds the rounds.
  void SetAmmoOfWeapon(ZItemWeapon* weapon, s32 rounds, bool reserveOnly);
  // One new carried item of the kind whose clip holds the count (nothing for a count of 0).
  void GiveGrenade(s32 kind, s32 count);

  // The ammunition item, made from the weapon's ammunition template and attached when missing.
  ZItemAmmo* AmmoOrNew(ZItemWeapon* weapon);
  // A new item of the template under the scene root, attached to the character and carried; null
  // when it went on the way.
  ZItem* MakeCarried(ZItemTemplate* itemTemplate);
  ZGEOM* GetCharacter() const;
  CInventoryInfoList* GetList() const { return m_list; }

 private:
  // Whether character, list and inventory are there; logs "ZLWInventoryBridge::<operation>,
  // Warning member data not initialized correct" when not.
  bool Ready(const char* operation);
  ZGEOM_Inventory* Inventory() const;
  ZLNKWHANDS* Hands() const;
  // The template of the kind's binding; null without one.
  ZItemTemplate* TemplateOfKind(s32 kind) const;
  // The carried items, in inventory order (GeomRefs), through "MSG_GETINVENTORYLIST".
  void ListItems(REFTAB* out);
  // The carried item of the template; null when none.
  ZItem* CarriedItemOf(ZItemTemplate* itemTemplate);
  // The character's ammunition item for the weapon; null when none.
  ZItemAmmo* AmmoOf(ZItemWeapon* weapon);
  // Into the first hand when it is empty.
  void TakeInHandWhenFree(ZItemWeapon* weapon);

  u32 m_character = 0;
  CInventoryInfoList* m_list = nullptr;
};
