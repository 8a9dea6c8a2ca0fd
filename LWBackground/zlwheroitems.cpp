// The hero's items: the pick-up decision with its ammunition rules and notices, dropping throwable
// stacks and the temporary hand item of a movement state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr const char* HelpFolder = "Menu/HelpText";
// Kinds refused outright when the inventory has no room for them.
constexpr s32 FirstRefusedKind = 14;
constexpr s32 LastRefusedKind = 16;
// Item state of a carried item that is not in a hand.
constexpr s32 StateCarried = 1;
// Item state of an item on its way elsewhere, which is never picked up.
constexpr s32 StateBusy = 3;
// The boxes of rounds: one tops up the weapons, the other gives grenade ammunition.
constexpr const char* AmmoBoxName = "AmmoBox_01";
constexpr const char* GrenadeBoxName = "AmmoGrenade_01";
constexpr s32 GrenadeAmmoKind = 13;
constexpr s32 GrenadeBoxMost = 5;

// The locale's help text of the key; the key itself when the locale lacks it.
const char* HelpText(const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  LocaleTree* locale = database ? database->GetLocaleTree() : nullptr;
  const std::string path = std::string(HelpFolder) + "/" + key;
  if (!locale || !locale->IsLoaded() || !locale->Contains(path.c_str())) return key;
  const char* text = locale->GetTextInFolder(HelpFolder, key);
  return text ? text : key;
}

ZItemTemplateWeapon* WeaponTemplateOf(ZItem* item) {
  auto* weapon = dynamic_cast<ZItemWeapon*>(item);
  return weapon ? weapon->GetWeaponTemplate() : nullptr;
}

const char* ShortNameOf(ZItemTemplate* itemTemplate) {
  return itemTemplate ? itemTemplate->GetShownName() : "";
}

bool TemplateNamed(ZItem* item, const char* name) {
  ZItemTemplate* itemTemplate = item->GetTemplate();
  const char* own = itemTemplate ? itemTemplate->GetName() : nullptr;
  return own && std::strcmp(own, name) == 0;
}

// The rounds an item holds: an ammunition item's count or a weapon's clip; 0 for any other item.
s32 RoundsOf(ZItem* item) {
  if (auto* ammo = dynamic_cast<ZItemAmmo*>(item)) return ammo->GetCount();
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(item)) return weapon->GetAmmoLeft();
  return 0;
}

void SetRoundsOf(ZItem* item, s32 rounds) {
  if (auto* ammo = dynamic_cast<ZItemAmmo*>(item)) ammo->SetCount(rounds);
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(item)) weapon->SetAmmoLeft(rounds);
}

// Released from any owner, off the loose-weapon list and deleted.
void Consume(ZItem* item) {
  if (ZLWGameData* data = ZLWGameData::Get()) data->RemoveLooseWeapon(item);
  const u32 ref = ZGEOM::RefOf(item);
  item->AttachToOwner(0, nullptr, true);
  if (ZGEOM::RefAlive(ref)) item->GetNode()->Delete();
}

// The notice text with "%d" as the count and "%s" as the short name. The locale's text is never
// used as a format string itself, so a stray directive in it cannot read what is not there.
std::string FormatNotice(const char* text, s32 count, const char* name) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c != '%' || !c[1]) {
      out += *c;
      continue;
    }
    ++c;
    if (*c == 'd') {
      out += std::to_string(count);
    } else if (*c == 's') {
      out += name;
    } else {
      out += *c;
    }
  }
  return out;
}

}  // namespace

void ZLWHERO::ShowItemNotice(const char* text, u32 colour, s32 announcer) {
  if (ZGameOSD* osd = GetGameOSD()) osd->ShowNotice(text, colour, announcer);
}

float ZLWHERO::ItemSeconds() { return SysInterface ? ZTimeToSeconds(SysInterface->GetEngineTime()) : 0.0f; }

void ZLWHERO::ShowInventoryFull(ZItem* item) {
  const u32 ref = RefOf(item);
  const float now = ItemSeconds();
  if (m_refusedShown && ref == m_refusedItem && now - m_refusedTime < InventoryFullRepeat) return;
  m_refusedItem = ref;
  m_refusedTime = now;
  m_refusedShown = 1;
  ShowItemNotice(HelpText("InventoryFull"), InventoryFullColour, 1);
}

