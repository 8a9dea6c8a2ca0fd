// The carried inventory part of the profile.
#include "LWBackground/cplayerinventory.h"

#include <initializer_list>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/zlwinventorybridge.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/system/zsyscom.h"

namespace {

// The slots' kinds in the stored order.
constexpr s32 SlotKinds[CHeldWeapons::Slots] = {3, 5, 6, 7, 8, 11, 4, 10};
// The counts in the order they are copied and given.
constexpr s32 CountKinds[] = {INVKIND_GRENADE_13, INVKIND_GRENADE_12, INVKIND_ITEM_14, INVKIND_ITEM_16,
                              INVKIND_ITEM_15};

}  // namespace

bool IsSecondaryWeaponKind(s32 kind) { return kind == 3 || kind == 4; }

bool IsPrimaryWeaponKind(s32 kind) { return (kind >= 5 && kind <= 8) || kind == 10 || kind == 11; }

// Counts --------------------------------------------------------------------------------------------------

s32 CItemCounts::Get(s32 kind) const {
  switch (kind) {
    case INVKIND_ITEM_14:
      return count14;
    case INVKIND_ITEM_16:
      return count16;
    case INVKIND_GRENADE_13:
      return count13;
    case INVKIND_GRENADE_12:
      return count12;
    case INVKIND_ITEM_15:
      return has15;
    default:
      return 0;
  }
}

void CItemCounts::Set(s32 kind, s32 value) {
  switch (kind) {
    case INVKIND_ITEM_14:
      count14 = value;
      break;
    case INVKIND_ITEM_16:
      count16 = value;
      break;
    case INVKIND_GRENADE_13:
      count13 = value;
      break;
    case INVKIND_GRENADE_12:
      count12 = value;
      break;
    case INVKIND_ITEM_15:
      has15 = value != 0 ? 1 : 0;
      break;
    default:
      break;
  }
}

// Held weapons --------------------------------------------------------------------------------------------

int CHeldWeapons::SlotOfKind(s32 kind) {
  for (int slot = 0; slot < Slots; ++slot) {
    if (SlotKinds[slot] == kind) return slot;
  }
  return Slots;
}

s32 CHeldWeapons::KindOfSlot(int slot) { return slot >= 0 && slot < Slots ? SlotKinds[slot] : 0; }

void CHeldWeapons::Set(s32 kind, s32 value) {
  const int slot = SlotOfKind(kind);
  if (slot == Slots) return;
  if (held[slot] == 0) amount[slot] = 0;
  // Amounts come from stored records: a damaged one wraps rather than overflowing.
  amount[slot] = s32(u32(amount[slot]) + u32(value));
  held[slot] = 1;
}

bool CHeldWeapons::IsHeld(s32 kind) const {
  const int slot = SlotOfKind(kind);
  return slot < Slots && held[slot] != 0;
}

s32 CHeldWeapons::Get(s32 kind) const {
  const int slot = SlotOfKind(kind);
  return slot < Slots ? amount[slot] : 0;
}

// The part ------------------------------------------------------------------------------------------------

void CPlayerInventory::Clear() {
  m_counts.Clear();
  SetPrimaryWeapon(0, 0);
  SetSecondaryWeapon(0, 0);
  m_held.Clear();
}

bool CPlayerInventory::HasKind(s32 kind) const {
  if (kind == INVKIND_NONE) return false;
  return kind == m_primaryKind || kind == m_secondaryKind || m_counts.Get(kind) != 0;
}

void CPlayerInventory::CopyItemCounts(const CItemCounts& counts) {
  for (s32 kind : CountKinds) {
    if (counts.Get(kind) != 0) m_counts.Set(kind, counts.Get(kind));
  }
}

bool CPlayerInventory::PutDataIntoBuffer(CProfileBuffer* buffer) {
  m_version = CurrentVersion;
  buffer->PutInt(m_version);
  buffer->PutInt(m_primaryKind);
  buffer->PutInt(m_primaryRounds);
  buffer->PutInt(m_secondaryKind);
  buffer->PutInt(m_secondaryRounds);
  for (s32 kind : {INVKIND_GRENADE_13, INVKIND_GRENADE_12, INVKIND_ITEM_14, INVKIND_ITEM_16})
    buffer->PutInt(m_counts.Get(kind));
  for (int slot = 0; slot < CHeldWeapons::Slots; ++slot) {
    buffer->PutInt(m_held.held[slot]);
    buffer->PutInt(m_held.amount[slot]);
  }
  buffer->PutInt(m_counts.has15);
  return !buffer->HasError();
}

bool CPlayerInventory::TakeDataOutOfBuffer(CProfileBuffer* buffer) {
  if (!buffer->GetInt(&m_version)) return false;
  if (m_version != CurrentVersion) {
    ZLOG("CPlayerInventory::TakeDataOutOfBuffer, can not load data, unsupported save version: %d", m_version);
    return !buffer->HasError();
  }
  buffer->GetInt(&m_primaryKind);
  buffer->GetInt(&m_primaryRounds);
  buffer->GetInt(&m_secondaryKind);
  buffer->GetInt(&m_secondaryRounds);
  for (s32 kind : {INVKIND_GRENADE_13, INVKIND_GRENADE_12, INVKIND_ITEM_14, INVKIND_ITEM_16}) {
    s32 count;
    if (buffer->GetInt(&count)) m_counts.Set(kind, count);
  }
  for (int slot = 0; slot < CHeldWeapons::Slots; ++slot) {
    s32 held = 0;
    s32 amount = 0;
    buffer->GetInt(&held);
    buffer->GetInt(&amount);
    // Entries stored as not held leave the slot as it is; held ones add to it.
    if (held != 0) m_held.Set(CHeldWeapons::KindOfSlot(slot), amount);
  }
  s32 has15;
  if (buffer->GetInt(&has15)) m_counts.Set(INVKIND_ITEM_15, has15);
  return !buffer->HasError();
}

// Giving to the hero ----------------------------------------------------------------------------------------

void CPlayerInventory::GiveToHero(bool takeInHand) {
  CInventoryInfoList list;
  list.BuildFromScene();
  ZLWInventoryBridge bridge;
  bridge.SetData(VanguardGround(), &list);
  GiveTo(&bridge, takeInHand);
}

void CPlayerInventory::GiveTo(ZLWInventoryBridge* bridge, bool takeInHand) const {
  // Grenades are weapons whose rounds are the count. None held gives no empty grenade, which would
  // stand before the next one picked up and read as the kind's count.
  for (s32 kind : {INVKIND_GRENADE_13, INVKIND_GRENADE_12}) {
    if (m_counts.Get(kind) > 0) bridge->GiveWeapon(kind, m_counts.Get(kind), false, false);
  }
  bridge->GiveItems(INVKIND_ITEM_14, m_counts.count14);
  bridge->GiveItems(INVKIND_ITEM_16, m_counts.count16);
  bridge->GiveItems(INVKIND_ITEM_15, m_counts.has15);
  // A level may arm its hero itself, for a start without a profile: a stored weapon of a kind he
  // already carries goes into that weapon rather than making him a second one.
  bridge->GiveWeaponOnce(m_primaryKind, m_primaryRounds, takeInHand);
  bridge->GiveWeaponOnce(m_secondaryKind, m_secondaryRounds, takeInHand);
  bridge->GiveWeaponOnce(INVKIND_BARE_HANDS, 0, takeInHand);
}
