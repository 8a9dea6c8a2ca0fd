// The hero's pick-up rules, throwable drops, weapon hiding and the temporary hand item, on a hero
// with the engine's inventory routine, the level's bindings and the inventory controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zenginedatabase.h"
#include "tests/lwbackground/heroitemtestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// A second rifle gives only its rounds, up to the binding's maximum of 100; the rest is lost.
struct RoundsCase {
  // The first row is the start: spare rounds, rounds in the carried rifle and rounds in the loose
  // one. pickedStays tells whether the loose rifle still exists after the call.
  s32 reserve, clip, picked;
  s32 reserveAfter;
  bool pickedStays;
  const char* notice;
};

class HeroRoundsOnlyTest : public HeroItemsTest, public ::testing::WithParamInterface<RoundsCase> {};

// Zero from CanTakeItem does not mean that nothing happened: here the rounds may have moved and
// the loose rifle may be gone, though no weapon was added. The outcome has to be read from the
// reserve, the notices and the loose item.
TEST_P(HeroRoundsOnlyTest, ASecondWeaponOfACarriedTemplateGivesOnlyItsRounds) {
  const RoundsCase& c = GetParam();
  // CarryRifle takes the clip first and the reserve second, the reverse of the order in
  // RoundsCase.
  ZItemWeapon* carried = CarryRifle(c.clip, c.reserve);
  ASSERT_NE(carried, nullptr);
  ASSERT_EQ(carried->GetAmmoLeft(), c.clip);
  // A rifle carried without spare rounds reads as -1, not 0, because there is no ammunition item
  // to count.
  ASSERT_EQ(Reserve(rifle), c.reserve > 0 ? c.reserve : -1);
  ZItemWeapon* picked = Loose(rifle, c.picked);
  // The reference is taken before the call, as the call may delete the loose rifle. Afterwards it
  // is looked up by reference and the pointer is not used again.
  const u32 pickedRef = Ref(picked);
  EXPECT_EQ(lw->CanTakeItem(picked), 0);
  EXPECT_EQ(GeomOf(pickedRef) != nullptr, c.pickedStays);
  EXPECT_EQ(Reserve(rifle), c.reserveAfter);
  EXPECT_EQ(CountCarried(rifle), 1);
  ASSERT_EQ(lw->notices.size(), 1u);
  EXPECT_EQ(lw->notices[0], c.notice);
}

// With 30 rounds in the clip the reserve stops at 70, since 70 + 30 makes 100. From 40 all 30
// rounds fit; from 60 only 10 fit and 20 are lost; from 69 one fits, which selects the singular
// notice. At 70 nothing fits, so the loose rifle stays and the hero reports a full inventory.
INSTANTIATE_TEST_SUITE_P(Cases, HeroRoundsOnlyTest,
                         ::testing::Values(RoundsCase{40, 30, 30, 70, false, "YouPickedUpAmmo2"},
                                           RoundsCase{60, 30, 30, 70, false, "YouPickedUpAmmo2"},
                                           RoundsCase{69, 30, 30, 70, false, "YouPickedUpAmmo1"},
                                           RoundsCase{0, 5, 30, 30, false, "YouPickedUpAmmo2"},
                                           RoundsCase{70, 30, 30, 70, true, "InventoryFull"}));

// The wait belongs to the item last refused. The first rifle stays silent at 2.9 s, but the second
// is another item and is reported at once, which starts a new wait. It is reported again at 6.0 s,
// 3.1 s later, and stays silent at 8.9 s, only 2.9 s after that.
TEST_F(HeroItemsTest, InventoryFullIsShownOncePerThreeSecondsForTheSameItem) {
  // 30 in the clip and 70 in reserve reach the maximum of 100, so both loose rifles have nothing
  // to give and are refused.
  CarryRifle(30, 70);
  ZItemWeapon* first = Loose(rifle, 30);
  ZItemWeapon* second = Loose(rifle, 30);
  lw->CanTakeItem(first);
  lw->now = 2.9f;
  lw->CanTakeItem(first);
  EXPECT_EQ(lw->notices.size(), 1u);
  lw->CanTakeItem(second);
  EXPECT_EQ(lw->notices.size(), 2u);
  lw->now = 6.0f;
  lw->CanTakeItem(second);
  EXPECT_EQ(lw->notices.size(), 3u) << "3.1 s after the second item's refusal";
  lw->now = 8.9f;
  lw->CanTakeItem(second);
  ASSERT_EQ(lw->notices.size(), 3u);
  // A refusal has its own colour and announcer value 1; a normal pick-up notice uses NoticeColour
  // and 0.
  EXPECT_EQ(lw->colours[0], ZLWHERO::InventoryFullColour);
  EXPECT_EQ(lw->announcers[0], 1);
}

