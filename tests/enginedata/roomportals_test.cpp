// Room portal tables: gates paired with their twins, one record per paired gate with the room on the
// other side, both records of a pair describing one opening from either side; and the limits of the
// build, each of which stops it through the fatal-error hook instead of writing past a table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/enginedata/roomtestsupport.h"

namespace {

class RoomPortalTest : public RoomSceneTest {
 protected:
  explicit RoomPortalTest(u32 nodes = RoomNodes, u32 bytes = RoomObjectBytes) : RoomSceneTest(nodes, bytes) {}
  // A room whose frame lies at the position.
  ZROOM* PlacedRoom(const std::string& name, ZVec3 pos) {
    ZROOM* room = Room(name.c_str());
    Place(room, pos);
    return room;
  }
  // A gate and its twin facing it at the same world position, each in its room.
  void GatePair(ZROOM* a, ZROOM* b, ZVec3 world, const std::string& name) {
    Gate((name + "a").c_str(), a, world - a->GetNode()->GetPos());
    Gate((name + "b").c_str(), b, world - b->GetNode()->GetPos(), true);
  }
};

// Three rooms: the hall's gates lead twice into the cellar and once into the attic; a fourth gate
// has no twin.
class PortalTableTest : public RoomPortalTest {
 protected:
  PortalTableTest() {
    hall = PlacedRoom("hall", {0, 0, 0});
    cellar = PlacedRoom("cellar", {0, 0, 100});
    attic = PlacedRoom("attic", {100, 0, 0});
    GatePair(hall, cellar, {0, 0, 10}, "one");
    GatePair(hall, cellar, {20, 0, 10}, "two");
    GatePair(hall, attic, {40, 0, 10}, "three");
    Gate("lonely", hall, {60, 0, 10});
  }
  ZROOM* hall;
  ZROOM* cellar;
  ZROOM* attic;
};

TEST_F(PortalTableTest, EveryPairedGateGivesItsRoomARecordThoseOfANeighbourTogether) {
  database->BuildRoomPortals();
  ASSERT_EQ(hall->GetPortalCount(), 3u);
  EXPECT_EQ(cellar->GetPortalCount(), 2u);
  EXPECT_EQ(attic->GetPortalCount(), 1u);
  const ZRoomPortal* records = hall->GetPortals();
  int cellarRecords = 0;
  for (int i = 0; i < 3; ++i) cellarRecords += records[i].neighbour == cellar;
  EXPECT_EQ(cellarRecords, 2);
  EXPECT_TRUE(records[0].neighbour == records[1].neighbour || records[1].neighbour == records[2].neighbour);
  EXPECT_EQ(cellar->GetPortals()[0].neighbour, hall);
  EXPECT_EQ(attic->GetPortals()[0].neighbour, hall);
  // Both gates of a pair carry the pair's id; ids are numbered from 0 as pairs are found.
  auto* one = static_cast<ZGATE*>(hall->FindChild("onea"));
  ASSERT_EQ(one->GetTwin(), cellar->FindChild("oneb"));
  EXPECT_EQ(one->GetTwin()->GetTwin(), one);
  EXPECT_EQ(one->GetTwin()->GetPairId(), one->GetPairId());
  EXPECT_LT(one->GetPairId(), 3);
  EXPECT_FALSE(one->IsTwinSearchEnabled());
  EXPECT_EQ(static_cast<ZGATE*>(hall->FindChild("lonely"))->GetTwin(), nullptr);
}

TEST_F(PortalTableTest, BothRecordsOfAPairHoldTheOpeningInOppositeOrderPushedApart) {
  database->BuildRoomPortals();
  auto firstOf = [](ZROOM* room, ZROOM* neighbour) -> const ZRoomPortal* {
    for (u32 i = 0; i < room->GetPortalCount(); ++i) {
      const ZRoomPortal& record = room->GetPortals()[i];
      if (record.neighbour == neighbour && std::fabs(record.corners[0].x) < 10) return &record;
    }
    return nullptr;
  };
  const ZRoomPortal* inHall = firstOf(hall, cellar);
  const ZRoomPortal* inCellar = firstOf(cellar, hall);
  ASSERT_NE(inHall, nullptr);
  ASSERT_NE(inCellar, nullptr);
  // The records are kept in their rooms' frames; the opening is the one of the gates at z = 10.
  ZVec3 gap = inCellar->corners[3] + cellar->GetNode()->GetPos() - inHall->corners[0];
  for (int i = 0; i < 4; ++i) {
    ZVec3 cellarWorld = inCellar->corners[3 - i] + cellar->GetNode()->GetPos();
    EXPECT_NEAR((cellarWorld - inHall->corners[i] - gap).Length(), 0.0f, 1e-4f) << i;
    EXPECT_NEAR(std::fabs(inHall->corners[i].z - 10.0f), 0.1f, 1e-4f) << i;
    EXPECT_NEAR(std::fabs(inHall->corners[i].x), 2.0f, 1e-4f) << i;
  }
  EXPECT_NEAR(gap.x, 0.0f, 1e-4f);
  EXPECT_NEAR(gap.y, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(gap.z), 0.2f, 1e-4f);
}

TEST_F(RoomPortalTest, RoomsWithoutGatesAndScenesWithoutRoomsBuildNothing) {
  database->BuildRoomPortals();
  ZROOM* hall = Room("hall");
  Object("jug", "ZSTDOBJ", hall);
  database->BuildRoomPortals();
  EXPECT_EQ(hall->GetPortalCount(), 0u);
  EXPECT_EQ(hall->GetPortals(), nullptr);
  EXPECT_EQ(root->GetPortalCount(), 0u);
}

TEST_F(RoomPortalTest, AGateWhoseTwinLiesInItsOwnRoomStopsTheBuild) {
  ZROOM* hall = Room("hall");
  ZGROUP* left = Group("left", hall);
  ZGROUP* right = Group("right", hall);
  ZGATE* a = Gate("a", left, {0, 0, 0});
  ZGATE* b = Gate("b", right, {0, 0, 1}, true);
  // The gates of the groups are not in the room's table: they search once switched on by hand.
  hall->AddGate(ZGEOM::RefOf(a));
  b->EnableTwinSearch(true);
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(database->BuildRoomPortals(), "neighbour && neighbour != room");
}

TEST_F(RoomPortalTest, ATwinThatNeverGivesItsRecordStopsTheBuild) {
  ZROOM* hall = PlacedRoom("hall", {0, 0, 0});
  ZROOM* cellar = PlacedRoom("cellar", {0, 0, 0});
  Gate("a", hall, {0, 0, 0});
  // The twin lies in a group of the cellar, outside the cellar's gate table.
  ZGATE* hidden = Gate("b", Group("shaft", cellar), {0, 0, 1}, true);
  hidden->EnableTwinSearch(true);
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(database->BuildRoomPortals(), "!slot.waiting");
}

TEST_F(RoomPortalTest, ThirtyThreePairedGatesInOneRoomStopTheBuild) {
  ZROOM* hall = PlacedRoom("hall", {0, 0, 0});
  ZROOM* cellar = PlacedRoom("cellar", {0, 0, 0});
  for (int i = 0; i < 33; ++i) GatePair(hall, cellar, {float(i) * 10.0f, 0, 0}, "g" + std::to_string(i));
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(database->BuildRoomPortals(), "count < MostPairsPerRoom");
  // The cellar, added last, comes first in the tree.
  EXPECT_TRUE(log.Contains("ERROR: Room cellar has more than 32 gates with twins"));
  EXPECT_EQ(hall->GetPortals(), nullptr);
  EXPECT_EQ(cellar->GetPortals(), nullptr);
}

TEST_F(RoomPortalTest, ThirtyTwoNeighbourRoomsStopTheBuild) {
  ZROOM* hall = PlacedRoom("hall", {0, 0, 0});
  for (int i = 0; i < 32; ++i) {
    std::string name = "r" + std::to_string(i);
    GatePair(hall, PlacedRoom(name, {0, 0, 0}), {float(i) * 10.0f, 0, 0}, name);
  }
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(database->BuildRoomPortals(), "neighbours <= MostNeighbours");
}

class ManyRoomsTest : public RoomPortalTest {
 protected:
  ManyRoomsTest() : RoomPortalTest(300, 131072) {}
};

TEST_F(ManyRoomsTest, MoreThanTwoHundredAndFiftySixRoomsStopTheBuild) {
  // The root room and 256 more.
  for (int i = 0; i < 256; ++i) Room("room");
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(database->BuildRoomPortals(), "build->roomCount < MostRooms");
}

}  // namespace
