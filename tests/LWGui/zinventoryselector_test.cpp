// The weapon stock's book-keeping: what completed zones unlock and announce, the area defaults, the
// pick-up reach, the swap of a carried weapon and what the rack shows.
#include "LWGui/zinventoryselector.h"

#include <gtest/gtest.h>

#include <vector>

#include "LWGui/lwguiwindowclasses.h"
#include "tests/LWGui/maptestsupport.h"

namespace {

// A stock that knows every kind of the rack, each with an amount of 10 x kind.
CWeaponStock FullStock() {
  // Kind 9 is left out. The amounts differ per kind, so an amount names its source: 30 can only be
  // kind 3's, 50 only kind 5's.
  CWeaponStock stock;
  for (s32 kind : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16}) stock.SetKnown(kind, 10 * kind);
  return stock;
}

// The kinds come in the order of the stock, so comparing with a list checks the order as well as
// the content.
std::vector<s32> Kinds(const CWeaponStock& stock) {
  std::vector<s32> kinds;
  for (int i = 0; i < stock.Count(); ++i) kinds.push_back(stock.At(i).kind);
  return kinds;
}

std::vector<s32> NewKinds(const CWeaponStock& stock) {
  std::vector<s32> kinds;
  for (int i = 0; i < stock.NewCount(); ++i) kinds.push_back(stock.NewAt(i));
  return kinds;
}

// Zone 21 gives kind 16 and zone 22 gives kinds 3 and 5. All three are stocked, in the order of
// the zones, but 16 isn't new because the current zone, the last argument, is 22.
TEST(WeaponStockTest, CompletedZonesUnlockTheirKindsAndTheCurrentZoneAnnouncesThem) {
  CWeaponStock stock = FullStock();
  const s32 zones[] = {21, 22};
  stock.Unlock(zones, 2, 22);
  EXPECT_EQ(Kinds(stock), (std::vector<s32>{16, 3, 5}));
  EXPECT_EQ(NewKinds(stock), (std::vector<s32>{3, 5}));
  EXPECT_EQ(stock.Find(3)->ammo, 30);
  // An unlocked kind is not an owned one: held stays false until the player's own weapons are
  // added or a weapon is put back.
  EXPECT_FALSE(stock.Find(3)->held);
}

// Zone 22 is the current one here too, but the stock knows neither 3 nor 5, so they are neither
// stocked nor announced.
TEST(WeaponStockTest, KindsTheLevelDoesNotKnowAreNeverStocked) {
  CWeaponStock stock;
  stock.SetKnown(16, 1);
  const s32 zones[] = {21, 22, 82};
  stock.Unlock(zones, 3, 22);
  EXPECT_EQ(Kinds(stock), (std::vector<s32>{16}));
  EXPECT_TRUE(NewKinds(stock).empty());
}

// Held kind 6 brings 40 rounds to the 30 carried; 70 is over the limit of 50, so 50 remain and the
// other 20 are lost. The entry leaves the stock, which is why WriteHeld no longer reports it,
// while the untouched kind 5 keeps its 12.
TEST(WeaponStockTest, OwnedWeaponsJoinAsHeldAndMergeIntoTheCarriedOne) {
  CWeaponStock stock = FullStock();
  CHeldWeapons held;
  held.Set(6, 40);
  held.Set(5, 12);
  stock.AddHeld(held);
  ASSERT_NE(stock.Find(6), nullptr);
  EXPECT_TRUE(stock.Find(6)->held);
  s32 ammo = 30;
  stock.MergeCarried(6, &ammo, 50);
  EXPECT_EQ(ammo, 50) << "limited to the maximum";
  EXPECT_EQ(stock.Find(6), nullptr);
  CHeldWeapons written;
  stock.WriteHeld(&written);
  EXPECT_FALSE(written.IsHeld(6));
  EXPECT_TRUE(written.IsHeld(5));
  EXPECT_EQ(written.Get(5), 12);
}

// The distance of the Beretta from the player and the kind then offered, 0 for none.
struct ReachRow {
  float distance;
  s32 candidate;
};

