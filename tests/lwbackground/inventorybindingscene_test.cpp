// Inventory bindings placed in level data: the routine reads its properties from the scene, the
// scene values name the binding list and the hero, and the profile's inventory goes to that hero.
#include <gtest/gtest.h>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/cplayerinventory.h"
#include "LWBackground/zgeom_inventorybinding.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "tests/enginedata/scenefixture.h"
#include "tests/lwbackground/gamedatatestsupport.h"

extern "C" ZROUTCLASSINFO ZGEOM_InventoryBinding_ClassInfo;

namespace {

// A medkit template, two bindings in the published list and the hero published as player 0.
SceneWriter ArmouryScene() {
  SceneWriter scene;
  const int items = scene.Add("Items", TestTypeGroup);
  const int medkit = scene.Add("Medkit", ZItemTemplate::TypeId, items);
  scene[medkit].nodeFlags = ZBaseGeom::Inactive;
  const int list = scene.Add("ZListInventoryBinding", TestTypeGroup);
  scene[list].routines = {{"RegisterSceneValName", 0.0f}};
  const int medkits = scene.Add("Medkits", TestTypeStdObj, list);
  scene[medkits].routines = {{"InventoryBinding", 0.0f}};
  const u32 medkitRef = scene.GeomRef(medkit);
  scene[medkits].properties = SceneWriter::Block([medkitRef](DBLKWriter& w) {
    w.WriteLong(1);  // pickup amount
    w.WriteGeomRef(medkitRef);
    w.WriteLong(16);  // kind
    w.WriteLong(4);   // group value
    w.WriteLong(8);   // maximum
    w.WriteGroup();
  });
  scene.Add("Lamp", TestTypeStdObj, list);
  const int hero = scene.Add("VanguardGround", SquadHero::TypeId);
  scene[hero].routines = {{"RegisterSceneValName", 0.0f}, {"Inventory", 0.0f}};
  return scene;
}

class InventoryBindingSceneTest : public SceneLoadTest {
 protected:
  InventoryBindingSceneTest() {
    WriteScene(ArmouryScene(), "Armoury");
    LoadInOneFrame("Armoury");
    // What follows runs as level logic does, inside a frame.
    system->ClearBusyFlag();
  }
};

TEST_F(InventoryBindingSceneTest, TheRoutineIsRegisteredAsTheLevelDataNamesIt) {
  EXPECT_STREQ(ZGEOM_InventoryBinding_ClassInfo.GetShortName(), "InventoryBinding");
  EXPECT_STREQ(ZGEOM_InventoryBinding_ClassInfo.GetOwnerName(), "ZGEOM");
  EXPECT_EQ(ZGEOM_InventoryBinding_ClassInfo.GetPriority(), 1u);
  EXPECT_EQ(ZGEOM_InventoryBinding_ClassInfo.GetEventMask(), 2081u);
}

TEST_F(InventoryBindingSceneTest, ThePublishedListGivesTheBindingsAndTheHeroReceivesTheInventory) {
  CInventoryInfoList list;
  list.BuildFromScene();
  ASSERT_EQ(list.Count(), 1) << log.text();
  CInventoryBinding* binding = list.GetAt(0);
  EXPECT_EQ(binding->kind, 16);
  EXPECT_EQ(binding->amount, 1);
  EXPECT_EQ(binding->pickup, 1);
  EXPECT_EQ(binding->groupValue, 4);
  EXPECT_EQ(binding->maximum, 8);
  EXPECT_EQ(binding->GetTemplate(), Find("Items\\Medkit"));

  CPlayerInventory stored;
  CItemCounts counts;
  counts.Set(16, 2);
  stored.CopyItemCounts(counts);
  stored.GiveToHero(false);
  ZLWInventoryBridge bridge;
  bridge.SetData(Find("VanguardGround"), &list);
  EXPECT_EQ(bridge.GetItem(16), 2);
}

}  // namespace
