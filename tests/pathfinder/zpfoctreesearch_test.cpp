// The path search over octrees the pathfinder data writer makes, run to its end without a time slice:
// paths around walls over walkable cells only, the exact end points, maxCost, climbs and their exact
// points, closed pathways, the traversal table's capacity and the pool's count line.
#include <cmath>
#include <memory>
#include <string>

#include "engine/pathfinder/timeslicing.h"
#include "engine/pathfinder/zpfpath.h"
#include "tests/pathfinder/pathfindertestsupport.h"

namespace {

using PathPtr = std::unique_ptr<ZPfPath, void (*)(ZPfPath*)>;

// Where the tests stand: 80 above the floor of a one-layer grid (searched from 110, the floor's top at
// 100), so a cell centre's vertex lies at 50 + 30.
constexpr float Feet = 80.0f;
constexpr float CentreY = 80.0f;

constexpr float Cell = 100.0f;

ZVec3 At(float cx, float cy) { return {cx * Cell, Feet, cy * Cell}; }

// Nothing walkable yet, 100 units a cell, one layer.
PathfinderWriter FlatGrid(int resX, int resY) {
  return PathfinderWriter(resX, resY, 1, {0.0f, 0.0f, 0.0f}, {resX * Cell, Cell, resY * Cell});
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class SearchTest : public OctreeTest {
 protected:
  std::unique_ptr<ZPfOctreePacked> LoadWithPool(const PathfinderWriter& writer, s32 pool = 20000) {
    auto tree = Load(writer);
    tree->AllocateSearchPool(pool);
    return tree;
  }
  // The search run to its end in one call.
  static PathPtr Search(ZPfOctreePacked& tree, const ZVec3& start, const ZVec3& goal, float maxCost = 0.0f,
                        bool noStart = false, bool noGoal = false) {
    CFindPath3Context_packed ctx(nullptr);
    tree.FindPath(ctx, start, goal, maxCost, noStart, noGoal);
    EXPECT_TRUE(ctx.Finished());
    return PathPtr(ctx.path, ZPfPath::Release);
  }
  // Every point along every segment lies over a walkable cell.
  static void ExpectOnWalkableCells(const PathfinderWriter& writer, const ZPfPath& path) {
    for (s32 v = 0; v + 1 < path.count; ++v) {
      const ZVec3 a = path.vertices[v].position, b = path.vertices[v + 1].position;
      for (int s = 0; s <= 100; ++s) {
        ZVec3 p = a + (b - a) * (float(s) / 100.0f);
        int cx = int(p.x / CellSize), cy = int(p.z / CellSize);
        EXPECT_NE(writer.Value(cx, cy, 0), 0u) << "segment " << v << " passes cell " << cx << ", " << cy;
      }
    }
  }
  static void ExpectLengthsAdd(const ZPfPath& path) {
    float sum = 0.0f;
    for (s32 v = 1; v < path.count; ++v) {
      sum += (path.vertices[v].position - path.vertices[v - 1].position).Length();
      EXPECT_NEAR(path.vertices[v].length, sum, 0.01f);
    }
    EXPECT_NEAR(path.totalLength, sum, 0.01f);
  }
};

// 16 x 16 cells, a wall two cells thick at cx 7 and 8 from cy 0 to 12.
PathfinderWriter WallGrid() {
  PathfinderWriter writer = FlatGrid(16, 16);
  writer.Fill(0, 0, 0, 16, 16, 1);
  writer.Fill(7, 0, 0, 9, 13, 1, 0);
  return writer;
}

TEST_F(SearchTest, APathAroundAWallRunsOverWalkableCellsFromTheStartToTheGoal) {
  PathfinderWriter writer = WallGrid();
  auto tree = LoadWithPool(writer);
  PathPtr path = Search(*tree, At(2.5f, 2.5f), At(13.5f, 2.5f));
  ASSERT_NE(path, nullptr) << log.text();
  ASSERT_GE(path->count, 3);
  // Both ends lie in their cells: the first and last cell vertices take their x and z.
  EXPECT_FLOAT_EQ(path->vertices[0].position.x, 250.0f);
  EXPECT_FLOAT_EQ(path->vertices[0].position.z, 250.0f);
  EXPECT_FLOAT_EQ(path->vertices[path->count - 1].position.x, 1350.0f);
  EXPECT_FLOAT_EQ(path->vertices[path->count - 1].position.z, 250.0f);
  for (s32 v = 0; v < path->count; ++v) EXPECT_FLOAT_EQ(path->vertices[v].position.y, CentreY);
  ExpectOnWalkableCells(writer, *path);
  ExpectLengthsAdd(*path);
  // The way round the wall's end (7, 13) .. (9, 13) is no shorter than the straight lines to its corners.
  EXPECT_GT(path->totalLength, 2480.0f);
}

// One walkable cell (2, 2) in an 8 x 8 grid; points over its neighbours find it as their cell.
TEST_F(SearchTest, AGoalInTheStartsCellGivesThatCellAndTheExactEndsOutsideIt) {
  PathfinderWriter writer = Grid(8, 8, 1);
  writer.Set(2, 2, 0);
  auto tree = LoadWithPool(writer);
  PathPtr path = Search(*tree, At(1.5f, 2.5f), At(3.5f, 2.5f));
  ASSERT_NE(path, nullptr) << log.text();
  ASSERT_EQ(path->count, 3);
  EXPECT_EQ(path->vertices[0].position, (ZVec3{150.0f, Feet + 30.0f, 250.0f}));
  EXPECT_EQ(path->vertices[1].position, (ZVec3{250.0f, CentreY, 250.0f}));
  EXPECT_EQ(path->vertices[2].position, (ZVec3{350.0f, Feet + 30.0f, 250.0f}));
  EXPECT_FLOAT_EQ(path->totalLength, 2.0f * std::sqrt(100.0f * 100.0f + 30.0f * 30.0f));

  PathPtr centres = Search(*tree, At(1.5f, 2.5f), At(3.5f, 2.5f), 0.0f, true, true);
  ASSERT_NE(centres, nullptr);
  ASSERT_EQ(centres->count, 1);
  EXPECT_EQ(centres->vertices[0].position, (ZVec3{250.0f, CentreY, 250.0f}));
  EXPECT_EQ(centres->totalLength, 0.0f);
}

// Two layers: the lower one walkable at cx 0 .. 2, the upper one from cx 3 on, so the only way up is
// a step from cx 2 onto cx 3 one layer higher, inside the first leaves' columns: the coarse levels
// cross from the lower leaf to the one above it through the face between them.
TEST_F(SearchTest, AStepUpALayerJoinsTheLayersAtTheCoarseLevelsToo) {
  PathfinderWriter writer = Grid(24, 8, 2);
  writer.Fill(0, 0, 0, 3, 8, 1);
  writer.Fill(3, 0, 1, 24, 8, 2);
  auto tree = LoadWithPool(writer);
  PathPtr path =
      Search(*tree, At(0.5f, 4.5f), World(20.5f, 4.5f, 1.0f) + ZVec3{0.0f, Feet, 0.0f}, 0.0f, true, true);
  ASSERT_NE(path, nullptr) << log.text();
  ASSERT_EQ(path->count, 2);
  EXPECT_EQ(path->vertices[0].position, (ZVec3{50.0f, CentreY, 450.0f}));
  EXPECT_EQ(path->vertices[1].position, (ZVec3{2050.0f, CentreY + CellSize, 450.0f}));
}

TEST_F(SearchTest, WithoutStartAndGoalPointsAPathHoldsCellCentresOnly) {
  PathfinderWriter writer = WallGrid();
  auto tree = LoadWithPool(writer);
  // Both points stand over the wall, outside the cells they find.
  PathPtr path = Search(*tree, At(7.5f, 2.5f), At(8.5f, 10.5f), 0.0f, true, true);
  ASSERT_NE(path, nullptr) << log.text();
  for (s32 v = 0; v < path->count; ++v) {
    const ZVec3& p = path->vertices[v].position;
    EXPECT_FLOAT_EQ(std::fmod(p.x, CellSize), 50.0f) << v;
    EXPECT_FLOAT_EQ(std::fmod(p.z, CellSize), 50.0f) << v;
    EXPECT_FLOAT_EQ(p.y, CentreY) << v;
  }
  PathPtr exact = Search(*tree, At(7.5f, 2.5f), At(8.5f, 10.5f));
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->count, path->count + 2);
  EXPECT_EQ(exact->vertices[0].position, (ZVec3{750.0f, Feet + 30.0f, 250.0f}));
}

TEST_F(SearchTest, AMaxCostBelowTheEstimateFailsBeforeTheCellsAreSearched) {
  auto tree = LoadWithPool(WallGrid());
  // The goal's leaf lies 8 cells from the start's: the leaf level stops at its first node.
  EXPECT_EQ(Search(*tree, At(2.5f, 2.5f), At(13.5f, 2.5f), 3.0f), nullptr);
  EXPECT_LT(tree->poolCounter, 64);
  EXPECT_NE(Search(*tree, At(2.5f, 2.5f), At(13.5f, 2.5f), 100.0f), nullptr);
}

TEST_F(SearchTest, AnEndWithoutWalkableGroundNearItFindsNoPath) {
  PathfinderWriter writer = Grid(32, 8, 1);
  writer.Fill(0, 0, 0, 4, 8, 1);
  auto tree = LoadWithPool(writer);
  EXPECT_EQ(Search(*tree, At(1.5f, 1.5f), At(30.5f, 1.5f)), nullptr);
  // Neither is there a path between unjoined parts.
  writer.Fill(20, 0, 0, 32, 8, 1);
  auto parts = LoadWithPool(writer);
  EXPECT_EQ(Search(*parts, At(1.5f, 1.5f), At(30.5f, 1.5f)), nullptr);
  EXPECT_EQ(log.text().find("Nodes visited"), std::string::npos);
}

// The two leaves' grid: the wall at cx 3 is crossed only by the pathway from (1, 0) to (5, 0).
TEST_F(SearchTest, AClimbGivesItsExactEndsTaggedWithTheTraversal) {
  auto tree = LoadWithPool(TwoLeavesGrid());
  PathPtr path = Search(*tree, At(1.5f, 4.5f), At(5.5f, 4.5f));
  ASSERT_NE(path, nullptr) << log.text();
  ASSERT_EQ(path->count, 5);
  EXPECT_EQ(path->vertices[1].position, (ZVec3{150.0f, CentreY, 50.0f}));
  EXPECT_EQ(path->vertices[2].position, (ZVec3{150.0f, 115.0f, 50.0f}));
  EXPECT_EQ(path->vertices[3].position, (ZVec3{550.0f, 115.0f, 50.0f}));
  ASSERT_NE(path->pathwayTags[2], nullptr);
  EXPECT_EQ(path->pathwayTags[2], path->pathwayTags[3]);
  EXPECT_EQ(path->pathwayTags[2]->pathway, 1);
  // Searched from the goal, the pathway is taken from end 1 to end 0.
  EXPECT_EQ(path->pathwayTags[2]->flags, 0x20);
  for (int v : {0, 1, 4}) EXPECT_EQ(path->pathwayTags[v], nullptr) << v;
  ExpectLengthsAdd(*path);
}

TEST_F(SearchTest, AClimbsTagsStayThePathsOwnThroughTheNextSearchAndTheOctreesEnd) {
  auto tree = LoadWithPool(TwoLeavesGrid());
  PathPtr path = Search(*tree, At(1.5f, 4.5f), At(5.5f, 4.5f));
  ASSERT_NE(path, nullptr) << log.text();
  ASSERT_EQ(path->count, 5);
  // The way back crosses the same pathway the other way.
  PathPtr back = Search(*tree, At(5.5f, 4.5f), At(1.5f, 4.5f));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->pathwayTags[2], nullptr);
  EXPECT_EQ(back->pathwayTags[2]->flags, 0x10);
  tree.reset();
  for (const ZPfPath* p : {path.get(), back.get()}) {
    EXPECT_EQ(p->pathwayTags[2], p->pathwayTags[3]);
    EXPECT_EQ(p->pathwayTags[2]->pathway, 1);
  }
  EXPECT_EQ(path->pathwayTags[2]->flags, 0x20);
  EXPECT_EQ(path->pathwayTags[3]->departure, (ZVec3{550.0f, 100.0f, 50.0f}));
}

