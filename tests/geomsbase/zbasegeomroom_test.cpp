// The room that holds a node.
#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

class NodeRoomTest : public GeomTest {};

TEST_F(NodeRoomTest, StaticNodesFindTheirNearestRoomElseTheSceneRoot) {
  ZGROUP* hall = static_cast<ZGROUP*>(Add("Hall", "ZROOM"));
  ZGROUP* shelf = AddGroup("Shelf", hall);
  ZGEOM* vase = Add("Vase", "RecordingGeom", shelf);
  ZGEOM* loose = Add("Loose");
  EXPECT_EQ(vase->GetNode()->GetRoom(), hall);
  EXPECT_EQ(hall->GetNode()->GetRoom(), hall) << "a room holds itself";
  EXPECT_EQ(loose->GetNode()->GetRoom(), root);
  ZGEOM* outside = static_cast<ZGEOM*>(Make("Outside", "ZGEOM")->GetOwner());
  EXPECT_EQ(outside->GetNode()->GetRoom(), root) << "no room above: the scene's root group";
  database->SetRootGroup(nullptr);
  EXPECT_EQ(outside->GetNode()->GetRoom(), nullptr);
  database->SetRootGroup(root);
}

TEST_F(NodeRoomTest, DynamicNodesWithoutRoomListsGetTheSceneRoot) {
  ZGROUP* hall = static_cast<ZGROUP*>(Add("Hall", "ZROOM"));
  ZGEOM* crate = Add("Crate", "RecordingGeom", hall);
  crate->GetNode()->SetDynamic(true);
  EXPECT_EQ(crate->GetNode()->GetRoom(), root);
}

}  // namespace
