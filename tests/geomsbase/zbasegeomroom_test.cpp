// The room that holds a node.
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

class NodeRoomTest : public GeomTest {};

TEST_F(NodeRoomTest, StaticNodesFindTheirNearestRoomOrNone) {
  ZGROUP* hall = static_cast<ZGROUP*>(Add("Hall", "ZROOM"));
  ZGROUP* shelf = AddGroup("Shelf", hall);
  ZGEOM* vase = Add("Vase", "RecordingGeom", shelf);
  ZGEOM* loose = Add("Loose");
  EXPECT_EQ(vase->GetNode()->GetRoom(), hall);
  EXPECT_EQ(hall->GetNode()->GetRoom(), hall) << "a room holds itself";
  EXPECT_EQ(loose->GetNode()->GetRoom(), root);
  ZGEOM* outside = static_cast<ZGEOM*>(Make("Outside", "ZGEOM")->GetOwner());
  EXPECT_EQ(outside->GetNode()->GetRoom(), nullptr) << "no room above";
}

TEST_F(NodeRoomTest, DynamicNodesTakeTheirFirstRoomElseTheSceneRoot) {
  ZGROUP* hall = static_cast<ZGROUP*>(Add("Hall", "ZROOM"));
  ZGEOM* crate = Add("Crate", "RecordingGeom", hall);
  crate->GetNode()->SetDynamic(true);
  EXPECT_EQ(crate->GetNode()->GetRoom(), hall);
  crate->SetHidden(true);
  EXPECT_EQ(crate->GetNode()->GetRoom(), root) << "a hidden node stands in no room";
  database->SetRootGroup(nullptr);
  EXPECT_EQ(crate->GetNode()->GetRoom(), nullptr);
  database->SetRootGroup(root);
}

TEST_F(NodeRoomTest, ADeletedDynamicNodeLeavesItsRoomsAfterItsObjectIsGone) {
  ZROOM* hall = static_cast<ZROOM*>(Add("Hall", "ZROOM"));
  // Without a parent group the object's end does not take the node out of its rooms: the node
  // leaves them itself once the object is gone, and must not ask the object anything then.
  ZBaseGeom* node = Make("Crate", "RecordingGeom");
  node->SetDynamic(true);
  const float share = 1.0f;
  ZROOM* rooms[] = {hall};
  node->AdjustRoomList(&share, rooms, 1);
  ASSERT_EQ(node->GetRoom(), hall);
  ASSERT_TRUE(store->ListContains(hall->GetMemberList(ZROOM::DynamicList), node));
  node->Delete();
  EXPECT_TRUE(node->Has(ZBaseGeom::Free));
  EXPECT_EQ(node->GetOwner(), nullptr);
  EXPECT_EQ(node->GetRoomList(), nullptr);
  EXPECT_FALSE(store->ListContains(hall->GetMemberList(ZROOM::DynamicList), node));
  node->Release();
}

}  // namespace
