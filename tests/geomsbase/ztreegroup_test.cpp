// Tree groups: the index of dynamic nodes, its scale, segment and box queries, nesting, the A list
// and self-contained groups, and the indexed objects.
#include "engine/geomsbase/ztreegroup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/ztreeindexedobject.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zquadtree.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// Names of the targets whose CollideLine was called, in call order, with refused hits included.
// The list is global and outlives a test, so the fixture's constructor empties it.
std::vector<std::string> g_tested;

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// An object that a line hits at a fraction of its own.
class LineTarget : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // Takes the hit only if it is strictly nearer than the one the query already holds. With 0.45
  // recorded, a target at 0.6 returns false and leaves the query alone, and so does a second
  // target at 0.45.
  bool CollideLine(ZColiLine* query, uword) override {
    // Noted before the distance check, so a target that was tried and found too far still counts
    // as tested.
    g_tested.push_back(GetShownName());
    if (fraction >= query->hitFraction) return false;
    query->hitFraction = fraction;
    return true;
  }
  float fraction = 0.5f;
};

}  // namespace

ZGEOM_CLASSINFO(LineTarget, "ZSTDOBJ", 0x207F60, 0);

namespace {

class TreeTest : public GeomTest {
 protected:
  // The root carries flag B before any node is added, as the tests build and query the tree on the
  // root.
  TreeTest() {
    root->SetFlagB(true);
    g_tested.clear();
  }
  // A dynamic target with a box of half-size 10 at the position, in the tree's node classes.
  LineTarget* Target(const char* name, const ZVec3& pos, float fraction, ZGEOM* parent = nullptr) {
    auto* target = static_cast<LineTarget*>(Add(name, "LineTarget", parent));
    target->fraction = fraction;
    target->SetPos(pos);
    target->GetNode()->SetBox({0, 0, 0}, {10, 10, 10});
    // The first argument holds the bits to set and the second the bits to clear. Bit 0x1 is the
    // mask that the queries below pass, so a target without it would not be found.
    target->GetNode()->ModifyFlags(0x1, 0);
    // Done last, once position, box and class bit are in place. If the root's tree is already
    // built, the node has its tree handle by the time this helper returns.
    target->GetNode()->SetDynamic(true);
    return target;
  }
};

TEST_F(TreeTest, FlagBIsHonouredOnTheRootOnly) {
  EXPECT_TRUE(root->GetFlagB());
  auto* inner = static_cast<ZTreeGroup*>(Add("inner", "ZTreeGroup"));
  inner->SetFlagB(true);
  // The setter leaves the flag off on a group below the root, so the search for the nearest flag B
  // group passes the inner group itself and ends at the root.
  EXPECT_FALSE(inner->GetFlagB());
  EXPECT_EQ(ZGROUP::NearestFlagBTreeGroup(inner), root);
}

TEST_F(TreeTest, TheTreeSpansTheGroupWithAScaleOfItsSize) {
  Target("a", {-100, 0, 0}, 0.5f);
  Target("b", {200, 0, 0}, 0.5f);
  root->BuildTree();
  ASSERT_NE(root->GetTree(), nullptr);
  // Smaller than 1,000 units: the scale of a 1,000-unit group.
  EXPECT_FLOAT_EQ(root->GetTree()->GetScale(), 32.0f);
  // The boxes reach from -100 - 10 = -110 to 200 + 10 = 210 along x, and the middle of that is 50.
  EXPECT_EQ(root->GetTree()->GetOrigin(), (ZVec3{50, 0, 0}));
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 2);
  Target("far", {3880, 0, 0}, 0.5f);
  root->BuildTree();
  // The far target stretches the span to -110..3890, which is 4,000 units. That is four times the
  // 1,000-unit group, so the scale falls from 32 to 32 / 4 = 8.
  EXPECT_FLOAT_EQ(root->GetTree()->GetScale(), 8.0f);
  // Building again replaces the earlier index: the first two nodes are counted once, not added a
  // second time.
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 3);
}

