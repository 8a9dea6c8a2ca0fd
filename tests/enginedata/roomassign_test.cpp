// Automatic room assignment of moving nodes through the collision object's room queries: the
// innermost room at the node, the rooms behind the gates it stands in, and the shares by which a node
// in a gate stands in the rooms on either side.
#include <gtest/gtest.h>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/geombuffer.h"
#include "tests/enginedata/roomtestsupport.h"

namespace {

// Two rooms of 40 x 40 x 100 units, the hall below z = 0 and the cellar above it, and the opening
// between them at z = 0: the hall's gate faces into the hall, the cellar's into the cellar.
class RoomAssignTest : public RoomSceneTest {
 protected:
  RoomAssignTest() {
    renderer->CreateCollisionObject();
    system->InstallRenderer(renderer);
    collision = renderer->GetCollisionObject();
    hall = Room("hall");
    Place(hall, {0, 0, -50}, {20, 20, 50});
    cellar = Room("cellar");
    Place(cellar, {0, 0, 50}, {20, 20, 50});
    front = Gate("front", hall, {0, 0, 50}, true);
    back = Gate("back", cellar, {0, 0, -50});
    front->LinkGates();
  }
  ~RoomAssignTest() override {
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  // A moving crate below the root room, automatically assigned, its box at the position.
  ZGEOM* Crate(ZVec3 pos, ZVec3 halfSize) {
    ZGEOM* crate = Object("crate", "ZSTDOBJ");
    Place(crate, pos, halfSize);
    crate->GetNode()->SetDynamic(true);
    crate->GetNode()->SetRoomAssign(true);
    return crate;
  }
  static ZRoomList* Record(ZGEOM* geom) { return geom->GetNode()->GetRoomList(); }
  std::vector<ZROOM*> RoomsOf(ZGEOM* geom) {
    ZRoomList* record = Record(geom);
    return record ? std::vector<ZROOM*>(record->rooms, record->rooms + record->count) : std::vector<ZROOM*>();
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZCollisionBase* collision;
  ZROOM* hall;
  ZROOM* cellar;
  ZGATE* front;
  ZGATE* back;
};

TEST_F(RoomAssignTest, ANodeAwayFromTheGatesStandsInItsRoomAloneAndFollowsItsMoves) {
  ZGEOM* crate = Crate({0, 0, -80}, {1, 1, 1});
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{hall}));
  EXPECT_EQ(Record(crate)->weights[0], 0);
  EXPECT_TRUE(InList(hall, ZROOM::DynamicList, crate));
  EXPECT_EQ(root->GetInnerTable()->GetCount(), 0);
  Place(crate, {0, 0, 80});
  crate->GetNode()->UpdateMoved();
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{cellar}));
  EXPECT_FALSE(InList(hall, ZROOM::DynamicList, crate));
  EXPECT_TRUE(InList(cellar, ZROOM::DynamicList, crate));
}

TEST_F(RoomAssignTest, ANodeInTheGateStandsInBothRoomsWeightedByItsDepth) {
  // 30 units in front of the hall's gate: 0.68 for the hall, 0.32 for the cellar, from each side.
  ZGEOM* crate = Crate({0, 0, -30}, {1, 1, 31});
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{hall, cellar}));
  EXPECT_EQ(Record(crate)->weights[0], 173);
  EXPECT_EQ(Record(crate)->weights[1], 81);
  EXPECT_TRUE(InList(cellar, ZROOM::DynamicList, crate));
  // Through a closed gate nothing is shared.
  front->Close();
  crate->GetNode()->UpdateRoomAssign();
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{hall}));
  EXPECT_FALSE(InList(cellar, ZROOM::DynamicList, crate));
}

TEST_F(RoomAssignTest, OnlyTheInnermostOfNestedRoomsIsTakenAndABoxOutsideEveryRoomMeetsOne) {
  ZROOM* closet = Room("closet", hall);
  Place(closet, {0, 0, -30}, {5, 5, 5});
  ZGEOM* crate = Crate({0, 0, -80}, {1, 1, 1});
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{closet}));
  Place(crate, {0, 0, -105}, {1, 1, 10});
  crate->GetNode()->UpdateRoomAssign();
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{hall}));
  Place(crate, {0, 0, -300});
  crate->GetNode()->UpdateRoomAssign();
  EXPECT_TRUE(RoomsOf(crate).empty());
  EXPECT_FALSE(InList(hall, ZROOM::DynamicList, crate));
  EXPECT_EQ(crate->GetNode()->GetRoom(), root);
}

// The search keeps the rooms of one walk of the tree for the searches after it: a room made, moved
// or deleted between two searches is found, or not, as the tree stands.
TEST_F(RoomAssignTest, RoomsMadeMovedOrDeletedBetweenSearchesAreFoundAsTheTreeStands) {
  const ZVec3 inHall = {0, 0, -80}, inCellar = {0, 0, 20}, outside = {0, 0, -300};
  const auto search = [this](ZVec3 at) {
    ZMat3 mat;
    mat.SetIdentity();
    ZROOM* found[4];
    const int count = collision->FindRoomsAtPoint(found, found + 4, mat, at, {1, 1, 1});
    return std::vector<ZROOM*>(found, found + count);
  };
  using Rooms = std::vector<ZROOM*>;
  EXPECT_EQ(search(inHall), Rooms{hall});
  ZROOM* closet = Room("closet", hall);
  Place(closet, {0, 0, -30}, {5, 5, 5});
  ZROOM* shed = Room("shed");
  Place(shed, {0, 0, -300}, {5, 5, 5});
  EXPECT_EQ(search(inHall), Rooms{closet});
  EXPECT_EQ(search(outside), Rooms{shed});
  EXPECT_EQ(search(inCellar), Rooms{cellar});
  // The closet taken into the cellar stands where the cellar's frame puts it.
  cellar->AddChild(closet->GetNode());
  EXPECT_EQ(search(inHall), Rooms{hall});
  EXPECT_EQ(search(inCellar), Rooms{closet});
  delete shed;
  EXPECT_TRUE(search(outside).empty());
  delete closet;
  EXPECT_EQ(search(inCellar), Rooms{cellar});
}