TEST_F(SearchTest, DataWithoutPathwayPointsLeavesTheClimbsEndOutAndSaysSo) {
  PathfinderWriter writer = TwoLeavesGrid();
  writer.magic = PathfinderWriter::MagicFlags;
  auto tree = LoadWithPool(writer);
  PathPtr path = Search(*tree, At(1.5f, 4.5f), At(5.5f, 4.5f));
  ASSERT_NE(path, nullptr) << log.text();
  EXPECT_EQ(path->count, 3);
  EXPECT_EQ(Occurrences(log.text(), "WARNING! Pathfinder: This level does not support path way corrections."),
            1);
  EXPECT_EQ(Occurrences(log.text(), "  Climb animations etc. may be offset incorrectly."), 1);
}

TEST_F(SearchTest, AClosedPathwayIsUsedByNeitherTheCoarseNorTheFineSearch) {
  auto tree = LoadWithPool(TwoLeavesGrid());
  const ZPfCell start = {1, 4, 0}, goal = {5, 4, 0};
  auto prepare = [&] {
    tree->ClearMarks();
    tree->AllocateSearchPool(20000);
    tree->poolCounter = 2;
  };
  // The coarse levels mark their corridor while the pathway is open; the cells are searched after
  // it closed.
  prepare();
  ASSERT_EQ(tree->FindPathCoarse(goal, start, 0.0f, 0, 1), 1);
  ASSERT_EQ(tree->FindPathCoarse(goal, start, 0.0f, 1, 2), 1);
  ASSERT_EQ(tree->SetLinkState({3, 0, 0}, {2, 0, 0}, false), 1);
  CFindPathTwoContext_packed fine(nullptr);
  tree->FindPathFine(fine, goal, start, 0.0f);
  EXPECT_TRUE(fine.Finished());
  EXPECT_EQ(fine.result, 0);

  prepare();
  EXPECT_EQ(tree->FindPathCoarse(goal, start, 0.0f, 1, 1), 0);
  EXPECT_EQ(Search(*tree, At(1.5f, 4.5f), At(5.5f, 4.5f)), nullptr);
  tree->SetLinkState({3, 0, 0}, {2, 0, 0}, true);
  EXPECT_NE(Search(*tree, At(1.5f, 4.5f), At(5.5f, 4.5f)), nullptr);
}