// A non-zero result is the answer for an item that has room and can be taken directly, with
// neither the context action nor the button. The notice is then the item's shown name, as the
// fixture has no locale text for it.
TEST_F(HeroItemsTest, AnItemWithRoomIsTakenAtOnceIntoTheEmptyHand) {
  ZItemWeapon* picked = Loose(smg, 30);
  EXPECT_NE(lw->CanTakeItem(picked), 0);
  ASSERT_EQ(lw->notices.size(), 1u);
  EXPECT_EQ(lw->notices[0], smg->GetShownName());
  EXPECT_EQ(lw->colours[0], ZLWHERO::NoticeColour);
  EXPECT_EQ(lw->announcers[0], 0);
}

// The level's locale: the items' short names and the rounds notice.
class HeroItemNoticesTest : public HeroItemsTest {
 protected:
  // The short names are stored under the templates' shown names, so the shown name is the lookup
  // key. The plain fixture shows the keys themselves in its notices; with these leaves in the tree
  // the same pick-ups give readable text.
  HeroItemNoticesTest() {
    LocaleNode locale;
    LocaleNode& names = locale.Node("Items").Node("ShortNames");
    names.Leaf(smg->GetShownName(), "Submachine gun");
    names.Leaf(rifle->GetShownName(), "Assault rifle");
    locale.Node("Menu").Node("HelpText").Leaf("YouPickedUpAmmo2", "%d rounds for the %s");
    const std::vector<u8> bytes = locale.Bytes();
    EngineDataBase()->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  }
};

TEST_F(HeroItemNoticesTest, APickedUpItemIsNamedByItsShortName) {
  lw->CanTakeItem(Loose(smg, 30));
  EXPECT_EQ(lw->notices, std::vector<std::string>{"Submachine gun"});
}

// The reserve of 40 has room for 30 more beside the clip, so all 30 rounds are taken. The notice
// format receives that count first and the weapon's short name second.
TEST_F(HeroItemNoticesTest, RoundsTakenFromASecondWeaponNameTheWeaponByItsShortName) {
  CarryRifle(30, 40);
  lw->CanTakeItem(Loose(rifle, 30));
  EXPECT_EQ(lw->notices, std::vector<std::string>{"30 rounds for the Assault rifle"});
}

// The order matters. The first call only records the item as a candidate, ResolveContextAction
// makes the candidate the current action, and a later call picks the item up if the button is down
// by then. Leaving out any of the three steps leaves the weapon where it is.
TEST_F(HeroItemsTest, AWeaponWithoutRoomNeedsThePickUpActionAndItsButton) {
  CarryRifle(30, 0);
  ZItemWeapon* picked = Loose(smg, 30);
  ASSERT_EQ(controller.RoomFor(picked), 0);
  EXPECT_EQ(lw->CanTakeItem(picked), 0);
  EXPECT_EQ(lw->GetContextCandidateKind(), ZLWHERO::ContextPickUp);
  EXPECT_TRUE(lw->notices.empty());
  lw->ResolveContextAction();
  ASSERT_EQ(lw->GetContextKind(), ZLWHERO::ContextPickUp);
  EXPECT_EQ(lw->CanTakeItem(picked), 0) << "the button is up";
  lw->SetActionButton(true);
  lw->CanTakeItem(picked);
  ASSERT_EQ(lw->notices.size(), 1u);
  EXPECT_EQ(lw->notices[0], smg->GetShownName());
}

// Eight medkits fill the binding. The button is held down to show that counted items have no
// replace action: the ninth is refused with a notice instead of being offered as a context
// pick-up.
TEST_F(HeroItemsTest, CountedKindsWithoutRoomAreRefusedWithInventoryFull) {
  controller.GetBridge()->GiveItems(MedkitKind, 8);
  ZItem* kit = medkit->CreateItem(room, ZItemTemplate::ItemTag);
  ASSERT_NE(kit, nullptr);
  lw->SetActionButton(true);
  EXPECT_EQ(lw->CanTakeItem(kit), 0);
  ASSERT_EQ(lw->notices.size(), 1u);
  EXPECT_EQ(lw->notices[0], "InventoryFull");
  EXPECT_EQ(CountCarried(medkit), 8);
}

