// The inventory info list, bridge and controller on a hero with the engine's inventory: lookups by
// kind, giving weapons with their clip and ammunition, reading the hero's weapons, the room the
// controller allows, ammunition top-ups, and what happens without member data.
#include "LWBackground/zlwinventorycontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LWBackground/cplayerinventory.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/inventorytestsupport.h"

namespace {

class InventoryInfoListTest : public InventoryFixture {};

// Kinds 100 to 120 are bound, one more than the 20 places. Kind 119 gets the last place, 120 is
// dropped, and an index past the end reads as null. The plain object comes first in the group but
// takes no place, since index 0 holds kind 100.
TEST_F(InventoryInfoListTest, BuildTakesTheBindingsOfTheGroupAndIgnoresA21st) {
  ZItemTemplate* plain = MakeItemTemplate("Plain");
  Add("NoBinding", "ZSTDOBJ", bindings);
  for (int i = 0; i < 21; ++i) Bind(plain, 100 + i, 1, 1);
  BuildList();
  ASSERT_EQ(list.Count(), CInventoryInfoList::Capacity);
  EXPECT_EQ(list.GetAt(0)->kind, 100);
  EXPECT_EQ(list.GetAt(19)->kind, 119);
  EXPECT_EQ(list.FindByKind(120), nullptr);
  EXPECT_EQ(list.GetAt(20), nullptr);
  // Building again adds nothing twice.
  list.Build(Ref(bindings));
  EXPECT_EQ(list.Count(), CInventoryInfoList::Capacity);
}

TEST_F(InventoryInfoListTest, LookupsWalkAndEditing) {
  BindStandardKinds();
  ASSERT_EQ(list.Count(), 5);
  CInventoryBinding* first = list.GetAt(0);
  CInventoryBinding* last = list.GetAt(4);
  // Passing null starts a walk and null comes back after the last record, so a loop can feed each
  // result into the next call.
  EXPECT_EQ(list.NextAfter(nullptr), first);
  EXPECT_EQ(list.NextAfter(first), list.GetAt(1));
  EXPECT_EQ(list.NextAfter(last), nullptr);
  CInventoryBinding stranger;
  // A record that is not in the list restarts the walk at the first one and does not end it, so a
  // loop that removes its current record and then asks for the next begins again.
  EXPECT_EQ(list.NextAfter(&stranger), first);
  EXPECT_EQ(list.FindByTemplate(pistol)->kind, PistolKind);
  // Nothing has been given to the hero here, so the 20 is the binding's pickup amount and not a
  // carried count. An unbound kind reads as 0.
  EXPECT_EQ(list.GetCountByKind(RifleKind), 20);
  EXPECT_EQ(list.GetCountByKind(9), 0);
  EXPECT_EQ(first->pickup, 20);
  EXPECT_EQ(first->maximum, 100);
  ZItem* medkitItem = medkit->CreateItem(root, ZItemTemplate::ItemTag);
  EXPECT_EQ(list.KindOfItem(medkitItem), MedkitKind);
  EXPECT_EQ(list.KindOfItem(nullptr), 0);
  // Adding a record that is already listed returns its existing index and does not store it again;
  // the count of 4 after the removal below confirms it.
  EXPECT_EQ(list.Add(list.GetAt(2)), 2);

  // Removal does not keep the order: of five records the one at index 4 moves to index 0. Indexes
  // held across a removal may therefore point at another record.
  list.Remove(first);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetAt(0), last) << "the last record moves into the removed one's place";
  list.Clear();
  EXPECT_EQ(list.NextAfter(nullptr), nullptr);
}

// The last argument of Bind is the group value. Only kinds 3 and 5 carry 7, so they are copied in
// list order, and the repeated call leaves the count at 2.
TEST_F(InventoryInfoListTest, KindsOfAGroupValueGoToAnotherListOnce) {
  ZItemTemplate* plain = MakeItemTemplate("Plain");
  Bind(plain, 3, 1, 1, 7);
  Bind(plain, 4, 1, 1, 2);
  Bind(plain, 5, 1, 1, 7);
  BuildList();
  CInventoryInfoList target;
  list.AddKindFromTemplate(&target, 7);
  list.AddKindFromTemplate(&target, 7);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.GetAt(0)->kind, 3);
  EXPECT_EQ(target.GetAt(1)->kind, 5);
}

