// Scene nodes: tree bits, activation, hiding, the dynamic switch with its tree group and dynamic
// groups, deletion, copying and the node's save record.
#include "engine/enginedata/zbasegeom.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsbase/ztreegroup.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// One list for the geoms and the tree, so that the tests can check the order of calls between
// them. Tests empty it before the part they look at.
std::vector<std::string> g_seen;

// A geom that reports its activation and its end.
class NoticingGeom : public ZSTDOBJ {
 public:
  NoticingGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // Reports the end of the object itself, which the tests tell apart from the freeing of its node.
  ~NoticingGeom() override { g_seen.push_back(std::string("deleted ") + GetName()); }
  void OnActiveChanged(bool active) override {
    g_seen.push_back(std::string(active ? "on " : "off ") + GetName());
  }
};

// A tree group that takes members (as the scene's root does with flag B), hands out handles and
// reports its members.
class NoticingTree : public ZTreeGroup {
 public:
  NoticingTree(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZTreeGroup(info, name, node) {}
  bool GetFlagB() override { return true; }
  // Handles count up from 1, since a node reads a handle of 0 as not being in a tree.
  u32 InsertNode(ZBaseGeom* node) override {
    g_seen.push_back(std::string("insert ") + node->GetName());
    return ++handles;
  }
  void RemoveNode(ZBaseGeom* node) override { g_seen.push_back(std::string("remove ") + node->GetName()); }
  u32 handles = 0;
};

}  // namespace

ZGEOM_CLASSINFO(NoticingGeom, "ZSTDOBJ", 0x207F20, 0);
ZGEOM_CLASSINFO(NoticingTree, "ZTreeGroup", 0x107F21, 0);

namespace {

// Only leafChild and tree report to g_seen. Group and leaf are plain groups, so their own changes
// of state leave no entry there and are checked by their flags.
class NodeTest : public SceneTest {
 protected:
  // tree (tree group) - group - leaf - leafChild (a group, so the leaf has children too)
  NodeTest() {
    tree = Make("tree", "NoticingTree");
    group = Make("group", "ZGROUP", tree);
    leaf = Make("leaf", "ZGROUP", group);
    leafChild = Make("leafChild", "NoticingGeom", leaf);
    ZEngineDataBase::ResolveClassInfos();
    // Drops whatever the making of the nodes reported, so that the tests start from an empty list.
    g_seen.clear();
  }
  ZBaseGeom* tree;
  ZBaseGeom* group;
  ZBaseGeom* leaf;
  ZBaseGeom* leafChild;
};

// Setting a bit marks the ancestors too, but clearing it touches the one node. An ancestor's bit
// therefore does not prove that a node below still has it.
TEST_F(NodeTest, TreeBitsSpreadUpwardsButAreClearedOnlyWhereAsked) {
  leafChild->ModifyFlags(0x04, 0);
  EXPECT_EQ(leafChild->GetFlags() & 0xFF, 0x04u);
  EXPECT_EQ(group->GetFlags() & 0xFF, 0x04u);
  EXPECT_EQ(tree->GetFlags() & 0xFF, 0x04u);
  leafChild->ModifyFlags(0, 0x04);
  EXPECT_EQ(leafChild->GetFlags() & 0xFF, 0u);
  EXPECT_EQ(tree->GetFlags() & 0xFF, 0x04u);
}

TEST_F(NodeTest, DeactivatingASubtreeAndActivatingItAgain) {
  group->Deactivate();
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"off leafChild"}));
  g_seen.clear();
  // Refused because leaf went off together with group: a node can't be on below an inactive
  // parent. Activating group instead brings back the whole subtree from the top.
  leafChild->Activate();  // the parent is still off
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::Inactive));
  EXPECT_TRUE(log.Contains("ERROR: Can not activate geom leafChild when parent leaf is inactive"));
  group->Activate();
  EXPECT_FALSE(leaf->Has(ZBaseGeom::Inactive));
  EXPECT_FALSE(leafChild->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"on leafChild"}));
  g_seen.clear();
  group->Activate();  // already on: nothing happens
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(NodeTest, DynamicNodesJoinTheirTreeGroupWhileSwitchedOn) {
  // The leaf needs a tree bit before it is made dynamic, as a moving node without one does not
  // join the tree.
  leaf->ModifyFlags(0x01, 0);
  leaf->SetDynamic(true);
  EXPECT_TRUE(leaf->Has(ZBaseGeom::Dynamic));
  EXPECT_NE(leaf->GetTreeHandle(), 0u);
  // Its subtree follows it as a dynamic group.
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::InDynamicGroup));
  // The nodes of a dynamic group point to the dynamic node at its top.
  EXPECT_EQ(leafChild->GetRoomListNode(), leaf);

  leaf->SetHidden(true);
  EXPECT_EQ(leaf->GetTreeHandle(), 0u);
  leaf->SetHidden(false);
  leaf->Deactivate();
  leaf->Activate();
  // The first insert comes from SetDynamic, the next pair from hiding and showing. The last four
  // come from switching off and on, where the leaf leaves or joins the tree before its child is
  // told.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"insert leaf", "remove leaf", "insert leaf", "remove leaf",
                                              "off leafChild", "insert leaf", "on leafChild"}));

  g_seen.clear();
  // The child already moves with leaf, and a dynamic node can't lie inside another one's group, so
  // the call logs an error and leaves the flag off.
  leafChild->SetDynamic(true);  // below a dynamic node: refused
  EXPECT_FALSE(leafChild->Has(ZBaseGeom::Dynamic));
  EXPECT_TRUE(log.Contains("ERROR: leafChild has dynamic parent leaf"));

  // Switching off undoes both parts: the leaf leaves the tree, and the child loses its group flag
  // and its pointer to the leaf.
  leaf->SetDynamic(false);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"remove leaf"}));
  EXPECT_FALSE(leafChild->Has(ZBaseGeom::InDynamicGroup));
  EXPECT_EQ(leafChild->GetRoomListNode(), nullptr);
}