// Both states end the call before any notice, so the hero does not even report a full inventory.
// The hide reason is cleared before the death so that the second refusal rests on death alone.
TEST_F(HeroItemsTest, NothingIsPickedUpWhileTheWeaponIsHiddenOrTheHeroIsDead) {
  ZItemWeapon* picked = Loose(smg, 30);
  lw->SetHideReason(ZLWHERO::HideSafeZone, true);
  EXPECT_EQ(lw->CanTakeItem(picked), 0);
  lw->SetHideReason(ZLWHERO::HideSafeZone, false);
  lw->Die({}, {}, 0.0f);
  EXPECT_EQ(lw->CanTakeItem(picked), 0);
  EXPECT_TRUE(lw->notices.empty());
}

// The same box is offered twice. With no weapon to fill it is refused and survives. With a rifle
// without spare rounds and a pistol, one call serves both weapons, gives one notice for each and
// uses the box up.
TEST_F(HeroItemsTest, AnAmmunitionBoxTopsUpBothWeaponsWithANoticeEach) {
  ZItem* box = MakeItemTemplate("AmmoBox_01")->CreateItem(room, ZItemTemplate::ItemTag);
  const u32 boxRef = Ref(box);
  EXPECT_EQ(lw->CanTakeItem(box), 0);
  ASSERT_EQ(lw->notices, std::vector<std::string>{"InventoryFull"}) << "no weapon to fill";
  EXPECT_TRUE(Alive(boxRef));
  CarryRifle(30, 0);
  // The third argument of GiveWeapon decides whether the weapon goes into the hand. With false it
  // is carried in the inventory and is found by its kind.
  controller.GetBridge()->GiveWeapon(PistolKind, 10, false, false);
  lw->CanTakeItem(box);
  EXPECT_EQ(lw->notices, (std::vector<std::string>{"InventoryFull", "YouPickedUpAmmo2", "YouPickedUpAmmo2"}));
  EXPECT_FALSE(Alive(boxRef));
}

TEST_F(HeroItemsTest, AGrenadeBoxGivesAtMostFiveAndJoinsACarriedBox) {
  ZItemTemplateAmmo* rounds = ammo;
  ZItemTemplateAmmo* boxTemplate = MakeAmmo("AmmoGrenade_01", 1);
  // The fixture's ammo member is saved before MakeAmmo and put back here, so it names the same
  // template after the call as before.
  ammo = rounds;
  // Bind takes the template, the kind and, as its last argument, the maximum count. BuildList has
  // to follow so that the list the hero works with holds the new binding.
  Bind(boxTemplate, 13, 1, 10);
  BuildList();
  auto* box = dynamic_cast<ZItemAmmo*>(boxTemplate->CreateItem(room, ZItemTemplate::ItemTag));
  ASSERT_NE(box, nullptr);
  box->SetCount(9);
  lw->CanTakeItem(box);
  // A box of 9 is cut to 5 before it is taken, and the cut is written to the box itself.
  EXPECT_EQ(box->GetCount(), 5);
  ASSERT_EQ(lw->notices, std::vector<std::string>{"YouPickedUpGrenade2"}) << "no short-name notice";
  controller.GetBridge()->GiveItems(13, 1);
  auto* carried = dynamic_cast<ZItemAmmo*>(lw->FindInventoryItem(13));
  ASSERT_NE(carried, nullptr);
  const s32 before = carried->GetCount();
  // From here on room is a number of rounds and hides the fixture's room node used above. It is
  // read before the second pick-up, because taking the box changes how much still fits.
  const s32 room = std::min(controller.RoomForKind(13), 5);
  ASSERT_GT(room, 0);
  const u32 boxRef = Ref(box);
  EXPECT_EQ(lw->CanTakeItem(box), 0);
  EXPECT_FALSE(Alive(boxRef));
  EXPECT_EQ(carried->GetCount(), before + room);
}

