// The inventory routine on a character of the weapon scene: items and templates added by message,
// merged ammunition, the vest, gifts from the item groups, pickup actions on the dead owner,
// removal, transfer and the saved record.
#include "engine/eventsbase/zgeominventory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"
#include "tests/eventsbase/weapontest.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// Notes the messages its geom receives (message, data).
std::vector<std::pair<u16, uword>> g_heard;

// The log is one global list and keeps no receiver, so a count stands for one geom only while a
// test attaches this routine to a single geom: the hero in the vest test, the display in the
// display test.
class HeardLog : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    g_heard.emplace_back(message, data);
    return 0;
  }
};

}  // namespace

// The name string given here is the one the tests pass to CreateEvent to put a HeardLog on a geom,
// so the two must stay the same.
ZROUT_CLASSINFO(HeardLog, "HeardLog", "ZGEOM", 0, EVENT_MESSAGE);

class InventoryTest : public WeaponTest {
 protected:
  // g_heard outlives each test, so without clearing it a count would include messages from an
  // earlier test in the same run.
  InventoryTest() { g_heard.clear(); }
  ~InventoryTest() override {
    // The global values outlive the scene: they name nothing again.
    for (const std::string& name : globals)
      database->GetGlobalCom()->SetLongTyped(name.c_str(), 0, COMTYPE_LONG);
  }
  // The global holds the geom's reference as a long, not a pointer. The name is remembered as
  // well, because the destructor walks that list to set the value back to 0; a global set without
  // this helper would keep a reference into a scene that is gone.
  void SetGlobal(const char* name, ZGEOM* geom) {
    database->GetGlobalCom()->SetLongTyped(name, s32(Ref(geom)), COMTYPE_LONG);
    globals.push_back(name);
  }
  std::vector<std::string> globals;

  // The inventory on the geom with the initial items, initialised and started.
  ZGEOM_Inventory* Equip(ZGEOM* owner, std::initializer_list<u32> initial = {}) {
    // The steps are run by hand and their order matters: the properties are read first, so that
    // the initial references are in place when EVENT_INIT and then EVENT_START are called.
    // References may name templates or finished items, and tests below pass both.
    auto* inventory = static_cast<ZGEOM_Inventory*>(owner->CreateEvent("ZGEOM_Inventory", -1));
    Properties block;
    WriteRefs(block, initial);
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    inventory->ReadProperties(&reader);
    inventory->CallTimed(EVENT_INIT, 0, 0);
    inventory->CallTimed(EVENT_START, 0, 0);
    return inventory;
  }
  // Messages are written by name in the tests and turned into the engine's number here. The data
  // is 0 for messages that need none, otherwise a reference, a plain number or the Data() of a
  // message record.
  void Send(ZGEOM* owner, const char* message, uword data = 0) {
    owner->ReceiveMessage(EngineMessageId(message), data, nullptr);
  }
  // A plain template of the hands (inactive).
  ZItemTemplate* MakePlainTemplate(const char* name, ZItemHands hands, ZGEOM* parent = nullptr) {
    // The cast is unchecked and rests on the type name passed to Add; a different type string here
    // would need a different class in the cast.
    auto* made = static_cast<ZItemTemplate*>(Add(name, "ZItemTemplate", parent ? parent : room));
    made->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    Properties block;
    WriteTemplateSections(block, hands);
    DBLK data = block.Read();
    made->ReadProperties(&data);
    made->Initialise();
    return made;
  }
  template <class T>
  T* ItemAt(ZGEOM_Inventory* inventory, int index) {
    // The table holds references, so each entry is resolved to its geom first. The dynamic cast
    // then gives null when the item is of another class, which lets a test check the kind of an
    // entry by checking for null. The index is not checked here, so callers assert the table's
    // count beforehand.
    return dynamic_cast<T*>(GeomOf(u32(inventory->GetItemTable()->GetAt(index))));
  }
  int Heard(const char* message) {
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise. The data is ignored, so a test that cares
    // about the value sent has to walk g_heard itself.
    for (auto& [id, data] : g_heard) count += id == EngineMessageId(message);
    return count;
  }
};

TEST_F(InventoryTest, AnAmmunitionTemplateAddedTwiceGivesOneItemWithTwoMagazines) {
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZGEOM_Inventory* inventory = Equip(soldier);
  // Both additions name the template, not an item. The second finds ammunition of that template
  // already carried and raises its count, so the table stays at one entry while the rounds go from
  // 10 to 20.
  Send(soldier, "MSG_ADDITEMTOINVENTORY", Ref(ammo));
  Send(soldier, "MSG_ADDITEMTOINVENTORY", Ref(ammo));
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 1);
  auto* carried = ItemAt<ZItemAmmo>(inventory, 0);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->GetCount(), 20);
  EXPECT_EQ(inventory->FindItemByTemplate(ammo, false), Ref(carried));
}

