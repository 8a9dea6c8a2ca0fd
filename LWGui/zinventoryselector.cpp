/*
 * Runs a weapon rack in two layers: a plain table of kinds with their ammo, and a routine that
 * mirrors the table in scene displays, the hero's hands and the profile. OnInit resolves the
 * displays by name; OnStart then fills the table in a fixed order, since a kind must be known
 * before it can join and the first entry for a kind stands. Each frame measures the hero's
 * distance to the pickup points and may pass the nearest kind to TakeCandidate. A swap changes the
 * hero and the table first, then the profile, and last the displays, which read the carried kinds
 * from the profile.
 */
#include "LWGui/zinventoryselector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// The kinds are walked up to the first 0, so a row can name at most seven of them; the places a
// row leaves out are zeroed by its initialiser.
struct UnlockRow {
  s32 zone;
  s32 kinds[8];
};

// A kind may stand in several rows, as 7 does for zones 32, 71 and 82; Add ignores the repeats.
const UnlockRow UnlockTable[] = {
    {21, {16}},
    {22, {3, 5}},
    {31, {6}},
    {32, {7}},
    {71, {7}},
    {33, {14, 13}},
    {42, {8}},
    {43, {4}},
    {44, {15}},
    {72, {11}},
    {82, {13, 16, 6, 7, 11, 4, 14}},
};

// Stands in for a zone without a row, so that callers can walk the list without a null check.
constexpr s32 NoKinds[1] = {0};
// The weapon kinds in the held table's order.
constexpr s32 HeldOrder[] = {3, 5, 6, 7, 8, 11, 4, 10};
// Pickup points: the single displays of these kinds, in this order.
constexpr s32 PointKinds[ZInventorySelector::MaxPickupPoints] = {3, 5, 6, 7, 8, 11, 10, 4};

// Ties a kind to the name stem of its scene displays: kind 5 looks for ShotgunSingle, ShotgunMany
// and ShotgunManySingle, while the item kind 13 uses GrenadesMany for all three.
struct DisplayNames {
  s32 kind;
  const char* stem;
  bool item;  // one display stands for all three
};
constexpr DisplayNames Displays[] = {
    {3, "Magnum44", false}, {4, "Beretta", false},  {5, "Shotgun", false}, {6, "AK", false},
    {7, "SMG", false},      {8, "Sniper", false},   {10, "MG", false},     {11, "RPG", false},
    {12, "Molotov", true},  {13, "Grenades", true}, {14, "C4", true},      {15, "Binocular", true},
    {16, "Medikit", true},
};
// This order is the second index of m_displayRefs, and RefreshDisplays builds its three flags in
// the same order; the two must change together.
constexpr const char* DisplaySuffixes[3] = {"Single", "Many", "ManySingle"};

// Searches direct children only and returns the first match. A null group gives null, so a scene
// without the rack needs no special case.
ZGEOM* ChildNamed(ZGEOM* group, const char* name) {
  ZBaseGeom* node = group ? group->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    ZGEOM* object = child->GetOwner();
    if (object && !std::strcmp(object->GetShownName(), name)) return object;
  }
  return nullptr;
}

}  // namespace

// The stock's book-keeping -----------------------------------------------------------------------------

void CWeaponStock::SetKnown(s32 kind, s32 amount) {
  // KindCount is the size of both arrays, so a kind outside 0 to 16 coming from a binding is
  // dropped before it can index them.
  if (kind < 0 || kind >= KindCount) return;
  m_known[kind] = true;
  m_knownAmount[kind] = amount;
}

const s32* CWeaponStock::UnlocksOf(s32 zone) {
  for (const UnlockRow& row : UnlockTable) {
    if (row.zone == zone) return row.kinds;
  }
  return NoKinds;
}

CWeaponStock::Entry* CWeaponStock::FindEntry(s32 kind) {
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].kind == kind) return &m_entries[i];
  }
  return nullptr;
}

const CWeaponStock::Entry* CWeaponStock::Find(s32 kind) const {
  return const_cast<CWeaponStock*>(this)->FindEntry(kind);
}