// The stack of 4 is split: one stays in the dropped item and 3 go to the reserve, so no throwable
// is lost or doubled. The hero then has a new item of the same kind ready.
TEST_F(HeroItemsTest, DroppingAThrowableStackLeavesOneAndRefillsTheInventory) {
  controller.GetBridge()->GiveWeapon(ThrowableKind, 1, true, false);
  auto* held = dynamic_cast<ZItemWeapon*>(lw->GetFirstHandItem());
  ASSERT_NE(held, nullptr);
  held->SetAmmoLeft(4);
  lw->DropItem(held);
  EXPECT_EQ(held->GetAmmoLeft(), 1);
  EXPECT_EQ(Reserve(nade), 3);
  EXPECT_EQ(lw->GetLastDroppedItem(), Ref(held));
  ZItem* fresh = lw->FindInventoryItem(ThrowableKind);
  ASSERT_NE(fresh, nullptr);
  // The expected count depends on whether the dropped item still belongs to the hero at this
  // point: two with it, one without it.
  EXPECT_EQ(CountCarried(nade), held->GetOwner() == lw ? 2 : 1);
}

// Hide reasons are kept as separate bits. The weapon leaves the hand while at least one is set and
// the same item comes back when the last one is cleared, whatever the order in which they were
// set.
TEST_F(HeroItemsTest, HidingTheWeaponInASafeZoneAndWhileSwimming) {
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  ZItem* gun = lw->GetFirstHandItem();
  ASSERT_NE(gun, nullptr);
  lw->SetWeaponHidden(true, ZLWHERO::HideSafeZone);
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr);
  lw->SetWeaponHidden(false, ZLWHERO::HideSafeZone);
  EXPECT_EQ(lw->GetFirstHandItem(), gun);
  lw->SetWeaponHidden(true, ZLWHERO::HideSafeZone);
  lw->SetWeaponHidden(true, ZLWHERO::HideSwimming);
  lw->SetWeaponHidden(false, ZLWHERO::HideSafeZone);
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr) << "still swimming";
  lw->SetWeaponHidden(false, ZLWHERO::HideSwimming);
  EXPECT_EQ(lw->GetFirstHandItem(), gun);
}

// The temporary item uses the same hiding as safe zones, with a reason bit of its own. The rifle
// is put aside while the bit is set, and RestoreTempItem clears the bit and brings the rifle back.
TEST_F(HeroItemsTest, TheTemporaryItemTakesTheHandAndGivesItBack) {
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  controller.GetBridge()->GiveWeapon(ThrowableKind, 1, false, false);
  ZItem* gun = lw->GetFirstHandItem();
  ZItem* temp = lw->FindInventoryItem(ThrowableKind);
  ASSERT_NE(temp, nullptr);
  lw->SetTempItem(ThrowableKind);
  EXPECT_EQ(lw->GetFirstHandItem(), temp);
  EXPECT_TRUE(lw->GetHideReasons() & ZLWHERO::HideTempItem);
  lw->SetTempItem(ThrowableKind);  // a caller error: only logged
  // The repeated call must not touch the remembered item. If it stored the throwable now in the
  // hand, RestoreTempItem would bring that back and the rifle would stay hidden.
  EXPECT_EQ(lw->GetFirstHandItem(), temp);
  lw->RestoreTempItem();
  EXPECT_EQ(lw->GetFirstHandItem(), gun);
  EXPECT_FALSE(lw->GetHideReasons() & ZLWHERO::HideTempItem);
}

TEST_F(HeroItemsTest, ARememberedItemThatIsGoneLeavesTheHandEmpty) {
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  controller.GetBridge()->GiveWeapon(ThrowableKind, 1, false, false);
  ZItem* gun = lw->GetFirstHandItem();
  lw->SetTempItem(ThrowableKind);
  // The rifle is detached from the hero before its node is deleted, and the pointer is not used
  // after that. The hero remembers the hidden item by reference, so the restore can find that it
  // is gone.
  gun->AttachToOwner(0, nullptr, true);
  gun->GetNode()->Delete();
  lw->RestoreTempItem();
  EXPECT_EQ(lw->GetFirstHandItem(), nullptr);
  // The remembered reference is cleared even though nothing could be put back, so a later restore
  // does not look for the deleted rifle again.
  EXPECT_EQ(lw->GetHiddenItem(), 0u);
}

