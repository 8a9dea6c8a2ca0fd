/*
 * Translates kind codes into item templates through the bound list and works on the character's
 * carried items from there. Reads go through the list the character fills in by message, or ask
 * the inventory for one item of a template. New items come from MakeCarried, after which clip and
 * reserve are set separately. The character is resolved from its reference at each use, but the
 * list is a plain pointer, so SetData must come first and the list must outlive the binding.
 * Making or attaching an item can remove items, so a weapon's reference is taken before such a
 * step and tested after it.
 */
#include "LWBackground/zlwinventorybridge.h"

#include <algorithm>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/cplayerinventory.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"

namespace {

// The item as a weapon; null for anything else (checked by type, never cast blindly).
ZItemWeapon* AsWeapon(ZItem* item) {
  return item && item->IsKindOf(ZItemWeapon::TypeId) ? dynamic_cast<ZItemWeapon*>(item) : nullptr;
}

// A weapon's magazine; one whose size is unknown holds nothing in its clip.
s32 ClipSizeOf(ZItemWeapon* weapon) { return std::max(weapon->GetMagazineSize(), 0); }

}  // namespace

// The bridge: binding and lookups ---------------------------------------------------------------------

void ZLWInventoryBridge::SetData(ZGEOM* character, CInventoryInfoList* list) {
  m_character = ZGEOM::RefOf(character);
  m_list = list;
  // Both members are stored before the check because Inventory reads m_character. A failed check
  // only logs; later operations test again through Ready.
  if (!character || !list || !Inventory())
    ZLOG("ZLWInventoryBridge::SetData,  Warning member data not initialized correct");
}

ZGEOM* ZLWInventoryBridge::GetCharacter() const { return ZGEOM::GeomOf(m_character); }

// dynamic_cast passes null on, so a missing character and one without hands look the same to the
// callers.
ZLNKWHANDS* ZLWInventoryBridge::Hands() const { return dynamic_cast<ZLNKWHANDS*>(GetCharacter()); }

ZGEOM_Inventory* ZLWInventoryBridge::Inventory() const {
  ZLNKWHANDS* hands = Hands();
  return hands ? hands->GetInventoryGroup() : nullptr;
}

bool ZLWInventoryBridge::Ready(const char* operation) {
  if (GetCharacter() && m_list && Inventory()) return true;
  ZLOG("ZLWInventoryBridge::%s, Warning member data not initialized correct", operation);
  return false;
}

ZItemTemplate* ZLWInventoryBridge::TemplateOfKind(s32 kind) const {
  CInventoryBinding* binding = m_list ? m_list->FindByKind(kind) : nullptr;
  return binding ? binding->GetTemplate() : nullptr;
}

void ZLWInventoryBridge::ListItems(REFTAB* out) {
  ZGEOM* character = GetCharacter();
  // The table stays as the caller passed it, so a loop over a fresh one runs zero times.
  if (!character) return;
  ZMsgRecord<REFTAB> record(out);
  character->ReceiveMessage(EngineMessageId("MSG_GETINVENTORYLIST"), record.Data(), nullptr);
}

ZItem* ZLWInventoryBridge::CarriedItemOf(ZItemTemplate* itemTemplate) {
  ZGEOM_Inventory* inventory = Inventory();
  if (!inventory || !itemTemplate) return nullptr;
  return dynamic_cast<ZItem*>(ZGEOM::GeomOf(inventory->FindItemByTemplate(itemTemplate, false)));
}

ZItemAmmo* ZLWInventoryBridge::AmmoOf(ZItemWeapon* weapon) {
  ZLNKWHANDS* hands = Hands();
  return hands ? hands->GetAmmo(weapon) : nullptr;
}

// Reading -----------------------------------------------------------------------------------------------

s32 ZLWInventoryBridge::GetItem(s32 kind) {
  if (!Ready("GetItem")) return 0;
  ZItemTemplate* itemTemplate = TemplateOfKind(kind);
  if (!itemTemplate) return 0;
  REFTAB items(8, 0);
  ListItems(&items);
  s32 count = 0;
  for (int i = 0; i < items.GetCount(); ++i) {
    auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(items.GetAt(i))));
    // Templates are compared by address, so two kinds bound to the same template both count the
    // same items.
    if (item && ZItem::TemplateOf(item->GetTemplateRef()) == itemTemplate) ++count;
  }
  return count;
}

s32 ZLWInventoryBridge::GetGrenade(s32 kind) {
  if (!Ready("GetGrenade")) return 0;
  // A kind without a template, or with nothing carried, passes null down the whole chain, and
  // GetRounds turns it into 0.
  return GetRounds(CarriedItemOf(TemplateOfKind(kind)));
}