// Without the scene value the build leaves the list empty and does not fail, so the value has to
// be set before the list is built.
TEST_F(InventoryInfoListTest, TheSceneValueNamesTheListGeom) {
  BindStandardKinds();
  CInventoryInfoList fromScene;
  fromScene.BuildFromScene();
  EXPECT_EQ(fromScene.Count(), 0);
  SetSceneValue(CInventoryInfoList::SceneValueName, bindings);
  fromScene.BuildFromScene();
  EXPECT_EQ(fromScene.Count(), 5);
}

// The bridge is handed a pointer to the fixture's list, so a test can bind further kinds and
// rebuild the list without calling SetData again.
class InventoryBridgeTest : public InventoryFixture {
 protected:
  InventoryBridgeTest() {
    BindStandardKinds();
    bridge.SetData(hero, &list);
  }
  // The index counts everything carried, ammunition items included, not just weapons. A position
  // past the end or one holding another kind of item gives null.
  ZItemWeapon* CarriedWeapon(size_t index) {
    std::vector<ZItem*> items = Carried();
    return index < items.size() ? dynamic_cast<ZItemWeapon*>(items[index]) : nullptr;
  }
  ZLWInventoryBridge bridge;
};

// Exactly 30 rounds is the boundary: all of them fit the clip, which leaves nothing for an
// ammunition item. The weapon stays hidden because it was not asked to go into the hand.
TEST_F(InventoryBridgeTest, AWeaponWithRoundsUpToItsClipMakesNoAmmunitionItem) {
  bridge.GiveWeapon(RifleKind, 30, false, false);
  ASSERT_EQ(CarriedNames(), std::vector<std::string>{"Rifle"});
  ZItemWeapon* weapon = CarriedWeapon(0);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetAmmoLeft(), 30);
  EXPECT_TRUE(weapon->IsChambered());
  EXPECT_TRUE(weapon->IsTriggerHeld()) << "cocked: the first pull fires";
  EXPECT_EQ(weapon->GetOwnerRef(), Ref(hero));
  EXPECT_EQ(weapon->GetState(), IS_HIDE);
  EXPECT_EQ(CarriedAmmo(), nullptr);
  EXPECT_EQ(bridge.GetRounds(weapon), 30);
}

// 50 rounds split into 30 in the clip and 20 in the ammunition item, and GetRounds adds the two
// together again.
TEST_F(InventoryBridgeTest, RoundsPastTheClipGoToTheAmmunitionItem) {
  bridge.GiveWeapon(RifleKind, 50, false, false);
  ASSERT_NE(CarriedAmmo(), nullptr);
  EXPECT_EQ(CarriedAmmo()->GetCount(), 20);
  EXPECT_EQ(CarriedWeapon(0)->GetAmmoLeft(), 30);
  EXPECT_EQ(bridge.GetRounds(CarriedWeapon(0)), 50);
}

TEST_F(InventoryBridgeTest, FewerRoundsThanTheClipStayInTheClipUnlessFilled) {
  bridge.GiveWeapon(PistolKind, 4, false, false);
  EXPECT_EQ(CarriedWeapon(0)->GetAmmoLeft(), 4);
  EXPECT_FALSE(CarriedWeapon(0)->IsChambered());
  EXPECT_FALSE(CarriedWeapon(0)->IsTriggerHeld()) << "its holder chambers and cocks it first";
  // With the fill flag the 4 rounds given no longer matter: the clip gets its full 30 and the
  // reserve 100 - 30 = 70. The pistol's 4 rounds made no ammunition item, so the one found here
  // belongs to the rifle.
  bridge.GiveWeapon(RifleKind, 4, false, true);
  EXPECT_EQ(CarriedWeapon(1)->GetAmmoLeft(), 30);
  ASSERT_NE(CarriedAmmo(), nullptr);
  EXPECT_EQ(CarriedAmmo()->GetCount(), 70) << "the maximum less the clip";
}