TEST_F(HeroItemsTest, SwitchingTheHandPutsTheOldItemAwayAndRemembersIt) {
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  controller.GetBridge()->GiveWeapon(PistolKind, 10, false, false);
  ZItem* gun = lw->GetFirstHandItem();
  ZItem* pistolItem = lw->FindInventoryItem(PistolKind);
  ASSERT_NE(pistolItem, nullptr);
  // Actions recorded while the weapons were handed out are dropped, so the list holds only what
  // PutIntoHand causes.
  lw->handActions.clear();
  lw->PutIntoHand(Ref(gun));
  EXPECT_TRUE(lw->handActions.empty()) << "already in the hand";
  lw->PutIntoHand(Ref(pistolItem));
  using Actions = std::vector<std::pair<s32, u32>>;
  // The old item is put away before the new one is drawn. The reverse order would have two items
  // claim the right hand.
  EXPECT_EQ(lw->handActions, (Actions{{HANDACTION_PUT_R, Ref(gun)}, {HANDACTION_GET_R, Ref(pistolItem)}}));
  EXPECT_EQ(lw->GetLastHandItem(), Ref(gun));
}

// The kind is worked out from the present state. A mounted gun overrides the rifle in the hand,
// clearing the flag brings the rifle's kind back, and a dead hero has kind 0.
TEST_F(HeroItemsTest, TheWeaponKindFollowsTheHandMountingAndDeath) {
  EXPECT_EQ(lw->GetWeaponKind(), 0);
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  EXPECT_EQ(lw->GetWeaponKind(), RifleKind);
  // The flag is joined to the existing control flags, and later masked out of them, so that the
  // hero's other flags keep their values.
  lw->SetControlFlags(lw->GetControlFlags() | ZLWHERO::FlagMountedGun);
  EXPECT_EQ(lw->GetWeaponKind(), ZLWHERO::WeaponKindMounted);
  lw->SetControlFlags(lw->GetControlFlags() & ~ZLWHERO::FlagMountedGun);
  EXPECT_EQ(lw->GetWeaponKind(), RifleKind);
  lw->Die({}, {}, 0.0f);
  EXPECT_EQ(lw->GetWeaponKind(), 0);
}

// The sound follows what was gained, not what was touched: a second rifle that gives only its
// rounds sounds like ammunition, while a new pistol sounds like a gun. The list is cleared between
// the steps so that each check sees one pick-up.
TEST_F(HeroItemsTest, EachPickUpPlaysTheSoundOfWhatItGave) {
  using Sounds = std::vector<ZLWHERO::PickupSound>;
  CarryRifle(30, 10);
  lw->CanTakeItem(Loose(rifle, 30));
  EXPECT_EQ(lw->sounds, Sounds{ZLWHERO::PickupAmmo}) << "rounds only";
  lw->sounds.clear();
  lw->CanTakeItem(Loose(pistol, 10));
  EXPECT_EQ(lw->sounds, Sounds{ZLWHERO::PickupGun});
  lw->sounds.clear();
  lw->CanTakeItem(MakeItemTemplate("FirstAid_Large")->CreateItem(room, ZItemTemplate::ItemTag));
  EXPECT_EQ(lw->sounds, Sounds{ZLWHERO::PickupFirstAid});
}

// The reserve goes from 10 to 30 with a box of 20. Adding the rounds once for the held weapon and
// again for the inventory would give 50.
TEST_F(HeroItemsTest, RoundsPickedUpBesideAHeldWeaponCountOnce) {
  ZItemWeapon* gun = CarryRifle(30, 10);
  ASSERT_NE(gun, nullptr);
  lw->AttachFirstHand(Ref(gun));
  auto* rounds =
      dynamic_cast<ZItemAmmo*>(rifle->GetAmmoTemplate(0)->CreateItem(room, ZItemTemplate::ItemTag));
  ASSERT_NE(rounds, nullptr);
  rounds->SetCount(20);
  EXPECT_EQ(lw->CanTakeItem(rounds), 0);
  EXPECT_EQ(Reserve(rifle), 30);
}

// A picked weapon holding more than a clip (30) gives the excess to the ammunition, up to the
// binding's maximum less the clip; with the maximum already held the weapon keeps its rounds.
struct ExcessCase {
  // maximum is the binding's limit, reserve the spare rounds held before, and rounds the content
  // of the loose weapon. The second row is the state after the pick-up.
  s32 maximum, reserve, rounds;
  s32 reserveAfter, roundsAfter;
};