s32 ZLWInventoryBridge::GetGrenadeCount(s32 kind) {
  // Here the number is the rounds of a single weapon item, while the kinds below are counted as
  // separate items.
  if (kind == INVKIND_GRENADE_12 || kind == INVKIND_GRENADE_13) return GetGrenade(kind);
  if (kind >= INVKIND_ITEM_14 && kind <= INVKIND_ITEM_16) return GetItem(kind);
  return 0;
}

// Both outputs are cleared before the first check, so they are defined on every exit; neither
// pointer may be null.
void ZLWInventoryBridge::GetWeapon(s32* kind, s32* rounds, bool primary) {
  *kind = 0;
  *rounds = 0;
  if (!Ready("GetWeapon")) return;
  REFTAB items(8, 0);
  ListItems(&items);
  for (int i = 0; i < items.GetCount(); ++i) {
    auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(items.GetAt(i))));
    const s32 itemKind = m_list->KindOfItem(item);
    if (primary ? !IsPrimaryWeaponKind(itemKind) : !IsSecondaryWeaponKind(itemKind)) continue;
    *kind = itemKind;
    *rounds = GetRounds(item);
    return;
  }
}

s32 ZLWInventoryBridge::GetRounds(ZItem* item) {
  ZItemWeapon* weapon = AsWeapon(item);
  if (!weapon) return 0;
  ZItemAmmo* ammo = AmmoOf(weapon);
  // With 7 rounds in the clip and 21 in the ammunition item this gives 28; without that item, 7.
  return weapon->GetAmmoLeft() + (ammo ? ammo->GetCount() : 0);
}

// Giving ---------------------------------------------------------------------------------------------------

ZItem* ZLWInventoryBridge::MakeCarried(ZItemTemplate* itemTemplate) {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* character = GetCharacter();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZItem* item = root && character ? itemTemplate->CreateItem(root, ZItemTemplate::ItemTag) : nullptr;
  if (!item) return nullptr;
  // The inventory hears of the item and may merge or take it up: look it up again after each step.
  const u32 itemRef = ZGEOM::RefOf(item);
  item->AttachToOwner(m_character, dynamic_cast<ZGROUP*>(character->GetParent()), true);
  if (!ZGEOM::RefAlive(itemRef)) return nullptr;
  item->SetState(IS_HIDE, nullptr);
  return ZGEOM::RefAlive(itemRef) ? item : nullptr;
}

void ZLWInventoryBridge::GiveItems(s32 kind, s32 count) {
  if (!Ready("GiveItems")) return;
  ZItemTemplate* itemTemplate = TemplateOfKind(kind);
  if (!itemTemplate) return;
  // A null from MakeCarried does not end the loop, since an item may have been merged into
  // another. A count of 0 or less makes none.
  for (s32 i = 0; i < count; ++i) MakeCarried(itemTemplate);
}

void ZLWInventoryBridge::GiveGrenade(s32 kind, s32 count) {
  if (!Ready("GiveGrenade") || count <= 0) return;
  ZItemTemplate* itemTemplate = TemplateOfKind(kind);
  if (!itemTemplate) return;
  // The whole count goes into the clip without regard to the magazine size, and no ammunition item
  // is made.
  if (ZItemWeapon* weapon = AsWeapon(MakeCarried(itemTemplate))) weapon->SetAmmoLeft(count);
}

// The weapon must not be null. MakeCarried may take the weapon itself away, so callers keep its
// reference and test it before touching the weapon again.
ZItemAmmo* ZLWInventoryBridge::AmmoOrNew(ZItemWeapon* weapon) {
  if (ZItemAmmo* ammo = AmmoOf(weapon)) return ammo;
  ZItemTemplateAmmo* ammoTemplate = weapon->GetAmmoTemplate();
  ZItem* made = ammoTemplate ? MakeCarried(ammoTemplate) : nullptr;
  return made && made->IsKindOf(ZItemAmmo::TypeId) ? dynamic_cast<ZItemAmmo*>(made) : nullptr;
}