ZItem* ZLWHERO::FindInventoryItem(s32 kind) {
  ZLWInventoryBridge* bridge = m_inventoryController ? m_inventoryController->GetBridge() : nullptr;
  CInventoryInfoList* list = bridge ? bridge->GetList() : nullptr;
  CInventoryBinding* binding = list ? list->FindByKind(kind) : nullptr;
  ZItemTemplate* itemTemplate = binding ? binding->GetTemplate() : nullptr;
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  if (!itemTemplate || !inventory) return nullptr;
  return dynamic_cast<ZItem*>(GeomOf(inventory->FindItemByTemplate(itemTemplate, false)));
}

bool ZLWHERO::MayPickUp() { return m_canPickUp && !m_hideReasons && !m_hiddenItem && !IsDead(); }

ZItemAmmo* ZLWHERO::AmmoOrNew(ZItemWeapon* weapon) {
  if (ZItemAmmo* ammo = GetAmmo(weapon)) return ammo;
  return m_inventoryController ? m_inventoryController->GetBridge()->AmmoOrNew(weapon) : nullptr;
}

void ZLWHERO::ShowRoundsNotice(ZItemWeapon* weapon, s32 count) {
  if (count <= 0) {
    ShowInventoryFull(weapon);
    return;
  }
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  const s32 hold = weaponTemplate ? weaponTemplate->GetType() : 0;
  const char* stem = hold == ZItemTemplateWeapon::Molotov   ? "YouPickedUpMolotov"
                     : hold == ZItemTemplateWeapon::Grenade ? "YouPickedUpGrenade"
                                                            : "YouPickedUpAmmo";
  const std::string key = std::string(stem) + (count == 1 ? "1" : "2");
  const std::string text = FormatNotice(HelpText(key.c_str()), count, ShortNameOf(weaponTemplate));
  ShowItemNotice(text.c_str(), NoticeColour, 0);
}

// A second weapon of a carried template gives only its rounds, up to the count; the rest is lost
// with the weapon. False when the rule does not apply.
bool ZLWHERO::TakeRoundsOnly(ZItemWeapon* weapon) {
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  if (!weaponTemplate || !weapon->GetAmmoTemplate() || !inventory || !m_inventoryController) return false;
  if (!weaponTemplate->CanHoldMagazines() && weaponTemplate->GetType() != HeavyHoldKind) return false;
  auto* carried = dynamic_cast<ZItemWeapon*>(GeomOf(inventory->FindItemByTemplate(weaponTemplate, false)));
  if (!carried || carried == weapon) return false;
  const u32 weaponRef = RefOf(weapon);
  ZItemAmmo* ammo = AmmoOrNew(carried);
  if (!ammo || !RefAlive(weaponRef)) return true;
  const s32 held = ammo->GetCount();
  const s32 clip = carried->GetAmmoLeft();
  const s32 maximum = m_inventoryController->GetMaximum(carried);
  if (held + clip >= maximum) {
    ShowInventoryFull(weapon);
    return true;
  }
  const s32 total = std::min(held + clip + std::max(weapon->GetAmmoLeft(), 0), maximum);
  ShowRoundsNotice(weapon, total - held - clip);
  ammo->SetCount(std::max(total - clip, 0));
  Consume(weapon);
  return true;
}

// The box tops up the primary and the secondary weapon; a notice for each kind that gained rounds.
void ZLWHERO::TakeAmmoBox(ZItem* box) {
  s32 kinds[2] = {}, added[2] = {};
  const bool filled = m_inventoryController &&
                      m_inventoryController->AddAmmoPickup(&kinds[0], &added[0], &kinds[1], &added[1]);
  if (!filled) {
    ShowInventoryFull(box);
    return;
  }
  CInventoryInfoList* list = m_inventoryController->GetBridge()->GetList();
  for (int i = 0; i < 2; i++) {
    if (added[i] <= 0) continue;
    CInventoryBinding* binding = list ? list->FindByKind(kinds[i]) : nullptr;
    const char* name = ShortNameOf(binding ? binding->GetTemplate() : nullptr);
    const char* key = added[i] == 1 ? "YouPickedUpAmmo1" : "YouPickedUpAmmo2";
    ShowItemNotice(FormatNotice(HelpText(key), added[i], name).c_str(), NoticeColour, 0);
  }
  Consume(box);
}