// Islands at the even cells of one row, each joined to the next by a pathway: a path from the first
// to the last takes islands - 1 traversals.
PathfinderWriter Islands(int islands) {
  PathfinderWriter writer = FlatGrid(2 * islands - 1, 1);
  for (int i = 0; i < islands; ++i) writer.Set(2 * i, 0, 0);
  for (int i = 0; i + 1 < islands; ++i) {
    PathfinderPathwaySpec pathway;
    pathway.ends[0] = {u16(2 * i), 0, 0};
    pathway.ends[1] = {u16(2 * i + 2), 0, 0};
    writer.AddPathway(pathway);
  }
  return writer;
}

class TraversalCapacityTest : public SearchTest,
                              public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(TraversalCapacityTest, NinetyNineTraversalsFitAndAHundredthEndsTheSearch) {
  const auto [islands, found] = GetParam();
  auto tree = LoadWithPool(Islands(islands));
  PathPtr path = Search(*tree, At(0.5f, 0.5f), At(2.0f * float(islands - 1) + 0.5f, 0.5f));
  EXPECT_EQ(path != nullptr, found) << log.text();
  EXPECT_LE(tree->traversalCount, ZPfOctreePacked::TraversalCapacity);
}

INSTANTIATE_TEST_SUITE_P(Islands, TraversalCapacityTest,
                         ::testing::Values(std::pair{100, true}, std::pair{101, false}));