TEST_F(NodeTest, TreeHidingReachesTheWholeSubtree) {
  group->SetTreeHidden(true);
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::TreeHidden));
  EXPECT_TRUE(leafChild->IsSwitchedOff());
  group->SetTreeHidden(false);
  EXPECT_FALSE(leafChild->IsSwitchedOff());
  // Despite its name the call hides the leaf itself along with its children.
  leaf->SetChildrenHidden(true);
  EXPECT_TRUE(leaf->Has(ZBaseGeom::Hidden));
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::Hidden));
}

TEST_F(NodeTest, DeletingEndsTheObjectAndFreesTheSlot) {
  leafChild->Delete();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"deleted leafChild"}));
  // The node can still be read after its deletion: the slot stays in place, marked free, without
  // owner and unlinked from its parent.
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::Free));
  EXPECT_EQ(leafChild->GetOwner(), nullptr);
  EXPECT_EQ(leaf->GetFirstChild(), nullptr);

  // A node whose object is already being deleted keeps it, but is freed all the same.
  ZBaseGeom* other = Make("other", "NoticingGeom", leaf);
  ZGEOM* owner = other->GetOwner();
  // Set by hand to put the node in the state of one whose object is already on its way out. Delete
  // must then not destroy the object a second time; it just lets go of it and frees the slot.
  other->ModifyFlags(ZBaseGeom::Deleting, 0);
  g_seen.clear();
  other->Delete();
  EXPECT_TRUE(g_seen.empty());
  EXPECT_TRUE(other->Has(ZBaseGeom::Free));
  EXPECT_EQ(other->GetOwner(), nullptr);
  // The node gave up its object without destroying it, so the test has to do that.
  delete owner;
}

TEST_F(NodeTest, ACopyTakesStateButNeverTheDynamicGroupOfTheSource) {
  // Puts leafChild into leaf's dynamic group. The copy hangs directly under tree, outside that
  // group, so taking over the flag would make it a member of a group that it is not in.
  leaf->SetDynamic(true);
  ZBaseGeom* copy = Make("copy", "ZGEOM", tree);
  leafChild->SetBox({1, 2, 3}, {0.5f, 0.5f, 0.5f});
  leafChild->SetPos({4, 5, 6});
  leafChild->SetHidden(true);
  copy->CopyFrom(leafChild);
  EXPECT_FALSE(copy->Has(ZBaseGeom::InDynamicGroup));
  EXPECT_TRUE(copy->Has(ZBaseGeom::Hidden));
  EXPECT_TRUE(copy->Has(ZBaseGeom::SceneNode));
  EXPECT_EQ(copy->GetPos(), (ZVec3{4, 5, 6}));
  EXPECT_EQ(copy->GetBoundCenter(), (ZVec3{1, 2, 3}));
  EXPECT_EQ(copy->GetExtent(), leafChild->GetExtent());
}

