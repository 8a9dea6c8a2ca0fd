// The carried inventory part: the counts and held-weapon records, the 104-byte record, the adding
// load of the held table and the unknown version.
#include "LWBackground/cplayerinventory.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/lwbackground/profiletestsupport.h"

namespace {

// Fill leaves kind 6 with 90 rounds as primary, kind 4 with 16 as secondary, five item counts and
// held kinds 6 and 10. Tests that start from an empty part skip it.
class PlayerInventoryTest : public ProfileTest {
 protected:
  // A part with weapons, counts and two collected weapons.
  void Fill() {
    inventory.SetPrimaryWeapon(6, 90);
    inventory.SetSecondaryWeapon(4, 16);
    CItemCounts counts;
    counts.Set(13, 2);
    counts.Set(12, 3);
    counts.Set(14, 1);
    counts.Set(16, 5);
    counts.Set(15, 1);
    // The counts go in through a separate CItemCounts because CopyItemCounts merges: it takes over
    // the non-zero values and leaves the others as they were.
    inventory.CopyItemCounts(counts);
    inventory.GetHeldWeapons().Set(6, 30);
    inventory.GetHeldWeapons().Set(10, 7);
  }
  CPlayerInventory inventory;
};

TEST(ItemCountsTest, KindFifteenIsAFlagAndOtherKindsAreIgnored) {
  CItemCounts counts;
  counts.Set(15, 7);
  EXPECT_EQ(counts.has15, 1);
  EXPECT_EQ(counts.Get(15), 1);
  counts.Set(9, 4);
  EXPECT_EQ(counts.Get(9), 0);
  counts.Set(16, 8);
  CItemCounts copy;
  counts.CopyTo(&copy);
  EXPECT_EQ(copy.Get(16), 8);
  copy.Clear();
  EXPECT_EQ(copy.Get(16), 0);
  EXPECT_EQ(copy.Get(15), 0);
}

TEST(HeldWeaponsTest, SlotsFollowTheStoredKindOrderAndASlotStartsFromZeroWhenTaken) {
  const s32 kinds[] = {3, 5, 6, 7, 8, 11, 4, 10};
  for (int slot = 0; slot < CHeldWeapons::Slots; ++slot)
    EXPECT_EQ(CHeldWeapons::SlotOfKind(kinds[slot]), slot);
  // An unknown kind gives Slots, one past the last index, so a caller has to compare the result
  // before indexing with it.
  EXPECT_EQ(CHeldWeapons::SlotOfKind(9), CHeldWeapons::Slots);
  CHeldWeapons held;
  // Kind 6 lies in slot 2. Since that slot is not held, the first Set must give 10 rather than 65;
  // once it is held, the next Set adds, 10 + 5 = 15.
  held.amount[2] = 55;  // left over, not held
  held.Set(6, 10);
  EXPECT_TRUE(held.IsHeld(6));
  EXPECT_EQ(held.Get(6), 10);
  held.Set(6, 5);
  EXPECT_EQ(held.Get(6), 15);
  held.Set(9, 5);
  EXPECT_FALSE(held.IsHeld(9));
  EXPECT_EQ(held.Get(9), 0);
}

TEST_F(PlayerInventoryTest, TheRecordMatchesTheStoredLayout) {
  Fill();
  std::vector<u8> golden;
  // The words are the version, the primary pair, the secondary pair, then the counts of kinds 13,
  // 12, 14 and 16. The flag of kind 15 is stored apart, after the held table.
  for (u32 value : {1u, 6u, 90u, 4u, 16u, 2u, 3u, 1u, 5u}) AppendLE32(&golden, value);
  // Held table in the kind order 3, 5, 6, 7, 8, 11, 4, 10: kind 6 and kind 10.
  for (int slot = 0; slot < CHeldWeapons::Slots; ++slot) {
    AppendLE32(&golden, slot == 2 || slot == 7 ? 1 : 0);
    AppendLE32(&golden, slot == 2 ? 30 : slot == 7 ? 7 : 0);
  }
  AppendLE32(&golden, 1);
  // Nine words make 36 bytes, eight held slots of two words 64, and the closing flag 4, together
  // 104.
  ASSERT_EQ(golden.size(), size_t(CPlayerInventory::StoredSize));
  bool result = false;
  EXPECT_EQ(Put(&inventory, 128, &result), golden);
  EXPECT_TRUE(result);
  EXPECT_EQ(inventory.GetVersion(), 1);

  CPlayerInventory loaded;
  // Loading adds to the held amounts, so the round trip gives equal bytes here because the
  // receiving part starts empty.
  EXPECT_TRUE(Take(&loaded, golden));
  EXPECT_EQ(Put(&loaded, 128), golden);
}

TEST_F(PlayerInventoryTest, LoadingAddsHeldAmountsAndSkipsEntriesStoredAsNotHeld) {
  CPlayerInventory stored;
  stored.GetHeldWeapons().Set(6, 30);
  // The stored table holds kind 6 alone. Loading it over 10 gives 40, while kind 3, stored as not
  // held, keeps its own 4.
  std::vector<u8> bytes = Put(&stored, 128);
  inventory.GetHeldWeapons().Set(6, 10);
  inventory.GetHeldWeapons().Set(3, 4);
  EXPECT_TRUE(Take(&inventory, bytes));
  EXPECT_EQ(inventory.GetHeldWeapons().Get(6), 40);
  EXPECT_TRUE(inventory.GetHeldWeapons().IsHeld(3));
  EXPECT_EQ(inventory.GetHeldWeapons().Get(3), 4);
}

TEST_F(PlayerInventoryTest, CopyingCountsSetsOnlyNonZeroValues) {
  Fill();
  CItemCounts counts;
  counts.Set(16, 2);
  inventory.CopyItemCounts(counts);
  EXPECT_EQ(inventory.GetItemCounts().Get(12), 3);
  EXPECT_EQ(inventory.GetItemCounts().Get(15), 1);
  EXPECT_EQ(inventory.GetItemCounts().Get(16), 2);
}

TEST_F(PlayerInventoryTest, HasKindCoversWeaponSlotsAndCountsButNotAnEmptySlot) {
  EXPECT_FALSE(inventory.HasKind(0)) << "kind 0 names an empty slot";
  EXPECT_FALSE(inventory.HasKind(15));
  CItemCounts counts;
  counts.Set(15, 7);
  inventory.CopyItemCounts(counts);
  EXPECT_TRUE(inventory.HasKind(15));
  EXPECT_EQ(inventory.GetItemCounts().has15, 1);
  // A slot counts by its kind, not its rounds: kind 3 is there even with 0 rounds.
  inventory.SetSecondaryWeapon(3, 0);
  EXPECT_TRUE(inventory.HasKind(3));
  EXPECT_FALSE(inventory.HasKind(4));
}

TEST_F(PlayerInventoryTest, ClearEmptiesSlotsCountsAndTheHeldTable) {
  Fill();
  inventory.Clear();
  std::vector<u8> bytes = Put(&inventory, 128);
  ASSERT_EQ(bytes.size(), size_t(CPlayerInventory::StoredSize));
  // The first four bytes are the version, which Clear leaves in place; the remaining 100 must be
  // zero.
  EXPECT_EQ(std::vector<u8>(bytes.begin() + 4, bytes.end()), std::vector<u8>(100, 0));
}

TEST_F(PlayerInventoryTest, AnUnknownVersionIsLoggedAndKeepsTheFields) {
  Fill();
  CPlayerInventory other;
  other.SetPrimaryWeapon(8, 1);
  std::vector<u8> bytes = Put(&other, 128);
  // The version is little-endian, so its first byte alone turns it into 2. The load still answers
  // true: the result tells that the slice was long enough, and the log tells of the version.
  bytes[0] = 2;
  EXPECT_TRUE(Take(&inventory, bytes));
  s32 kind = 0, rounds = 0;
  inventory.GetPrimaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(rounds, 90);
  EXPECT_TRUE(log.Contains("CPlayerInventory::TakeDataOutOfBuffer"));
}

TEST_F(PlayerInventoryTest, AShortSliceFailsTheSaveAndTheLoad) {
  // One byte less than the record, 103, is already too little in both directions.
  bool result = true;
  Put(&inventory, CPlayerInventory::StoredSize - 1, &result);
  EXPECT_FALSE(result);
  std::vector<u8> bytes = Put(&inventory, 128);
  bytes.pop_back();
  EXPECT_FALSE(Take(&inventory, bytes));
}

}  // namespace