TEST_F(InventoryTest, TheVestArmoursThePlayerAndGoesButAnEnemyCarriesIt) {
  ZItemTemplate* vestTemplate = MakePlainTemplate("KevlarVest", IH_ONEHANDED);
  ZGEOM* display = Add("ArmorDisplay", "ZSTDOBJ", room);
  // The display starts hidden so that finding it visible later proves that picking up the vest
  // showed it.
  display->SetHidden(true);
  SetGlobal("rArmorDisplay", display);
  ZGEOM* hero = Add("Hero", "ZPlayerTest", room);
  ASSERT_NE(hero->CreateEvent("HeardLog", -1), nullptr);
  ZGEOM_Inventory* heroInventory = Equip(hero);
  ZItem* vest = vestTemplate->CreateItem(room, ZItemTemplate::ItemTag);
  // The reference is taken before the message because the item is deleted while the message is
  // handled. Afterwards only the reference may be used, to ask whether the item is still alive;
  // the pointer dangles.
  const u32 vestRef = Ref(vest);
  Send(hero, "MSG_ADDITEMTOINVENTORY", vestRef);
  EXPECT_EQ(heroInventory->GetItemTable()->GetCount(), 0);
  ASSERT_EQ(Heard("MSG_SETARMORPOINTS"), 1);
  for (auto& [id, data] : g_heard)
    if (id == EngineMessageId("MSG_SETARMORPOINTS")) EXPECT_EQ(data, 50u);
  EXPECT_FALSE(display->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_FALSE(Alive(vestRef));

  ZGEOM* enemy = Add("Enemy", "ZSTDOBJ", room);
  ZGEOM_Inventory* enemyInventory = Equip(enemy);
  // The enemy is a plain geom and is given the template rather than a finished vest. The vest
  // stays in its table as an ordinary item, where the hero's table stayed empty.
  Send(enemy, "MSG_ADDITEMTOINVENTORY", Ref(vestTemplate));
  EXPECT_EQ(enemyInventory->GetItemTable()->GetCount(), 1);
}

TEST_F(InventoryTest, GivingAMolotovFillsThrownAmmunitionToSixAndOthersTo200) {
  ZGROUP* items = AddGroup("Items", room);
  ZItemTemplateAmmo* molotov = MakeAmmo("Molotov", 1, items);
  // Gifts are looked up below the group that this global names, so it has to be set before the
  // message is sent.
  SetGlobal("ItemsGroup", items);
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(ammo)});
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 1);
  // The template is called "Molotov", so the lower case name also shows that the search does not
  // depend on case.
  const char* name = "molotov";
  // The text travels inside a message record, which has to outlive the Send that carries its
  // Data().
  ZMsgRecord<const char> sent(name);
  Send(soldier, "MSG_GIVEITEM", sent.Data());
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 2);
  // Only the molotov was asked for, yet the ammunition already carried is filled up too: entry 0
  // goes to 200, while the thrown kind stops at 6.
  EXPECT_EQ(ItemAt<ZItemAmmo>(inventory, 0)->GetCount(), 200);
  auto* given = ItemAt<ZItemAmmo>(inventory, 1);
  EXPECT_EQ(given->GetTemplateRef(), Ref(molotov));
  EXPECT_EQ(given->GetCount(), 6);
}

TEST_F(InventoryTest, GivingEverythingAddsWhatIsMissingFromNestedGroupsWithItsAmmunition) {
  ZGROUP* weapons = AddGroup("Weapons", room);
  // The pistol sits one group deeper than the group the global names, so it is found only if the
  // search goes down into subgroups.
  ZGROUP* pistols = AddGroup("Pistols", weapons);
  ZItemTemplateWeapon* gun = MakeGun("Pistol", {}, pistols);
  SetGlobal("ItemsGroup", weapons);
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZGEOM_Inventory* inventory = Equip(soldier);
  Send(soldier, "MSG_GIVEALLITEMS");
  // The second request must add nothing, since both the pistol and its ammunition are carried by
  // then; the count of 2 checks this.
  Send(soldier, "MSG_GIVEALLITEMS");
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 2);
  EXPECT_NE(inventory->FindItemByTemplate(gun, false), 0u);
  auto* rounds = dynamic_cast<ZItemAmmo*>(GeomOf(inventory->FindItemByTemplate(ammo, false)));
  ASSERT_NE(rounds, nullptr);
  EXPECT_EQ(rounds->GetCount(), 999);
  EXPECT_NE(inventory->FindItemByTemplateKind(ZItemTemplateWeapon::TypeId), 0u);
}