TEST_F(NodeTest, SaveRecordRestoresMovedTransformsAndFlags) {
  ZMat3 turned;
  turned.r[0] = {1, 0, 0};
  turned.r[1] = {0, 1, 0};
  turned.r[2] = {0, 0, -1};
  leafChild->SetMatPos(turned, {7, 8, 9});
  leafChild->SetBox({0, 1, 0}, {2, 2, 2});
  leafChild->SetPrimitive(0x1230);
  leafChild->ModifyFlags(ZBaseGeom::Hidden, 0);
  // Without the moved flag the group's record leaves out the transform, so the test covers both
  // the long and the short form.
  group->ModifyFlags(0, ZBaseGeom::Moved);

  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(leafChild->Save(&writer));
  ASSERT_TRUE(group->Save(&writer));
  const std::vector<u8>& bytes = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  // The objects' own save data follows each node record.
  ZSaveGame owners;
  owners.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  leafChild->GetOwner()->Save(&owners);
  group->GetOwner()->Save(&owners);
  // The moved node takes 1 + 4 + 36 + 12 + 12 + 12 + 4 + 4 = 85 bytes, where 36 is a matrix of
  // nine floats and 12 a vector of three. The unmoved group takes 1 + 4 = 5.
  EXPECT_EQ(bytes.size(),
            1u + 4 + 36 + 12 + 12 + 12 + 4 + 4 + 1 + 4 + owners.GetBuffer(SAVEBUFFER_EVENTSDATA).size());

  // Overwrites what was saved, so that the checks can pass only if Load brings it back.
  leafChild->SetMatPos(ZMat3{}, {0, 0, 0});
  leafChild->ClearBox();
  leafChild->ModifyFlags(0, ZBaseGeom::Hidden);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  // The reader goes through the buffer from front to back, so the nodes must be loaded in the
  // order they were saved.
  ASSERT_TRUE(leafChild->Load(&reader));
  ASSERT_TRUE(group->Load(&reader));
  EXPECT_EQ(leafChild->GetMat(), turned);
  EXPECT_EQ(leafChild->GetPos(), (ZVec3{7, 8, 9}));
  EXPECT_EQ(leafChild->GetBoundSize(), (ZVec3{2, 2, 2}));
  EXPECT_EQ(leafChild->GetPrimitive(), 0x1230u);
  EXPECT_TRUE(leafChild->Has(ZBaseGeom::Hidden | ZBaseGeom::LightChanged));
  EXPECT_FALSE(group->Has(ZBaseGeom::Moved));
}

TEST_F(NodeTest, GroupBoundsAreRecomputedOnceForEveryGroupAbove) {
  leafChild->SetBox({0, 0, 0}, {1, 1, 1});
  leafChild->SetPos({10, 0, 0});
  ZBaseGeom* second = Make("second", "ZSTDOBJ", group);
  second->SetBox({0, 0, 0}, {1, 1, 1});
  second->SetPos({-4, 0, 0});
  REFTAB refs(8, 0);
  // Both nodes lie below group, one directly and one through leaf, so their ways up meet there.
  refs.Add(database->RefFromNode(leafChild));
  refs.Add(database->RefFromNode(second));
  database->RecalcGroupBounds(&refs);
  // The standard object has no primitive box of its own; its group merges what the leaves hold.
  EXPECT_EQ(leaf->GetBoundCenter(), (ZVec3{0, 0, 0}));
  EXPECT_EQ(leafChild->GetExtent(), 0.0f);
  EXPECT_EQ(group->GetExtent(), 0.0f);
  // The recalculation emptied the boxes of both objects, as they have no primitive, so leafChild
  // gets its box again. The box of second stays empty.
  leafChild->SetBox({0, 0, 0}, {1, 1, 1});
  // Leaf must first take in its child's box, because the recalculation below builds the groups
  // above leaf from the box that leaf has.
  static_cast<ZGROUP*>(leaf->GetOwner())->GetBounds();
  REFTAB groups(8, 0);
  groups.Add(database->RefFromNode(leaf));
  database->RecalcGroupBounds(&groups);
  // Leaf sits at the origin of group, so the centre stays at 10. If second at -4 still counted, it
  // would lie halfway, at 3.
  EXPECT_EQ(group->GetBoundCenter(), (ZVec3{10, 0, 0}));
  // The mark must be gone once the recalculation is over, so that it does not carry into the next
  // one.
  EXPECT_EQ(static_cast<ZGROUP*>(group->GetOwner())->GetGroupFlags() & GROUPFLAG_BOUNDSMARK, 0u);
}

}  // namespace