// The grenade box holds what the inventory has room for, at most GrenadeBoxMost; the rest is lost.
// Its rounds join a carried item of its template when there is one. False when the box is refused
// or used up here.
bool ZLWHERO::TakeGrenadeBox(ZItem* box) {
  const s32 room =
      m_inventoryController ? m_inventoryController->RoomForKind(GrenadeAmmoKind) : GrenadeBoxMost;
  const s32 count = std::min(room, GrenadeBoxMost);
  if (count <= 0) {
    ZItem* carried = FindInventoryItem(GrenadeAmmoKind);
    ShowInventoryFull(carried ? carried : box);
    return false;
  }
  const char* key = count == 1 ? "YouPickedUpGrenade1" : "YouPickedUpGrenade2";
  ShowItemNotice(FormatNotice(HelpText(key), count, ShortNameOf(box->GetTemplate())).c_str(), NoticeColour,
                 0);
  SetRoundsOf(box, count);
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  auto* carried = inventory
                      ? dynamic_cast<ZItem*>(GeomOf(inventory->FindItemByTemplate(box->GetTemplate(), false)))
                      : nullptr;
  if (!carried || carried == box) return true;
  SetRoundsOf(carried, RoundsOf(carried) + count);
  Consume(box);
  return false;
}

// Without room a weapon waits for the pick-up action and its button; the kinds that only fill a
// count are refused.
bool ZLWHERO::PickUpWithoutRoom(ZItem* item, s32 kind) {
  if (kind >= FirstRefusedKind && kind <= LastRefusedKind) {
    ShowInventoryFull(item);
    return false;
  }
  ZMat3 mat;
  ZVec3 here{}, there{};
  GetWorldMatPos(&mat, &here);
  item->GetWorldMatPos(&mat, &there);
  const float dx = there.x - here.x, dz = there.z - here.z;
  OfferContextAction(ContextPickUp, std::sqrt(dx * dx + dz * dz));
  if (GetContextKind() != ContextPickUp || !IsActionButton()) return false;
  CancelHandAction();
  return true;
}

// An empty hand takes the item through the engine's own test; a held item keeps the hand and the
// new one joins the inventory.
s32 ZLWHERO::TakeIntoHandOrInventory(ZItem* item, bool notice) {
  if (ZLWGameData* data = ZLWGameData::Get()) data->RemoveLooseWeapon(item);
  if (notice) ShowItemNotice(ShortNameOf(item->GetTemplate()), NoticeColour, 0);
  if (!GetFirstHandItem()) return ZPlayer::CanTakeItem(item);
  if (ZGEOM_Inventory* inventory = GetInventoryGroup()) {
    item->AttachToOwner(RefOf(this), nullptr, true);
    inventory->AddItem(RefOf(item));
    item->SetState(StateCarried, nullptr);
  }
  return 0;
}

s32 ZLWHERO::CanTakeItem(ZItem* item) {
  if (!item || !MayPickUp()) return 0;
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(item)) {
    ZBaseGeom* node = weapon->GetNode();
    if (!node || (node->GetFlags() & ZBaseGeom::Inactive)) return 0;
    if (TakeRoundsOnly(weapon)) return 0;
  } else if (item->GetState() == StateBusy) {
    return 0;
  }
  if (TemplateNamed(item, AmmoBoxName)) {
    TakeAmmoBox(item);
    return 0;
  }
  const bool grenadeBox = TemplateNamed(item, GrenadeBoxName);
  if (grenadeBox && !TakeGrenadeBox(item)) return 0;
  CInventoryInfoList* list = m_inventoryController ? m_inventoryController->GetBridge()->GetList() : nullptr;
  const s32 kind = list ? list->KindOfItem(item) : 0;
  const bool room = !m_inventoryController || m_inventoryController->RoomFor(item) > 0;
  if (!room && !PickUpWithoutRoom(item, kind)) return 0;
  return TakeIntoHandOrInventory(item, !grenadeBox);
}

