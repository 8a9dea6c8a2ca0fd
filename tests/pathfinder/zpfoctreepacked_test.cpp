// The packed octree's queries over grids the pathfinder data writer makes: nearest walkable cells,
// straight walks, pathway states and the conversions between world and cells.
#include "engine/pathfinder/zpfoctreepacked.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/pathfinder/zpfpath.h"
#include "tests/pathfinder/pathfindertestsupport.h"

namespace {

// Nearest walkable cell ---------------------------------------------------------------------------

struct NearestCase {
  ZPfCell walkable;
  bool found;
};

class NearestCellTest : public OctreeTest, public ::testing::WithParamInterface<NearestCase> {};

// From (4, 4, 3) with radius 1 and depth 10: the cells cx 3 and 4, cy 3 and 4, layers 0 to 2.
TEST_P(NearestCellTest, RadiusOneLooksAtTheCellsBeforeAndAtThePointAndTheLayersBelow) {
  PathfinderWriter writer = Grid(16, 16, 8);
  const ZPfCell& cell = GetParam().walkable;
  writer.Set(cell.x, cell.y, cell.z);
  auto tree = Load(writer);
  ZPfCell found = {};
  EXPECT_EQ(tree->FindNearestWalkableCell({4, 4, 3}, 10, 1, 1.0f, &found), GetParam().found);
  if (GetParam().found) {
    EXPECT_EQ(found, cell);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, NearestCellTest,
                         ::testing::Values(NearestCase{{4, 4, 2}, true}, NearestCase{{3, 3, 2}, true},
                                           NearestCase{{3, 4, 0}, true}, NearestCase{{5, 4, 2}, false},
                                           NearestCase{{4, 5, 2}, false}, NearestCase{{2, 4, 2}, false},
                                           NearestCase{{4, 4, 3}, false}, NearestCase{{4, 4, 4}, false}));

TEST_F(OctreeTest, TheNearestCellWeighsHeightByTheWeight) {
  PathfinderWriter writer = Grid(16, 16, 8);
  writer.Set(4, 4, 0);  // straight below, 3 layers down
  writer.Set(3, 3, 2);  // one layer down, one cell aside in both
  auto tree = Load(writer);
  ZPfCell found = {};
  ASSERT_TRUE(tree->FindNearestWalkableCell({4, 4, 3}, 10, 2, 1.0f, &found));
  EXPECT_EQ(found, (ZPfCell{3, 3, 2}));
  ASSERT_TRUE(tree->FindNearestWalkableCell({4, 4, 3}, 10, 2, 0.1f, &found));
  EXPECT_EQ(found, (ZPfCell{4, 4, 0}));
}

TEST_F(OctreeTest, FindNearestWalkableKeepsXAndZWhereTheColumnDidNotChange) {
  PathfinderWriter writer = Grid(8, 8, 6);
  writer.Fill(0, 0, 2, 3, 8, 3);  // a floor at cz = 2 for cx 0..2
  writer.Set(4, 4, 2);
  auto tree = Load(writer);

  ZVec3 above = World(4.3f, 4.7f, 4.5f);  // over the single cell (4, 4)
  ASSERT_TRUE(tree->FindNearestWalkable(&above, 5.0f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(above.x, 430.0f);
  EXPECT_FLOAT_EQ(above.z, 470.0f);
  EXPECT_FLOAT_EQ(above.y, 200.0f);  // the cell's floor

  ZVec3 aside = World(3.3f, 1.7f, 4.5f);  // over (3, 1): the floor's edge at cx = 2
  ASSERT_TRUE(tree->FindNearestWalkable(&aside, 5.9f, 2.9f, 1.0f));
  EXPECT_FLOAT_EQ(aside.x, 200.0f);
  EXPECT_FLOAT_EQ(aside.z, 170.0f);
  EXPECT_FLOAT_EQ(aside.y, 200.0f);

  ZVec3 far = World(7.5f, 0.5f, 4.5f);
  const ZVec3 before = far;
  EXPECT_FALSE(tree->FindNearestWalkable(&far, 5.0f, 2.0f, 1.0f));
  EXPECT_EQ(far, before);
}

// World positions ----------------------------------------------------------------------------------

struct PositionCase {
  float x;
  bool found;
};

class WorldPositionTest : public OctreeTest, public ::testing::WithParamInterface<PositionCase> {};

// Positions along x over a floor of 8 x 8 cells: a position below the grid by less than a cell lies in
// cell 0 (truncation toward zero), anything farther or not finite finds nothing.
TEST_P(WorldPositionTest, PositionsFarOutsideOrNotFiniteFindNothing) {
  PathfinderWriter writer = Grid(8, 8, 2);
  writer.Fill(0, 0, 0, 8, 8, 1);
  auto tree = Load(writer);
  ZVec3 position = {GetParam().x, 120.0f, 50.0f};  // a cell above the floor
  EXPECT_EQ(tree->IsWalkable(position), GetParam().found);
  ZVec3 moved = position;
  EXPECT_EQ(tree->FindNearestWalkable(&moved, 3.0f, 3.0f, 1.0f), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Positions, WorldPositionTest,
                         ::testing::Values(PositionCase{50.0f, true}, PositionCase{-50.0f, true},
                                           PositionCase{-150.0f, false}, PositionCase{1e30f, false},
                                           PositionCase{-1e30f, false},
                                           PositionCase{std::numeric_limits<float>::infinity(), false},
                                           PositionCase{std::numeric_limits<float>::quiet_NaN(), false}));

TEST_F(OctreeTest, AHalfSizeCoversWholeCellsRoundedUp) {
  PathfinderWriter writer = Grid(8, 16, 4);
  writer.Set(0, 0, 0);
  auto tree = Load(writer);
  EXPECT_EQ(tree->CellExtent({150.0f, 100.0f, 1.0f}), (ZPfCell{2, 1, 1}));  // x, then z (cy), then y (cz)
  EXPECT_EQ(tree->CellExtent({0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}), (ZPfCell{0, 0, 0}));
  EXPECT_EQ(tree->CellExtent({1e30f, 0.0f, 0.0f}), (ZPfCell{65535, 0, 0}));
}

TEST_F(OctreeTest, EndpointsLieInTheirCellOnlyWhenTheColumnIsTheirs) {
  PathfinderWriter writer = Grid(32, 8, 4);
  writer.Fill(0, 0, 0, 4, 8, 1);
  auto tree = Load(writer);
  ZPfCell cell = {};
  bool inCell = false;
  ASSERT_TRUE(tree->LocateEndpoint(World(2.5f, 2.5f, 1.5f), &cell, &inCell));
  EXPECT_EQ(cell, (ZPfCell{2, 2, 0}));
  EXPECT_TRUE(inCell);
  ASSERT_TRUE(tree->LocateEndpoint(World(5.5f, 2.5f, 1.5f), &cell, &inCell));
  EXPECT_EQ(cell, (ZPfCell{3, 2, 0}));
  EXPECT_FALSE(inCell);
  // Past the first radius of 3 the wider search finds the floor.
  ASSERT_TRUE(tree->LocateEndpoint(World(12.5f, 2.5f, 1.5f), &cell, &inCell));
  EXPECT_EQ(cell, (ZPfCell{3, 2, 0}));
  EXPECT_FALSE(inCell);
  EXPECT_FALSE(tree->LocateEndpoint(World(25.5f, 2.5f, 1.5f), &cell, &inCell));
}

// Straight walks ----------------------------------------------------------------------------------

struct ClimbCase {
  int rise;
  bool passes;
};

class StraightClimbTest : public OctreeTest, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(StraightClimbTest, AStepClimbsOneCellAtMost) {
  const int rise = GetParam().rise;
  PathfinderWriter writer = Grid(16, 8, 4);
  writer.Fill(0, 0, 0, 4, 8, 1);
  writer.Fill(4, 0, rise, 10, 8, rise + 1);
  auto tree = Load(writer);
  EXPECT_EQ(tree->WalkStraight({0, 3, 0}, {9, 3, u16(rise)}), GetParam().passes);
  EXPECT_EQ(tree->WalkStraight({9, 3, u16(rise)}, {0, 3, 0}), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Rises, StraightClimbTest,
                         ::testing::Values(ClimbCase{1, true}, ClimbCase{2, false}));

struct ProfileCase {
  int deviation;  // cells the walked floor lies below the line (negative: above)
  bool passes;
};

class StraightDeviationTest : public OctreeTest, public ::testing::WithParamInterface<ProfileCase> {};

// A level line at cz = 6 from cx 0 to 20 over a floor that sinks (or rises) one cell a step to the
// deviation and comes back.
TEST_P(StraightDeviationTest, TheFloorMayLieFiveCellsBelowAndTwoAboveTheLine) {
  const int deviation = GetParam().deviation;
  PathfinderWriter writer = Grid(24, 8, 12);
  for (int x = 0; x <= 20; ++x) {
    int depth = std::min({x, 20 - x, std::abs(deviation)});
    writer.Set(x, 0, deviation > 0 ? 6 - depth : 6 + depth);
  }
  auto tree = Load(writer);
  EXPECT_EQ(tree->WalkStraight({0, 0, 6}, {20, 0, 6}), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Deviations, StraightDeviationTest,
                         ::testing::Values(ProfileCase{5, true}, ProfileCase{6, false}, ProfileCase{-2, true},
                                           ProfileCase{-3, false}));

class StraightInOneColumnTest : public OctreeTest, public ::testing::WithParamInterface<ProfileCase> {};

// Floors at every height of one column: the walk starts in the goal's column, as a walk from the
// side arrives there.
TEST_P(StraightInOneColumnTest, TheStartMayStandFiveCellsAboveAndTwoBelowTheGoal) {
  const int deviation = GetParam().deviation;
  PathfinderWriter writer = Grid(8, 8, 12);
  for (int z = 0; z < 12; ++z) writer.Set(3, 3, z);
  auto tree = Load(writer);
  const u16 goal = 6;
  EXPECT_EQ(tree->WalkStraight({3, 3, u16(goal + deviation)}, {3, 3, goal}), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Heights, StraightInOneColumnTest,
                         ::testing::Values(ProfileCase{1, true}, ProfileCase{5, true}, ProfileCase{6, false},
                                           ProfileCase{-2, true}, ProfileCase{-3, false}));

TEST_F(OctreeTest, AStraightWalkEndsAfterAThousandSteps) {
  PathfinderWriter writer = Grid(1008, 8, 1);
  writer.Fill(0, 0, 0, 1008, 1, 1);
  auto tree = Load(writer);
  EXPECT_TRUE(tree->WalkStraight({0, 0, 0}, {1000, 0, 0}));
  EXPECT_FALSE(tree->WalkStraight({0, 0, 0}, {1001, 0, 0}));
}

TEST_F(OctreeTest, AStraightPathRunsOnTopOfItsCells) {
  PathfinderWriter writer = Grid(16, 16, 4);
  writer.Fill(0, 0, 1, 16, 16, 2);
  writer.Fill(8, 0, 1, 9, 10, 2, 0);  // a wall at cx = 8 for cy 0..9
  auto tree = Load(writer);

  const ZVec3 start = World(2.5f, 2.5f, 2.2f), goal = World(6.5f, 12.5f, 2.2f);
  EXPECT_TRUE(tree->CanWalkStraight(start, goal));
  ZPfPath* path = tree->FindStraightPath(start, goal);
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->count, 2);
  EXPECT_EQ(path->vertices[0].position, (ZVec3{250.0f, 200.0f, 250.0f}));
  EXPECT_EQ(path->vertices[1].position, (ZVec3{650.0f, 200.0f, 1250.0f}));
  EXPECT_FLOAT_EQ(path->vertices[0].length, 0.0f);
  EXPECT_FLOAT_EQ(path->vertices[1].length, std::sqrt(400.0f * 400.0f + 1000.0f * 1000.0f));
  EXPECT_FLOAT_EQ(path->totalLength, path->vertices[1].length);
  EXPECT_EQ(path->cursor, 0);
  EXPECT_EQ(path->doorNumbers[1], 0);
  ZPfPath::Release(path);

  // Through the wall.
  EXPECT_FALSE(tree->CanWalkStraight(start, World(12.5f, 2.5f, 2.2f)));
  EXPECT_EQ(tree->FindStraightPath(start, World(12.5f, 2.5f, 2.2f)), nullptr);
}

// Loading again ------------------------------------------------------------------------------------

// Steps between neighbouring leaves and the walkable cells of a leaf are kept from loading: a tree
// loaded with another grid, whose leaves lie and are numbered otherwise, walks that grid.
TEST_F(OctreeTest, ATreeLoadedAgainWalksTheNewGrid) {
  PathfinderWriter floor = Grid(16, 16, 2);
  floor.Fill(0, 0, 0, 16, 16, 1);  // four leaves on the lower layer
  PathfinderWriter bend = Grid(16, 16, 2);
  bend.Fill(8, 3, 1, 16, 4, 2);    // on the upper layer: along cx in the leaf of cy 0..7 ...
  bend.Fill(12, 3, 1, 13, 13, 2);  // ... and along cy into the leaf of cy 8..15
  auto tree = Load(floor);
  ASSERT_TRUE(tree->WalkStraight({0, 3, 0}, {15, 12, 0}));

  const std::vector<u8> octree = bend.Octree();
  ASSERT_EQ(tree->Load(octree.data(), u32(octree.size())), octree.size());
  EXPECT_TRUE(tree->WalkStraight({8, 3, 1}, {15, 3, 1}));
  EXPECT_TRUE(tree->WalkStraight({12, 3, 1}, {12, 12, 1}));
  EXPECT_TRUE(tree->WalkStraight({12, 12, 1}, {12, 3, 1}));
  EXPECT_FALSE(tree->WalkStraight({8, 3, 1}, {8, 7, 1}));
  EXPECT_FALSE(tree->WalkStraight({12, 12, 1}, {4, 12, 1}));
  for (u16 y = 0; y < 16; ++y) {
    for (u16 x = 0; x < 16; ++x) {
      for (u16 z = 0; z < 2; ++z) EXPECT_EQ(tree->CellValue({x, y, z}), bend.Value(x, y, z)) << x << " " << y;
    }
  }
}

// Pathway states -----------------------------------------------------------------------------------

struct UsableCase {
  u16 flags;
  bool usable;
};

class PathwayUsableTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(PathwayUsableTest, ClosedAndConditionalTwoAreUnusable) {
  EXPECT_EQ(ZPfOctreePacked::IsUsable(GetParam().flags), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(Flags, PathwayUsableTest,
                         ::testing::Values(UsableCase{0x0000, true}, UsableCase{0x0002, true},
                                           UsableCase{0x8000, false}, UsableCase{0x4002, false},
                                           UsableCase{0x4003, true}, UsableCase{0x5002, false},
                                           UsableCase{0xC001, false}));

// Two pathways over the wall of the two-leaf grid (cx = 3), the second at cy = 6.
PathfinderWriter TwoPathways(u32 magic) {
  PathfinderWriter writer = TwoLeavesGrid();
  PathfinderPathwaySpec second;
  second.ends[0] = {2, 6, 0};
  second.ends[1] = {4, 6, 0};
  second.flags[0] = 0x0002;
  writer.AddPathway(second);
  writer.magic = magic;
  return writer;
}

TEST_F(OctreeTest, SetLinkStateClosesAndOpensBothDirectionsOfThePathwaysInTheBox) {
  auto tree = Load(TwoPathways(PathfinderWriter::MagicFlagsAndPoints));
  // The box around cy = 6 holds only the second pathway's ends.
  EXPECT_EQ(tree->SetLinkState({3, 6, 0}, {1, 0, 0}, false), 1);
  EXPECT_EQ(tree->PathwayFlag(2, 0), 0x8002);
  EXPECT_EQ(tree->PathwayFlag(2, 1), 0x8000);
  EXPECT_EQ(tree->PathwayFlag(1, 0), 0x10);
  // A box that holds one end is enough.
  EXPECT_EQ(tree->SetLinkState({1, 0, 0}, {1, 6, 0}, false), 2);
  EXPECT_EQ(tree->PathwayFlag(1, 1), 0x8020);
  EXPECT_EQ(tree->SetLinkState({3, 3, 0}, {3, 3, 0}, true), 2);
  EXPECT_EQ(tree->PathwayFlag(1, 0), 0x10);
  EXPECT_EQ(tree->PathwayFlag(2, 0), 0x0002);
  EXPECT_EQ(tree->PathwayFlag(2, 1), 0x0000);
  // Pathway record 0 is none: links without pathway read it, and it stays open.
  EXPECT_EQ(tree->SetLinkState({0, 0, 0}, {0, 0, 0}, false), 0);
  EXPECT_EQ(tree->PathwayFlag(0, 0), 0);
}

TEST_F(OctreeTest, DataWithoutPathwayFlagsLoadsAndSetLinkStateChangesNothing) {
  PathfinderWriter writer = TwoPathways(PathfinderWriter::MagicPlain);
  std::vector<u8> withFlags = TwoPathways(PathfinderWriter::MagicFlagsAndPoints).Octree();
  ASSERT_EQ(writer.Octree().size() + 3 * (4 + 24), withFlags.size());
  auto tree = Load(writer);
  EXPECT_FALSE(tree->HasPathwayFlags());
  EXPECT_EQ(tree->PathwayCount(), 3);
  EXPECT_EQ(tree->SetLinkState({3, 3, 0}, {3, 3, 0}, false), 0);
  EXPECT_EQ(tree->PathwayFlag(1, 0), 0);
  EXPECT_EQ(tree->PathwayPoint(1, 0), (ZVec3{0.0f, 0.0f, 0.0f}));
}

TEST_F(OctreeTest, FlagsWithoutPointsLoadTheFlagsOnly) {
  auto tree = Load(TwoPathways(PathfinderWriter::MagicFlags));
  EXPECT_TRUE(tree->HasPathwayFlags());
  EXPECT_FALSE(tree->HasPathwayPoints());
  EXPECT_EQ(tree->PathwayFlag(1, 1), 0x20);
  EXPECT_EQ(tree->PathwayPoint(1, 1), (ZVec3{0.0f, 0.0f, 0.0f}));
}

// The search pool -----------------------------------------------------------------------------------

TEST_F(OctreeTest, APoolOf65536OrMoreLogsTheErrorAndHas65535Entries) {
  ZPfOctreePacked tree(true, true);
  tree.AllocateSearchPool(20000);
  EXPECT_EQ(tree.GetPoolSize(), 20000);
  EXPECT_FALSE(log.Contains("arraysize"));
  tree.AllocateSearchPool(70000);
  EXPECT_TRUE(log.Contains("ERROR! Pathfinder3 arraysize must be lower than 65536."));
  EXPECT_EQ(tree.GetPoolSize(), 65535);
  EXPECT_EQ(tree.PoolNode(65534).cost, ZPfOctreePacked::UntouchedCost);
  EXPECT_EQ(tree.PoolNode(65534).index, 0);
  tree.AllocateSearchPool(-1);
  EXPECT_EQ(tree.GetPoolSize(), 0);
}

// Connectivity bits ---------------------------------------------------------------------------------

// Every run of components, by word or by stride, against bits tested one by one: the same components
// in the same order, none past the readable bits, and the walk stops where the visitor says so.
TEST(ConnectivityBitsTest, ForEachSetVisitsTheSetBitsOfTheRunInOrder) {
  const std::vector<u32> words = {0x8000'0001u, 0xF0F0'1234u, 0xFFFF'FFFFu, 0x0000'0003u};
  for (u32 bits : {96u, 100u, 128u}) {
    const ZPfOctreePacked::ConnectivityBits matrix = {words.data(), bits};
    for (u32 stride : {1u, 3u}) {
      for (u32 first = 0; first < bits; ++first) {
        for (int count = 0; count <= 70; count += 7) {
          std::vector<int> expected, visited, stopped;
          for (int i = 1; i <= count && first + u32(i - 1) * stride < bits; ++i)
            if (matrix.Test(first + u32(i - 1) * stride)) expected.push_back(i);
          EXPECT_TRUE(
              matrix.ForEachSet(first, stride, count, [&](int i) { return visited.push_back(i), true; }));
          EXPECT_EQ(visited, expected) << "bits " << bits << " stride " << stride << " first " << first;
          const bool whole = matrix.ForEachSet(first, stride, count, [&](int i) {
            stopped.push_back(i);
            return stopped.size() < 2;
          });
          EXPECT_EQ(whole, expected.size() < 2);
          EXPECT_EQ(stopped.size(), std::min<size_t>(expected.size(), 2));
        }
      }
    }
  }
}

}  // namespace