class WeaponStockReachTest : public ::testing::TestWithParam<ReachRow> {};

TEST_P(WeaponStockReachTest, OnlyPointsNearerThanTheReachAreOffered) {
  CWeaponStock stock = FullStock();
  const s32 zones[] = {43};  // the Beretta
  stock.Unlock(zones, 1, 0);
  CWeaponStock::PickupPoint points[2];
  points[0] = {{GetParam().distance, 0.0f, 0.0f}, 4, true};
  // At 10 units this point is nearer than the Beretta in all rows but the first, so a search that
  // didn't check the stock would offer kind 5 instead.
  points[1] = {{10.0f, 0.0f, 0.0f}, 5, true};  // a shotgun not in the stock
  EXPECT_EQ(stock.NearestCandidate(points, 2, {0.0f, 0.0f, 0.0f}), GetParam().candidate);
}

// The reach is 200 and the limit itself is outside: 199.5 is offered, 200 is not.
INSTANTIATE_TEST_SUITE_P(Distances, WeaponStockReachTest,
                         ::testing::Values(ReachRow{0.0f, 4}, ReachRow{199.5f, 4}, ReachRow{200.0f, 0},
                                           ReachRow{350.0f, 0}));

// Kind 3 is nearest at 20 but its point has no display, so 4 at 50 wins over 5 at 90. The points
// lie on different axes, so the height counts in the distance as well.
TEST(WeaponStockTest, APointWithoutDisplayIsIgnoredAndTheNearestWins) {
  CWeaponStock stock = FullStock();
  const s32 zones[] = {22, 43};
  stock.Unlock(zones, 2, 0);
  CWeaponStock::PickupPoint points[3];
  points[0] = {{20.0f, 0.0f, 0.0f}, 3, false};
  points[1] = {{0.0f, 0.0f, 90.0f}, 5, true};
  points[2] = {{0.0f, 50.0f, 0.0f}, 4, true};
  EXPECT_EQ(stock.NearestCandidate(points, 3, {0.0f, 0.0f, 0.0f}), 4);
}

TEST(WeaponStockTest, TakingAShotgunWhileCarryingAnAKPutsTheAKBackAsASinglePiece) {
  CWeaponStock stock = FullStock();
  const s32 zones[] = {22};
  stock.Unlock(zones, 1, 0);
  // No completed zone gave kind 6; returning the carried weapon alone creates its entry, as a held
  // one with its 90 rounds.
  stock.Return(6, 90);  // the carried AK goes back
  s32 ammo = 0;
  ASSERT_TRUE(stock.Take(5, &ammo));
  // The amount is the one the stock knows for the kind, 10 x 5. Taking from an unlocked stack
  // leaves the entry, unlike taking a held piece, as the end of the test shows.
  EXPECT_EQ(ammo, 50);
  ASSERT_NE(stock.Find(5), nullptr) << "a stack stays in the rack";
  // The last two arguments are the kinds now carried, here the shotgun and nothing in the second
  // slot.
  const CWeaponStock::Display ak = stock.DisplayOf(6, 5, 0);
  EXPECT_TRUE(ak.single);
  EXPECT_FALSE(ak.many);
  const CWeaponStock::Display shotgun = stock.DisplayOf(5, 5, 0);
  EXPECT_TRUE(shotgun.many);
  EXPECT_FALSE(shotgun.manySingle) << "carried";
  EXPECT_FALSE(shotgun.single);
  CHeldWeapons written;
  stock.WriteHeld(&written);
  EXPECT_TRUE(written.IsHeld(6));
  EXPECT_EQ(written.Get(6), 90);
  // Taking the AK again empties its single place.
  ASSERT_TRUE(stock.Take(6, &ammo));
  EXPECT_EQ(ammo, 90);
  EXPECT_EQ(stock.Find(6), nullptr);
}

// One area visit: the kinds carried on arrival and the kinds expected afterwards, with 0 for an
// empty slot.
struct DefaultsRow {
  char area;
  bool firstVisit;
  s32 primary, secondary;          // carried before
  s32 wantPrimary, wantSecondary;  // after
};