// 160 x 160 cells in rows of one leaf, each row walled off from the next but at one end, alternately
// left and right: the path winds through every leaf.
TEST_F(SearchTest, ASearchOverTwentyThousandPoolEntriesLogsTheCountAndStillAnswers) {
  PathfinderWriter writer = Grid(160, 160, 1);
  writer.Fill(0, 0, 0, 160, 160, 1);
  for (int row = 0; row < 19; ++row) {
    const int wall = row * 8 + 7;
    if (row % 2 == 0)
      writer.Fill(0, wall, 0, 158, wall + 1, 1, 0);
    else
      writer.Fill(2, wall, 0, 160, wall + 1, 1, 0);
  }
  auto tree = LoadWithPool(writer, 60000);
  PathPtr path = Search(*tree, At(0.5f, 0.5f), At(0.5f, 159.5f));
  ASSERT_NE(path, nullptr) << log.text();
  EXPECT_TRUE(log.Contains("Pathfinder3: Nodes visited=")) << log.text();
  ExpectOnWalkableCells(writer, *path);
}

// Among routes of equal cost the search always takes the same one: the order it expands nodes of
// equal cost in is part of its answer. 40 x 40 cells with a pillar every third cell and a wall across
// the middle open at two ends, so most searches meet ties at every step; each row pins the path's
// vertices (x, z) and the pool entries the search took.
struct PathChoice {
  const char* name;
  float startX, startY, goalX, goalY;
  const char* vertices;
  int poolUsed;
};

void PrintTo(const PathChoice& row, std::ostream* out) { *out << row.name; }