TEST_F(TreeTest, NodesJoinAndLeaveTheTreeWithTheirState) {
  // The tree is built while empty, so the target added next has to join by itself, without another
  // build.
  root->BuildTree();
  LineTarget* target = Target("t", {0, 0, 0}, 0.5f);
  EXPECT_NE(target->GetNode()->GetTreeHandle(), 0u);
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 1);
  target->SetHidden(true);
  EXPECT_EQ(target->GetNode()->GetTreeHandle(), 0u);
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 0);
  target->SetHidden(false);
  target->SetPos({300, 0, 0});
  // The root is told of the move after SetPos. The query box then covers 280 to 320 along x and
  // the target 290 to 310, so the node is found at its new place.
  root->MoveNode(target->GetNode());
  ZBaseGeom* found[4];
  EXPECT_EQ(root->CollectNodesInBox(found, found + 4, 0x1, Identity(), {300, 0, 0}, {20, 20, 20}, 0, 0), 1);
  // A deleted object must not leave its node behind in the tree, where a later query would reach
  // freed memory.
  delete target;
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 0);
  // Freeing the tree takes every node out of it.
  LineTarget* other = Target("o", {0, 0, 0}, 0.5f);
  root->FreeTree();
  EXPECT_EQ(other->GetNode()->GetTreeHandle(), 0u);
}

TEST_F(TreeTest, SegmentQueriesTestTheCandidatesAlongTheLineNearestHitWinning) {
  // The segment runs from x = -1000 over 2,000 units, so a target's centre lies at (x + 1000) /
  // 2000: 0.45 for x = -100 and 0.6 for x = 200.
  LineTarget* near = Target("near", {-100, 0, 0}, 0.45f);
  Target("farther", {200, 0, 0}, 0.6f);
  Target("aside", {0, 500, 0}, 0.1f);
  LineTarget* hidden = Target("hidden", {0, 0, 0}, 0.2f);
  // At 0.2 this target would beat the near one if it were tested, and so would the one aside at
  // 0.1. The result is right only if both are left out before their CollideLine is called.
  hidden->GetNode()->ModifyFlags(ZBaseGeom::Hidden, 0);
  root->BuildTree();
  ZColiLine line;
  line.start = {-1000, 0, 0};
  line.delta = {2000, 0, 0};
  EXPECT_TRUE(root->CollideSegment(&line, 0, line.start, line.delta, 0, 0x1, 0));
  EXPECT_EQ(line.hitObject, near);
  EXPECT_FLOAT_EQ(line.hitFraction, 0.45f);
  EXPECT_EQ(std::count(g_tested.begin(), g_tested.end(), "aside"), 0);
  EXPECT_EQ(std::count(g_tested.begin(), g_tested.end(), "hidden"), 0);
  // A mask no candidate carries, and a class mask of other classes, find nothing.
  ZColiLine miss;
  EXPECT_FALSE(root->CollideLineLocal(&miss, 0, line.start, line.delta, 0, 0x2, 0));
  EXPECT_FALSE(root->CollideLineLocal(&miss, 0, line.start, line.delta, 0, 0x1, GEOMTYPE_LIGHT));
  EXPECT_TRUE(root->CollideLineLocal(&miss, 0, line.start, line.delta, 0, 0x1, GEOMTYPE_STDOBJ));
  EXPECT_EQ(miss.hitObject, near);
  ZBaseGeom* found[8];
  EXPECT_EQ(root->CollectNodesInBox(found, found + 8, 0x1, Identity(), {200, 0, 0}, {20, 20, 20}, 0, 0), 1);
  // The end pointer equals the start, so there is no room for a result and the count is 0,
  // although a node lies in the box.
  EXPECT_EQ(root->CollectNodesInBox(found, found, 0x1, Identity(), {200, 0, 0}, {20, 20, 20}, 0, 0), 0);
  // An inactive group answers nothing.
  root->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  ZColiLine off;
  EXPECT_FALSE(root->CollideSegment(&off, 0, line.start, line.delta, 0, 0x1, 0));
  root->GetNode()->ModifyFlags(0, ZBaseGeom::Inactive);
}

TEST_F(TreeTest, SelfContainedGroupsKeepTheirNodesOutOfTheEnclosingTree) {
  auto* sealed = static_cast<ZTreeGroup*>(Add("sealed", "ZTreeGroup"));
  sealed->SetSelfContained(true);
  LineTarget* inside = Target("inside", {0, 0, 0}, 0.5f, sealed);
  root->BuildTree();
  // The node is dynamic and carries the class bit, so only the closed group above it keeps it out.
  EXPECT_EQ(inside->GetNode()->GetTreeHandle(), 0u);
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 0);
  // Opened, the group's nodes join the tree above.
  sealed->SetSelfContained(false);
  // Opening or closing the group changes the tree that is already built; no call of BuildTree
  // comes in between.
  EXPECT_NE(inside->GetNode()->GetTreeHandle(), 0u);
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 1);
  sealed->SetSelfContained(true);
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 0);
}

