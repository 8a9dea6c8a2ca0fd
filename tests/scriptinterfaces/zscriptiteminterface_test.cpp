// Item_If's methods called as the interpreter calls them, on a scene with an item group of
// templates, characters (with hands, answering the inventory messages as their inventory routine
// would) inside their own groups, and placement objects.
#include "engine/ScriptInterfaces/zscriptiteminterface.h"

#include <algorithm>
#include <functional>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

// The numbers are the indices the interpreter passes. They run without gaps from 0 to 19, which
// the last test compares with the method count.
enum ItemMethod : u16 {
  CreateItem = 0,
  DeleteItem = 1,
  GetRef = 2,
  GetName = 3,
  CheckSetOwner = 4,
  SetOwner = 5,
  GetOwner = 6,
  SetPosRel = 7,
  AttachRHand = 8,
  DetachRHand = 9,
  AttachLHand = 10,
  AttachItem = 11,
  IsItemAttached = 12,
  TransferItem = 13,
  PickUpItem = 14,
  GetLeftHandItem = 15,
  GetRightHandItem = 16,
  AddToTrackLinks = 17,
  AddTrackLinkObject = 18,
  DisablePickup = 19,
};

}  // namespace

// A character that keeps an inventory as the inventory routine does: it adds and removes items on
// the owner notices and hands the list out. It notes what its left hand held when an item left it.
class ItemIfCarrier : public ZLNKWHANDS {
 public:
  ItemIfCarrier(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKWHANDS(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // For the add and remove notices the data is the item's ref itself. For the other messages it
    // is a record, and this value is not used.
    u32 ref = u32(data);
    if (message == EngineMessageId("MSG_ADDITEMTOINVENTORY")) {
      inventory.push_back(ref);
    } else if (message == EngineMessageId("MSG_REMOVEITEMFROMINVENTORY")) {
      inventory.erase(std::remove(inventory.begin(), inventory.end(), ref), inventory.end());
      // Read at the moment of the notice, so it shows whether the hand was emptied before or after
      // the item left the inventory. A 0 means the hand was already empty.
      leftHandOnRemove.push_back(GetSecondHandRef());
    } else if (REFTAB* list = ZMsgRecord<REFTAB>::From(data);
               list && message == EngineMessageId("MSG_GETINVENTORYLIST")) {
      // The list is handed out in the order of arrival. GetRef's answer, the last matching item,
      // depends on that order.
      for (u32 item : inventory) list->Add(item);
    } else if (CCom* values = ZMsgRecord<CCom>::From(data);
               values && message == EngineMessageId("MSG_PICKUPITEM")) {
      s32 item = 0;
      values->GetLongValue("rItem", &item);
      pickups.push_back(u32(item));
    }
    // The base class sees each message as well, including those noted here.
    return ZLNKWHANDS::OnMessage(message, data);
  }
  std::vector<u32> inventory;
  std::vector<u32> leftHandOnRemove;
  std::vector<u32> pickups;
};

// A placement object (or the tracked-objects list): it notes the messages it gets and, when told
// to, answers the in-place check with an item.
class ItemIfPlacement : public ZSTDOBJ {
 public:
  ItemIfPlacement(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // Noted before any filtering, so a test can also prove that no message came at all.
    received.push_back({message, data});
    if (CCom* values = ZMsgRecord<CCom>::From(data);
        values && message == EngineMessageId("MSG_CHECKFORITEMINPLACE")) {
      values->GetLongValue("rWhosChecking", &checker);
      values->GetLongValue("rCheckForItemGroup", &checkedTemplate);
      // The 1 is just a value other than 0, since the test asks only whether there is an item.
      // Without holdsItem the field is left as the sender set it.
      if (holdsItem) values->SetLongTyped("rItem", 1, COMTYPE_GEOMREF);
    }
    return ZSTDOBJ::OnMessage(message, data);
  }
  std::vector<std::pair<u32, uword>> received;
  bool holdsItem = false;
  s32 checker = 0;
  s32 checkedTemplate = 0;
};

// The registered names are the strings that the fixture passes to Add. They must match for the
// casts there to be valid.
ZGEOM_CLASSINFO(ItemIfCarrier, "ZLNKWHANDS", 0x2F0B51, 0);
ZGEOM_CLASSINFO(ItemIfPlacement, "ZSTDOBJ", 0x2F0B52, 0);

namespace {

void ExpectNear(const ZVec3& a, const ZVec3& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << "component " << i;
}

class ItemIfTest : public InterfaceTest {
 protected:
  // A ref that no geom of the scene has, used wherever a script would hold a ref to something
  // already deleted.
  static constexpr s32 Gone = 0x7ABC;