class PathChoiceTest : public SearchTest, public ::testing::WithParamInterface<PathChoice> {
 protected:
  static PathfinderWriter Pillars() {
    PathfinderWriter writer = FlatGrid(40, 40);
    writer.Fill(0, 0, 0, 40, 40, 1);
    for (int y = 1; y < 40; y += 3)
      for (int x = 1; x < 40; x += 3) writer.Set(x, y, 0, 0);
    writer.Fill(3, 20, 0, 37, 21, 1, 0);
    return writer;
  }
  static std::string Vertices(const ZPfPath& path) {
    std::string text;
    for (s32 v = 0; v < path.count; ++v) {
      const ZVec3& at = path.vertices[v].position;
      text += (v ? " " : "") + std::to_string(int(std::lround(at.x))) + "," +
              std::to_string(int(std::lround(at.z)));
    }
    return text;
  }
};

TEST_P(PathChoiceTest, AmongEqualRoutesTheSearchTakesTheSameOne) {
  const PathChoice& row = GetParam();
  auto tree = LoadWithPool(Pillars(), 60000);
  PathPtr path = Search(*tree, At(row.startX, row.startY), At(row.goalX, row.goalY));
  ASSERT_NE(path, nullptr) << log.text();
  EXPECT_EQ(Vertices(*path), row.vertices);
  EXPECT_EQ(tree->poolCounter, row.poolUsed);
}

INSTANTIATE_TEST_SUITE_P(
    Pillars, PathChoiceTest,
    ::testing::Values(
        PathChoice{"AcrossTheWallsLeftEnd", 5.5f, 5.5f, 8.5f, 35.5f,
                   "550,550 350,650 250,2350 850,2450 850,3550", 794},
        PathChoice{"AcrossTheWallsRightEnd", 33.5f, 2.5f, 30.5f, 38.5f,
                   "3350,250 3550,350 3850,750 3850,2150 3550,2150 3550,2350 3050,2450 3050,3850", 861},
        PathChoice{"Diagonal", 0.5f, 0.5f, 17.5f, 17.5f, "50,50 150,350 250,350 550,650 1750,650 1750,1750",
                   732},
        PathChoice{"AlongARowOfPillars", 0.5f, 1.5f, 39.5f, 1.5f, "50,150 150,50 3850,50 3950,150", 661},
        PathChoice{"CornerToCorner", 0.5f, 0.5f, 39.5f, 39.5f,
                   "50,50 150,350 250,350 550,650 850,650 1550,1450 1750,1550 2050,1850 3850,1850 3950,3950",
                   1133},
        PathChoice{"BackAcross", 38.5f, 36.5f, 2.5f, 3.5f,
                   "3850,3650 3650,3550 3350,3250 2950,3250 2850,2950 2650,2850 2350,2450 2050,2250 "
                   "1950,2150 250,2150 250,350",
                   1133}),
    [](const ::testing::TestParamInfo<PathChoice>& info) { return std::string(info.param.name); });

// What the search reads of each node is gathered when the tree is loaded: a tree that searched another
// grid first (its wall elsewhere, so its nodes hold other components) takes the same routes.
TEST_P(PathChoiceTest, ATreeLoadedAgainTakesTheNewGridsRoutes) {
  const PathChoice& row = GetParam();
  PathfinderWriter before = FlatGrid(40, 40);
  before.Fill(0, 0, 0, 40, 40, 1);
  before.Fill(0, 12, 0, 30, 13, 1, 0);
  before.Fill(10, 30, 0, 40, 31, 1, 0);
  auto tree = LoadWithPool(before, 60000);
  ASSERT_NE(Search(*tree, At(row.startX, row.startY), At(row.goalX, row.goalY)), nullptr) << log.text();
  const std::vector<u8> octree = Pillars().Octree();
  ASSERT_EQ(tree->Load(octree.data(), u32(octree.size())), octree.size());
  PathPtr path = Search(*tree, At(row.startX, row.startY), At(row.goalX, row.goalY));
  ASSERT_NE(path, nullptr) << log.text();
  EXPECT_EQ(Vertices(*path), row.vertices);
  EXPECT_EQ(tree->poolCounter, row.poolUsed);
}

TEST_F(SearchTest, AnExhaustedPoolFindsNoPath) {
  auto tree = LoadWithPool(WallGrid(), 100);
  EXPECT_EQ(Search(*tree, At(2.5f, 2.5f), At(13.5f, 2.5f)), nullptr);
  EXPECT_LE(tree->poolCounter, 100);
}

}  // namespace