TEST_F(InventoryTest, ADeadOwnerOffersItsHoldableItemsAtFallingPrioritiesAndRemovalEndsThem) {
  // The note needs no hands, and it is placed second on purpose: a gap in the middle shows that
  // skipped items do not use up a priority step.
  ZItemTemplate* note = MakePlainTemplate("Note", IH_NONE);
  ZItemTemplateWeapon* rifle = MakeGun("Rifle", {.hands = IH_TWOHANDED});
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(rifle), Ref(note), Ref(ammo), Ref(pistol)});
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 4);
  Send(soldier, "InventoryOwnerDied");
  SMALLREFTAB* actions = inventory->GetPickupActions();
  ASSERT_EQ(actions->GetCount(), 3);
  // These are the table positions of the rifle, the ammunition and the pistol. Action i belongs to
  // item holdable[i], with priorities 100, 90 and 80; position 1, the note, has no action.
  const int holdable[] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) {
    CAction* action = CAction::FromRef(REF(actions->GetAt(i)));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetActionPriority(), 100 - 10 * i);
    EXPECT_EQ(action->GetObjectRef(), u32(inventory->GetItemTable()->GetAt(holdable[i])));
    EXPECT_EQ(action->GetId(), 0);
  }
  // The reference is kept rather than the pointer, because the action ends with the removal and
  // FromRef can then report that by giving null.
  const REF firstAction = REF(actions->GetAt(0));
  Send(soldier, "MSG_REMOVEITEMFROMINVENTORY", inventory->GetItemTable()->GetAt(0));
  EXPECT_EQ(actions->GetCount(), 2);
  EXPECT_EQ(CAction::FromRef(firstAction), nullptr) << "its action ended";
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 3);
}

TEST_F(InventoryTest, ATwoHandedInitialItemStartsInTheCharactersOtherHand) {
  ZItemTemplateWeapon* rifle = MakeGun("Rifle", {.hands = IH_TWOHANDED});
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  auto* soldier = dynamic_cast<ZLNKWHANDS*>(Add("Soldier", "ZLNKWHANDS", room));
  ASSERT_NE(soldier, nullptr);
  // A rifle of the level (live) and a pistol made from its template (made hidden, for the inventory).
  ZItemWeapon* levelRifle = MakeWeapon(rifle, 5, 0);
  // The pistol is given as a template and the rifle as an existing item. The item in the second
  // hand must be that very rifle, not a copy of it.
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(pistol), Ref(levelRifle)});
  ASSERT_GE(inventory->GetItemTable()->GetCount(), 2);
  ZItem* held = soldier->GetSecondHandItem();
  EXPECT_EQ(held, levelRifle);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetOwner(), soldier);
  EXPECT_EQ(soldier->GetFirstHandItem(), nullptr) << "one-handed items stay in the inventory";
}

// A character's starting weapons are ready to fire when they hold rounds: no chambering before the
// first shot. An empty one has nothing to chamber.
TEST_F(InventoryTest, InitialWeaponsWithRoundsStartChambered) {
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  ZItemTemplateWeapon* rifle = MakeGun("Rifle", {.hands = IH_TWOHANDED});
  auto* soldier = dynamic_cast<ZLNKWHANDS*>(Add("Soldier", "ZLNKWHANDS", room));
  ASSERT_NE(soldier, nullptr);
  // The rifle is made with 0 rounds and handed over as an item, so it keeps that count. The pistol
  // comes from its template and arrives with rounds, which gives one case of each kind in the same
  // inventory.
  ZItemWeapon* emptyRifle = MakeWeapon(rifle, 0, 0);
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(pistol), Ref(emptyRifle)});
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 2);
  auto* madePistol = ItemAt<ZItemWeapon>(inventory, 0);
  ASSERT_NE(madePistol, nullptr);
  EXPECT_GT(madePistol->GetAmmoLeft(), 0);
  EXPECT_TRUE(madePistol->IsChambered());
  EXPECT_TRUE(madePistol->IsTriggerHeld());
  EXPECT_FALSE(emptyRifle->IsChambered());
}

TEST_F(InventoryTest, RemovingEverythingDropsAnItemDeletedMeanwhileAndDeletesTheRest) {
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(pistol), Ref(ammo)});
  ASSERT_EQ(inventory->GetItemTable()->GetCount(), 2);
  const u32 weaponRef = u32(inventory->GetItemTable()->GetAt(0));
  const u32 ammoRef = u32(inventory->GetItemTable()->GetAt(1));
  // Deleting the geom directly goes round the inventory, so its table still holds the dead
  // reference when the message arrives. Both references were copied out before, since the table is
  // empty afterwards.
  delete GeomOf(weaponRef);
  Send(soldier, "MSG_REMOVEALLFROMINVENTORY");
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 0);
  EXPECT_FALSE(Alive(ammoRef));
}

