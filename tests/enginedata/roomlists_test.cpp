// Room lists of scene nodes: static nodes in their room's static lists, dynamic nodes and the nodes
// below them in the dynamic lists of the rooms their records name, the switches that take them out,
// the record's weights, its limits and the rooms a node answers for.
#include <gtest/gtest.h>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/reftab.h"
#include "tests/enginedata/roomtestsupport.h"

namespace {

// A room with an environment of its own: itself.
class LitRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  ZGEOM* GetEnvironment() override { return this; }
};

// A standard object of a derived class, which carries the geom flag 0x20.
class MarkedObject : public ZSTDOBJ {
 public:
  MarkedObject(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {
    // Called for what it does to the object, as nothing is read from it here. Objects of this
    // class are then expected in the second static list and not in the first.
    GetDebugBit20();
  }
};

}  // namespace

// The class name given here is the string by which Object() makes such a room in the environment
// test; the quoted second argument names its base class.
ZGEOM_CLASSINFO(LitRoom, "ZROOM", 0x107F90, 0);
ZGEOM_CLASSINFO(MarkedObject, "ZSTDOBJ", 0x207F91, 0);

namespace {

class RoomListTest : public RoomSceneTest {
 protected:
  // A room may have no inner table at all, so the pointer is tested first. The table is keyed by
  // the address of the scene node, not by that of the geom that owns it.
  bool IsInnerNode(ZROOM* room, ZGEOM* geom) {
    return room->GetInnerTable() && room->GetInnerTable()->Contains(uword(geom->GetNode()));
  }
  // Null while the node is in no room. Ask again after each change, since hiding a node gives its
  // record back and a kept pointer would then name a free record.
  ZRoomList* Record(ZGEOM* geom) { return geom->GetNode()->GetRoomList(); }
};

TEST_F(RoomListTest, StaticNodesJoinTheNearestRoomsStaticListsButNotTheRootGroups) {
  // Made before the first room, so that it is already there for the changes to the root and the
  // hall that are checked further down.
  NoticingWindow window;
  ZROOM* hall = Room("hall");
  ZGROUP* shelf = Group("shelf", hall);
  ZGEOM* jug = Object("jug", "ZSTDOBJ", shelf);
  ZGEOM* cup = Object("cup", "ZSTDOBJ", shelf);
  ZGEOM* marked = Object("marked", "MarkedObject", hall);
  ZGEOM* loose = Object("loose", "ZSTDOBJ");
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, jug));
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, cup));
  // A marked object moves from one static list to the other; it does not stand in both.
  EXPECT_FALSE(InList(hall, ZROOM::StaticList, marked));
  EXPECT_TRUE(InList(hall, ZROOM::SecondStaticList, marked));
  // Neighbours in the pool under one parent make one run.
  EXPECT_EQ(Runs(hall->GetMemberList(ZROOM::StaticList)).size(), 1u);
  // The loose object hangs directly below the root, which is a room too but keeps no static list
  // for it: the pointer itself is null.
  EXPECT_EQ(root->GetMemberList(ZROOM::StaticList), nullptr);
  EXPECT_TRUE(window.Noticed(root));
  EXPECT_TRUE(window.Noticed(hall));
  // Leaving the group leaves the list.
  shelf->RemoveChild(cup->GetNode(), false);
  EXPECT_FALSE(InList(hall, ZROOM::StaticList, cup));
  (void)loose;
}

TEST_F(RoomListTest, GatesCamerasAndNestedRoomsKeepOutOfARoomsLists) {
  ZROOM* hall = Room("hall");
  ZGEOM* gate = Gate("gate", hall, {0, 0, 0});
  ZGEOM* camera = Object("camera", "ZCAMERA", hall);
  ZROOM* alcove = Room("alcove", hall);
  ZGEOM* vase = Object("vase", "ZSTDOBJ", alcove);
  // The vase lies below the hall as well, but the alcove is the nearer room on its way up, so the
  // hall's list must stop at the nested room.
  for (ZGEOM* geom : {gate, camera, vase})
    EXPECT_FALSE(InList(hall, ZROOM::StaticList, geom)) << geom->GetName();
  EXPECT_TRUE(InList(alcove, ZROOM::StaticList, vase));
}

