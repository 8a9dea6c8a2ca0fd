// Loading the packed octree: the hand-packed image reads back field by field, and data that is cut
// short or names anything outside its arrays is refused as corrupt, leaving an octree that finds
// nothing.
#include <cstring>

#include "engine/pathfinder/zpfoctreepacked.h"
#include "tests/pathfinder/pathfindertestsupport.h"

namespace {

constexpr size_t OctreeStart = 5;  // behind the magic and the pack byte

// Keeps the hand-packed image and a copy of it without the header, since Load expects the octree's
// own bytes. Tests damage the copy, while the image still tells where each field lies.
class OctreeLoadTest : public OctreeTest {
 protected:
  OctreeLoadTest()
      : packed(TwoLeavesPackedByHand()), octree(packed.bytes.begin() + OctreeStart, packed.bytes.end()) {}

  // Writes the value (1, 2 or 4 bytes) at the named field plus the offset.
  void Patch(const char* field, size_t offset, int width, u32 value) {
    // The field's place is counted from the start of the whole image, so the header's length comes
    // off again.
    u8* at = octree.data() + packed.At(field) - OctreeStart + offset;
    // Writes the lowest byte first: 0x07070717 with width 4 becomes 17 07 07 07.
    for (int i = 0; i < width; ++i) at[i] = u8(value >> (8 * i));
  }
  // The result is the number of bytes the octree took up, or 0 when it was refused.
  u32 LoadInto(ZPfOctreePacked* tree) { return tree->Load(octree.data(), u32(octree.size())); }