  ItemIfTest() : InterfaceTest("ZROOM", 32768) {
    // Bound to no geom: Item_If's methods get the actors and items they work on as ref arguments.
    itemIf = InterfaceOf("Item_If", nullptr);
    items = Add("Items", {}, "ZGROUP");
    weapons = Add("Weapons", {}, "ZGROUP");
    key = static_cast<ZItemTemplate*>(Add("Key", {}, "ZItemTemplate", items));
    // The key can be held and so can be picked up. The lamp is left without hands, which makes it
    // the item that offers no pickup.
    key->SetHands(IH_ONEHANDED);
    lamp = static_cast<ZItemTemplate*>(Add("Lamp", {}, "ZItemTemplate", items));
    pistol = static_cast<ZItemTemplate*>(Add("Pistol", {}, "ZItemTemplate", weapons));
    // CreateItem finds its groups through these scene values and not by the groups' names, so the
    // tests can take a group away by removing the value.
    SetGroupValue("ItemsGroup", items);
    SetGroupValue("WeaponsGroup", weapons);
    // The two characters stand 100 apart, so an item placed with the wrong owner would also be in
    // the wrong place.
    guard = Character("Guard", {50, 0, 0});
    cook = Character("Cook", {-50, 0, 0});
    shelf = static_cast<ItemIfPlacement*>(Add("Shelf", {}, "ItemIfPlacement"));
  }

  void SetGroupValue(const char* name, ZGEOM* group) {
    database->GetSceneCom()->SetLongTyped(name, s32(Ref(group)), COMTYPE_LONG);
  }
  // A character inside a group of its name (the name the interface prints for it).
  ItemIfCarrier* Character(const char* name, ZVec3 position) {
    // The character itself is called "Body". Reports about an actor therefore name the group, such
    // as "Cook", while reports about a plain object say "Body".
    ZGEOM* group = Add(name, position, "ZGROUP");
    return static_cast<ItemIfCarrier*>(Add("Body", {}, "ItemIfCarrier", group));
  }
  s32 R(ZGEOM* geom) { return s32(Ref(geom)); }
  s32 IntCall(ItemMethod index, std::initializer_list<s32> refs) {
    NativeCall call("ItemMethod", index);
    // The arguments are pushed in the order written, which has to be the method's own order. It
    // differs between methods: PickUpItem, for one, takes the item before the character.
    for (s32 ref : refs) call.Int(ref);
    return call.On(itemIf).IntResult();
  }
  ZItem* New(const char* templateName) {
    NativeCall call("CreateItem", CreateItem);
    // A failed creation answers 0, which becomes a null pointer here, so the tests can compare the
    // result with nullptr.
    return static_cast<ZItem*>(ZGEOM::GeomOf(u32(call.Text(templateName).On(itemIf).IntResult())));
  }
  // A new key owned by the character (placed in its group).
  ZItem* KeyOf(ItemIfCarrier* owner) {
    ZItem* item = New("Key");
    // CheckSetOwner is enough because a new item has no owner. It answers 0 for an item that is
    // already owned.
    EXPECT_EQ(IntCall(CheckSetOwner, {R(owner), R(item)}), 1);
    return item;
  }

  OpaqueType_t* itemIf = nullptr;
  ZGEOM* items = nullptr;
  ZGEOM* weapons = nullptr;
  ZItemTemplate* key = nullptr;
  ZItemTemplate* lamp = nullptr;
  ZItemTemplate* pistol = nullptr;
  ItemIfCarrier* guard = nullptr;
  ItemIfCarrier* cook = nullptr;
  ItemIfPlacement* shelf = nullptr;
};

// Creating, deleting and finding ---------------------------------------------------------------------

TEST_F(ItemIfTest, CreateItemMakesAnItemOfTheTemplateBelowTheRoot) {
  // The name is matched without regard to case, and the new item takes the template's own
  // spelling, "Key".
  ZItem* item = New("key");
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->GetName(), "Key");
  EXPECT_EQ(item->GetParent(), root);
  EXPECT_EQ(item->GetTemplate(), key);
  EXPECT_TRUE(item->GetNode()->Has(ZBaseGeom::Initialised));
  EXPECT_TRUE(item->IsPickupEnabled());

