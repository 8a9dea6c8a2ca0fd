// The sample level's walkable space as its writer lays it out: the hall and the yard are joined at
// their doorway, the store only through the pathway of its door, whose links the door's box opens
// and closes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/pathfinder/timeslicing.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/pathfinder/zpfpath.h"
#include "tests/common/lwtest.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// Where a character stands in a room, in world space.
ZVec3 InRoom(const ZVec3& room, float x, float z) { return room + ZVec3{x, 0, z}; }

class SampleLevelWalkableSpace : public ::testing::Test {
 protected:
  SampleLevelWalkableSpace() {
    const std::vector<u8> data = SampleLevel::PathfinderData();
    bool flags = false, points = false;
    const u32 magic = u32(data[0]) | u32(data[1]) << 8 | u32(data[2]) << 16 | u32(data[3]) << 24;
    EXPECT_TRUE(ZPfOctreePacked::PathwayFormatOfMagic(magic, &flags, &points));
    EXPECT_TRUE(flags) << "a door's links open and close only with pathway flags";
    tree = std::make_unique<ZPfOctreePacked>(flags, points);
    const u32 size = u32(data.size() - 5);  // the magic and the pack byte come first
    EXPECT_EQ(tree->Load(data.data() + 5, size), size) << log.text();
    tree->AllocateSearchPool(20000);
  }

  bool PathBetween(const ZVec3& start, const ZVec3& goal) {
    CFindPath3Context_packed ctx(nullptr);
    tree->FindPath(ctx, start + ZVec3{0, 1, 0}, goal + ZVec3{0, 1, 0}, 0.0f, false, false);
    EXPECT_TRUE(ctx.Finished());
    const bool found = ctx.path != nullptr;
    ZPfPath::Release(ctx.path);
    return found;
  }

  // What the door's pathfinder control does with its box.
  int SetDoorLinks(bool open) {
    ZPfCell centre;
    EXPECT_TRUE(tree->WorldToCell(SampleLevel::DoorLinksAt, &centre));
    return tree->SetLinkState(centre, tree->CellExtent(SampleLevel::DoorLinksHalf), open);
  }

  LogCapture log;
  CoreEnvironment core;
  std::unique_ptr<ZPfOctreePacked> tree;
};

TEST_F(SampleLevelWalkableSpace, EveryRoomsFloorIsWalkable) {
  for (const ZVec3& room : {SampleLevel::HallAt, SampleLevel::YardAt, SampleLevel::StoreAt})
    for (float x : {-350.0f, 0.0f, 350.0f})
      for (float z : {-350.0f, 0.0f, 350.0f})
        EXPECT_TRUE(tree->IsWalkable(InRoom(room, x, z) + ZVec3{0, 1, 0}));
}

TEST_F(SampleLevelWalkableSpace, TheStoreIsReachedOnlyWhileTheDoorsLinksAreOpen) {
  const ZVec3 hall = InRoom(SampleLevel::HallAt, 150, -250), yard = InRoom(SampleLevel::YardAt, 200, 100);
  const ZVec3 store = InRoom(SampleLevel::StoreAt, -150, 200);
  EXPECT_TRUE(PathBetween(hall, yard));
  EXPECT_TRUE(PathBetween(hall, store)) << "the data's links start open";

  ASSERT_EQ(SetDoorLinks(false), 1) << "the door's box holds the one pathway";
  EXPECT_TRUE(PathBetween(hall, yard));
  EXPECT_FALSE(PathBetween(hall, store));
  EXPECT_FALSE(PathBetween(store, yard));

  ASSERT_EQ(SetDoorLinks(true), 1);
  EXPECT_TRUE(PathBetween(hall, store));
  EXPECT_TRUE(PathBetween(store, yard));
}

}  // namespace