  HandPacker packed;
  std::vector<u8> octree;
  ZPfOctreePacked tree{true, true};
};

TEST_F(OctreeLoadTest, TheHandPackedImageReadsBackFieldByField) {
  octree.insert(octree.end(), {0xAA, 0xBB, 0xCC});  // what follows is not the octree's
  ASSERT_EQ(LoadInto(&tree), octree.size() - 3);
  EXPECT_EQ(tree.NumLevels(), 2);
  EXPECT_EQ(tree.CoarseLevels(), 2);
  EXPECT_EQ(tree.ResX(), 16);
  EXPECT_EQ(tree.ResY(), 8);
  EXPECT_EQ(tree.ResZ(), 1);
  EXPECT_EQ(tree.GetMax(), (ZVec3{1600.0f, 100.0f, 800.0f}));

  EXPECT_EQ(tree.CellValue({2, 5, 0}), 1u);
  EXPECT_EQ(tree.CellValue({3, 5, 0}), 0u);
  EXPECT_EQ(tree.CellValue({12, 7, 0}), 1u);
  // Components of the leaves, and of the root, where the wall at cx = 3 parts cx 0-2 from the rest.
  EXPECT_EQ(tree.ComponentAtLevel({0, 0, 0}, 1), 1);
  EXPECT_EQ(tree.ComponentAtLevel({5, 0, 0}, 1), 2);
  // Component numbers start again in each leaf: cell 9 has 1 in the second leaf, cell 5 has 2 in
  // the first. In the root both are 2, because they are joined on the same side of the wall.
  EXPECT_EQ(tree.ComponentAtLevel({9, 0, 0}, 1), 1);
  EXPECT_EQ(tree.ComponentAtLevel({0, 0, 0}, 0), 1);
  EXPECT_EQ(tree.ComponentAtLevel({5, 0, 0}, 0), 2);
  EXPECT_EQ(tree.ComponentAtLevel({9, 0, 0}, 0), 2);
  // A wall cell belongs to no component and gives 0.
  EXPECT_EQ(tree.ComponentAtLevel({3, 0, 0}, 0), 0);

  EXPECT_TRUE(tree.ConnectivityBit(2, 1));
  EXPECT_FALSE(tree.ConnectivityBit(2, 0));
  EXPECT_FALSE(tree.ConnectivityBit(3, 0));  // past the words
  ASSERT_EQ(tree.LinkCount(1), 2);
  EXPECT_EQ(tree.Link(tree.Record(1).firstLink + 1u).pathway, -1);
  EXPECT_EQ(tree.Pathway(1).end[1], (ZPfCell{5, 0, 0}));
  EXPECT_EQ(tree.PathwayFlag(1, 1), 0x20);
  EXPECT_EQ(tree.PathwayPoint(1, 1), (ZVec3{550.0f, 100.0f, 50.0f}));
  EXPECT_FALSE(log.Contains("corrupt"));
}

TEST_F(OctreeLoadTest, DataCutShortAnywhereIsRefused) {
  // Tries every length from nothing up to one byte short of the full data.
  for (size_t size = 0; size < octree.size(); ++size) {
    // Without this the warning of an earlier round would satisfy the check below.
    log.Clear();
    ASSERT_EQ(tree.Load(octree.data(), u32(size)), 0u) << size;
    EXPECT_TRUE(log.Contains("WARNING! Pathfinder info is corrupt! Please recalculate.")) << size;
    EXPECT_FALSE(tree.IsLoaded());
  }
}

struct DamageCase {
  const char* field;
  size_t offset;
  int width;
  u32 value;
  const char* check;  // the report's text
};

class OctreeDamageTest : public OctreeLoadTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(OctreeDamageTest, AnIndexOrSizeOutOfRangeIsRefused) {
  const DamageCase& c = GetParam();
  // The intact data is loaded first, so the checks after the refusal also show that a failed load
  // drops what the tree held before.
  ASSERT_EQ(LoadInto(&tree), octree.size());
  Patch(c.field, c.offset, c.width, c.value);
  EXPECT_EQ(LoadInto(&tree), 0u);
  EXPECT_TRUE(log.Contains("WARNING! Pathfinder info is corrupt! Please recalculate."));
  // The report must name the expected check; otherwise a case could pass because some other test
  // refused the data.
  EXPECT_TRUE(log.Contains(c.check)) << log.text();
  // Nothing of the refused data answers.
  EXPECT_FALSE(tree.IsLoaded());
  EXPECT_FALSE(tree.IsWalkable({250.0f, 150.0f, 250.0f}));
  EXPECT_EQ(tree.CellValue({0, 0, 0}), 0u);
  EXPECT_EQ(tree.SetLinkState({1, 0, 0}, {2, 2, 2}, false), 0);
  ZVec3 position = {250.0f, 150.0f, 250.0f};
  EXPECT_FALSE(tree.FindNearestWalkable(&position, 10.0f, 10.0f, 1.0f));
}

// The bits of a float that is not a number. Every ordered comparison with it is false, so a range
// test that only looks for values too small or too large would let it through.
const u32 NotANumber = 0x7FC00000;

// Several cases sit right at a limit. For this tree of two levels the coarse levels may be 1 or 2,
// so 0 and 3 are tried; resX is 16, so 17 is tried. Setting root child 1 to 1 names the first leaf
// a second time.
INSTANTIATE_TEST_SUITE_P(
    Damage, OctreeDamageTest,
    ::testing::Values(
        DamageCase{"planes", 0, 4, 2, "bit planes and block words"},
        DamageCase{"root child 0", 0, 2, 9, "child leaf"},
        DamageCase{"root child 1", 0, 2, 1, "child met twice"},
        DamageCase{"leaf 1 parent", 0, 2, 0, "parent word"},
        DamageCase{"leaf 1 record", 0, 2, 4, "record index"},
        DamageCase{"leaf 2 block", 0, 2, 3, "walkability block"},
        DamageCase{"leaf 2 map", 0, 2, 5, "component map words"},
        DamageCase{"leaf 1 map words", 0, 4, 0x07070717, "cell component past the leaf's"},
        DamageCase{"link 0", 8, 2, 2, "link's pathway"}, DamageCase{"link counts", 1, 1, 5, "record's links"},
        DamageCase{"leaf 2 info", 6, 2, 2, "record's connectivity words"},
        DamageCase{"leaf 2 info", 4, 2, 3, "translation bytes"},
        DamageCase{"leaf 2 translation", 0, 1, 3, "component translated past its parent's"},
        DamageCase{"levels", 0, 4, 1, "tree levels"}, DamageCase{"levels", 0, 4, 15, "tree levels"},
        DamageCase{"coarse levels", 0, 4, 0, "coarse search levels"},
        DamageCase{"coarse levels", 0, 4, 3, "coarse search levels"},
        DamageCase{"resX", 0, 4, 17, "grid resolution against the tree levels"},
        DamageCase{"resZ", 0, 4, 3, "grid resolution against the tree levels"},
        DamageCase{"min", 0, 4, NotANumber, "grid extent"}, DamageCase{"max", 0, 4, 0, "grid extent"}));

}  // namespace