  // Only the items group is searched while the scene has one.
  EXPECT_EQ(New("Pistol"), nullptr);
  EXPECT_TRUE(Logged("WARNING: Unable to locate item Pistol in ItemsGroup or WeaponsGroup"));
  database->GetSceneCom()->Remove("ItemsGroup", 0);
  ZItem* weapon = New("Pistol");
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetTemplate(), pistol);

  database->GetSceneCom()->Remove("WeaponsGroup", 0);
  EXPECT_EQ(New("Pistol"), nullptr);
  // With neither value set the warning is a different one: there is no group to search, as opposed
  // to a name not found in one.
  EXPECT_TRUE(Logged("WARNING: Unable to locate any of ItemsGroup, WeaponsGroup"));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ItemIfTest, CreateItemOfAGeomThatIsNoTemplateFails) {
  // Placed in the items group, so the search finds it by name and the refusal comes from its
  // class.
  Add("Note", {}, "ZSTDOBJ", items);
  EXPECT_EQ(New("Note"), nullptr);
  EXPECT_TRUE(Logged("WARNING: Unable to create item Note"));
}

TEST_F(ItemIfTest, DeleteItemDeletesItemsOnly) {
  ZItem* item = New("Key");
  // The ref is taken while the item exists. After the deletion the pointer is dangling and only
  // the ref may be used.
  u32 ref = Ref(item);
  EXPECT_EQ(IntCall(DeleteItem, {R(guard)}), 0);
  EXPECT_TRUE(Logged("WARNING: Object Body is not an item"));
  // The refusal must leave the character alone, not merely answer 0.
  EXPECT_NE(ZGEOM::GeomOf(Ref(guard)), nullptr);
  EXPECT_EQ(IntCall(DeleteItem, {s32(ref)}), 1);
  EXPECT_EQ(ZGEOM::GeomOf(ref), nullptr);
}

TEST_F(ItemIfTest, GetRefAnswersTheLastInventoryItemOfTheTemplate) {
  ZItem* first = KeyOf(guard);
  KeyOf(cook);
  ZItem* light = New("Lamp");
  IntCall(CheckSetOwner, {R(guard), R(light)});
  // The guard now holds a key, a lamp and a second key, in that order. Asking for a key must
  // answer the second one, which shows that the search neither stops at the first match nor simply
  // takes the last item.
  ZItem* second = KeyOf(guard);
  ASSERT_EQ(guard->inventory.size(), 3u);
  NativeCall call("GetRef", GetRef);
  EXPECT_EQ(call.Int(R(guard)).Text("KEY").On(itemIf).IntResult(), R(second));
  NativeCall lampRef("GetRef", GetRef);
  EXPECT_EQ(lampRef.Int(R(guard)).Text("Lamp").On(itemIf).IntResult(), R(light));
  NativeCall none("GetRef", GetRef);
  // The cook's single item is a key, so no match answers 0, without looking in the guard's
  // inventory.
  EXPECT_EQ(none.Int(R(cook)).Text("Lamp").On(itemIf).IntResult(), 0);
  (void)first;
}

TEST_F(ItemIfTest, GetNameAnswersTheTemplatesName) {
  ZItem* item = New("Lamp");
  // The item is renamed so that its own name and its template's name differ. "Lamp" as the answer
  // then has to come from the template.
  item->SetName("Lantern");
  NativeCall call("GetName", GetName);
  EXPECT_STREQ(call.Int(R(item)).Factory(&strings).On(itemIf).TextResult(), "Lamp");
  NativeCall other("GetName", GetName);
  EXPECT_STREQ(other.Int(R(guard)).Factory(&strings).On(itemIf).TextResult(), "");
  EXPECT_TRUE(Logged("WARNING: ZScriptItemInterface_t::GetName -> Object [Body] is not an ZItem"));
}