// The one way into the table. An unknown kind or one already present is ignored silently, so a
// kind never has two entries and the earliest caller decides its ammo and held flag. With one
// entry at most for each of the 17 kinds, the 20 places cannot run out.
void CWeaponStock::Add(const Entry& entry) {
  if (m_count < MaxEntries && IsKnown(entry.kind) && !FindEntry(entry.kind)) m_entries[m_count++] = entry;
}

void CWeaponStock::Remove(s32 kind) {
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].kind != kind) continue;
    // Closing the gap keeps the used entries contiguous from index 0 and in their order. Pointers
    // from FindEntry no longer point at the same entry afterwards.
    for (int j = i + 1; j < m_count; ++j) m_entries[j - 1] = m_entries[j];
    --m_count;
    return;
  }
}

void CWeaponStock::Unlock(const s32* zones, int count, s32 currentZone) {
  for (int z = 0; z < count; ++z) {
    for (const s32* kind = UnlocksOf(zones[z]); *kind; ++kind) {
      Add({*kind, KnownAmount(*kind), false});
      // Being new depends on the current zone, not on whether Add took the kind: one that the
      // starting list has already stocked is still announced.
      if (zones[z] != currentZone || !IsKnown(*kind)) continue;
      bool listed = false;
      for (int i = 0; i < m_newCount; ++i) listed |= m_newItems[i] == *kind;
      if (!listed && m_newCount < MaxNewItems) m_newItems[m_newCount++] = *kind;
    }
  }
}

// Runs after the stacks are in place, so an owned weapon whose kind is already stacked gets no
// held entry, and WriteHeld then leaves it out of the held table.
void CWeaponStock::AddHeld(const CHeldWeapons& held) {
  for (s32 kind : HeldOrder) {
    if (held.IsHeld(kind) && !FindEntry(kind)) Add({kind, held.Get(kind), true});
  }
}

void CWeaponStock::MergeCarried(s32 kind, s32* ammo, s32 maximum) {
  Entry* entry = FindEntry(kind);
  // A stack is not owned ammo: it stays in the stock and leaves the carried rounds as they are,
  // without applying the maximum.
  if (!entry || !entry->held) return;
  // Summed in 64 bits so that it cannot overflow before the limit applies. With 50 rounds carried,
  // 80 held and a maximum of 100 the result is 100, and the other 30 are lost.
  const s64 sum = s64(*ammo) + entry->ammo;
  *ammo = s32(sum > maximum ? maximum : sum);
  Remove(kind);
}

void CWeaponStock::WriteHeld(CHeldWeapons* held) const {
  // The table is rebuilt from nothing, so a weapon that was taken from the rack disappears from
  // it.
  held->Clear();
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].held) held->Set(m_entries[i].kind, m_entries[i].ammo);
  }
}

void CWeaponStock::Return(s32 kind, s32 ammo) {
  if (Entry* entry = FindEntry(kind)) {
    // A stack takes no rounds back. Take does not lower its ammo either, so it hands out the same
    // amount each time.
    if (entry->held) entry->ammo += ammo;
    return;
  }
  Add({kind, ammo, true});
}

void CWeaponStock::Stock(s32 kind, s32 ammo) { Add({kind, ammo, false}); }

bool CWeaponStock::Take(s32 kind, s32* ammo) {
  Entry* entry = FindEntry(kind);
  if (!entry) return false;
  *ammo = entry->ammo;
  // Removing shifts the later entries over this one, which is why the ammo is copied out
  // beforehand. A stack stays and can be taken again.
  if (entry->held) Remove(kind);
  return true;
}

// A stack always shows its pile and adds the loose piece while the hero does not carry the kind. A
// held entry shows its single piece under that same condition, and an unstocked kind shows
// nothing.
CWeaponStock::Display CWeaponStock::DisplayOf(s32 kind, s32 primary, s32 secondary) const {
  Display shown;
  const Entry* entry = Find(kind);
  if (!entry) return shown;
  const bool carried = kind == primary || kind == secondary;
  if (entry->held) {
    shown.single = !carried;
  } else {
    shown.many = true;
    shown.manySingle = !carried;
  }
  return shown;
}

