// The pathfinder data writer: its image against one packed by hand, and the components and links it
// computes, read back through the octree.
#include "engine/pathfinder/zpfcursor.h"
#include "tests/pathfinder/pathfindertestsupport.h"

namespace {

using PathfinderWriterTest = OctreeTest;

TEST_F(PathfinderWriterTest, TwoLeavesEqualTheImagePackedByHand) {
  EXPECT_EQ(TwoLeavesGrid().Data(), TwoLeavesPackedByHand().bytes);
}

TEST_F(PathfinderWriterTest, TwoFloorsJoinedOnlyByAPathwayAreTwoLeafComponentsLinkedThroughIt) {
  PathfinderWriter writer = Grid(8, 8, 6);
  writer.Fill(0, 0, 0, 8, 8, 1);
  writer.Fill(0, 0, 5, 8, 8, 6);
  PathfinderPathwaySpec ladder;
  ladder.ends[0] = {2, 2, 0};
  ladder.ends[1] = {2, 2, 5};
  writer.AddPathway(ladder);
  auto tree = Load(writer);

  const int leafLevel = tree->NumLevels() - 1;
  ZPfCursor lower(tree.get(), leafLevel), upper(tree.get(), leafLevel);
  ASSERT_TRUE(lower.MoveTo({2, 2, 0}));
  ASSERT_TRUE(upper.MoveTo({2, 2, 5}));
  struct Expected {
    ZPfCursor* from;
    ZPfCursor* to;
    int dz, pathway;
  };
  for (const Expected& e : {Expected{&lower, &upper, 5, 1}, Expected{&upper, &lower, -5, -1}}) {
    const ZPfComponentInfo& record =
        tree->Record(tree->LeafWord(e.from->Index(), ZPfOctreePacked::LEAF_RECORD));
    EXPECT_EQ(record.count, 1);
    ASSERT_EQ(tree->LinkCount(tree->LeafWord(e.from->Index(), ZPfOctreePacked::LEAF_RECORD)), 1);
    const ZPfLink& link = tree->Link(record.firstLink);
    EXPECT_EQ(link.own, 1);
    EXPECT_EQ(link.target, 1);
    EXPECT_EQ(link.dx, 0);
    EXPECT_EQ(link.dy, 0);
    EXPECT_EQ(link.dz, e.dz);
    EXPECT_EQ(link.pathway, e.pathway);
    // The link leads to the other floor's leaf.
    ZPfCursor target = *e.from;
    ASSERT_TRUE(target.Move(link.dx, link.dy, link.dz));
    EXPECT_EQ(target.Index(), e.to->Index());
  }
  // Steps alone do not join the floors, at any level.
  EXPECT_NE(tree->ComponentAtLevel({2, 2, 0}, 0), tree->ComponentAtLevel({2, 2, 5}, 0));
}

// Two floors, the second `rise` cells higher from cx = `edge` on: the fine search steps one cell up or
// down, never two.
struct RiseCase {
  int edge;
  int rise;
  bool joined;
  int linksWithoutPathway;  // in the lower floor's last leaf
};

class PathfinderWriterRiseTest : public OctreeTest, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(PathfinderWriterRiseTest, StepsOfOneCellUpOrDownJoinComponents) {
  const RiseCase& c = GetParam();
  PathfinderWriter writer = Grid(16, 8, 4);
  writer.Fill(0, 0, 0, c.edge, 8, 1);
  writer.Fill(c.edge, 0, c.rise, 16, 8, c.rise + 1);
  auto tree = Load(writer);

  EXPECT_EQ(tree->ComponentAtLevel({0, 0, 0}, 0) == tree->ComponentAtLevel({15, 0, u16(c.rise)}, 0),
            c.joined);
  ZPfCursor leaf(tree.get(), tree->NumLevels() - 1);
  ASSERT_TRUE(leaf.MoveTo({u16(c.edge - 1), 0, 0}));
  u16 record = tree->LeafWord(leaf.Index(), ZPfOctreePacked::LEAF_RECORD);
  int withoutPathway = 0;
  for (int i = 0; i < tree->LinkCount(record); ++i) {
    const ZPfLink& link = tree->Link(tree->Record(record).firstLink + u32(i));
    if (link.pathway == 0) {
      ++withoutPathway;
      // The step leaves the leaf across its +cx face and upwards at once.
      EXPECT_EQ(link.dx, 1);
      EXPECT_EQ(link.dz, c.rise);
    }
  }
  EXPECT_EQ(withoutPathway, c.linksWithoutPathway);
}

// A rise inside a leaf's columns meets the leaf above through its +cz face; a rise at the leaves'
// border crosses an edge of the leaf, which only a link without pathway can join.
INSTANTIATE_TEST_SUITE_P(Rises, PathfinderWriterRiseTest,
                         ::testing::Values(RiseCase{4, 1, true, 0}, RiseCase{8, 1, true, 1},
                                           RiseCase{4, 2, false, 0}, RiseCase{8, 2, false, 0}));

TEST_F(PathfinderWriterTest, APathwayEndThatIsNotWalkableIsRefused) {
  PathfinderWriter writer = Grid(8, 8, 1);
  writer.Set(0, 0, 0);
  PathfinderPathwaySpec nowhere;
  nowhere.ends[0] = {0, 0, 0};
  nowhere.ends[1] = {5, 5, 0};
  writer.AddPathway(nowhere);
  EXPECT_THROW(writer.Data(), std::invalid_argument);
}

}  // namespace