class HeroExcessRoundsTest : public HeroItemsTest, public ::testing::WithParamInterface<ExcessCase> {};

TEST_P(HeroExcessRoundsTest, ExcessRoundsGoToTheAmmunitionUpToTheCount) {
  const ExcessCase& c = GetParam();
  ZItemTemplateWeapon* gun = MakeArmed("Carbine", 30);
  Bind(gun, 8, 20, c.maximum);
  BuildList();
  ZItemWeapon* picked = Loose(gun, c.rounds);
  // AmmoOrNew supplies an ammunition item even when none is carried, so a starting reserve of 0 is
  // a real count of 0 here. No weapon of the template is carried yet, which keeps the rounds-only
  // rule out of the case.
  controller.GetBridge()->AmmoOrNew(picked)->SetCount(c.reserve);
  EXPECT_NE(lw->CanTakeItem(picked), 0) << "the empty hand takes it";
  EXPECT_EQ(Reserve(gun), c.reserveAfter);
  EXPECT_EQ(picked->GetAmmoLeft(), c.roundsAfter);
}

// The excess of 50 rounds over the clip is 20, and a maximum of 100 leaves 70 for the reserve.
// From 0 all 20 go over; from 60 only 10 fit and the rest is lost. At 100 the weapon keeps all 50,
// and 30 rounds have no excess. A maximum of 20 is below the clip, so nothing fits, yet the weapon
// is still cut to 30.
INSTANTIATE_TEST_SUITE_P(Cases, HeroExcessRoundsTest,
                         ::testing::Values(ExcessCase{100, 0, 50, 20, 30}, ExcessCase{100, 60, 50, 70, 30},
                                           ExcessCase{100, 100, 50, 100, 50}, ExcessCase{100, 0, 30, 0, 30},
                                           ExcessCase{20, 0, 50, 0, 30}));

class HeroBackItemTest : public HeroItemsTest {
 protected:
  HeroBackItemTest() {
    heavy = MakeGun("Heavy", {.type = ZLWHERO::HeavyHoldKind, .shotsPerMagazine = 20});
    otherHeavy = MakeGun("OtherHeavy", {.type = ZLWHERO::HeavyHoldKind, .shotsPerMagazine = 20});
    Bind(heavy, 7, 20, 100);
    Bind(otherHeavy, 7, 20, 100);
    BuildList();
  }
  // Picks the item up through the pick-up action and its button (it has no room).
  s32 PickThroughAction(ZItem* item) {
    lw->CanTakeItem(item);
    lw->ResolveContextAction();
    lw->SetActionButton(true);
    // The result is 0 even when the item was taken, because the hero has done the exchange itself.
    // The button stays down afterwards.
    return lw->CanTakeItem(item);
  }
  // Ownership is what separates a thrown item from a carried one. A thrown item still exists, so
  // its pointer may be asked.
  bool Carried(ZItem* item) { return item->GetOwner() == lw; }
  // Two templates, as a second weapon of a carried template only gives its rounds.
  ZItemTemplateWeapon* heavy = nullptr;
  ZItemTemplateWeapon* otherHeavy = nullptr;
};

// The heavy weapon on the back is thrown to make room, while the rifle in the hand is only put
// away. The picked weapon goes to the hand, not to the back, which ends up empty.
TEST_F(HeroBackItemTest, AHeavyWeaponReplacesTheBackItemAndTakesTheHand) {
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  ZItem* gun = lw->GetFirstHandItem();
  ZItem* back = controller.GetBridge()->MakeCarried(heavy);
  lw->SetBackItem(back);
  ASSERT_EQ(lw->GetBackItem(), back);
  ZItemWeapon* picked = Loose(otherHeavy, 20);
  EXPECT_EQ(PickThroughAction(picked), 0);
  EXPECT_EQ(lw->GetBackItem(), nullptr);
  EXPECT_FALSE(Carried(back)) << "thrown away";
  EXPECT_EQ(lw->GetFirstHandItem(), picked);
  EXPECT_TRUE(Carried(gun)) << "the rifle went into the inventory";
  // State 1 is how an item that is carried but not in the hand shows itself here; the smg below is
  // checked the same way.
  EXPECT_EQ(gun->GetState(), 1);
}