s32 CWeaponStock::NearestCandidate(const PickupPoint* points, int count, const ZVec3& hero) const {
  s32 best = 0;
  // Starting at Reach with a strict comparison rules out a point at exactly 200 units. Points at
  // 150 and 120 units give the second; at equal distances the earlier one stays.
  float bestDistance = Reach;
  for (int i = 0; i < count; ++i) {
    const PickupPoint& point = points[i];
    // A point without a display has had no position filled in, and a kind that has left the stock
    // cannot be taken, so neither may compete.
    if (!point.present || !Find(point.kind)) continue;
    const float dx = point.position.x - hero.x, dy = point.position.y - hero.y,
                dz = point.position.z - hero.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = point.kind;
    }
  }
  return best;
}

// Needs the known amounts to be set first, because KnownAmount gives 0 for a kind not yet known
// and the default weapon would then come without rounds.
void ApplyDefaultWeapons(char area, bool firstVisit, CPlayerInventory* inventory, const CWeaponStock& stock) {
  s32 primary = 0, primaryAmmo = 0, secondary = 0, secondaryAmmo = 0;
  inventory->GetPrimaryWeapon(&primary, &primaryAmmo);
  inventory->GetSecondaryWeapon(&secondary, &secondaryAmmo);
  // Every secondary default carries the Magnum's amount.
  const s32 secondaryDefaultAmmo = stock.KnownAmount(3);
  if (area == '2') {
    if (secondary == 0) inventory->SetSecondaryWeapon(4, secondaryDefaultAmmo);
    return;
  }
  s32 kind = 0;
  switch (area) {
    case '3':
    case '7':
      kind = 5;
      break;
    case '4':
      kind = 6;
      break;
    case '5':
      kind = 8;
      break;
    case '8':
      kind = 7;
      break;
    default:
      return;
  }
  // Only the first visit to area 5 overrides what the hero carries; later visits follow the
  // empty-slot rule below with kind 8.
  if (area == '5' && firstVisit) {
    inventory->SetPrimaryWeapon(8, stock.KnownAmount(8));
    inventory->SetSecondaryWeapon(3, secondaryDefaultAmmo);
    return;
  }
  // A hero who already has a primary gets no secondary default either. Area 2 is the one that
  // looks at the secondary slot by itself.
  if (primary != 0) return;
  inventory->SetPrimaryWeapon(kind, stock.KnownAmount(kind));
  if (secondary == 0) inventory->SetSecondaryWeapon(3, secondaryDefaultAmmo);
}

// The routine ---------------------------------------------------------------------------------------------

void ZInventorySelector::OnInit() {
  CBaseWindow::OnInit();
  PublishWindow("InventorySelector");
  FindDisplays();
}

void ZInventorySelector::FindDisplays() {
  ZGEOM* rack = ZLWGameData::FindNamed("WeaponStock");
  for (const DisplayNames& names : Displays) {
    for (int which = 0; which < 3; ++which) {
      // For an item the same name is looked up three times, so all three places of its row refer
      // to one geom.
      const std::string name = std::string(names.stem) + (names.item ? "Many" : DisplaySuffixes[which]);
      m_displayRefs[names.kind][which] = ZGEOM::RefOf(ChildNamed(rack, name.c_str()));
    }
  }
  for (int i = 0; i < MaxPickupPoints; ++i) {
    m_pointKinds[i] = PointKinds[i];
    // Points begin at the single display; OnStart moves those of stacked kinds to the pile.
    m_pointRefs[i] = m_displayRefs[PointKinds[i]][0];
  }
}

// Only the kind is checked here; the caller must keep which within 0 to 2.
ZGEOM* ZInventorySelector::DisplayGeom(s32 kind, int which) const {
  return kind >= 0 && kind < CWeaponStock::KindCount ? ZGEOM::GeomOf(m_displayRefs[kind][which]) : nullptr;
}