void ZLWHERO::DropItem(ZItem* item) {
  m_lastDroppedItem = RefOf(item);
  ZItemTemplateWeapon* weaponTemplate = WeaponTemplateOf(item);
  const s32 hold = weaponTemplate ? weaponTemplate->GetType() : -1;
  if (hold == ZItemTemplateWeapon::Grenade || hold == ZItemTemplateWeapon::Molotov) {
    auto* weapon = static_cast<ZItemWeapon*>(item);
    const u32 itemRef = RefOf(item);
    const s32 rounds = weapon->GetAmmoLeft();
    if (rounds > 1) {
      if (ZItemAmmo* ammo = AmmoOrNew(weapon)) ammo->AddCount(rounds - 1);
      if (!RefAlive(itemRef)) return;
      weapon->SetAmmoLeft(1);
    }
    if (m_inventoryController) {
      if (ZItem* fresh = m_inventoryController->GetBridge()->MakeCarried(weaponTemplate))
        fresh->SetState(StateCarried, nullptr);
    }
    if (!RefAlive(itemRef)) return;
  }
  ZPlayer::DropItem(item);
}

void ZLWHERO::SetTempItem(s32 kind) {
  if (m_hideReasons & HideTempItem) {
    SysCom->SetSource(ZSRC)->Printf("ZLWHERO::SetTempItem() Already has temp item");
    return;
  }
  ZItem* temp = FindInventoryItem(kind);
  ZItem* held = GetFirstHandItem();
  if (!temp || temp == held) return;
  m_hiddenItem = RefOf(held);
  CancelHandAction();
  if (held) DetachFirstHand();
  AttachFirstHand(RefOf(temp));
  SetHideReason(HideTempItem, true);
}

void ZLWHERO::RestoreTempItem() {
  if (!(m_hideReasons & HideTempItem)) return;
  CancelHandAction();
  if (GetFirstHandItem()) DetachFirstHand();
  // A remembered item that is gone meanwhile is forgotten: the hand stays empty.
  if (auto* item = dynamic_cast<ZItem*>(GeomOf(m_hiddenItem))) AttachFirstHand(RefOf(item));
  m_hiddenItem = 0;
  SetHideReason(HideTempItem, false);
}

bool ZLWHERO::IsCarriedOnBack(ZItem* item) {
  ZItemTemplateWeapon* weaponTemplate = WeaponTemplateOf(item);
  return weaponTemplate && weaponTemplate->GetType() == HeavyHoldKind;
}

void ZLWHERO::PutIntoHand(u32 ref) {
  auto* item = dynamic_cast<ZItem*>(GeomOf(ref));
  ZItem* old = GetFirstHandItem();
  if (item == old) return;
  if (old) {
    old->SetState(IS_NORMAL, nullptr);
    DoHandAction(IsCarriedOnBack(old) ? HandActionOntoBack : HANDACTION_PUT_R, RefOf(old));
  }
  m_lastHandItem = RefOf(old);
  if (!item) return;
  DoHandAction(RefOf(item) == m_backItem ? HandActionFromBack : HANDACTION_GET_R, RefOf(item));
}

s32 ZLWHERO::GetWeaponKind() const {
  // The engine's hand and flag queries are not const; the kind is only cached here.
  auto* self = const_cast<ZLWHERO*>(this);
  const u8 mounted = (self->GetControlFlags() & FlagMountedGun) ? 1 : 0;
  if (mounted) return WeaponKindMounted;
  if (self->GetControlFlags() & FlagDead) return 0;
  ZItem* held = self->GetFirstHandItem();
  const u32 heldRef = RefOf(held);
  if (heldRef != m_weaponKindItem || mounted != m_weaponKindMounted) {
    ZLWInventoryBridge* bridge = m_inventoryController ? m_inventoryController->GetBridge() : nullptr;
    CInventoryInfoList* list = bridge ? bridge->GetList() : nullptr;
    m_weaponKind = u32(held && list ? list->KindOfItem(held) : 0);
    m_weaponKindItem = heldRef;
    m_weaponKindMounted = mounted;
  }
  return s32(m_weaponKind);
}