// Owners ---------------------------------------------------------------------------------------------

TEST_F(ItemIfTest, OwnersAreToldAndOwnedItemsMoveOnlyThroughSetOwner) {
  ZItem* item = KeyOf(guard);
  EXPECT_EQ(item->GetOwner(), guard);
  // An owned item becomes a sibling of its owner: it is put in the character's group, not below
  // the character.
  EXPECT_EQ(item->GetParent(), guard->GetParent());
  // An owned item cannot be picked up by others. Releasing it switches the pickup on again, as the
  // next test shows.
  EXPECT_FALSE(item->IsPickupEnabled());
  EXPECT_EQ(guard->inventory, std::vector<u32>{Ref(item)});
  EXPECT_EQ(IntCall(GetOwner, {R(item)}), R(guard));

  // CheckSetOwner refuses an item that has an owner and leaves the state as it was. SetOwner below
  // moves the same item.
  EXPECT_EQ(IntCall(CheckSetOwner, {R(cook), R(item)}), 0);
  EXPECT_TRUE(Logged("WARNING: Object Key is owned"));
  EXPECT_EQ(item->GetOwner(), guard);

  EXPECT_EQ(IntCall(SetOwner, {R(cook), R(item)}), 1);
  EXPECT_EQ(item->GetOwner(), cook);
  EXPECT_EQ(item->GetParent(), cook->GetParent());
  // Both sides are told: the old owner drops the item from its list and the new one adds it.
  // Without the first notice the item would be in two inventories.
  EXPECT_TRUE(guard->inventory.empty());
  EXPECT_EQ(cook->inventory, std::vector<u32>{Ref(item)});
}

TEST_F(ItemIfTest, ReleasingAnItemKeepsItsPlaceInTheWorld) {
  ZItem* item = KeyOf(guard);
  // A position relative to the guard's group at (50, 0, 0), which makes (50, 10, 20) in the world.
  // The item is about to change its parent to the root, so its local position has to be recomputed
  // to stay there.
  item->SetPos({0, 10, 20});
  ZMat3 before, after;
  ZVec3 beforePos, afterPos;
  item->GetWorldMatPos(&before, &beforePos);
  // A ref of 0 as the actor means no owner, which is different from a ref whose geom cannot be
  // found.
  EXPECT_EQ(IntCall(SetOwner, {0, R(item)}), 1);
  EXPECT_EQ(item->GetOwner(), nullptr);
  EXPECT_EQ(item->GetParent(), root);
  EXPECT_TRUE(item->IsPickupEnabled());
  item->GetWorldMatPos(&after, &afterPos);
  ExpectNear(afterPos, beforePos);
  for (int r = 0; r < 3; ++r) ExpectNear(after.r[r], before.r[r]);
  EXPECT_TRUE(guard->inventory.empty());
}

TEST_F(ItemIfTest, DisablePickupSwitchesTheActionOfItemsThatOfferOne) {
  ZItem* item = New("Key");
  // The second argument says whether to disable: 1 switches the pickup off and 0 switches it on.
  IntCall(DisablePickup, {R(item), 1});
  EXPECT_FALSE(item->IsPickupEnabled());
  IntCall(DisablePickup, {R(item), 0});
  EXPECT_TRUE(item->IsPickupEnabled());
  // A lamp cannot be held: it offers no pickup either way.
  ZItem* light = New("Lamp");
  // Enabling must not give the lamp a pickup it never offered.
  IntCall(DisablePickup, {R(light), 0});
  EXPECT_FALSE(light->IsPickupEnabled());
  IntCall(DisablePickup, {R(guard), 1});
  EXPECT_TRUE(Logged("ERROR: DisablePickup script command is called with reference to non-item geom"));
}

// Placement ------------------------------------------------------------------------------------------