void ZInventorySelector::OnStart() {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  CPlayerProfile* profile = controller->GetProfile();
  CPlayerInventory* inventory = profile->GetInventory();
  // This has to come before anything is stocked: Add refuses a kind that has not been marked
  // known, so the steps below would otherwise leave the rack empty.
  m_allItems.BuildFromScene();
  for (s32 i = 0; i < m_allItems.Count(); ++i) {
    if (const CInventoryBinding* binding = m_allItems.GetAt(i))
      m_stock.SetKnown(binding->kind, binding->amount);
  }
  StockStartingList();
  const char* level = controller->GetLevelName();
  // The third character of the level name is the area digit, as the 5 in C05A. A missing or
  // shorter name gives 0, for which no defaults exist.
  const char area = level && std::strlen(level) >= 3 ? level[2] : 0;
  ApplyDefaultWeapons(area, profile->IsFirstTimeInZone(), inventory, m_stock);

  s32 zones[6] = {};
  profile->ListCompletedZones(level, zones);
  const char* current = profile->GetStats()->GetCurrentArea();
  s32 currentZone = -1;
  // Builds the number form used by UnlockTable: 4 and C give 4 * 10 + 3 = 43. Without a current
  // area it stays -1, which no row has, so nothing is announced.
  if (current && current[0] && current[1]) currentZone = (current[0] - '0') * 10 + (current[1] - 'A' + 1);
  // The sixth element holds the number of zones listed before it. Limiting it to 5 keeps the count
  // itself from being read as a zone.
  m_stock.Unlock(zones, zones[5] < 5 ? zones[5] : 5, currentZone);
  m_stock.AddHeld(inventory->GetHeldWeapons());

  CItemCounts counts = inventory->GetItemCounts();
  // An item kind that neither the starting list nor an unlock has put on the rack loses its count,
  // so the hero keeps only items this rack offers.
  for (s32 kind : {13, 12, 14, 16, 15}) {
    if (!m_stock.Find(kind)) counts.Set(kind, 0);
  }
  inventory->GetItemCounts() = counts;

  s32 kind = 0, ammo = 0;
  inventory->GetPrimaryWeapon(&kind, &ammo);
  // Merging sits between AddHeld and WriteHeld on purpose: the held entry must exist to give up
  // its rounds, and must be gone before the held table is written, or those rounds would count
  // twice.
  if (const CInventoryBinding* binding = m_allItems.FindByKind(kind)) {
    m_stock.MergeCarried(kind, &ammo, CarriedMaximum(*binding));
    inventory->SetPrimaryWeapon(kind, ammo);
  }
  inventory->GetSecondaryWeapon(&kind, &ammo);
  if (const CInventoryBinding* binding = m_allItems.FindByKind(kind)) {
    m_stock.MergeCarried(kind, &ammo, CarriedMaximum(*binding));
    inventory->SetSecondaryWeapon(kind, ammo);
  }
  m_stock.WriteHeld(&inventory->GetHeldWeapons());
  EnableFrameUpdates(true);
  for (int i = 0; i < MaxPickupPoints; ++i) {
    const CWeaponStock::Entry* entry = m_stock.Find(m_pointKinds[i]);
    // The single display of a stacked kind stays hidden, so its point moves to the pile. Doing
    // this once is enough, since Take and Return never turn a stack into a held entry or back.
    if (entry && !entry->held) m_pointRefs[i] = m_displayRefs[m_pointKinds[i]][1];
  }
  RefreshDisplays();
}

// Runs ahead of Unlock, so for a kind that is in both, the rounds of the starting list stand.
void ZInventorySelector::StockStartingList() {
  CInventoryInfoList listed;
  listed.BuildFromScene(AvailableListName);
  for (s32 i = 0; i < listed.Count(); ++i) {
    if (const CInventoryBinding* binding = listed.GetAt(i)) m_stock.Stock(binding->kind, binding->amount);
  }
}

s32 ZInventorySelector::CarriedMaximum(const CInventoryBinding& binding) {
  // A maximum of 120 with a 30-round magazine gives 150; a template that is no weapon adds
  // nothing. The 64-bit sum is capped so that a maximum near the top of s32 cannot wrap to a
  // negative limit.
  auto* weapon = dynamic_cast<ZItemTemplateWeapon*>(binding.GetTemplate());
  const s64 sum = s64(binding.maximum) + (weapon ? weapon->GetShotsPerMagazine() : 0);
  return s32(std::min<s64>(sum, 0x7FFFFFFF));
}

const char* ZInventorySelector::ShortNameKey(s32 kind) const {
  const CInventoryBinding* binding = m_allItems.FindByKind(kind);
  ZItemTemplate* itemTemplate = binding ? binding->GetTemplate() : nullptr;
  return itemTemplate ? itemTemplate->GetShownName() : "";
}