void ZLWInventoryBridge::GiveWeapon(s32 kind, s32 rounds, bool takeInHand, bool fill) {
  if (!Ready("GiveWeapon") || rounds < 0) return;
  CInventoryBinding* binding = m_list->FindByKind(kind);
  ZItemTemplate* itemTemplate = binding ? binding->GetTemplate() : nullptr;
  if (!itemTemplate) return;
  ZItemWeapon* weapon = AsWeapon(MakeCarried(itemTemplate));
  if (!weapon) return;
  const u32 weaponRef = ZGEOM::RefOf(weapon);
  const s32 clipSize = ClipSizeOf(weapon);
  // With a clip of 30, 12 rounds give a clip of 12 and 75 give 30 plus a reserve of 45; exactly 30
  // need no ammunition item. With fill and a maximum of 120 the result is 30 and 90, whatever the
  // rounds.
  if (rounds < clipSize && !fill) {
    weapon->SetAmmoLeft(rounds);
  } else {
    weapon->SetAmmoLeft(clipSize);
    // Chambered by hand, the weapon is cocked as a finished chamber action leaves it: the first pull
    // of the trigger fires. Otherwise the holder, seeing it chambered, never cocks it and it never fires.
    weapon->SetChambered(true);
    weapon->SetTriggerHeld(true);
    const s32 rest = std::max(rounds - clipSize, 0);
    if (rest > 0 || fill) {
      ZItemAmmo* ammo = AmmoOrNew(weapon);
      // The weapon may have gone while its ammunition was made; leaving here keeps
      // TakeInHandWhenFree from using a dead pointer.
      if (!ZGEOM::RefAlive(weaponRef)) return;
      if (ammo) ammo->SetCount(fill ? binding->maximum - clipSize : rest);
    }
  }
  if (takeInHand) TakeInHandWhenFree(weapon);
}

void ZLWInventoryBridge::GiveWeaponOnce(s32 kind, s32 rounds, bool takeInHand) {
  if (!Ready("GiveWeapon") || rounds < 0) return;
  ZItemWeapon* weapon = AsWeapon(CarriedItemOf(TemplateOfKind(kind)));
  if (!weapon) {
    GiveWeapon(kind, rounds, takeInHand, false);
    return;
  }
  const u32 weaponRef = ZGEOM::RefOf(weapon);
  const s32 loaded = std::min(rounds, ClipSizeOf(weapon));
  weapon->SetAmmoLeft(loaded);
  // The rounds replace the old total rather than adding to it. With a clip of 30, 50 rounds become
  // 30 and 20; 20 rounds load 20 and set an existing reserve to 0, without making an ammunition
  // item just to hold nothing.
  ZItemAmmo* ammo = rounds > loaded ? AmmoOrNew(weapon) : AmmoOf(weapon);
  if (!ZGEOM::RefAlive(weaponRef)) return;
  if (ammo) ammo->SetCount(rounds - loaded);
  if (takeInHand) TakeInHandWhenFree(weapon);
}

void ZLWInventoryBridge::TakeInHandWhenFree(ZItemWeapon* weapon) {
  ZLNKWHANDS* hands = Hands();
  // With the hand occupied, a newly made weapon stays hidden as MakeCarried left it.
  if (!hands || hands->GetFirstHandItem()) return;
  const u32 weaponRef = ZGEOM::RefOf(weapon);
  // Undoes the IS_HIDE state from MakeCarried before the weapon is shown in the hand. The change
  // of state may remove the item, hence the test that follows.
  weapon->SetState(IS_NORMAL, nullptr);
  if (ZGEOM::RefAlive(weaponRef)) hands->SetHandItem(weapon, false);
}

void ZLWInventoryBridge::SetWeaponAmmo(s32 kind, s32 rounds, bool reserveOnly) {
  if (!Ready("SetWeaponAmmo")) return;
  ZItemWeapon* weapon = AsWeapon(CarriedItemOf(TemplateOfKind(kind)));
  if (!weapon) return;
  const u32 weaponRef = ZGEOM::RefOf(weapon);
  // Called for its effect only: SetAmmoOfWeapon looks the ammunition item up itself. If none could
  // be made, the rounds go into the clip, or nowhere with reserveOnly.
  AmmoOrNew(weapon);
  if (ZGEOM::RefAlive(weaponRef)) SetAmmoOfWeapon(weapon, rounds, reserveOnly);
}

void ZLWInventoryBridge::SetAmmoOfWeapon(ZItemWeapon* weapon, s32 rounds, bool reserveOnly) {
  if (!weapon) return;
  ZItemAmmo* ammo = AmmoOf(weapon);
  if (reserveOnly) {
    if (ammo) ammo->SetCount(rounds);
  } else if (ammo) {
    // Here rounds is the wanted total and the clip is left alone: 40 rounds with 12 in the clip
    // make a reserve of 28.
    ammo->SetCount(rounds - weapon->GetAmmoLeft());
  } else {
    weapon->SetAmmoLeft(rounds);
  }
}
