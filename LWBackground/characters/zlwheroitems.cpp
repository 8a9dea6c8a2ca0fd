// The hero's items: the pick-up decision with its ammunition rules, notices and sounds, the
// pick-up by the back and weapon-class rules, dropping throwable stacks, the temporary hand item of
// a movement state, the back item, and the hero's own inventory controller with the multiplayer
// starting inventory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/zdroppedweapons.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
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
// First-aid templates ("FirstAid_Small" ...) sound their own pick-up.
constexpr const char* FirstAidPrefix = "First";
// The launcher hangs on the back at its own angle; its name is compared on six characters.
constexpr const char* BackLauncherName = "Rpg7V";
constexpr size_t BackLauncherCompared = 6;
constexpr int PickupSoundEntry = 5;
// The multiplayer starting weapons by team.
constexpr s32 HomeTeam = 3;
constexpr s32 HomeSecondaryKind = 3, HomePrimaryKind = 5;
constexpr s32 EnemySecondaryKind = 4, EnemyPrimaryKind = 6;

ZItemTemplateWeapon* WeaponTemplateOf(ZItem* item) {
  auto* weapon = dynamic_cast<ZItemWeapon*>(item);
  return weapon ? weapon->GetWeaponTemplate() : nullptr;
}

// The player's name of the item: the locale's short name of its template, the template's own name
// where the locale has none.
const char* ShortNameOf(ZItemTemplate* itemTemplate) {
  if (!itemTemplate) return "";
  ZEngineDataBase* database = EngineDataBase();
  const char* key = itemTemplate->GetShownName();
  const char* text = database ? database->GetLocaleText("Items/ShortNames", key) : nullptr;
  return text ? text : key;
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

// Off the loose-weapon list and, in multiplayer, the recycle list.
void LeaveLooseLists(ZItem* item, bool multiplayer) {
  if (ZLWGameData* data = ZLWGameData::Get()) data->RemoveLooseWeapon(item);
  if (!multiplayer) return;
  if (ZDroppedWeapons* recycle = ZDroppedWeapons::OfScene()) recycle->Remove(item, false);
}

void ListLoose(ZItem* item) {
  if (ZLWGameData* data = ZLWGameData::Get()) data->AddLooseWeapon(item);
}

// Released from any owner, off the loose lists and deleted.
void Consume(ZItem* item, bool multiplayer) {
  LeaveLooseLists(item, multiplayer);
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

const char* ZLWHERO::HelpText(const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  LocaleTree* locale = database ? database->GetLocaleTree() : nullptr;
  const std::string path = std::string(HelpFolder) + "/" + key;
  if (!locale || !locale->IsLoaded() || !locale->Contains(path.c_str())) return key;
  const char* text = locale->GetTextInFolder(HelpFolder, key);
  return text ? text : key;
}

void ZLWHERO::ShowItemNotice(const char* text, u32 colour, s32 announcer) {
  if (ZPlayerHud* osd = GetPlayerHud()) osd->ShowNotice(text, colour, announcer);
}

// The sound-set entries of the pick-up sounds follow each other from "*_Pickup_Ammo" (5).
void ZLWHERO::PlayPickupSound(PickupSound which) { PlaySound(PickupSoundEntry + int(which)); }

float ZLWHERO::ItemSeconds() { return EngineSeconds(); }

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
  PlayPickupSound(PickupAmmo);
  ammo->SetCount(std::max(total - clip, 0));
  Consume(weapon, IsMultiplayer());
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
  PlayPickupSound(PickupAmmo);
  Consume(box, IsMultiplayer());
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
  PlayPickupSound(PickupAmmo);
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
  Consume(box, IsMultiplayer());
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
  if (IsMultiplayer())
    if (ZDroppedWeapons* recycle = ZDroppedWeapons::OfScene()) recycle->Remove(item, false);
  CancelHandAction();
  return true;
}

// A weapon holding more than a clip gives the excess to the hero's ammunition for it, up to the
// count the inventory may hold; the rest is lost.
void ZLWHERO::MoveExcessRounds(ZItemWeapon* weapon) {
  const s32 clip = weapon->GetMagazineSize();
  if (!weapon->GetAmmoTemplate() || !m_inventoryController || weapon->GetAmmoLeft() <= clip) return;
  const u32 weaponRef = RefOf(weapon);
  ZItemAmmo* ammo = AmmoOrNew(weapon);
  if (!ammo || !RefAlive(weaponRef)) return;
  const s32 maximum = m_inventoryController->GetMaximum(weapon);
  if (ammo->GetCount() >= maximum) return;
  // A count below the clip capacity leaves no room in the ammunition, never a negative count.
  const s32 room = std::max(maximum - clip, 0);
  ammo->SetCount(std::min(ammo->GetCount() + weapon->GetAmmoLeft() - clip, room));
  weapon->SetAmmoLeft(clip);
}

// The inventory is told once, here: the owner's notice would add the item a second time, and
// rounds merged into a carried ammunition item would count twice.
void ZLWHERO::JoinInventory(ZItem* item) {
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  if (!inventory) return;
  const u32 ref = RefOf(item);
  item->AttachToOwner(RefOf(this), nullptr, false);
  inventory->AddItem(ref);
  if (RefAlive(ref)) item->SetState(StateCarried, nullptr);
}

// The first hand's item goes into the inventory.
void ZLWHERO::StowHandItem() {
  ZItem* held = GetFirstHandItem();
  if (!held) return;
  DetachFirstHand();
  held->SetState(StateCarried, nullptr);
}

void ZLWHERO::IntoHand(ZItem* item) {
  if (!GetFirstHandItem()) AttachFirstHand(RefOf(item));
}

// Thrown away from where the hero stands (raised when it comes off the back) and listed loose.
void ZLWHERO::ThrowAway(ZItem* item, bool raise) {
  const u32 ref = RefOf(item);
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  if (raise) pos.y += BackItemDropRaise;
  if (GetFirstHandItem() == item) DetachFirstHand();
  if (!RefAlive(ref)) return;
  item->SetRootTM(mat, pos);
  ThrowItem(item);
  if (RefAlive(ref)) ListLoose(item);
}

// An item carried on the back replaces the back item, or a hand item carried there; any other
// hand item is stowed. True when the item is left to go into the empty hand.
bool ZLWHERO::TakeBackCarried(ZItem* item) {
  ZItem* held = GetFirstHandItem();
  if (ZItem* back = GetBackItem()) {
    DropBackItem();
    ThrowAway(back, true);
    StowHandItem();
    JoinInventory(item);
    IntoHand(item);
    return false;
  }
  if (!held) return true;
  if (IsCarriedOnBack(held)) ThrowAway(held, false);
  JoinInventory(item);
  StowHandItem();
  IntoHand(item);
  return false;
}

// The carried weapon the picked one of a secondary kind replaces: the first carried weapon of the
// same class. Null for other kinds or when none is carried.
ZItemWeapon* ZLWHERO::WeaponOfSameClass(ZItem* item, s32 kind) {
  if (!IsSecondaryWeaponKind(kind) || !m_inventoryController) return nullptr;
  CInventoryInfoList* list = m_inventoryController->GetBridge()->GetList();
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  if (!list || !inventory) return nullptr;
  SMALLREFTAB* table = inventory->GetItemTable();
  for (int i = 0; i < table->GetCount(); ++i) {
    auto* carried = dynamic_cast<ZItemWeapon*>(GeomOf(u32(table->GetAt(i))));
    if (carried && carried != item && IsSecondaryWeaponKind(list->KindOfItem(carried))) return carried;
  }
  return nullptr;
}

// A secondary weapon replaces the carried one of its class; it takes the hand from an item not
// carried on the back. Anything else joins the inventory while the hand keeps its item. True when
// the item is left to go into the empty hand.
bool ZLWHERO::TakeOther(ZItem* item, s32 kind) {
  if (ZItemWeapon* replaced = WeaponOfSameClass(item, kind)) ThrowAway(replaced, false);
  ZItem* held = GetFirstHandItem();
  if (!held) return true;
  JoinInventory(item);
  if (IsSecondaryWeaponKind(kind) && !IsCarriedOnBack(held)) {
    StowHandItem();
    IntoHand(item);
  }
  return false;
}

void ZLWHERO::PickupNoticeAndSound(ZItem* item) {
  ZItemTemplate* itemTemplate = item->GetTemplate();
  ShowItemNotice(ShortNameOf(itemTemplate), NoticeColour, 0);
  const char* name = itemTemplate ? itemTemplate->GetName() : nullptr;
  const bool firstAid = name && std::strncmp(name, FirstAidPrefix, std::strlen(FirstAidPrefix)) == 0;
  PlayPickupSound(firstAid ? PickupFirstAid : PickupGun);
}

// The pick-up itself; true when the item is left to the engine to take into the empty hand.
bool ZLWHERO::TakeWithRoomRules(ZItem* item, s32 kind) {
  const u32 ref = RefOf(item);
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(item)) MoveExcessRounds(weapon);
  if (!RefAlive(ref)) return false;
  const bool intoEmptyHand = IsCarriedOnBack(item) ? TakeBackCarried(item) : TakeOther(item, kind);
  if (RefAlive(ref)) LeaveLooseLists(item, IsMultiplayer());
  return intoEmptyHand && RefAlive(ref);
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
  const u32 ref = RefOf(item);
  const bool intoEmptyHand = TakeWithRoomRules(item, kind);
  if (!RefAlive(ref)) return 0;
  if (!grenadeBox) PickupNoticeAndSound(item);
  return intoEmptyHand ? ZPlayer::CanTakeItem(item) : 0;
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

// The back item -----------------------------------------------------------------------------------------

ZItem* ZLWHERO::GetBackItem() const { return dynamic_cast<ZItem*>(GeomOf(m_backItem)); }

void ZLWHERO::SetBackItem(ZItem* item) {
  if (!item || item == GetBackItem()) return;
  DropBackItem();
  m_backItem = RefOf(item);
  item->AttachToOwner(RefOf(this), nullptr, true);
  ZMat3 rotation;
  ZVec3 offset{};
  BackPlacement(item->GetName(), m_backOffset != 0, &rotation, &offset);
  if (ZBaseGeom* node = item->GetNode()) AttachBaseGeomToBone(node, BackBone, &rotation, &offset);
}

ZItem* ZLWHERO::DropBackItem() {
  ZItem* back = GetBackItem();
  m_backItem = 0;
  if (!back) return nullptr;
  if (ZBaseGeom* node = back->GetNode()) {
    DetachBaseGeom(node, BackBone);
    node->SetTreeHidden(false);
  }
  return back;
}

void ZLWHERO::BackPlacement(const char* name, bool backOffset, ZMat3* rotation, ZVec3* offset) {
  const bool launcher = name && std::strncmp(name, BackLauncherName, BackLauncherCompared) == 0;
  ZMat3 turn, tilt;
  Mat3FromAxisAngleDeg(turn, 90.0f, 0.0f, 0.0f, 1.0f);
  Mat3FromAxisAngleDeg(tilt, launcher ? -30.0f : 150.0f, 1.0f, 0.0f, 0.0f);
  Mat3MultiplyTo(*rotation, turn, tilt);
  *offset = launcher ? ZVec3{-23.5f, 0.0f, 30.0f} : ZVec3{-25.0f, -15.0f, 12.0f};
  if (!backOffset) offset->x = -20.0f;
}

// The hero's inventory controller ---------------------------------------------------------------------

void ZLWHERO::SetUpInventory() {
  if (m_inventoryController && m_inventoryController != &m_ownInventoryController) return;
  m_inventoryController = nullptr;
  // Without the engine's inventory routine the hero carries nothing: no controller to warn about it.
  if (!GetInventoryGroup()) return;
  m_inventoryList.BuildFromScene();
  m_ownInventoryController.SetData(this, &m_inventoryList);
  m_inventoryController = &m_ownInventoryController;
}

// Team 3 gets the home side's weapons, the other teams the enemy's; the primary weapon is drawn.
void ZLWHERO::GiveMultiplayerInventory() {
  if (!m_inventoryController) return;
  ZLWInventoryBridge* bridge = m_inventoryController->GetBridge();
  bridge->GiveItems(INVKIND_ITEM_16, 2);
  bridge->GiveWeapon(INVKIND_BARE_HANDS, 0, false, false);
  if (GetTeamId() == HomeTeam) {
    bridge->GiveWeapon(INVKIND_GRENADE_13, 0, false, false);
    bridge->GiveWeapon(INVKIND_GRENADE_12, 8, false, false);
    bridge->GiveWeapon(HomeSecondaryKind, 0, false, true);
    bridge->GiveWeapon(HomePrimaryKind, 0, true, true);
  } else {
    bridge->GiveWeapon(INVKIND_GRENADE_13, 2, false, false);
    bridge->GiveWeapon(EnemySecondaryKind, 20, false, true);
    bridge->GiveWeapon(EnemyPrimaryKind, 0, true, true);
  }
}