// Called once, after m_firstFrame has been cleared, so a hint that finds no display at that moment
// is not shown later.
void ZInventorySelector::AnnounceNewItems() {
  if (m_stock.NewCount() == 0) return;
  std::string text = LocalizedText("Menu/HelpText", "NewWeapon");
  text += "\n";
  for (int i = 0; i < m_stock.NewCount(); ++i) {
    if (i) text += ", ";
    text += LocalizedText("Items/ShortNames", ShortNameKey(m_stock.NewAt(i)));
  }
  text += "\n";
  ZLWHERO* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(LiveSceneRef("VanguardGround")));
  ZGameOSD* hud = hero ? hero->GetGameOSD() : nullptr;
  if (ZOnScreenDisplay* display = hud ? hud->GetDisplay() : nullptr) display->ShowHintBox(text.c_str(), 1);
}

void ZInventorySelector::OnFrameUpdate() {
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(LiveSceneRef("VanguardGround")));
  if (!hero) return;
  // The bridge needs the live hero, so it is bound on the first frame that finds him. This must
  // stay ahead of the GetWeapon call below.
  if (m_firstFrame) {
    m_firstFrame = false;
    m_bridge.SetData(hero, &m_allItems);
    AnnounceNewItems();
  }
  CWeaponStock::PickupPoint points[MaxPickupPoints];
  for (int i = 0; i < MaxPickupPoints; ++i) {
    ZGEOM* display = ZGEOM::GeomOf(m_pointRefs[i]);
    points[i].kind = m_pointKinds[i];
    points[i].present = display != nullptr;
    if (display) {
      ZMat3 mat;
      display->GetWorldMatPos(&mat, &points[i].position);
    }
  }
  ZMat3 mat;
  ZVec3 at;
  hero->GetWorldMatPos(&mat, &at);
  m_candidate = m_stock.NearestCandidate(points, MaxPickupPoints, at);
  if (!m_candidate) return;
  s32 carried = 0, rounds = 0;
  // The last argument selects the slot, true for the primary, so this asks for the weapon that the
  // candidate would replace.
  m_bridge.GetWeapon(&carried, &rounds, !IsSecondaryWeaponKind(m_candidate));
  if (carried == 0) {
    TakeCandidate();
    return;
  }
  // Also ends the offer after a take from a stack, which stays stocked and within reach.
  if (carried == m_candidate) return;
  hero->OfferContextAction(PickUpAction, PickUpActionValue, LocalizedText("Menu/UseActions", "PickUp"));
  ZInputActions* actions = EngineInputActions();
  ZActionMap* map = actions ? actions->FindActionMap("T1Control") : nullptr;
  ZInputActionBase* use = map ? map->FindAction("TapUse") : nullptr;
  // A non-null use was reached through actions, so actions needs no test of its own here.
  if (use && actions->IsActive(use)) TakeCandidate();
}

void ZInventorySelector::TakeCandidate() {
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(LiveSceneRef("VanguardGround")));
  if (!hero || !m_candidate) return;
  const bool primary = !IsSecondaryWeaponKind(m_candidate);
  // A movement may have put one of the hero's items into his hand for a while; the hand is about
  // to be emptied, so it is noted now.
  ZItem* tempItem = (hero->GetHideReasons() & ZLWHERO::HideTempItem) ? hero->GetFirstHandItem() : nullptr;
  // The swap starts from empty hands: whatever the hero was doing with them is dropped.
  hero->CancelHandAction();
  s32 carried = 0, rounds = 0;
  // Kind and rounds are noted while the hero still has the weapon, because Return needs them after
  // it has gone.
  m_bridge.GetWeapon(&carried, &rounds, primary);
  ZItem* weapon = carried ? hero->FindInventoryItem(carried) : nullptr;
  const bool dropTemp = weapon && weapon == tempItem;
  if (dropTemp) {
    // The weapon going back is that temporary item: the hero drops it, which also takes it out of
    // his inventory. The drop ends here, before the new weapon comes into the hand, so that a drop
    // still running cannot let go of the new one.
    hero->DropItem(weapon);
    if (hero->GetHandActionType() == HANDACTION_DROP_R) hero->HandActionCallback();
  } else if (weapon) {
    PutBackOnTheRack(hero, weapon);
  }
  hero->EmptyHands();
  if (carried) m_stock.Return(carried, rounds);
  s32 ammo = 0;
  if (m_stock.Take(m_candidate, &ammo)) GiveTaken(hero, ammo);
  if (ZGameOSD* hud = hero->GetGameOSD()) {
    hud->ShowNotice(LocalizedText("Items/ShortNames", ShortNameKey(m_candidate)), ZLWHERO::NoticeColour, 0);
    hud->ShowInventoryItem();
  }
  // The profile goes first: RefreshDisplays takes the carried kinds from its inventory, so the
  // other order would show the rack as it was before the swap.
  WriteProfile();
  RefreshDisplays();
}