TEST_F(RoomListTest, SwitchedOffNodesAndNodesOutOfTheRoomListsLeaveThem) {
  ZROOM* hall = Room("hall");
  ZGROUP* shelf = Group("shelf", hall);
  ZGEOM* jug = Object("jug", "ZSTDOBJ", shelf);
  // The switch is thrown on the group and checked on the object below it: a hidden parent takes
  // its whole subtree out of the lists.
  shelf->SetHidden(true);
  EXPECT_FALSE(InList(hall, ZROOM::StaticList, jug));
  shelf->SetHidden(false);
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, jug));
  jug->GetNode()->SetNoRoomLists(true);
  EXPECT_FALSE(InList(hall, ZROOM::StaticList, jug));
  jug->GetNode()->SetNoRoomLists(false);
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, jug));
  shelf->Deactivate();
  // The jug was the hall's one listed object. When the last member goes, the list is null rather
  // than empty, so callers must test the pointer before they walk it.
  EXPECT_EQ(hall->GetMemberList(ZROOM::StaticList), nullptr);
  shelf->Activate();
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, jug));
  // Deleting a listed object must take it out first, or the room would keep a pointer to freed
  // memory.
  delete jug;
  EXPECT_EQ(hall->GetMemberList(ZROOM::StaticList), nullptr);
}

TEST_F(RoomListTest, ADynamicNodeTakesItsSubtreeIntoTheDynamicListsOfItsRooms) {
  ZROOM* hall = Room("hall");
  ZGROUP* cart = Group("cart", hall);
  ZGEOM* wheel = Object("wheel", "ZSTDOBJ", cart);
  cart->GetNode()->SetDynamic(true);
  // Asserted, not just expected, because the next lines read through the pointer.
  ASSERT_NE(Record(cart), nullptr);
  EXPECT_EQ(Record(cart)->count, 1);
  EXPECT_EQ(Record(cart)->rooms[0], hall);
  // The moving node itself goes into the room's inner table, while the object below it is found
  // through the dynamic list.
  EXPECT_TRUE(IsInnerNode(hall, cart));
  EXPECT_TRUE(InList(hall, ZROOM::DynamicList, wheel));
  EXPECT_FALSE(InList(hall, ZROOM::StaticList, wheel));
  EXPECT_EQ(wheel->GetNode()->GetRoom(), hall);
  // Hidden, the node gives its rooms back; shown again, it takes them anew.
  cart->SetHidden(true);
  EXPECT_EQ(Record(cart), nullptr);
  EXPECT_FALSE(IsInnerNode(hall, cart));
  EXPECT_EQ(hall->GetMemberList(ZROOM::DynamicList), nullptr);
  // A node in a moving group finds its room through the group's record. With that record gone the
  // wheel answers with the root, although its parents still lead up to the hall.
  EXPECT_EQ(wheel->GetNode()->GetRoom(), root);
  cart->SetHidden(false);
  EXPECT_TRUE(InList(hall, ZROOM::DynamicList, wheel));
  // Static again, the subtree goes back to the static list.
  cart->GetNode()->SetDynamic(false);
  EXPECT_EQ(hall->GetMemberList(ZROOM::DynamicList), nullptr);
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, wheel));
  EXPECT_FALSE(IsInnerNode(hall, cart));
}

// A node taken from a moving group and put down in a room (a weapon a character lets go of) lies
// below no moving node any more: it is static there, and may move on its own.
TEST_F(RoomListTest, ANodeTakenOutOfADynamicGroupIsStaticAndMayBecomeDynamicItself) {
  ZROOM* hall = Room("hall");
  ZGROUP* cart = Group("cart", hall);
  ZGEOM* wheel = Object("wheel", "ZSTDOBJ", cart);
  cart->GetNode()->SetDynamic(true);
  // Makes sure the wheel carries the mark of a moving group beforehand; otherwise the check after
  // the move would prove nothing.
  ASSERT_TRUE(wheel->GetNode()->Has(ZBaseGeom::InDynamicGroup));
  hall->AddChildGeom(wheel, false, true);
  EXPECT_FALSE(wheel->GetNode()->Has(ZBaseGeom::InDynamicGroup));
  EXPECT_TRUE(InList(hall, ZROOM::StaticList, wheel));
  EXPECT_EQ(wheel->GetNode()->GetRoom(), hall);
  // The order matters: automatic assignment is refused, with an error in the log, for a node that
  // is not yet dynamic.
  wheel->GetNode()->SetDynamic(true);
  wheel->GetNode()->SetRoomAssign(true);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_TRUE(wheel->GetNode()->Has(ZBaseGeom::Dynamic));
  EXPECT_TRUE(wheel->GetNode()->Has(ZBaseGeom::RoomAssign));
  ASSERT_NE(Record(wheel), nullptr);
  EXPECT_EQ(Record(wheel)->rooms[0], hall);
  EXPECT_TRUE(InList(hall, ZROOM::DynamicList, wheel));
}

