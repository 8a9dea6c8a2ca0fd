// The HUD controller's inventory view and selection wheel: the hero's items counted into the
// display's 18 wheel values, the wheel's opening, highlighting and closing (which hands the chosen
// item to the hero) and the item-in-hand display with its count.
//
// An item's class is its template's name ("<NONAME>" when it has none), compared without case: the
// level's item templates carry the class names ("GunBeretta92", "Molotov"). The counts keep item
// GeomRefs only; an item that is gone by the time it is chosen is never taken in hand.
#include <strings.h>

#include <cstdio>
#include <string>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

using enum ZOnScreenDisplay::InventoryValue;
using InventoryCounts = s32[ZOnScreenDisplay::InventoryCountValues];

constexpr s32 KnifeKind = 2;
constexpr int NoValue = -1;

// The weapon classes of the two wheel slots, the kind each shows as and the rounds it counts.
enum class Rounds { LoadedAndReserve, LoadedOnly, None };
struct WeaponClass {
  const char* name;
  s32 kind;
  bool primary;
  Rounds rounds;
};
constexpr WeaponClass WeaponClasses[] = {
    {"RifleKalasnikovAK2K", 1, true, Rounds::LoadedAndReserve},
    {"SMGBizon", 2, true, Rounds::LoadedAndReserve},
    {"RPG7V", 3, true, Rounds::LoadedOnly},
    {"RifleFranchiSpas12", 4, true, Rounds::LoadedAndReserve},
    {"RifleSniperDragunov", 5, true, Rounds::LoadedAndReserve},
    {"MachineGunPKMSN2_Hand", 6, true, Rounds::LoadedAndReserve},
    {"Magnum44", 1, false, Rounds::LoadedAndReserve},
    {"KnifeBowie", KnifeKind, false, Rounds::None},
    {"GunBeretta92", 3, false, Rounds::LoadedAndReserve},
};

// The other counted classes: the count they add one to (or set to rounds), and the item entry.
struct CountedClass {
  const char* name;
  int count;
  int item;
  bool byRounds;  // the count becomes the item's rounds instead of growing by one
};
constexpr CountedClass CountedClasses[] = {
    {"Binoculars", BinocularCount, BinocularItem, false},
    {"Molotov", MolotovCount, MolotovItem, true},
    {"MonkeyWrench", WrenchPresent, WrenchItem, false},
    {"FragGrenade", GrenadeCount, GrenadeItem, true},
    {"BombC4", C4Count, C4Item, false},
    {"FirstAid_Small", FirstAidCount, FirstAidItem, false},
    {"FirstAid_Medium", FirstAidCount, FirstAidItem, false},
    {"FirstAid_Large", FirstAidCount, FirstAidItem, false},
};

// What each wheel segment 0-7 offers: its item entry, the count it shows (NoValue: none) and
// whether that count must be non-zero for the item to be offered.
struct WheelSlot {
  int item;
  int count;
  bool needsCount;
};
constexpr WheelSlot WheelSlots[] = {
    {MolotovItem, MolotovCount, true},     {WrenchItem, NoValue, false},
    {PrimaryItem, PrimaryAmmo, false},     {C4Item, C4Count, false},
    {GrenadeItem, GrenadeCount, true},     {BinocularItem, NoValue, false},
    {SecondaryItem, SecondaryAmmo, false}, {FirstAidItem, FirstAidCount, false},
};
constexpr s32 SecondarySegment = 6;

const char* ClassOf(ZItem* item) {
  ZItemTemplate* itemTemplate = item ? item->GetTemplate() : nullptr;
  const char* name = itemTemplate ? itemTemplate->GetName() : nullptr;
  return name && *name ? name : "<NONAME>";
}

bool IsClass(const char* name, const char* className) { return strcasecmp(name, className) == 0; }

ZItemWeapon* AsWeapon(ZItem* item) {
  return item && item->IsKindOf(ZItemWeapon::TypeId) ? dynamic_cast<ZItemWeapon*>(item) : nullptr;
}

bool IsAmmunition(ZItem* item) { return item && item->IsKindOf(ZItemAmmo::TypeId); }

// Whether the weapon takes rounds from an ammunition item: it names an ammunition template and its
// template fires projectiles (a knife's does not).
bool UsesAmmunition(ZItemWeapon* weapon) {
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  return weapon->GetAmmoTemplate() && (!weaponTemplate || weaponTemplate->CanFireProjectiles());
}

// The rounds the character carries for the weapon in its ammunition item; 0 without one.
s32 ReserveOf(ZLNKWHANDS* hands, ZItemWeapon* weapon) {
  ZItemAmmo* ammo = hands->GetAmmo(weapon);
  return ammo ? ammo->GetCount() : 0;
}

ZItem* ItemOfRef(uword ref) { return dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(ref))); }

std::string CountText(s32 count) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(count));
  return text;
}

// Adds one carried item to the counts.
void CountItem(ZLNKWHANDS* hands, ZItem* item, InventoryCounts& counts) {
  ZItemWeapon* weapon = AsWeapon(item);
  const s32 loaded = weapon ? weapon->GetAmmoLeft() : 0;
  const s32 reserve = weapon ? ReserveOf(hands, weapon) : 0;
  const s32 ref = s32(ZGEOM::RefOf(item));
  const char* name = ClassOf(item);
  for (const CountedClass& counted : CountedClasses) {
    if (!IsClass(name, counted.name)) continue;
    counts[counted.count] = counted.byRounds ? loaded + reserve : counts[counted.count] + 1;
    counts[counted.item] = ref;
    return;
  }
  for (const WeaponClass& wc : WeaponClasses) {
    if (!IsClass(name, wc.name)) continue;
    counts[wc.primary ? PrimaryKind : SecondaryKind] = wc.kind;
    if (wc.rounds != Rounds::None)
      counts[wc.primary ? PrimaryAmmo : SecondaryAmmo] =
          wc.rounds == Rounds::LoadedOnly ? loaded : loaded + reserve;
    counts[wc.primary ? PrimaryItem : SecondaryItem] = ref;
    return;
  }
}