TEST_F(TreeTest, FlagAGroupsStandForTheirEntriesInTheListsAbove) {
  auto* outer = static_cast<ZTreeGroup*>(Add("outer", "ZTreeGroup"));
  auto* inner = static_cast<ZTreeGroup*>(Add("inner", "ZTreeGroup", outer));
  inner->SetFlagA(true);
  ZTreeGroup** entries = nullptr;
  // The outer group has no flag A, so it is not an entry itself and lets the inner one show
  // through, both in its own list and in the root's.
  ASSERT_EQ(outer->GetListA(&entries), 1);
  EXPECT_EQ(entries[0], inner);
  ASSERT_EQ(root->GetListA(&entries), 1);
  EXPECT_EQ(entries[0], inner);
  ASSERT_NE(root->GetSubTrees(), nullptr);
  EXPECT_TRUE(root->GetSubTrees()->Contains(uword(outer)));

  outer->SetFlagA(true);
  // The count stays 1: once flagged, the outer group takes the inner one's place in the root's
  // list instead of joining it.
  ASSERT_EQ(root->GetListA(&entries), 1);
  EXPECT_EQ(entries[0], outer);
  outer->SetFlagA(false);
  ASSERT_EQ(root->GetListA(&entries), 1);
  // The inner group kept its own flag A, so clearing the outer one brings it back without setting
  // anything on it.
  EXPECT_EQ(entries[0], inner);
  // A deleted group leaves every list.
  delete inner;
  EXPECT_EQ(outer->GetListA(&entries), 0);
  EXPECT_EQ(root->GetListA(&entries), 0);
}

TEST_F(TreeTest, IndexedObjectsAreSavedLoadedAndGoWithFlagA) {
  auto* group = static_cast<ZTreeGroup*>(Add("group", "ZTreeGroup"));
  const char data[] = "indexed";
  // The size counts the closing zero of the text, 8 bytes in all, so the loaded data can be
  // compared as a C string below.
  group->SetIndexedObject(2, new ZTreeIndexedObject({1, 2, 3}, {4, 5, 6}, data, sizeof data));
  const std::vector<u8> bytes =
      SavedBytes([&](ZSaveGame* writer) { group->SaveIndexedObjects(writer, 77); }, SAVEBUFFER_EVENTSDATA);
  EXPECT_EQ(group->GetLastValue(), 77);
  // Five 4-byte values, two vectors of three floats (24 bytes) and the 8 data bytes make 52.
  EXPECT_EQ(bytes.size(), 4u * 5 + 24 + sizeof data);
  auto* copy = static_cast<ZTreeGroup*>(Add("copy", "ZTreeGroup"));
  ASSERT_TRUE(ReadBack(
      bytes, [&](ZLoadGame* reader) { return copy->LoadIndexedObjects(reader); }, SAVEBUFFER_EVENTSDATA));
  ASSERT_NE(copy->GetIndexedObject(2), nullptr);
  EXPECT_EQ(copy->GetIndexedObject(0), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(copy->GetIndexedObject(2)->GetData()), "indexed");
  EXPECT_EQ(copy->GetIndexedObject(2)->GetHigh(), (ZVec3{4, 5, 6}));
  EXPECT_EQ(copy->GetIndexedObject(9), nullptr);
  // Both calls come before the check: after flag A has been set and cleared again, the loaded
  // objects are gone.
  copy->SetFlagA(true);
  copy->SetFlagA(false);
  EXPECT_EQ(copy->GetIndexedObject(2), nullptr);
}

class CrowdedTreeTest : public GeomTest {
 protected:
  CrowdedTreeTest() : GeomTest(300) {}
};

TEST_F(CrowdedTreeTest, AFullAListRefusesFurtherEntriesWithAWarning) {
  auto* group = static_cast<ZTreeGroup*>(Add("group", "ZTreeGroup"));
  // The loop includes its upper bound, so it adds 257 members for 256 places. Only the last is
  // refused, which leaves the list full and puts one member's name in the warning.
  for (int i = 0; i <= ZTreeGroup::ListACapacity; ++i)
    static_cast<ZTreeGroup*>(Add("member", "ZTreeGroup", group))->SetFlagA(true);
  ZTreeGroup** entries = nullptr;
  EXPECT_EQ(group->GetListA(&entries), ZTreeGroup::ListACapacity);
  EXPECT_TRUE(
      log.Contains("WARNING: The A list of tree group group is full (256 entries): member is not listed"));
}

}  // namespace