TEST_F(RoomListTest, DeletingARoomTakesItsMovingNodesOutAndGivesTheirRecordsBack) {
  // Counts the free records by taking them until the store returns null, then gives every one
  // back, so that a count leaves the store as full as it was.
  const auto freeRecords = [this] {
    std::vector<ZRoomList*> taken;
    while (ZRoomList* record = store->RoomListAlloc()) taken.push_back(record);
    for (ZRoomList* record : taken) store->RoomListFree(record);
    return taken.size();
  };
  const size_t before = freeRecords();
  ZROOM* hall = Room("hall");
  ZGROUP* cart = Group("cart", hall);
  Object("wheel", "ZSTDOBJ", cart);
  ZGEOM* crate = Object("crate", "ZSTDOBJ", hall);
  cart->GetNode()->SetDynamic(true);
  crate->GetNode()->SetDynamic(true);
  ASSERT_TRUE(InList(hall, ZROOM::DynamicList, crate));
  // Two records are in use, one for the cart and one for the crate. The wheel moves with the cart
  // and takes none of its own.
  ASSERT_EQ(freeRecords(), before - 2);
  delete hall;
  EXPECT_EQ(freeRecords(), before);
  EXPECT_EQ(root->GetNode()->GetFirstChild(), nullptr);
}

TEST_F(RoomListTest, ADynamicNodeUnderNoRoomIsAWarningAndStaysInNone) {
  // This group is made without a parent, so the way up from the crate meets no room.
  ZBaseGeom* lost = Make("lost", "ZGROUP");
  ZGEOM* crate = Object("crate", "ZSTDOBJ", lost->GetOwner());
  crate->GetNode()->SetDynamic(true);
  EXPECT_TRUE(log.Contains("WARNING: Geom crate will never be drawn as it is not attached under a room!"));
  EXPECT_EQ(Record(crate), nullptr);
}

TEST_F(RoomListTest, AutomaticAssignmentIsForDynamicNodesOnly) {
  ZGEOM* crate = Object("crate", "ZSTDOBJ");
  crate->GetNode()->SetRoomAssign(true);
  EXPECT_TRUE(log.Contains("ERROR: Can't make object AutoRoomAssign (is not dynamic): crate"));
  EXPECT_FALSE(crate->GetNode()->Has(ZBaseGeom::RoomAssign));
}

TEST_F(RoomListTest, WithoutRecordsLeftADynamicNodeStaysInNoRoom) {
  ZROOM* hall = Room("hall");
  ZGEOM* crate = Object("crate", "ZSTDOBJ", hall);
  std::vector<ZRoomList*> taken;
  while (ZRoomList* record = store->RoomListAlloc()) taken.push_back(record);
  // The full count shows that no record was in use before, so the store is now empty when the
  // crate asks for one.
  EXPECT_EQ(taken.size(), size_t(GeomBuffer::RoomListCount));
  crate->GetNode()->SetDynamic(true);
  EXPECT_EQ(Record(crate), nullptr);
  EXPECT_EQ(hall->GetMemberList(ZROOM::DynamicList), nullptr);
  // Being dynamic is enough to leave the static list, even when no record can be had; the crate
  // then stands in neither list.
  EXPECT_FALSE(InList(hall, ZROOM::StaticList, crate));
  for (ZRoomList* record : taken) store->RoomListFree(record);
}

