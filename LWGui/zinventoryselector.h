// The weapon stock of a hub: a rack of weapon and item displays (children of "WeaponStock") from
// which the hero picks his weapons. It never opens a window; the routine watches the hero each
// frame. The zones the player has completed unlock kinds; weapons he owns show as single pieces,
// the others as stacks. Walking near a weapon he does not carry offers the pick-up (taken at once
// when its hand slot is empty); taking it swaps the weapon of that slot, which goes back to the
// rack. Every change is written into the profile's inventory at once.
//
// CWeaponStock is the rack's book-keeping, free of the scene; ZInventorySelector ties it to the
// displays, the hero and the profile. Its tables are bounded: at most MaxEntries entries and
// MaxPickupPoints pickup points.
#pragma once

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/cplayerinventory.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "LWGui/cbasewindow.h"
#include "engine/zstdlib/zvec3.h"

class ZItem;
class ZLWHERO;

class CWeaponStock {
 public:
  static constexpr int MaxEntries = 20;
  static constexpr s32 KindCount = 17;
  static constexpr int MaxNewItems = 16;
  // Pick-up reach in world units: a point at this distance or farther is out of reach.
  static constexpr float Reach = 200.0f;

  struct Entry {
    s32 kind = 0;
    s32 ammo = 0;
    bool held = false;
  };
  struct Display {
    bool single = false, many = false, manySingle = false;
  };
  struct PickupPoint {
    ZVec3 position;
    s32 kind = 0;
    bool present = false;  // the point has a display
  };

  // The level's kinds (allItems) with their amounts; other kinds are never stocked.
  void SetKnown(s32 kind, s32 amount);
  bool IsKnown(s32 kind) const { return kind >= 0 && kind < KindCount && m_known[kind]; }
  s32 KnownAmount(s32 kind) const { return IsKnown(kind) ? m_knownAmount[kind] : 0; }

  // The kinds a completed zone number (area digit x 10 + letter index) unlocks, 0-terminated.
  static const s32* UnlocksOf(s32 zone);
  // Adds the unlocked kinds of each zone; those of the current zone are also new.
  void Unlock(const s32* zones, int count, s32 currentZone);
  // Owned weapons of the table missing from the stock join it as held entries.
  void AddHeld(const CHeldWeapons& held);
  // A held entry of the carried weapon's kind is merged into it (its ammo added, limited to the
  // maximum) and leaves the stock.
  void MergeCarried(s32 kind, s32* ammo, s32 maximum);
  // The held table from the held entries.
  void WriteHeld(CHeldWeapons* held) const;
  // A kind of the level's starting list joins as a stack with its rounds (once, when known).
  void Stock(s32 kind, s32 ammo);
  // A weapon put back: a held entry gets the ammo, a missing kind joins as held.
  void Return(s32 kind, s32 ammo);
  // The entry's ammo for a weapon taken; a held entry leaves the stock. False when not stocked.
  bool Take(s32 kind, s32* ammo);

  // The displays the kind shows with the hero carrying the two kinds.
  Display DisplayOf(s32 kind, s32 primary, s32 secondary) const;
  // The stocked kind of the nearest present point nearer than Reach; 0 for none.
  s32 NearestCandidate(const PickupPoint* points, int count, const ZVec3& hero) const;

  const Entry* Find(s32 kind) const;
  int Count() const { return m_count; }
  const Entry& At(int i) const { return m_entries[i]; }
  int NewCount() const { return m_newCount; }
  s32 NewAt(int i) const { return m_newItems[i]; }

 private:
  Entry* FindEntry(s32 kind);
  void Add(const Entry& entry);
  void Remove(s32 kind);

  bool m_known[KindCount] = {};
  s32 m_knownAmount[KindCount] = {};
  Entry m_entries[MaxEntries];
  int m_count = 0;
  s32 m_newItems[MaxNewItems] = {};
  int m_newCount = 0;
};

// The area defaults of the carried weapons: by the area digit, the kinds given when a slot is
// empty (area 5's first visit replaces both). A default's rounds are the stock's known amount of its
// kind; a secondary default takes the Magnum's (kind 3).
void ApplyDefaultWeapons(char area, bool firstVisit, CPlayerInventory* inventory, const CWeaponStock& stock);

class ZInventorySelector : public CBaseWindow {
 public:
  static constexpr int MaxPickupPoints = 8;
  static constexpr s32 PickUpAction = 17;
  static constexpr float PickUpActionValue = 300.0f;
  // The rocket launcher: taken with the stock entry's rounds all in the weapon.
  static constexpr s32 LauncherKind = 11;
  // The scene value naming the list geom of the bindings the rack starts with, before the unlocks.
  static constexpr const char* AvailableListName = "rZListAvailibleItems";

  // The most rounds a carried weapon keeps when its owned stock merges into it: what the hero may
  // hold of the kind, plus a loaded magazine.
  static s32 CarriedMaximum(const CInventoryBinding& binding);

  void ReadRoutineProperties(ZGEOM*, DBREAD*) override {}
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;

  // Swaps the candidate in: the carried weapon of its slot back to the stock, the candidate into
  // the hero's hand, the profile rewritten.
  void TakeCandidate();
  void RefreshDisplays();

  const CWeaponStock& GetStock() const { return m_stock; }
  s32 GetCandidate() const { return m_candidate; }

 private:
  void FindDisplays();
  // The kinds of the level's starting list join the stock.
  void StockStartingList();
  // The carried weapon going back to the stock leaves the hero: out of his hands and inventory at
  // once, and gone (the rack's display stands for it now).
  static void PutBackOnTheRack(ZLWHERO* hero, ZItem* weapon);
  // The candidate into the hero's inventory and hand with the stock entry's rounds.
  void GiveTaken(ZLWHERO* hero, s32 ammo);
  void WriteProfile();
  void AnnounceNewItems();
  // The item name of the kind's template, the key of its short name; empty without one.
  const char* ShortNameKey(s32 kind) const;
  ZGEOM* DisplayGeom(s32 kind, int which) const;

  CWeaponStock m_stock;
  CInventoryInfoList m_allItems;
  ZLWInventoryBridge m_bridge;
  u32 m_displayRefs[CWeaponStock::KindCount][3] = {};
  u32 m_pointRefs[MaxPickupPoints] = {};
  s32 m_pointKinds[MaxPickupPoints] = {};
  s32 m_candidate = 0;
  bool m_firstFrame = true;
};