TEST_F(ItemIfTest, SetPosRelPlacesTheItemInTheFramesSpace) {
  ZItem* item = New("Key");
  ZGEOM* frame = guard->GetParent();  // at (50, 0, 0)
  NativeCall call("SetPosRel", SetPosRel);
  // The order is frame, item, position and direction, the last two as three floats each.
  call.Int(R(frame)).Int(R(item)).Float(1).Float(2).Float(3).Float(0).Float(0).Float(0);
  EXPECT_EQ(call.On(itemIf).IntResult(), 1);
  ZMat3 mat;
  ZVec3 pos;
  item->GetWorldMatPos(&mat, &pos);
  // The position is taken in the frame's space: (50, 0, 0) plus (1, 2, 3).
  ExpectNear(pos, {51, 2, 3});
  // No direction: the default forward row.
  ExpectNear(mat.r[0], {0, 0, 1});

  NativeCall aimed("SetPosRel", SetPosRel);
  // The direction need not have unit length: (0, 0, -5) ends up as the row (0, 0, -1). A zero
  // vector has no direction to scale, hence the default row checked above.
  aimed.Int(R(frame)).Int(R(item)).Float(0).Float(0).Float(0).Float(0).Float(0).Float(-5);
  EXPECT_EQ(aimed.On(itemIf).IntResult(), 1);
  item->GetWorldMatPos(&mat, &pos);
  ExpectNear(mat.r[0], {0, 0, -1});
}

TEST_F(ItemIfTest, AttachItemAsksThePlacementObjectToPlaceIt) {
  ZItem* item = New("Key");
  // A missing item answers 0 as well, so the result says little. The message received by the shelf
  // is what shows that the request was passed on.
  EXPECT_EQ(IntCall(AttachItem, {R(shelf), R(item)}), 0);
  ASSERT_EQ(shelf->received.size(), 1u);
  EXPECT_EQ(shelf->received[0].first, EngineMessageId("PlaceItem"));
  EXPECT_EQ(shelf->received[0].second, uword(Ref(item)));
}

TEST_F(ItemIfTest, IsItemAttachedAsksWithTheCheckerAndTheTemplate) {
  auto attached = [&](const char* name) {
    NativeCall call("IsItemAttached", IsItemAttached);
    return call.Int(R(guard)).Int(R(shelf)).Text(name).On(itemIf).IntResult();
  };
  // The shelf is asked but adds no item to the record, so the answer is 0. The two fields checked
  // next prove that the question did arrive.
  EXPECT_EQ(attached("Key"), 0);
  EXPECT_EQ(shelf->checker, R(guard));
  // The script names the template by text. The method looks it up and sends the template's ref, so
  // the placement object compares refs and not names.
  EXPECT_EQ(shelf->checkedTemplate, R(key));
  shelf->holdsItem = true;
  EXPECT_NE(attached("Key"), 0);

  // Failures leave the result unwritten.
  NativeCall missing("IsItemAttached", IsItemAttached);
  missing.Int(R(guard)).Int(R(shelf)).Text("Pistol").On(itemIf);
  // The tag is read instead of an integer because nothing was written: a lookup that fails differs
  // from the 0 of an empty shelf.
  EXPECT_EQ(missing.Result().GetTag(), ScriptValue_t::TagUnset);
  EXPECT_TRUE(Logged("WARNING: Unable to locate item Pistol in ItemsGroup"));
}

// Hands ----------------------------------------------------------------------------------------------