TEST_F(RoomAssignTest, AHintReplacesTheSearchUntilTheNextMove) {
  ZGEOM* crate = Crate({0, 0, -80}, {1, 1, 1});
  crate->GetNode()->SetRoomHint(cellar);
  crate->GetNode()->UpdateMoved();
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{cellar}));
  EXPECT_EQ(Record(crate)->hint, nullptr);
  crate->GetNode()->UpdateMoved();
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{hall}));
}

TEST_F(RoomAssignTest, SwitchingAutomaticAssignmentOffReturnsToTheRoomAbove) {
  ZGEOM* crate = Object("crate", "ZSTDOBJ", cellar);
  Place(crate, {0, 0, -130}, {1, 1, 1});
  crate->GetNode()->SetDynamic(true);
  crate->GetNode()->SetRoomAssign(true);
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{hall}));
  crate->GetNode()->SetRoomAssign(false);
  EXPECT_EQ(RoomsOf(crate), (std::vector<ZROOM*>{cellar}));
  EXPECT_FALSE(InList(hall, ZROOM::DynamicList, crate));
}

TEST_F(RoomAssignTest, ExpandingFollowsOpenGatesTheQueryBoxMeets) {
  ZMat3 mat;
  mat.SetIdentity();
  ZROOM* rooms[4] = {hall};
  uword gates[8] = {};
  int positions[4] = {};
  bool through = false;
  ASSERT_EQ(collision->ExpandRoomsThroughGates(&through, rooms, rooms + 4, 1, gates, gates + 8, positions,
                                               mat, {0, 0, -2}, {1, 1, 3}),
            2);
  EXPECT_TRUE(through);
  EXPECT_EQ(rooms[1], cellar);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 2);
  EXPECT_EQ(gates[0], uword(front->GetNode()));
  EXPECT_EQ(gates[1], 0u);
  EXPECT_EQ(gates[2], uword(back->GetNode()));
  EXPECT_EQ(gates[4], ZCollisionBase::GateListEnd);
  // A box that misses the gate stays in its room; no seed or no room left expands nothing.
  through = false;
  EXPECT_EQ(collision->ExpandRoomsThroughGates(&through, rooms, rooms + 4, 1, gates, gates + 8, positions,
                                               mat, {0, 0, -20}, {1, 1, 3}),
            1);
  EXPECT_FALSE(through);
  EXPECT_EQ(collision->ExpandRoomsThroughGates(&through, rooms, rooms + 4, 0, gates, gates + 8, positions,
                                               mat, {0, 0, -2}, {1, 1, 3}),
            0);
  EXPECT_EQ(gates[0], ZCollisionBase::GateListEnd);
  EXPECT_EQ(collision->ExpandRoomsThroughGates(&through, rooms, rooms + 1, 1, gates, gates + 8, positions,
                                               mat, {0, 0, -2}, {1, 1, 3}),
            1);
}

TEST_F(RoomAssignTest, WeighingGivesTheRoomBehindAGateItsShareAndMovesItFirstFromBehind) {
  ZROOM* rooms[2] = {hall, cellar};
  uword gates[4] = {uword(front->GetNode()), 0, 0, ZCollisionBase::GateListEnd};
  int positions[2] = {0, 2};
  float weights[2];
  collision->WeighRoomsAtGates(weights, rooms, 2, gates, positions, {0, 0, -30});
  EXPECT_FLOAT_EQ(weights[0], 0.68f);
  EXPECT_FLOAT_EQ(weights[1], 0.32f);
  // A room behind the gate that is not among the rooms takes nothing, and gives nothing.
  collision->WeighRoomsAtGates(weights, rooms, 1, gates, positions, {0, 0, -30});
  EXPECT_FLOAT_EQ(weights[0], 0.0f);
  // Behind the gate the room behind comes first, its weight with it (the hall, moved behind it, is
  // weighed once more from there, in the same proportion).
  collision->WeighRoomsAtGates(weights, rooms, 2, gates, positions, {0, 0, 10});
  EXPECT_EQ(rooms[0], cellar);
  EXPECT_EQ(positions[0], 2);
  EXPECT_FLOAT_EQ(weights[0] / (weights[0] + weights[1]), 0.52f);
  // Beyond 50 units from the gate's plane the gate gives no share.
  ZROOM* again[2] = {hall, cellar};
  int order[2] = {0, 2};
  collision->WeighRoomsAtGates(weights, again, 2, gates, order, {0, 0, -60});
  EXPECT_FLOAT_EQ(weights[0], 0.0f);
}

}  // namespace