// Every call must be refused before anything is created, which is why both the inventory and the
// hand are checked. Zero is refused for grenades as well as negative counts.
TEST_F(InventoryBridgeTest, NothingIsGivenForAMissingBindingAGoneTemplateOrNegativeRounds) {
  bridge.GiveWeapon(0, 30, true, false);
  bridge.GiveWeapon(9, 30, true, false);
  bridge.GiveWeapon(RifleKind, -5, true, false);
  bridge.GiveItems(MedkitKind, -2);
  bridge.GiveGrenade(GrenadeKind, -1);
  bridge.GiveGrenade(GrenadeKind, 0);
  // The binding stays in the list after its template is deleted, so the kind is still found but
  // there is nothing to make the weapon from.
  delete smg;
  bridge.GiveWeapon(SmgKind, 30, true, false);
  EXPECT_TRUE(Carried().empty());
  EXPECT_EQ(hero->GetFirstHandItem(), nullptr);
}

// The item is created before it turns out not to be a weapon, so each of the two calls leaves one
// stone behind, and asking for 3 grenades still makes just one. Rounds, hand and ammunition item
// are left untouched, and the readers return 0 for it.
TEST_F(InventoryBridgeTest, AnItemBoundAsAWeaponThatIsNoneIsLeftAlone) {
  ZItemTemplate* stone = MakeItemTemplate("Stone");
  Bind(stone, 7, 10, 40);
  BuildList();
  bridge.GiveWeapon(7, 30, true, false);
  bridge.GiveGrenade(7, 3);
  EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"Stone", "Stone"}));
  EXPECT_EQ(hero->GetFirstHandItem(), nullptr);
  bridge.SetWeaponAmmo(7, 12, false);
  EXPECT_EQ(CarriedAmmo(), nullptr);
  EXPECT_EQ(bridge.GetGrenade(7), 0);
  EXPECT_EQ(bridge.GetRounds(Carried()[0]), 0);
}

TEST_F(InventoryBridgeTest, TakeInHandFillsOnlyAnEmptyHand) {
  bridge.GiveWeapon(PistolKind, 10, true, false);
  ZItem* first = hero->GetFirstHandItem();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, CarriedWeapon(0));
  bridge.GiveWeapon(RifleKind, 10, true, false);
  EXPECT_EQ(hero->GetFirstHandItem(), first);
}

// True reports the SMG and false the pistol. The rifle was given last and is in the hand, yet it
// is not reported because the SMG comes before it.
TEST_F(InventoryBridgeTest, GetWeaponReportsTheFirstInInventoryOrderWhateverTheHandHolds) {
  bridge.GiveWeapon(SmgKind, 12, false, false);
  bridge.GiveWeapon(PistolKind, 7, false, false);
  bridge.GiveWeapon(RifleKind, 45, true, false);
  ASSERT_NE(hero->GetFirstHandItem(), nullptr);
  s32 kind = -1, rounds = -1;
  bridge.GetWeapon(&kind, &rounds, true);
  EXPECT_EQ(kind, SmgKind);
  EXPECT_EQ(rounds, 12);
  bridge.GetWeapon(&kind, &rounds, false);
  EXPECT_EQ(kind, PistolKind);
  EXPECT_EQ(rounds, 7);
}

// Giving a weapon once: rounds already carried (a weapon the level gave, -1 for none), the rounds
// given, and the clip and reserve of the one weapon of the kind afterwards.
struct GiveOnceCase {
  s32 carried, given, loaded, reserve;
};

class GiveWeaponOnceTest : public InventoryBridgeTest, public ::testing::WithParamInterface<GiveOnceCase> {};

