// The moved-node list: each node entered once per frame, a full list processed to make room,
// static boxes grown unless frozen, dynamic nodes updated in their tree groups, and the lights of
// moved nodes and groups switched on in batches.
#include "engine/enginedata/movednodelist.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/ztreegroup.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

int g_treeUpdates = 0;

// A tree group that takes members (as the scene's root does with flag B) and counts their updates.
class MovedTree : public ZTreeGroup {
 public:
  MovedTree(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZTreeGroup(info, name, node) {}
  bool GetFlagB() override { return true; }
  u32 InsertNode(ZBaseGeom*) override { return 1; }
  void MoveNode(ZBaseGeom*) override { ++g_treeUpdates; }
};

class MovedLight : public ZGEOM {
 public:
  MovedLight(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
};

// Records the lists the moved-node list asks the light-list store to mark.
class RecordingLists : public ListUser {
 public:
  void MarkListChanged(ZBaseGeom* node) override { marked.push_back(node); }
  std::vector<ZBaseGeom*> marked;
};

}  // namespace

ZGEOM_CLASSINFO(MovedTree, "ZTreeGroup", 0x107F60, 0);
ZGEOM_CLASSINFO(MovedLight, "ZGEOM", 0x807F61, 0);

namespace {

class MovedNodeListTest : public SceneTest {
 protected:
  MovedNodeListTest() : list(MovedNodeList::Get()) {
    ZEngineDataBase::ResolveClassInfos();
    list.Clear();
    list.SetAccepting(true);
    lists = new RecordingLists();
    database->SetListUser(lists);
    g_treeUpdates = 0;
  }
  ~MovedNodeListTest() override {
    list.Clear();
    list.SetAccepting(false);
  }

  ZBaseGeom* Light(const char* name, ZBaseGeom* parent) {
    ZBaseGeom* node = Make(name, "MovedLight", parent);
    node->ModifyFlags(ZBaseGeom::HasLightList, 0);
    return node;
  }
  static void Move(ZBaseGeom* node, float x) { node->SetPosMoved({x, 0, 0}); }

  MovedNodeList& list;
  RecordingLists* lists;
};

TEST_F(MovedNodeListTest, ANodeMovedManyTimesIsEnteredOnceAndTheFrameProcessesIt) {
  ZBaseGeom* node = Make("mover");
  for (int i = 1; i <= 100; ++i) Move(node, float(i));
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetEntry(0), database->RefFromNode(node));
  const u32 entered = ZBaseGeom::InMovedList | ZBaseGeom::LightListDirty | ZBaseGeom::LightChanged;
  EXPECT_EQ(node->GetFlags() & entered, entered);
  database->Frame(0);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_FALSE(node->Has(ZBaseGeom::InMovedList));
  Move(node, 0.0f);
  EXPECT_EQ(list.GetCount(), 1u);  // the next frame's move counts again
}

TEST_F(MovedNodeListTest, WhileALoadRunsMovesAreNotCollectedAndAPassOnlyEmptiesTheList) {
  ZBaseGeom* group = Make("group", "ZGROUP");
  ZBaseGeom* child = Make("child", "ZGEOM", group);
  child->SetBox({0, 0, 0}, {1, 1, 1});
  Move(child, 5.0f);
  list.SetAccepting(false);
  Move(Make("other"), 1.0f);
  EXPECT_EQ(list.GetCount(), 1u);
  list.ProcessMovedNodes();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_FALSE(child->Has(ZBaseGeom::InMovedList));
  EXPECT_EQ(group->GetExtent(), 0.0f);  // nothing was brought up to date
}

TEST_F(MovedNodeListTest, TheFiftyFirstMovedNodeForcesAPassOverTheFirstFifty) {
  ZBaseGeom* group = Make("group", "ZGROUP");
  std::vector<ZBaseGeom*> nodes;
  for (int i = 0; i < 51; ++i) {
    nodes.push_back(Make("n", "ZGEOM", group));
    nodes.back()->SetBox({0, 0, 0}, {1, 1, 1});
  }
  for (int i = 0; i < 50; ++i) Move(nodes[size_t(i)], float(10 + i * 10));
  EXPECT_EQ(list.GetCount(), 50u);
  EXPECT_EQ(group->GetExtent(), 0.0f);

  Move(nodes[50], 600.0f);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetEntry(0), database->RefFromNode(nodes[50]));
  EXPECT_FALSE(nodes[0]->Has(ZBaseGeom::InMovedList));
  EXPECT_FALSE(nodes[49]->Has(ZBaseGeom::InMovedList));
  // The pass grew the group's box by the first fifty, not yet by the last.
  EXPECT_FLOAT_EQ(group->GetBoundCenter().x + group->GetBoundSize().x, 501.0f);
  list.ProcessMovedNodes();
  EXPECT_FLOAT_EQ(group->GetBoundCenter().x + group->GetBoundSize().x, 601.0f);
}