TEST_F(ItemIfTest, HandsTakeOnlyTheOwnersItems) {
  ZItem* item = KeyOf(guard);
  // Hidden and inactive beforehand, so the later check shows that taking an item in hand brings it
  // back into view and action.
  item->SetHidden(true);
  item->Deactivate();
  EXPECT_EQ(IntCall(AttachRHand, {R(cook), R(item)}), 0);
  EXPECT_TRUE(Logged("AttachRHand: Cook is not the owner of Key"));
  EXPECT_EQ(cook->GetFirstHandItem(), nullptr);

  EXPECT_EQ(IntCall(AttachRHand, {R(guard), R(item)}), 1);
  EXPECT_EQ(guard->GetFirstHandItem(), item);
  EXPECT_FALSE(item->GetNode()->Has(ZBaseGeom::Hidden | ZBaseGeom::Inactive));
  EXPECT_EQ(IntCall(GetRightHandItem, {R(guard)}), R(item));
  EXPECT_EQ(IntCall(GetLeftHandItem, {R(guard)}), 0);

  // Detaching checks the owner too, so the cook cannot empty the guard's hand.
  EXPECT_EQ(IntCall(DetachRHand, {R(cook), R(item)}), 0);
  EXPECT_TRUE(Logged("DetachRHand: Cook is not the owner of Key"));
  EXPECT_EQ(IntCall(DetachRHand, {R(guard), R(item)}), 1);
  EXPECT_EQ(guard->GetFirstHandItem(), nullptr);

  // The item goes to the other hand without setting the owner again: detaching takes it out of the
  // hand but not out of the guard's possession.
  EXPECT_EQ(IntCall(AttachLHand, {R(guard), R(item)}), 1);
  EXPECT_EQ(IntCall(GetLeftHandItem, {R(guard)}), R(item));
  EXPECT_EQ(IntCall(DetachRHand, {R(shelf), R(item)}), 0);
  // An actor that is no character gets a different warning, and this comes before any question of
  // who owns the item.
  EXPECT_TRUE(Logged("WARNING:  Actor Shelf is not a character"));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ItemIfTest, TransferEmptiesTheHandBeforeTheOwnerChanges) {
  ZItem* item = KeyOf(guard);
  IntCall(AttachLHand, {R(guard), R(item)});
  EXPECT_EQ(IntCall(TransferItem, {R(guard), R(cook), R(item)}), 1);
  EXPECT_TRUE(Logged("Transfer Key from Guard to Cook"));
  // The carrier noted its left hand when the removal notice came. The 0 shows that the hand was
  // empty by then, so no handler can find the character still holding an item it no longer has.
  EXPECT_EQ(guard->leftHandOnRemove, std::vector<u32>{0});
  EXPECT_EQ(guard->GetSecondHandItem(), nullptr);
  EXPECT_EQ(item->GetOwner(), cook);
  EXPECT_EQ(cook->inventory, std::vector<u32>{Ref(item)});

  // A missing receiver stops the transfer at the actors, with a warning different from that for a
  // missing item in the call after it.
  EXPECT_EQ(IntCall(TransferItem, {R(guard), Gone, R(item)}), 0);
  EXPECT_TRUE(Logged("WARNING: ItemSNIF::TransferItem(): Unable to locate one of the actors"));
  EXPECT_EQ(IntCall(TransferItem, {R(cook), R(guard), Gone}), 0);
  EXPECT_TRUE(Logged("WARNING: ItemSNIF::TransferItem(): Item does not exist"));
}

TEST_F(ItemIfTest, PickUpItemIsTheCharactersOwnRequest) {
  ZItem* item = New("Key");
  // The item comes first and the character second, the reverse of the attach methods.
  IntCall(PickUpItem, {R(item), R(guard)});
  EXPECT_EQ(guard->pickups, std::vector<u32>{Ref(item)});
  IntCall(PickUpItem, {R(item), R(shelf)});
  // The shelf notes each message it gets, so an empty list proves that a geom that is no character
  // is not asked at all.
  EXPECT_TRUE(shelf->received.empty());
}

TEST_F(ItemIfTest, TrackedObjectsAreAnnouncedToTheTrackedList) {
  // The receiver is found by this name in the scene, so its spelling matters.
  auto* tracked = static_cast<ItemIfPlacement*>(Add("TrackLinkObjects", {}, "ItemIfPlacement"));
  IntCall(AddToTrackLinks, {R(guard)});
  IntCall(AddTrackLinkObject, {R(cook)});
  u32 added = EngineMessageId("Msg_ObjectAdd");
  // Both methods send the same message with the object's own ref as data. The comparison also
  // fixes the order and rules out extra messages.
  EXPECT_EQ(tracked->received,
            (std::vector<std::pair<u32, uword>>{{added, uword(Ref(guard))}, {added, uword(Ref(cook))}}));
}

// A missing item -------------------------------------------------------------------------------------

struct MissingItemCase {
  const char* name;
  ItemMethod method;
  // The arguments around the missing item's reference.
  std::function<void(NativeCall&, s32 gone, s32 actor)> arguments;
  // The text differs from method to method, so each row carries its own.
  const char* warning;
};

class ItemIfMissingTest : public ItemIfTest, public ::testing::WithParamInterface<MissingItemCase> {};