// The rounds given replace those already carried and are not added to them. The earlier weapon was
// not taken in hand, so the last check also shows that giving it once puts it there.
TEST_P(GiveWeaponOnceTest, TheHeroCarriesOneWeaponOfTheKindWithTheRoundsGiven) {
  const GiveOnceCase c = GetParam();
  if (c.carried >= 0) bridge.GiveWeapon(RifleKind, c.carried, false, false);
  bridge.GiveWeaponOnce(RifleKind, c.given, true);
  const std::vector<std::string> names = CarriedNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Rifle"), 1) << "one rifle";
  ZItemWeapon* weapon = CarriedWeapon(0);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetAmmoLeft(), c.loaded);
  // A missing ammunition item counts as a reserve of 0, so the case with 10 rounds passes whether
  // or not an empty item remains.
  EXPECT_EQ(CarriedAmmo() ? CarriedAmmo()->GetCount() : 0, c.reserve);
  EXPECT_EQ(hero->GetFirstHandItem(), weapon);
}

// With 60 carried and 56 given the result is 30 + 26 = 56, not 116. With 60 carried and 10 given
// the clip drops to 10 and the old reserve is gone.
INSTANTIATE_TEST_SUITE_P(Rounds, GiveWeaponOnceTest,
                         ::testing::Values(GiveOnceCase{-1, 56, 30, 26}, GiveOnceCase{60, 56, 30, 26},
                                           GiveOnceCase{60, 10, 10, 0}, GiveOnceCase{10, 45, 30, 15}));

// Three medkits are three items, while four grenades are one weapon with four rounds.
// GetGrenadeCount handles both sorts, and a kind that is not carried reads as 0.
TEST_F(InventoryBridgeTest, CountsByKindReadItemsAndGrenadeRounds) {
  bridge.GiveItems(MedkitKind, 3);
  bridge.GiveGrenade(GrenadeKind, 4);
  EXPECT_EQ(bridge.GetItem(MedkitKind), 3);
  EXPECT_EQ(bridge.GetGrenadeCount(MedkitKind), 3);
  EXPECT_EQ(bridge.GetGrenade(GrenadeKind), 4);
  EXPECT_EQ(bridge.GetGrenadeCount(GrenadeKind), 4);
  EXPECT_EQ(bridge.GetGrenadeCount(RifleKind), 0);
  EXPECT_EQ(bridge.GetItem(9), 0);
}

// Without the flag the number is the total, so 75 less the 30 in the clip leaves 45. With the flag
// it is the reserve itself, so 9 is stored as it stands and the clip keeps its 30.
TEST_F(InventoryBridgeTest, SettingAmmunitionMakesTheItemAndSplitsOffTheClip) {
  bridge.GiveWeapon(RifleKind, 30, false, false);
  bridge.SetWeaponAmmo(RifleKind, 75, false);
  ASSERT_NE(CarriedAmmo(), nullptr);
  EXPECT_EQ(CarriedAmmo()->GetCount(), 45);
  bridge.SetWeaponAmmo(RifleKind, 9, true);
  EXPECT_EQ(CarriedAmmo()->GetCount(), 9);
  EXPECT_EQ(CarriedWeapon(0)->GetAmmoLeft(), 30);
}

TEST_F(InventoryBridgeTest, WithoutMemberDataEveryOperationWarnsAndReadsZero) {
  LogCapture log;
  ZLWInventoryBridge unbound;
  unbound.SetData(nullptr, &list);
  EXPECT_TRUE(log.Contains("ZLWInventoryBridge::SetData,  Warning member data not initialized correct"));
  EXPECT_EQ(unbound.GetItem(MedkitKind), 0);
  EXPECT_EQ(unbound.GetGrenade(GrenadeKind), 0);
  // Both start at 5 so that the zeros afterwards prove the call wrote them, even though it had no
  // hero to read from.
  s32 kind = 5, rounds = 5;
  unbound.GetWeapon(&kind, &rounds, true);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(rounds, 0);
  unbound.GiveGrenade(GrenadeKind, 2);
  // Each operation must name itself in its warning. SetData's text above has two spaces after the
  // comma and these have one, so the strings cannot be shared.
  for (const char* operation : {"GetItem", "GetGrenade", "GetWeapon", "GiveGrenade"}) {
    EXPECT_TRUE(log.Contains(std::string("ZLWInventoryBridge::") + operation +
                             ", Warning member data not initialized correct"))
        << operation;
  }
  // A character without an inventory routine counts as missing too.
  log.Clear();
  // The log was cleared just before, so the warning from the first SetData cannot satisfy this
  // check.
  unbound.SetData(Add("Crate", "ZSTDOBJ", room), &list);
  EXPECT_TRUE(log.Contains("ZLWInventoryBridge::SetData"));
  EXPECT_TRUE(Carried().empty());
}

