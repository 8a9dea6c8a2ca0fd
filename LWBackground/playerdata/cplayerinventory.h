// The carried inventory of the player profile: the primary and secondary weapon with their rounds,
// the counts of the grenade and item kinds, and the table of weapons the player has collected. It
// is filled from the hero when a level is left and given back to the next level's hero through
// the inventory bridge. Stored in bytes 512-639 of the profile record.
//
// Kinds are the codes the level's inventory bindings give to item templates: weapons 3-8, 10 and
// 11 (3 and 4 secondary), grenades 12 and 13, items 14, 15 and 16 (15 is held at most once).
//
// Stored layout of version 1 (104 bytes, 4-byte little-endian integers): version, primary kind,
// primary rounds, secondary kind, secondary rounds, counts 13, 12, 14 and 16, the held table as
// (flag, amount) for the kinds 3, 5, 6, 7, 8, 11, 4, 10, and the kind-15 flag. A load adds the
// stored amounts of held weapons to the table (entries stored as not held are skipped), so the
// profile clears the part before it loads a whole record.
#pragma once

#include "LWBackground/cprofilebuffer.h"

class ZLWInventoryBridge;

// Kind codes of the inventory bindings.
enum CInventoryKind : s32 {
  INVKIND_NONE = 0,
  INVKIND_BARE_HANDS = 1,
  INVKIND_GRENADE_12 = 12,
  INVKIND_GRENADE_13 = 13,
  INVKIND_ITEM_14 = 14,
  INVKIND_ITEM_15 = 15,
  INVKIND_ITEM_16 = 16,
};

// Whether the kind is a secondary weapon (3, 4) or a primary one (5-8, 10, 11).
bool IsSecondaryWeaponKind(s32 kind);
bool IsPrimaryWeaponKind(s32 kind);

// The counts of the grenade and item kinds; kind 15 is a flag.
struct CItemCounts {
  s32 count14 = 0;
  s32 count16 = 0;
  s32 count13 = 0;
  s32 count12 = 0;
  u8 has15 = 0;

  void Clear() { *this = CItemCounts(); }
  // The count of kinds 12, 13, 14 and 16, the flag (0 or 1) of 15; 0 for other kinds.
  s32 Get(s32 kind) const;
  // Sets the count of kinds 12, 13, 14 and 16; for 15 the flag becomes value != 0; other kinds
  // are ignored.
  void Set(s32 kind, s32 value);
  void CopyTo(CItemCounts* destination) const { *destination = *this; }
};

// The collected weapons: a held flag and an amount per weapon kind, in slots 0-7 for the kinds
// 3, 5, 6, 7, 8, 11, 4, 10 (the stored order).
struct CHeldWeapons {
  static constexpr int Slots = 8;
  s32 held[Slots] = {};
  s32 amount[Slots] = {};

  // The slot of the weapon kind; Slots for a kind without one.
  static int SlotOfKind(s32 kind);
  // The kind of a slot; 0 past the end.
  static s32 KindOfSlot(int slot);
  // Marks the kind held and adds the amount (a slot not held before starts from 0). A kind without
  // a slot is ignored.
  void Set(s32 kind, s32 value);
  bool IsHeld(s32 kind) const;
  // The amount of the kind; 0 for a kind without a slot.
  s32 Get(s32 kind) const;
  void Clear() { *this = CHeldWeapons(); }
};

class CPlayerInventory : public CProfileSubClass {
 public:
  static constexpr s32 CurrentVersion = 1;
  static constexpr s32 StoredSize = 104;

  CPlayerInventory() = default;

  bool PutDataIntoBuffer(CProfileBuffer* buffer) override;
  // Reads version 1; another version is logged and changes nothing but the version.
  bool TakeDataOutOfBuffer(CProfileBuffer* buffer) override;

  // Counts, both weapon slots and the held table to zero (when the player leaves a level for the
  // next one).
  void Clear();

  void GetPrimaryWeapon(s32* kind, s32* rounds) const {
    *kind = m_primaryKind;
    *rounds = m_primaryRounds;
  }
  void GetSecondaryWeapon(s32* kind, s32* rounds) const {
    *kind = m_secondaryKind;
    *rounds = m_secondaryRounds;
  }
  void SetPrimaryWeapon(s32 kind, s32 rounds) {
    m_primaryKind = kind;
    m_primaryRounds = rounds;
  }
  void SetSecondaryWeapon(s32 kind, s32 rounds) {
    m_secondaryKind = kind;
    m_secondaryRounds = rounds;
  }

  // Whether the kind is in a weapon slot or has a count (kind 0, an empty slot, never is).
  bool HasKind(s32 kind) const;
  // Every non-zero count of the record (kinds 13, 12, 14, 16, 15) is set; zeros clear nothing.
  void CopyItemCounts(const CItemCounts& counts);
  CItemCounts& GetItemCounts() { return m_counts; }
  const CItemCounts& GetItemCounts() const { return m_counts; }
  CHeldWeapons& GetHeldWeapons() { return m_held; }
  const CHeldWeapons& GetHeldWeapons() const { return m_held; }

  // Gives the inventory to the scene's player object "VanguardGround" through a bridge over the
  // scene's inventory bindings (scene value "ZListInventoryBinding").
  void GiveToHero(bool takeInHand);
  // The same through a bound bridge: grenades 13 and 12 that are held as weapons (not taken in
  // hand), items 14,
  // 16 and 15, the primary and the secondary weapon and the bare-hands weapon (kind 1, no rounds),
  // these three with the take-in-hand flag. A kind without binding gives nothing.
  void GiveTo(ZLWInventoryBridge* bridge, bool takeInHand) const;

 private:
  s32 m_primaryKind = 0;
  s32 m_secondaryKind = 0;
  s32 m_primaryRounds = 0;
  s32 m_secondaryRounds = 0;
  CItemCounts m_counts;
  CHeldWeapons m_held;
};