TEST_P(ItemIfMissingTest, AnswersTheDefaultAndSaysWhy) {
  const MissingItemCase& row = GetParam();
  NativeCall call("ItemMethod", row.method);
  row.arguments(call, Gone, R(guard));
  // The factory is supplied for all rows, though GetName is the one that answers with a text.
  call.Factory(&strings).On(itemIf);
  if (row.method == GetName)
    EXPECT_STREQ(call.TextResult(), "");
  else
    EXPECT_EQ(call.IntResult(), 0);
  EXPECT_TRUE(Logged(row.warning)) << log.text();
  EXPECT_EQ(FatalCalls(), 0);
  // The attach rows must not leave anything in the hand after failing to find the item.
  EXPECT_EQ(guard->GetFirstHandItem(), nullptr);
}

using Args = std::function<void(NativeCall&, s32, s32)>;
// Also used with GetRightHandItem, where the single argument is an actor and so the missing ref
// stands for the actor.
const Args ItemOnly = [](NativeCall& c, s32 gone, s32) { c.Int(gone); };
const Args ActorThenItem = [](NativeCall& c, s32 gone, s32 actor) { c.Int(actor).Int(gone); };

// The last two rows pass the missing ref as the actor instead of the item. IsItemAttached has no
// row because it leaves its result unwritten on failure, where this test expects a 0 or an empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Methods, ItemIfMissingTest,
    ::testing::Values(
        MissingItemCase{"DeleteItem", DeleteItem, ItemOnly, "WARNING: Unable to locate item"},
        MissingItemCase{"GetName", GetName, ItemOnly,
                        "WARNING: ZScriptItemInterface_t::GetName -> Unable to locate object"},
        MissingItemCase{"CheckSetOwner", CheckSetOwner, ActorThenItem,
                        "WARNING: (CheckSetOwner) Unable to locate Item"},
        MissingItemCase{"SetOwner", SetOwner, ActorThenItem, "WARNING: (SetOwner) Unable to locate Item"},
        MissingItemCase{"GetOwner", GetOwner, ItemOnly, "WARNING: (GetOwner) Unable to locate Item"},
        MissingItemCase{"SetPosRel", SetPosRel,
                        [](NativeCall& c, s32 gone, s32 actor) {
                          // SetPosRel reads eight arguments, so the six floats are supplied even
                          // though the missing item ends the call.
                          c.Int(actor).Int(gone);
                          for (int i = 0; i < 6; ++i) c.Float(1);
                        },
                        "WARNING: Unable to locate Item"},
        MissingItemCase{"AttachRHand", AttachRHand, ActorThenItem,
                        "WARNING: ZScriptItemInterface_t::GetValidItem -> Unable to locate object"},
        MissingItemCase{"DetachRHand", DetachRHand, ActorThenItem, "WARNING: Unable to locate Item"},
        MissingItemCase{"AttachLHand", AttachLHand, ActorThenItem,
                        "WARNING: ZScriptItemInterface_t::GetValidItem -> Unable to locate object"},
        MissingItemCase{"AttachItem", AttachItem, ActorThenItem, "WARNING: Unable to locate Item"},
        MissingItemCase{"TransferItem", TransferItem,
                        [](NativeCall& c, s32 gone, s32 actor) { c.Int(actor).Int(actor).Int(gone); },
                        "WARNING: ItemSNIF::TransferItem(): Item does not exist"},
        MissingItemCase{"GetRightHandItemOfAMissingActor", GetRightHandItem, ItemOnly,
                        "WARNING: Unable to locate actor"},
        MissingItemCase{"GetRefOfAMissingActor", GetRef,
                        [](NativeCall& c, s32 gone, s32) { c.Int(gone).Text("Key"); },
                        "WARNING: (GetRef) Unable to locate Actor"}),
    [](const ::testing::TestParamInfo<MissingItemCase>& info) { return std::string(info.param.name); });

TEST_F(ItemIfTest, IndicesPastTheMethodsAreNoSuchMethod) {
  // Twenty methods make 19 the last valid index and 20 the first one outside. A method added to
  // the interface changes both this count and the index used below.
  EXPECT_EQ(ZScriptItemInterface_t::Methods().GetCount(), 20u);
  NativeCall("beyond", 20).On(itemIf, 0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO SUCH METHOD"));
  EXPECT_EQ(FatalCalls(), 1);
}

}  // namespace