// Bridge and controller share one hero and one list, so whatever a test gives through the bridge
// counts at once in the room the controller reports.
class InventoryControllerTest : public InventoryBridgeTest {
 protected:
  InventoryControllerTest() { controller.SetData(hero, &list); }
  ZLWInventoryController controller;
};

TEST_F(InventoryControllerTest, RoomForKindFollowsCapacitiesAndWeaponClasses) {
  // A kind without a binding is allowed one item and is not refused.
  EXPECT_EQ(controller.RoomForKind(9), 1);
  EXPECT_EQ(controller.RoomForKind(MedkitKind), 8);
  bridge.GiveItems(MedkitKind, 5);
  EXPECT_EQ(controller.RoomForKind(MedkitKind), 3);
  bridge.GiveItems(MedkitKind, 3);
  EXPECT_EQ(controller.RoomForKind(MedkitKind), 0);
  // GiveItems does not enforce the capacity, so a ninth medkit is carried. The room must then stop
  // at 0 and not become 8 - 9 = -1.
  bridge.GiveItems(MedkitKind, 1);
  EXPECT_EQ(controller.RoomForKind(MedkitKind), 0) << "above the capacity";

  EXPECT_EQ(controller.RoomForKind(RifleKind), 1);
  // The SMG and the rifle share a class that has room for one weapon, so either one blocks the
  // other while the pistol's place stays free.
  bridge.GiveWeapon(SmgKind, 10, false, false);
  EXPECT_EQ(controller.RoomForKind(RifleKind), 0);
  EXPECT_EQ(controller.RoomForKind(PistolKind), 1);
  bridge.GiveWeapon(PistolKind, 10, false, false);
  EXPECT_EQ(controller.RoomForKind(4), 0);
}

// For a medkit the maximum is a number of items, for a rifle it is rounds. A null item has no kind
// and so reads as 0.
TEST_F(InventoryControllerTest, RoomForAndMaximumGoByTheItemsKind) {
  ZItem* medkitItem = medkit->CreateItem(root, ZItemTemplate::ItemTag);
  ZItem* rifleItem = rifle->CreateItem(root, ZItemTemplate::ItemTag);
  EXPECT_EQ(controller.RoomFor(medkitItem), 8);
  EXPECT_EQ(controller.GetMaximum(medkitItem), 8);
  EXPECT_EQ(controller.GetMaximum(rifleItem), 100);
  EXPECT_EQ(controller.GetMaximum(nullptr), 0);

  LogCapture log;
  // SetData is never called on this controller, so the missing list has to be caught before any
  // lookup and reported with a room of 0.
  ZLWInventoryController unbound;
  EXPECT_EQ(unbound.RoomFor(medkitItem), 0);
  EXPECT_TRUE(log.Contains("ZLWInventoryController::RoomFor, no InventoryInfolist"));
}