void ZInventorySelector::PutBackOnTheRack(ZLWHERO* hero, ZItem* weapon) {
  // Emptying the hands puts a two-handed weapon down with the drop's animation, whose end would let
  // the weapon fall to the floor and take it out of the inventory a second time: the weapon leaves
  // the hand at once instead.
  if (weapon == hero->GetFirstHandItem()) {
    hero->DeleteFirstHandItem();
    return;
  }
  if (weapon == hero->GetSecondHandItem()) {
    hero->DeleteSecondHandItem();
    return;
  }
  // Leaving its owner takes it out of the hero's inventory ("MSG_REMOVEITEMFROMINVENTORY").
  const u32 ref = ZGEOM::RefOf(weapon);
  weapon->AttachToOwner(0, nullptr, true);
  // Detaching may already have destroyed the item, which the pointer cannot tell; the reference
  // noted beforehand decides whether there is still something to delete.
  if (ZGEOM::RefAlive(ref)) delete weapon;
}

void ZInventorySelector::GiveTaken(ZLWHERO* hero, s32 ammo) {
  if (m_candidate != LauncherKind) {
    m_bridge.GiveWeapon(m_candidate, ammo, true, false);
    return;
  }
  // The launcher keeps its whole stock in the weapon itself, not as a magazine and a reserve.
  m_bridge.GiveWeapon(m_candidate, 0, true, false);
  // The weapon is looked up only after GiveWeapon has run, and it gets its real rounds in place of
  // the 0 passed there.
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(hero->FindInventoryItem(m_candidate)))
    weapon->SetAmmoLeft(ammo);
}

void ZInventorySelector::WriteProfile() {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  CPlayerInventory* inventory = controller->GetProfile()->GetInventory();
  s32 kind = 0, rounds = 0;
  m_bridge.GetWeapon(&kind, &rounds, true);
  inventory->SetPrimaryWeapon(kind, rounds);
  m_bridge.GetWeapon(&kind, &rounds, false);
  inventory->SetSecondaryWeapon(kind, rounds);
  m_stock.WriteHeld(&inventory->GetHeldWeapons());
}

// Hides every display and then shows what the stock asks for, so the result does not depend on the
// state before. Without a controller no kind counts as carried.
void ZInventorySelector::RefreshDisplays() {
  for (const DisplayNames& names : Displays) {
    for (int which = 0; which < 3; ++which) {
      if (ZGEOM* display = DisplayGeom(names.kind, which)) display->SetHidden(true);
    }
  }
  s32 primary = 0, secondary = 0, rounds = 0;
  if (ZLWLevelController* controller = LevelController()) {
    controller->GetProfile()->GetInventory()->GetPrimaryWeapon(&primary, &rounds);
    controller->GetProfile()->GetInventory()->GetSecondaryWeapon(&secondary, &rounds);
  }
  for (int i = 0; i < m_stock.Count(); ++i) {
    const s32 kind = m_stock.At(i).kind;
    const CWeaponStock::Display shown = m_stock.DisplayOf(kind, primary, secondary);
    const bool on[3] = {shown.single, shown.many, shown.manySingle};
    for (int which = 0; which < 3; ++which) {
      // This loop only reveals. An item's three places share one geom, so hiding on a false flag
      // could undo the true flag before it.
      if (ZGEOM* display = DisplayGeom(kind, which); display && on[which]) display->SetHidden(false);
    }
  }
}