TEST_F(MovedNodeListTest, FrozenStaticBoundsStayWhileDynamicNodesAreUpdated) {
  ZBaseGeom* tree = Make("tree", "MovedTree");
  ZBaseGeom* still = Make("static", "ZGEOM", tree);
  ZBaseGeom* mover = Make("dynamic", "ZGEOM", tree);
  still->SetBox({0, 0, 0}, {1, 1, 1});
  mover->ModifyFlags(0x01, 0);  // a tree class, so the tree group keeps it
  mover->SetDynamic(true);
  database->FreezeStaticBounds();
  Move(still, 50.0f);
  Move(mover, 60.0f);
  list.ProcessMovedNodes();
  EXPECT_EQ(tree->GetExtent(), 0.0f);
  EXPECT_EQ(g_treeUpdates, 1);
  database->ThawStaticBounds();
  Move(still, 40.0f);
  list.ProcessMovedNodes();
  EXPECT_FLOAT_EQ(tree->GetBoundCenter().x, 40.0f);
}

TEST_F(MovedNodeListTest, LightsOfMovedNodesAndMovedGroupsAreSwitchedOn) {
  ZBaseGeom* lamp = Light("lamp", nullptr);
  ZBaseGeom* group = Make("group", "ZGROUP");
  ZBaseGeom* inner = Make("inner", "ZGROUP", group);
  ZBaseGeom* shown = Light("shown", inner);
  ZBaseGeom* hidden = Light("hidden", group);
  hidden->SetHidden(true);
  ZBaseGeom* lit = Make("lit", "ZGEOM", group);
  lit->ModifyFlags(ZBaseGeom::HasLightList, ZBaseGeom::LightChanged | ZBaseGeom::LightListDirty);
  Move(lamp, 1.0f);
  Move(group, 1.0f);
  list.ProcessMovedNodes();
  // Switched on: each counts itself into the nodes it lights.
  EXPECT_EQ(lamp->GetLightByte(), 1);
  EXPECT_EQ(shown->GetLightByte(), 1);
  EXPECT_EQ(hidden->GetLightByte(), 0);
  // Lit nodes inside a moved group send their lighting again.
  EXPECT_TRUE(lit->Has(ZBaseGeom::LightChanged | ZBaseGeom::LightListDirty));
  EXPECT_FALSE(log.Contains("lights moved at once"));
}

TEST_F(MovedNodeListTest, MoreLightsThanABatchAreSwitchedOnInSeveralBatches) {
  // Each light is taken once for itself and once for each moved group around it: 48 + 2 x 60.
  ZBaseGeom* outer = Make("outer", "ZGROUP");
  ZBaseGeom* inner = Make("inner", "ZGROUP", outer);
  std::vector<ZBaseGeom*> lights;
  for (int i = 0; i < 60; ++i) lights.push_back(Light("light", inner));
  Move(outer, 1.0f);
  Move(inner, 1.0f);
  for (int i = 0; i < 48; ++i) Move(lights[size_t(i)], 1.0f);
  list.ProcessMovedNodes();
  for (ZBaseGeom* light : lights) EXPECT_EQ(light->GetLightByte(), 1);
  EXPECT_TRUE(log.Contains("WARNING: More than 128 lights moved at once; they are switched on in batches"));
}

TEST_F(MovedNodeListTest, WorldFilesMarkLightListsAndGrowBoxesAtOnce) {
  database->SetWorldFileScene(true);
  ZBaseGeom* group = Make("group", "ZGROUP");
  ZBaseGeom* child = Make("child", "ZGEOM", group);
  child->SetBox({0, 0, 0}, {1, 1, 1});
  Move(child, 20.0f);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(lists->marked, std::vector<ZBaseGeom*>{child});
  EXPECT_FLOAT_EQ(group->GetBoundCenter().x, 20.0f);
}

}  // namespace
