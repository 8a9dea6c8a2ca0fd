// Light gathering: the lights a node is lit by and the nodes a light reaches, filtered by the group
// hierarchy's shine flags, truncated with a warning, switched on and off, and found again when a
// light moves. The collision object answers from lists the tests set: lights for the lit-node
// query, objects for the light's queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/enginedata/lightlistsupport.h"

namespace {

using Names = std::vector<std::string>;

// Stands in for the spatial search: boxes, matrices and room arguments are ignored, so a test
// decides exactly which nodes are offered and any filtering seen afterwards was done by the light
// code itself.
class ListedCollision : public ZCollisionBase {
 public:
  int FindDynamicGeomsInRooms(ZGEOM** out, ZGEOM** end, int kind, ZROOM**, int, const ZMat3&, const ZVec3&,
                              const ZVec3&, u32, bool) override {
    return Answer(out, end, kind, dynamicObjects);
  }
  int CollectGeomInBox(ZGEOM** out, ZGEOM** end, ZGEOM* geom, int kind, const ZMat3&, const ZVec3&,
                       const ZVec3&, u32, bool) override {
    // The geom a box query starts from is recorded here only, since the dynamic query is handed a
    // room array instead; kinds is filled by both queries.
    rooms.push_back(geom);
    return Answer(out, end, kind, kind == 1 ? lights : objects);
  }
  // Converts nodes to their owners and writes them in list order. Nodes past end are dropped
  // silently and the return value counts only what was written: 5 nodes into room for 3 gives 3.
  int Answer(ZGEOM** out, ZGEOM** end, int kind, const std::vector<ZBaseGeom*>& nodes) {
    kinds.push_back(kind);
    int n = 0;
    for (ZBaseGeom* node : nodes)
      if (out + n < end) out[n++] = node->GetOwner();
    return n;
  }
  // The lists persist between calls, so a test that simulates a changed scene must assign them
  // again before the next query.
  std::vector<ZBaseGeom*> lights, objects, dynamicObjects;
  std::vector<ZGEOM*> rooms;
  std::vector<int> kinds;
};

class LightGatheringTest : public SceneTest {
 protected:
  // The second SceneTest argument grows with the node count: 128 nodes give 65536, 600 give
  // 307200. The member initialisers have already created renderer and collision when this body
  // runs.
  explicit LightGatheringTest(u32 nodes = 128, u32 heads = 64, u32 chunks = 64)
      : SceneTest(nodes, nodes * 512) {
    renderer->SetCollisionObject(collision);
    system->InstallRenderer(renderer);
    lists = MakeRuntimeListStore(heads, chunks);
    // The store must exist before Listed is called, because that takes a handle from it.
    database->SetListUser(lists);
    hall = Make("hall", "ZROOM");
  }
  ~LightGatheringTest() override {
    // Uninstalled before the delete, so the system never holds a pointer to a destroyed renderer.
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  // The handle is what makes a node able to hold entries; a node from plain Make has none.
  ZBaseGeom* Listed(ZBaseGeom* node) {
    node->SetLightListHandle(lists->NewRuntimeList(node));
    return node;
  }
  ZBaseGeom* Light(const char* name, ZBaseGeom* parent) { return Listed(Make(name, "ZOMNILIGHT", parent)); }
  // A lit object: a light list and a primitive.
  ZBaseGeom* Object(const char* name, ZBaseGeom* parent) {
    ZBaseGeom* node = Listed(Make(name, "ZSTDOBJ", parent));
    node->SetPrimitive(8);
    return node;
  }
  ZBaseGeom* Group(const char* name, ZBaseGeom* parent, u32 clearedFlags) {
    ZBaseGeom* node = Make(name, "ZGROUP", parent);
    // The first argument sets flags and the second clears them, so the group loses just the flags
    // named and keeps its others.
    static_cast<ZGROUP*>(node->GetOwner())->ModifyGroupFlags(0, clearedFlags);
    return node;
  }
  // Sorted: the order of a list is the store's.
  Names List(ZBaseGeom* node) {
    // Because of the sort, expected names in the tests must be written in alphabetical order.
    Names names = LightListNames(lists, node);
    std::sort(names.begin(), names.end());
    return names;
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ListedCollision* collision = new ListedCollision();
  ListUser* lists;
  ZBaseGeom* hall;
};

TEST_F(LightGatheringTest, ShineFlagsKeepLightInsideAndOutsideGroups) {
  // A closed group lets no light in; a shaded group lets none out. Rooms do neither.
  ZBaseGeom* closed = Group("closed", hall, GROUPFLAG_SHINESIN);
  ZBaseGeom* shaded = Group("shaded", hall, GROUPFLAG_SHINESOUT);
  ZBaseGeom* inside = Object("inside", closed);
  ZBaseGeom* under = Object("under", shaded);
  ZBaseGeom* open = Object("open", hall);
  ZBaseGeom* closedLamp = Light("closedLamp", closed);
  ZBaseGeom* shadedLamp = Light("shadedLamp", shaded);
  ZBaseGeom* hallLamp = Light("hallLamp", hall);
  collision->lights = {closedLamp, shadedLamp, hallLamp};

  struct Case {
    ZBaseGeom* node;
    Names lights;
  };
  // hallLamp and shadedLamp stop at the edge of closed, while closedLamp shares that group with
  // inside. closedLamp still reaches under and open, because closed lost only its inward flag.
  // shadedLamp lights under but cannot get out to open.
  for (const Case& c : {Case{inside, {"closedLamp"}}, Case{under, {"closedLamp", "hallLamp", "shadedLamp"}},
                        Case{open, {"closedLamp", "hallLamp"}}}) {
    // Marked dirty by hand first, so the check after CalcLightList proves that the call clears the
    // mark.
    c.node->ModifyFlags(ZBaseGeom::LightListDirty, 0);
    c.node->CalcLightList();
    EXPECT_EQ(List(c.node), c.lights) << c.node->GetName();
    EXPECT_FALSE(c.node->Has(ZBaseGeom::LightListDirty));
  }
  // A node looking for its lights asks with kind 1, a light looking for its nodes with kind 0, and
  // the box query starts from the hall, not from the inner group.
  EXPECT_EQ(collision->kinds.back(), 1);
  EXPECT_EQ(collision->rooms.back(), hall->GetOwner());

  // From the light's side the same filter holds.
  collision->objects = {inside, under, open};
  shadedLamp->UpdateLightList();
  EXPECT_EQ(List(shadedLamp), Names{"under"});
  hallLamp->UpdateLightList();
  EXPECT_EQ(List(hallLamp), (Names{"open", "under"}));
  EXPECT_EQ(collision->kinds.back(), 0);
}

TEST_F(LightGatheringTest, FifteenLightsOnOneNodeAreTruncatedToTwelveWithOneWarning) {
  ZBaseGeom* crate = Object("crate", hall);
  for (int i = 0; i < 15; ++i) collision->lights.push_back(Light(("lamp" + std::to_string(i)).c_str(), hall));
  crate->CalcLightList();
  EXPECT_EQ(List(crate).size(), 12u);
  const std::string warning = "WARNING: Geom 'crate' is hit by 15 lights! Truncating list to 12 lights!";
  EXPECT_TRUE(log.Contains(warning)) << log.text();
  // Equal first and last positions mean a single occurrence. The Contains check is needed as well,
  // since two failed searches would also compare equal.
  EXPECT_EQ(log.text().find(warning), log.text().rfind(warning));
  // Each listed light lists the crate too.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(List(collision->lights[size_t(i)]), Names{"crate"});
}

TEST_F(LightGatheringTest, EnvironmentsAndInactiveLightsAreNeverEntered) {
  ZBaseGeom* crate = Object("crate", hall);
  // Given a list handle like the lights, so a missing list cannot be the reason it is left out.
  ZBaseGeom* environment = Listed(Make("environment", "ZENVIRONMENT", hall));
  ZBaseGeom* off = Light("off", hall);
  ZBaseGeom* lamp = Light("lamp", hall);
  off->Deactivate();
  collision->lights = {environment, off, lamp};
  crate->CalcLightList();
  EXPECT_EQ(List(crate), Names{"lamp"});
}

TEST_F(LightGatheringTest, SwitchingALightCountsItOnceAndNeverBelowZero) {
  ZBaseGeom* a = Object("a", hall);
  ZBaseGeom* b = Object("b", hall);
  ZBaseGeom* lamp = Light("lamp", hall);
  collision->objects = {a, b};
  lamp->UpdateLightList();
  // Cleared after the gathering, so that finding it set later is due to the switch alone.
  a->ModifyFlags(0, ZBaseGeom::LightChanged);
  lamp->SetLightActive(true);
  lamp->SetLightActive(true);
  EXPECT_EQ(lamp->GetLightByte(), 1);
  EXPECT_EQ(a->GetLightByte(), 1);
  EXPECT_EQ(b->GetLightByte(), 1);
  EXPECT_TRUE(a->Has(ZBaseGeom::LightChanged));
  lamp->SetLightActive(false);
  // The repeated call must not subtract again: the counts go 0, 1, 1, 0, 0 over the four switches.
  lamp->SetLightActive(false);
  EXPECT_EQ(a->GetLightByte(), 0);
  // A node already at 0 stays there when a light that still counts goes off.
  lamp->SetLightActive(true);
  // Brings a back to 0 while lamp is still on and b still counts 1. Switching off then has to
  // lower b to 0 and leave a alone.
  a->UpdateLitNodes();
  EXPECT_EQ(a->GetLightByte(), 0);
  lamp->SetLightActive(false);
  EXPECT_EQ(a->GetLightByte(), 0);
  EXPECT_EQ(b->GetLightByte(), 0);
}

TEST_F(LightGatheringTest, AMovedLightIsEnteredInTheListsOfTheNodesItNowReaches) {
  ZBaseGeom* near = Object("near", hall);
  ZBaseGeom* far = Object("far", hall);
  ZBaseGeom* lamp = Light("lamp", hall);
  lamp->ModifyFlags(ZBaseGeom::HasLightList, 0);
  collision->objects = {near};
  lamp->UpdateLightList();
  ASSERT_EQ(List(near), Names{"lamp"});

  // The move marks the light; the lit node's update finds it dirty and re-enters it.
  MovedNodeList& moved = MovedNodeList::Get();
  // The moved list is shared through Get, so leftovers are dropped first and accepting is switched
  // on only around this one move.
  moved.Clear();
  moved.SetAccepting(true);
  lamp->SetPosMoved({50, 0, 0});
  moved.ProcessMovedNodes();
  moved.SetAccepting(false);
  EXPECT_TRUE(lamp->Has(ZBaseGeom::LightListDirty));
  EXPECT_EQ(lamp->GetLightByte(), 1);
  // Changed before the update, so the new query no longer offers near.
  collision->objects = {far};
  // near is still listed with lamp from the first gathering, and that old entry is how its update
  // gets to the dirty light. Refreshing lamp then removes near and enters far.
  near->UpdateLitNodes();
  EXPECT_FALSE(lamp->Has(ZBaseGeom::LightListDirty));
  EXPECT_EQ(List(lamp), Names{"far"});
  EXPECT_TRUE(List(near).empty());
  EXPECT_EQ(List(far), Names{"lamp"});
  // Both ends are marked: near because it lost the light, far because it gained it.
  EXPECT_TRUE(near->Has(ZBaseGeom::LightChanged) && far->Has(ZBaseGeom::LightChanged));
}

TEST_F(LightGatheringTest, ALightWithoutAListReportsItAndStaysDirty) {
  ZBaseGeom* bare = Make("bare", "ZOMNILIGHT", hall);
  bare->ModifyFlags(ZBaseGeom::LightListDirty, 0);
  bare->UpdateLightList();
  EXPECT_TRUE(log.Contains("ERROR! Trying to update lightlist for a light that doesn't have one!"));
  EXPECT_TRUE(bare->Has(ZBaseGeom::LightListDirty));
  // Without a store only the mark goes.
  database->SetListUser(nullptr);
  // The mark is still set from the failed call above, so its disappearance here comes from this
  // call.
  bare->UpdateLightList();
  EXPECT_FALSE(bare->Has(ZBaseGeom::LightListDirty));
}

TEST_F(LightGatheringTest, ANodeOfferedOftenIsListedOnce) {
  ZBaseGeom* lamp = Light("lamp", hall);
  ZBaseGeom* crate = Object("crate", hall);
  // The box query fills up with one node and the dynamic query offers it once more. Duplicates
  // must be dropped before the limit is tested, or the truncation warning would appear.
  collision->objects.assign(ZCollisionBase::CandidateCapacity, crate);
  collision->dynamicObjects = {crate};
  lamp->UpdateLightList();
  EXPECT_EQ(List(lamp), Names{"crate"});
  EXPECT_FALSE(log.Contains("Truncating"));
}

class CrowdedGatheringTest : public LightGatheringTest {
 protected:
  // Sized for 532 crates, the lamp and the hall: 534 nodes out of 600, and 533 lists out of 560
  // heads.
  CrowdedGatheringTest() : LightGatheringTest(600, 560, 720) {}
};

TEST_F(CrowdedGatheringTest, ALightReachingMoreNodesThanTheListHoldsKeepsTheFirstWithAWarning) {
  ZBaseGeom* lamp = Light("lamp", hall);
  // With a capacity of 512 this makes crate0 to crate531, 20 more than fit.
  for (int i = 0; i < ListUser::ScratchCapacity + 20; ++i)
    collision->objects.push_back(Object(("crate" + std::to_string(i)).c_str(), hall));
  lamp->UpdateLightList();
  int count = 0;
  lists->GetList(&count, lamp->GetLightListHandle());
  EXPECT_EQ(count, ListUser::ScratchCapacity);
  EXPECT_TRUE(
      log.Contains("WARNING: Light 'lamp' reaches more than 512 geoms! Truncating list to 512 geoms!"));
  EXPECT_EQ(List(collision->objects[0]), Names{"lamp"});
  // crate531 was cut from the lamp's list, so it must not list the lamp either; the two sides stay
  // in step.
  EXPECT_TRUE(List(collision->objects.back()).empty());
}

}  // namespace