class WeaponStockDefaultsTest : public ::testing::TestWithParam<DefaultsRow> {};

TEST_P(WeaponStockDefaultsTest, AreasGiveTheirDefaultWeapons) {
  const DefaultsRow& row = GetParam();
  const CWeaponStock stock = FullStock();
  CPlayerInventory inventory;
  // A carried weapon starts with one round, so the 30 checked below can't be an amount left over
  // from before.
  inventory.SetPrimaryWeapon(row.primary, row.primary ? 1 : 0);
  inventory.SetSecondaryWeapon(row.secondary, row.secondary ? 1 : 0);
  ApplyDefaultWeapons(row.area, row.firstVisit, &inventory, stock);
  s32 kind = 0, ammo = 0;
  inventory.GetPrimaryWeapon(&kind, &ammo);
  EXPECT_EQ(kind, row.wantPrimary);
  inventory.GetSecondaryWeapon(&kind, &ammo);
  EXPECT_EQ(kind, row.wantSecondary);
  // The amount is checked only where the secondary weapon changed. In the row of area 2 the
  // default is kind 4, yet it comes with kind 3's 30 rounds and not its own 40.
  if (kind != row.secondary) {
    EXPECT_EQ(ammo, 30) << "a secondary default carries the Magnum's amount";
  }
}

// A first visit to area 5 replaces both weapons, 6 and 4 by 8 and 3; later visits only fill empty
// slots. Area 2 gives a secondary weapon alone, area 3 a shotgun as primary, and areas 6 and 7
// leave the slots as they are.
INSTANTIATE_TEST_SUITE_P(
    Areas, WeaponStockDefaultsTest,
    ::testing::Values(DefaultsRow{'5', true, 6, 4, 8, 3}, DefaultsRow{'5', false, 6, 4, 6, 4},
                      DefaultsRow{'5', false, 0, 0, 8, 3}, DefaultsRow{'2', false, 0, 0, 0, 4},
                      DefaultsRow{'2', false, 0, 3, 0, 3}, DefaultsRow{'3', false, 0, 4, 5, 4},
                      DefaultsRow{'4', false, 0, 0, 6, 3}, DefaultsRow{'8', false, 0, 0, 7, 3},
                      DefaultsRow{'7', false, 11, 0, 11, 0}, DefaultsRow{'6', false, 0, 0, 0, 0}));

// The routine on a hub's rack without bindings: nothing is stocked, so every display is hidden, and
// the carried weapons get the area's defaults in the profile.
class InventorySelectorTest : public MapTest {};

// The rack is published and its displays exist before the routine's init and start, which decide
// what is shown.
TEST_F(InventorySelectorTest, ARackWithoutBindingsHidesEveryDisplayAndWritesTheDefaults) {
  BuildLevel("xxC04R");
  ZGEOM* rack = AddGroup("WeaponStock");
  Publish("WeaponStock", rack);
  std::vector<ZGEOM*> displays;
  for (const char* name : {"AKSingle", "AKMany", "AKManySingle", "MedikitMany"})
    displays.push_back(Add(name, "ZGEOM", rack));
  ZWINDOW* window = AddWindow("Stock", windows, nullptr, windows);
  auto* selector = dynamic_cast<ZInventorySelector*>(window->CreateEvent("ZWINDOW_InventorySelector", 0));
  ASSERT_NE(selector, nullptr);
  selector->CallTimed(EVENT_INIT, 0, 0);
  selector->CallTimed(EVENT_START, 0, 0);
  for (ZGEOM* display : displays) EXPECT_FALSE(Shown(display)) << display->GetShownName();
  EXPECT_EQ(selector->GetStock().Count(), 0);
  s32 kind = 0, rounds = 0;
  controller->GetProfile()->GetInventory()->GetPrimaryWeapon(&kind, &rounds);
  // Kind 6 is area 4's default primary weapon. It is written although the level binds no kinds and
  // the stock is empty.
  EXPECT_EQ(kind, 6);
  FrameStep();  // no hero under "VanguardGround": nothing is offered
  EXPECT_EQ(selector->GetCandidate(), 0);
}

}  // namespace