// The hero's carried items (GeomRefs), as the hero's inventory lists them.
void ListItems(ZGameOSD& osd, ZGEOM* hero, REFTAB* items) {
  ZMsgRecord<REFTAB> record(items);
  hero->ReceiveMessage(EngineMessageId("MSG_GETINVENTORYLIST"), record.Data(), osd.GetOwnerGeom());
}

// The hand item's count text: rounds for weapons, the number carried of its template for others.
std::string HandItemText(ZGameOSD& osd, ZLNKWHANDS* hands, ZItem* item) {
  const char* name = ClassOf(item);
  if (ZItemWeapon* weapon = AsWeapon(item)) {
    if (IsClass(name, "MonkeyWrench") || IsClass(name, "KnifeBowie")) return "";
    const s32 loaded = weapon->GetAmmoLeft();
    const s32 reserve = UsesAmmunition(weapon) ? ReserveOf(hands, weapon) : 0;
    if (IsClass(name, "Molotov") || IsClass(name, "FragGrenade")) return CountText(loaded + reserve);
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", int(loaded), int(reserve));
    return text;
  }
  REFTAB items(8, 0);
  ListItems(osd, hands, &items);
  s32 same = 0;
  for (int i = 0; i < items.GetCount(); ++i) {
    ZItem* carried = ItemOfRef(items.GetAt(i));
    if (carried && carried->GetTemplateRef() == item->GetTemplateRef()) ++same;
  }
  return same < 2 ? "" : CountText(same);
}

}  // namespace

void ZGameOSD::UpdateInventoryCounts() {
  auto* hands = dynamic_cast<ZLNKWHANDS*>(GetHero());
  ZOnScreenDisplay* display = GetDisplay();
  if (!hands || !display) return;
  REFTAB items(8, 0);
  ListItems(*this, hands, &items);
  InventoryCounts counts = {};
  for (int i = 0; i < items.GetCount(); ++i) {
    ZItem* item = ItemOfRef(items.GetAt(i));
    if (item && !IsAmmunition(item)) CountItem(hands, item, counts);
  }
  display->SetInventoryCounts(counts);
}

void ZGameOSD::OpenInventoryWheel(u8 open) {
  ZOnScreenDisplay* display = GetDisplay();
  if (!display) return;
  UpdateInventoryCounts();
  if (open) {
    if (!display->IsWheelOpen()) PlayGuiSound(ZWinSounds::SOUND_SHOW);
    display->SetWheelOpen(1);
  } else if (display->IsWheelOpen()) {
    display->SetWheelOpen(0);
    ZItem* item = ApplyWheelSelection();
    auto* hands = dynamic_cast<ZLNKWHANDS*>(GetHero());
    if (!item || !hands) {
      PlayGuiSound(ZWinSounds::SOUND_HIDE);
    } else {
      PlayGuiSound(ZWinSounds::SOUND_SELECT);
      hands->CancelHandAction();
      hands->UseItem(ZGEOM::RefOf(item));
    }
  }
  display->SetWheelText("");
}

void ZGameOSD::SelectWheelSegment(s32 segment) {
  ZOnScreenDisplay* display = GetDisplay();
  if (!display || !display->IsWheelOpen()) return;
  if (segment < 0 || segment > ZOnScreenDisplay::WheelCentre) return;
  display->SelectSegment(segment);
  ApplyWheelSelection();
}

ZItem* ZGameOSD::ApplyWheelSelection() {
  ZOnScreenDisplay* display = GetDisplay();
  if (!display) return nullptr;
  const s32 segment = display->GetWheelSegment();
  // The centre, and no highlight at all, offer nothing and leave the last segment as it was.
  if (segment < 0 || segment >= ZOnScreenDisplay::WheelCentre) {
    display->SetWheelText("");
    return nullptr;
  }
  if (segment != m_saved.lastWheelSegment) PlayGuiSound(ZWinSounds::SOUND_SCROLL);
  m_saved.lastWheelSegment = segment;
  const s32* counts = display->GetInventoryCounts();
  const WheelSlot& slot = WheelSlots[segment];
  ZItem* item = ItemOfRef(uword(u32(counts[slot.item])));
  if (slot.needsCount && counts[slot.count] == 0) item = nullptr;
  const bool knife = segment == SecondarySegment && counts[SecondaryKind] == KnifeKind;
  const bool showsCount = item && slot.count != NoValue && !knife;
  display->SetWheelText(showsCount ? CountText(counts[slot.count]).c_str() : "");
  return item;
}

void ZGameOSD::ShowInventoryItem() {
  if (ZOnScreenDisplay* display = GetDisplay()) ShowHandItem(display);
  m_saved.itemDisplayTime = ItemDisplaySeconds;
}

void ZGameOSD::ShowHandItem(ZOnScreenDisplay* display) {
  auto* hands = dynamic_cast<ZLNKWHANDS*>(GetHero());
  if (!hands) return;
  ZItem* item = hands->GetFirstHandItem();
  if (!item) {
    display->InventoryAdd(nullptr);
    display->SetItemText("");
    return;
  }
  display->InventoryAdd(ClassOf(item));
  display->SetItemText(HandItemText(*this, hands, item).c_str());
}

u32 ZGameOSD::PlayGuiSound(int sound) { return ZWinSounds::Play(sound); }