// Unlike a rifle, a heavy weapon in the hand is not put into the inventory when another is picked
// up: it leaves the hero.
TEST_F(HeroBackItemTest, AHeavyWeaponInTheHandIsThrownForAnother) {
  controller.GetBridge()->GiveWeapon(7, 20, true, false);
  ZItem* held = lw->GetFirstHandItem();
  ASSERT_NE(held, nullptr);
  ZItemWeapon* picked = Loose(otherHeavy, 20);
  EXPECT_EQ(PickThroughAction(picked), 0);
  EXPECT_FALSE(Carried(held));
  EXPECT_EQ(lw->GetFirstHandItem(), picked);
}

// The thrown weapon is the carried pistol, though it is not in the hand. The rifle that was in the
// hand stays with the hero and gives up its place to the revolver.
TEST_F(HeroBackItemTest, ASecondaryWeaponReplacesTheCarriedOneAndTakesTheHand) {
  controller.GetBridge()->GiveWeapon(PistolKind, 10, false, false);
  ZItem* carried = lw->FindInventoryItem(PistolKind);
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  ZItem* gun = lw->GetFirstHandItem();
  ZItemTemplateWeapon* revolver = MakeArmed("Revolver", 6);
  Bind(revolver, 4, 6, 36);
  BuildList();
  ZItemWeapon* picked = Loose(revolver, 6);
  EXPECT_EQ(PickThroughAction(picked), 0);
  EXPECT_FALSE(Carried(carried)) << "thrown away";
  EXPECT_EQ(lw->GetFirstHandItem(), picked);
  EXPECT_TRUE(Carried(gun));
  EXPECT_EQ(CountCarried(pistol), 0);
}

// A primary weapon replaces nothing. The smg is carried beside the rifle although RoomFor would
// refuse it, and the hand does not change.
TEST_F(HeroBackItemTest, APrimaryWeaponWithoutRoomJoinsTheInventoryAndTheHandKeepsItsItem) {
  controller.GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  ZItem* gun = lw->GetFirstHandItem();
  ZItemWeapon* picked = Loose(smg, 30);
  EXPECT_EQ(PickThroughAction(picked), 0);
  EXPECT_EQ(lw->GetFirstHandItem(), gun);
  EXPECT_TRUE(Carried(picked));
  EXPECT_EQ(picked->GetState(), 1);
}

// The multiplayer starting inventory by team.
struct StartCase {
  // The names are compared in order, so each list must stand in the order HeroCarriedNames
  // returns, with one entry for each item: two medkits are two entries.
  s32 team;
  std::vector<std::string> carried;
  const char* inHand;
};

class HeroMultiplayerInventoryTest : public HeroItemsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(HeroMultiplayerInventoryTest, TheStartingInventoryFollowsTheTeam) {
  // The starting inventory also gives kinds the fixture does not bind, so they are bound here, and
  // the list is built before the hero asks for them.
  Bind(MakeArmed("Hands", 1), 1, 0, 0);
  Bind(MakeArmed("Revolver", 6), 4, 6, 36);
  Bind(MakeArmed("Flash", 1), 13, 1, 10);
  BuildList();
  auto* member = new TeamMember(lw, 0);
  member->SetTeam(GetParam().team);
  lw->SetTeamMember(member);
  lw->GiveMultiplayerInventory();
  EXPECT_EQ(HeroCarriedNames(), GetParam().carried);
  ZItem* held = lw->GetFirstHandItem();
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held->GetTemplate()->GetName(), GetParam().inHand);
}

// Team 3 gets the pistol and smg, team 4 the revolver and rifle. Both carry a Flash and two
// medkits, but only team 3 has a Grenade with its rounds, and only team 4 has rounds for the
// Flash.
INSTANTIATE_TEST_SUITE_P(Teams, HeroMultiplayerInventoryTest,
                         ::testing::Values(StartCase{3,
                                                     {"Flash", "Grenade", "GrenadeAmmo", "Hands", "Medkit",
                                                      "Medkit", "Pistol", "PistolAmmo", "Smg", "SmgAmmo"},
                                                     "Smg"},
                                           StartCase{4,
                                                     {"Flash", "FlashAmmo", "Hands", "Medkit", "Medkit",
                                                      "Revolver", "RevolverAmmo", "Rifle", "RifleAmmo"},
                                                     "Rifle"}));