TEST_F(InventoryTest, TheListHandsOutLiveItemsAndForgetsDeadOnes) {
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(pistol), Ref(ammo)});
  delete GeomOf(u32(inventory->GetItemTable()->GetAt(0)));
  REFTAB list(8, 0);
  // The answer is written into the caller's list through the record, so both must live until Send
  // returns.
  ZMsgRecord<REFTAB> sent(&list);
  Send(soldier, "MSG_GETINVENTORYLIST", sent.Data());
  EXPECT_EQ(list.GetCount(), 1);
  // Asking for the list also cleans the inventory's own table: the entry of the deleted pistol is
  // dropped, with a warning, and the count falls from 2 to 1.
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 1);
  EXPECT_TRUE(log.Contains("WARNING: Item has been removed even though it's still in Soldier's inventory"));
}

TEST_F(InventoryTest, WeaponsLeaveOnRequestAndAllItemsMoveToAnotherGeom) {
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(pistol), Ref(ammo)});
  const u32 weaponRef = u32(inventory->GetItemTable()->GetAt(0));
  // This message only takes the weapons out of the table. The items live on, unlike with
  // MSG_REMOVEALLFROMINVENTORY, which deletes what is left.
  Send(soldier, "MSG_REMOVEWEAPONSFROMINVENTORY");
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 1);
  EXPECT_TRUE(Alive(weaponRef)) << "the weapon stays in the scene";

  ZGEOM* heir = Add("Heir", "ZSTDOBJ", room);
  // The heir was never equipped, so the inventory returned is one that the transfer gave it. Only
  // the ammunition is left to move, and its owner must change along with the table it is in.
  ZGEOM_Inventory* heirs = inventory->TransferAllTo(heir);
  ASSERT_NE(heirs, nullptr);
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 0);
  ASSERT_EQ(heirs->GetItemTable()->GetCount(), 1);
  EXPECT_EQ(ItemAt<ZItem>(heirs, 0)->GetOwnerRef(), Ref(heir));
  EXPECT_FALSE(log.Contains("ERROR: Tried to remove item"));
}

TEST_F(InventoryTest, TheDisplayHearsAdditionsAndRemovalsAndTheActiveHand) {
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZGEOM* display = Add("Display", "ZSTDOBJ", room);
  ASSERT_NE(display->CreateEvent("HeardLog", -1), nullptr);
  ZGEOM_Inventory* inventory = Equip(soldier);
  Send(soldier, "MSG_CONNECTCUI", Ref(display));
  Send(soldier, "MSG_ADDITEMTOINVENTORY", Ref(ammo));
  Send(soldier, "MSG_INVENTORYSETACTIVERIGHT", 7);
  Send(soldier, "MSG_REMOVEITEMFROMINVENTORY", inventory->GetItemTable()->GetAt(0));
  Send(soldier, "MSG_DISCONNECTCUI");
  // The left hand is set after the display was disconnected and the right hand before, so only the
  // right one may be heard.
  Send(soldier, "MSG_INVENTORYSETACTIVELEFT", 8);
  EXPECT_EQ(Heard("MSG_ADDTOINVENTORYSELECTION"), 1);
  EXPECT_EQ(Heard("MSG_REMOVEFROMINVENTORYSELECTION"), 1);
  EXPECT_EQ(Heard("MSG_INVENTORYSETACTIVERIGHT"), 1);
  EXPECT_EQ(Heard("MSG_INVENTORYSETACTIVELEFT"), 0) << "no display connected any more";
}

TEST_F(InventoryTest, AnInventorySavesAndLoadsTheSameBytesAndFindsItsPickupActionsAgain) {
  ZGEOM* soldier = Add("Soldier", "ZSTDOBJ", room);
  ZItemTemplateWeapon* pistol = MakeGun("Pistol", {});
  ZGEOM_Inventory* inventory = Equip(soldier, {Ref(pistol), Ref(ammo)});
  Send(soldier, "InventoryOwnerDied");
  ASSERT_EQ(inventory->GetPickupActions()->GetCount(), 2);
  const std::vector<u8> bytes = SavedStateRecord(inventory);
  ASSERT_TRUE(LoadStateRecord(inventory, bytes));
  EXPECT_EQ(inventory->GetPickupActions()->GetCount(), 0);
  // Loading the state leaves the list of pickup actions empty; PostLoad fills it again. The bytes
  // are compared only after that step, so finding the actions must not change what is saved.
  inventory->PostLoad(0);
  EXPECT_EQ(inventory->GetPickupActions()->GetCount(), 2);
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 2);
  EXPECT_EQ(SavedStateRecord(inventory), bytes);
}