TEST_F(InventoryControllerTest, APickupAddsAThirdOfItsAmountUpToTheMaximum) {
  bridge.GiveWeapon(RifleKind, 50, false, false);
  bridge.GiveWeapon(PistolKind, 50, false, false);
  s32 primaryKind = 0, primaryAdded = 0, secondaryKind = 0, secondaryAdded = 0;
  // The result is true as soon as one of the two weapons gained rounds. The rifle goes from 50 to
  // 56 by whole-number division, while the pistol is full and adds 0.
  EXPECT_TRUE(controller.AddAmmoPickup(&primaryKind, &primaryAdded, &secondaryKind, &secondaryAdded));
  EXPECT_EQ(primaryKind, RifleKind);
  EXPECT_EQ(primaryAdded, 6) << "20 / 3";
  EXPECT_EQ(secondaryKind, PistolKind);
  EXPECT_EQ(secondaryAdded, 0) << "at its maximum";
  EXPECT_EQ(bridge.GetRounds(CarriedWeapon(0)), 56);

  // This sets the total to 98, so only 2 of the usual 6 rounds fit below the maximum of 100. After
  // that both weapons are full: the next pickup returns false and still overwrites the old 2 with
  // 0.
  bridge.SetWeaponAmmo(RifleKind, 98, false);
  EXPECT_TRUE(controller.AddAmmoPickup(&primaryKind, &primaryAdded, &secondaryKind, &secondaryAdded));
  EXPECT_EQ(primaryAdded, 2);
  EXPECT_EQ(bridge.GetRounds(CarriedWeapon(0)), 100);
  EXPECT_FALSE(controller.AddAmmoPickup(&primaryKind, &primaryAdded, &secondaryKind, &secondaryAdded));
  EXPECT_EQ(primaryAdded, 0);
}

class GiveToHeroTest : public InventoryBridgeTest {};

// Each grenade kind arrives as one weapon followed by an ammunition item with its count, while the
// other kinds arrive as one item per count, hence two medkits. The whole sequence is compared, so
// any change in the order of giving fails here.
TEST_F(GiveToHeroTest, AnInventoryWithoutWeaponsGivesGrenadesItemsAndBareHandsInOrder) {
  ZItemTemplate* flashbang = MakeArmed("Flashbang", 1);
  ZItemTemplate* bandage = MakeItemTemplate("Bandage");
  ZItemTemplate* keycard = MakeItemTemplate("Keycard");
  ZItemTemplate* hands = MakeArmed("Hands", 1);
  Bind(flashbang, 13, 1, 10);
  Bind(bandage, 14, 1, 4);
  Bind(keycard, 15, 1, 1);
  // Kind 1 is never put into the counts; the hero receives it, last and in hand, because no weapon
  // is stored.
  Bind(hands, 1, 0, 0);
  BuildList();
  // GiveToHero takes neither a list nor a hero as an argument, so both must be reachable through
  // these scene values before it is called.
  SetSceneValue(CInventoryInfoList::SceneValueName, bindings);
  SetSceneValue("VanguardGround", hero);
  CPlayerInventory stored;
  CItemCounts counts;
  counts.Set(13, 2);
  counts.Set(12, 3);
  counts.Set(14, 1);
  counts.Set(16, 2);
  counts.Set(15, 1);
  stored.CopyItemCounts(counts);
  stored.GiveToHero(true);
  EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"Flashbang", "FlashbangAmmo", "Grenade", "GrenadeAmmo",
                                                      "Bandage", "Medkit", "Medkit", "Keycard", "Hands"}));
  EXPECT_EQ(bridge.GetGrenade(13), 2);
  EXPECT_EQ(bridge.GetGrenade(GrenadeKind), 3);
  ASSERT_NE(hero->GetFirstHandItem(), nullptr);
  EXPECT_EQ(ZItem::TemplateOf(hero->GetFirstHandItem()->GetTemplateRef()), hands);
}

// The rifle's 30 and the pistol's 8 rounds fit their clips, so no ammunition items appear. Both
// weapons are offered to the hand, but it only accepts one while empty, so the rifle stays there.
TEST_F(GiveToHeroTest, WeaponsGoAfterTheCountsAndTheFirstTakesTheHand) {
  SetSceneValue(CInventoryInfoList::SceneValueName, bindings);
  SetSceneValue("VanguardGround", hero);
  CPlayerInventory stored;
  stored.SetPrimaryWeapon(RifleKind, 30);
  stored.SetSecondaryWeapon(PistolKind, 8);
  stored.GiveToHero(true);
  // No grenades held: no empty grenade either.
  EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"Rifle", "Pistol"}));
  ASSERT_NE(hero->GetFirstHandItem(), nullptr);
  EXPECT_EQ(hero->GetFirstHandItem(), CarriedWeapon(0));
}

}  // namespace