// A HUD that writes down its notices ("text colour announcer").
class NoticeHud : public ZGameOSD {
 public:
  // The colour is written as eight hexadecimal digits, so expected strings need the leading digits
  // too. Text beyond the buffer is cut, not overrun.
  void ShowNotice(const char* text, u32 colour, s32 announcer) override {
    char line[128];
    std::snprintf(line, sizeof line, "%s %08X %d", text, unsigned(colour), int(announcer));
    notices.push_back(line);
  }
  std::vector<std::string> notices;
};

// The hero's notices on player 1's HUD, and the game data's loose-weapon list.
class HeroHudTest : public HeroItemsTest {
 protected:
  // The game data must exist before a HUD can be registered with it. Turning recordNotices off
  // sends the hero's notices on to that HUD instead of into the list the other tests read.
  HeroHudTest() {
    ZLWGameData::Create();
    data = ZLWGameData::Get();
    data->SetGameOSD(0, &hud);
    lw->recordNotices = false;
  }
  // The HUD is a member of the fixture, so the game data has to let go of it before the member is
  // destroyed.
  ~HeroHudTest() override {
    data->SetGameOSD(0, nullptr);
    ZLWGameData::Destroy();
  }
  // This overload would hide the base class's Loose, which makes a loose weapon, so the using
  // declaration below brings that one back. The list holds references, hence the search by Ref.
  bool Loose(ZGEOM* weapon) {
    return std::find(data->looseWeapons.begin(), data->looseWeapons.end(), Ref(weapon)) !=
           data->looseWeapons.end();
  }
  using HeroItemsTest::Loose;

  ZLWGameData* data = nullptr;
  NoticeHud hud;
};

TEST_F(HeroHudTest, NoticesReachTheHudInTheirColours) {
  CarryRifle(30, 70);
  lw->CanTakeItem(Loose(rifle, 30));
  lw->CanTakeItem(Loose(pistol, 10));
  const std::string shown = std::string(pistol->GetShownName()) + " FFFFFFFF 0";
  EXPECT_EQ(hud.notices, (std::vector<std::string>{"InventoryFull FFFFFF00 1", shown}));
}

// The exchange has to update the list on both sides: the revolver leaves it once carried, and the
// pistol thrown in exchange enters it.
TEST_F(HeroHudTest, APickUpLeavesTheLooseListAndAReplacedWeaponJoinsIt) {
  controller.GetBridge()->GiveWeapon(PistolKind, 10, true, false);
  ZItem* carried = lw->GetFirstHandItem();
  ZItemTemplateWeapon* revolver = MakeArmed("Revolver", 6);
  Bind(revolver, 4, 6, 36);
  BuildList();
  ZItemWeapon* picked = Loose(revolver, 6);
  data->AddLooseWeapon(picked);
  lw->CanTakeItem(picked);
  lw->ResolveContextAction();
  lw->SetActionButton(true);
  lw->CanTakeItem(picked);
  EXPECT_FALSE(Loose(picked));
  EXPECT_TRUE(Loose(carried));
}

// SetUpInventory needs the scene's bindings and the inventory routine. Without the routine it
// makes no controller and can be called again later. Once the routine is attached and initialised,
// the second call makes one that works for this hero.
TEST_F(HeroHudTest, TheHeroMakesItsOwnInventoryControllerFromTheLevelsBindings) {
  SetSceneValue(CInventoryInfoList::SceneValueName, bindings);
  auto* other = static_cast<ItemHero*>(Add("OtherHero", "ItemHero", room));
  other->SetUpInventory();
  EXPECT_EQ(other->GetInventoryController(), nullptr) << "no inventory routine";
  auto* own = static_cast<ZGEOM_Inventory*>(other->CreateEvent("ZGEOM_Inventory", -1));
  own->SetUpWithoutProperties();
  // The routine is made by hand, so the test sends it the init event itself before the hero looks
  // for it.
  own->CallTimed(EVENT_INIT, 0, 0);
  other->SetUpInventory();
  ZLWInventoryController* made = other->GetInventoryController();
  ASSERT_NE(made, nullptr);
  made->GetBridge()->GiveWeapon(RifleKind, 30, true, false);
  EXPECT_NE(other->FindInventoryItem(RifleKind), nullptr);
  EXPECT_EQ(other->GetWeaponKind(), RifleKind);
  lw->SetUpInventory();
  EXPECT_EQ(lw->GetInventoryController(), &controller) << "a controller set from outside stays";
}

}  // namespace
