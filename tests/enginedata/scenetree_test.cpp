// The scene's tree of moving geoms: the root group makes it as the scene loads, from the dynamic
// nodes that carry tree classes, and a loaded game has it again over the restored nodes.
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zquadtree.h"
#include "tests/enginedata/scenefixture.h"

namespace {

constexpr int Slot = 1;
constexpr u32 SolidClass = 0x2;

class SceneTreeTest : public SceneLoadTest {
 protected:
  SceneTreeTest() {
    SceneWriter scene;
    const int yard = scene.Add("Yard", TestTypeGroup);
    // A moving group with a solid object in it: the group joins the tree for what it holds.
    const int cart = scene.Add("Cart", TestTypeGroup, yard);
    scene[cart].nodeFlags = ZBaseGeom::Dynamic;
    scene[cart].position = {300, 0, 200};
    scene[scene.Add("Load", TestTypeStdObj, cart)].nodeFlags = SolidClass;
    // Moving but of no tree class, and of a tree class but still.
    scene[scene.Add("Leaf", TestTypeStdObj, yard)].nodeFlags = ZBaseGeom::Dynamic;
    scene[scene.Add("Rock", TestTypeStdObj, yard)].nodeFlags = SolidClass;
    WriteScene(scene, "Yard");
  }

  // Whether each object is in the tree, by name ("Cart Load Leaf Rock" -> "1000").
  std::string InTree() {
    std::string in;
    for (const char* path : {"Yard\\Cart", "Yard\\Cart\\Load", "Yard\\Leaf", "Yard\\Rock"}) {
      ZGEOM* geom = Find(path);
      in += geom && geom->GetNode()->GetTreeHandle() ? '1' : '0';
    }
    return in;
  }
};

TEST_F(SceneTreeTest, TheRootKeepsTheMovingGeomsOfATreeClassInItsTree) {
  LoadInOneFrame("Yard");
  ZROOM* root = database->GetRootGroup();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->GetFlagB());
  ASSERT_NE(root->GetTree(), nullptr);
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 1);
  EXPECT_EQ(InTree(), "1000");
}

TEST_F(SceneTreeTest, ALoadedGameHasTheTreeOverTheRestoredNodes) {
  LoadInOneFrame("Yard");
  system->ClearBusyFlag();
  // Made to move in play, the rock joins the tree and the saved game holds it moving.
  Find("Yard\\Rock")->GetNode()->SetDynamic(true);
  ASSERT_EQ(InTree(), "1001");
  ASSERT_FALSE(database->SaveGame(Slot)) << log.text();

  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  ZROOM* root = database->GetRootGroup();
  ASSERT_NE(root->GetTree(), nullptr);
  EXPECT_EQ(InTree(), "1001");
  EXPECT_EQ(root->GetTree()->GetObjectCount(), 2);
}

}  // namespace