TEST_F(RoomListTest, TheRecordShiftsWeightsWithItsRoomsAndHoldsSix) {
  // A record on the stack, outside the store, so that pushing and removing are tested without any
  // node.
  ZRoomList record = {};
  ZROOM* rooms[7];
  for (ZROOM*& room : rooms) room = Room("room");
  // A share is scaled by 255 and cut down, not rounded: 0.5 gives 127.5, stored as 127.
  EXPECT_TRUE(record.Push(rooms[0], 0.5f));
  EXPECT_EQ(record.weights[0], 127);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(record.Push(rooms[i], 0.1f * float(i)));
  // A seventh room is refused by the return value and leaves the count at six.
  EXPECT_FALSE(record.Push(rooms[6], 1.0f));
  EXPECT_EQ(record.count, 6);
  // The sixth room lies beyond the three weighted places, so its removal leaves the weights 127,
  // 25 and 51 alone.
  record.Remove(rooms[5]);
  EXPECT_EQ(record.weights[2], 51);
  // Removing the first room moves the others up: 127, 25, 51 becomes 25, 51, 0. The room that
  // comes into third place had no weight kept for it, so it gets 0.
  record.Remove(rooms[0]);
  EXPECT_EQ(record.rooms[0], rooms[1]);
  EXPECT_EQ(record.weights[0], 25);
  EXPECT_EQ(record.weights[1], 51);
  EXPECT_EQ(record.weights[2], 0);
  EXPECT_EQ(record.count, 4);
}

// The shares handed in, one per room, and the three stored weights expected. The weights are three
// even where there are two shares, so the unused place is checked for 0.
struct WeightCase {
  std::vector<float> shares;
  std::vector<u8> weights;
};

class AdjustRoomListTest : public RoomListTest, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(AdjustRoomListTest, SharesBecomeWeightsOfTheFirstThreeRooms) {
  ZGEOM* crate = Object("crate", "ZSTDOBJ");
  crate->GetNode()->SetDynamic(true);
  ZROOM* rooms[3] = {Room("a"), Room("b"), Room("c")};
  const WeightCase& k = GetParam();
  // The count comes from the shares, so a case may hold at most three, the size of the array of
  // rooms.
  crate->GetNode()->AdjustRoomList(k.shares.data(), rooms, int(k.shares.size()));
  ZRoomList* record = Record(crate);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->count, k.shares.size());
  for (size_t i = 0; i < k.shares.size(); ++i) EXPECT_EQ(record->rooms[i], rooms[i]);
  for (size_t i = 0; i < k.weights.size(); ++i) EXPECT_EQ(record->weights[i], k.weights[i]) << i;
  // The new list replaces the rooms the crate had before; the root is not named in it and must not
  // hold the crate.
  EXPECT_FALSE(IsInnerNode(root, crate));
}

// Shares are divided by their sum before scaling: 1.36 and 0.64 add up to 2, giving 0.68 and 0.32,
// so 173 and 81. In the second case the second share is zero, and the first room takes the full
// 255 while the third's 0.4 is dropped. Shares that are all zero stay zero, with no division by
// their sum.
INSTANTIATE_TEST_SUITE_P(Rooms, AdjustRoomListTest,
                         ::testing::Values(WeightCase{{0.5f, 0.25f, 0.25f}, {127, 63, 63}},
                                           WeightCase{{0.6f, 0.0f, 0.4f}, {255, 0, 0}},
                                           WeightCase{{1.36f, 0.64f}, {173, 81, 0}},
                                           WeightCase{{0.0f, 0.0f}, {0, 0, 0}}));

TEST_F(RoomListTest, ANodeInEightRoomsIsAWarningAndStaysInTheFirstSix) {
  ZGEOM* crate = Object("crate", "ZSTDOBJ");
  crate->GetNode()->SetDynamic(true);
  ZROOM* rooms[8];
  float shares[8] = {};
  for (ZROOM*& room : rooms) room = Room("room");
  crate->GetNode()->AdjustRoomList(shares, rooms, 8);
  EXPECT_TRUE(log.Contains("WARNING: ZBaseGeom::AdjustRoomList lNrInnerRooms>MAXNRROOMSINROOMLIST"));
  EXPECT_EQ(Record(crate)->count, 6);
  for (int i = 0; i < 8; ++i) {
    // The record, the dynamic lists and the inner tables must agree: the two rooms cut off the end
    // may not hold the node either.
    EXPECT_EQ(InList(rooms[i], ZROOM::DynamicList, crate), i < 6) << i;
    EXPECT_EQ(IsInnerNode(rooms[i], crate), i < 6) << i;
  }
  // A new list keeps the rooms it names and leaves the others.
  ZROOM* next[2] = {rooms[3], rooms[7]};
  // One room was in the old list and moves from fourth place to first; the other was turned away
  // before and now finds a place.
  crate->GetNode()->AdjustRoomList(shares, next, 2);
  EXPECT_EQ(Record(crate)->rooms[0], rooms[3]);
  EXPECT_EQ(Record(crate)->rooms[1], rooms[7]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(InList(rooms[i], ZROOM::DynamicList, crate), i == 3 || i == 7) << i;
}

TEST_F(RoomListTest, EveryNodeAnswersForItsRoomAndItsOwner) {
  ZROOM* hall = Room("hall");
  ZGROUP* shelf = Group("shelf", hall);
  ZGEOM* jug = Object("jug", "ZSTDOBJ", shelf);
  EXPECT_EQ(jug->GetNode()->GetRoom(), hall);
  EXPECT_EQ(hall->GetNode()->GetRoom(), hall);
  EXPECT_EQ(jug->GetNode()->GetOwner(false), hall);
  // Before this the shelf was passed over and the hall was the owner. With the flag set, and asked
  // with true, the search stops at the shelf.
  shelf->ModifyGroupFlags(0x4000000, 0);
  EXPECT_EQ(jug->GetNode()->GetOwner(true), shelf);
  EXPECT_EQ(root->GetNode()->GetOwner(false), root);
  ZGEOM* cart = Object("cart", "ZSTDOBJ", hall);
  cart->GetNode()->SetDynamic(true);
  // The cart's parent is the hall, yet for a moving node the answer is the root, with a warning;
  // its room has to be asked for through GetRoom.
  EXPECT_EQ(cart->GetNode()->GetOwner(false), root);
  EXPECT_TRUE(log.Contains("WARNING: ZBaseGeom::GetOwner() called on dynamic object"));
  EXPECT_EQ(cart->GetNode()->GetRoom(), hall);
  // One of the record's six places is taken by the hall.
  EXPECT_EQ(cart->GetNode()->FreeRoomSlots(), 5);
  // The hint is kept only for automatically assigned nodes.
  cart->GetNode()->SetRoomHint(root);
  EXPECT_EQ(Record(cart)->hint, nullptr);
}

TEST_F(RoomListTest, EnvironmentsComeFromTheRoomsOfTheRecord) {
  auto* lit = static_cast<ZROOM*>(Object("lit", "LitRoom"));
  ZROOM* dark = Room("dark");
  auto* other = static_cast<ZROOM*>(Object("other", "LitRoom"));
  ZGEOM* crate = Object("crate", "ZSTDOBJ");
  crate->GetNode()->SetDynamic(true);
  ZGEOM* found[3] = {};
  u8 weights[3] = {};
  ZROOM* rooms[3] = {lit, dark, other};
  float alone[3] = {0.0f, 0.0f, 0.0f};
  crate->GetNode()->AdjustRoomList(alone, rooms, 3);
  // With all weights zero the first room's environment stands alone at full weight, although the
  // third room has one too.
  ASSERT_EQ(crate->GetNode()->GetRoomEnvironments(found, weights, 3), 1);
  EXPECT_EQ(found[0], lit);
  EXPECT_EQ(weights[0], 255);
  float shared[3] = {0.5f, 0.25f, 0.25f};
  crate->GetNode()->AdjustRoomList(shared, rooms, 3);
  // The dark room has no environment and is skipped without leaving a gap: the third room's
  // environment comes second and brings its own weight, 0.25 of 255, cut down to 63.
  ASSERT_EQ(crate->GetNode()->GetRoomEnvironments(found, weights, 3), 2);
  EXPECT_EQ(found[1], other);
  EXPECT_EQ(weights[1], 63);
  // The last argument is the room in the caller's arrays, and the result stops there although two
  // environments are to be had.
  EXPECT_EQ(crate->GetNode()->GetRoomEnvironments(found, weights, 1), 1);
}

}  // namespace
