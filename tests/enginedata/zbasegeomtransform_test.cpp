// Node transforms and bounds: conversions through a parent chain, the setters' change tests, box
// sizes and the growth of parents' boxes.
#include <cmath>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zworldframe.h"
#include "engine/geomsbase/zgeom.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// A quarter turn about the y axis: x goes to -z, z goes to x.
ZMat3 QuarterTurn() {
  ZMat3 m;
  m.r[0] = {1, 0, 0};   // z axis
  m.r[1] = {0, 1, 0};   // y axis
  m.r[2] = {0, 0, -1};  // x axis
  return m;
}

class TransformTest : public SceneTest {
 protected:
  // root (turned, at (100, 0, 0)) - middle (turned, at (0, 10, 0)) - leaf (at (1, 2, 3))
  TransformTest() {
    root = Make("root", "ZGROUP");
    middle = Make("middle", "ZGROUP", root);
    leaf = Make("leaf", "ZSTDOBJ", middle);
    root->SetMatPos(QuarterTurn(), {100, 0, 0});
    middle->SetMatPos(QuarterTurn(), {0, 10, 0});
    leaf->SetPos({1, 2, 3});
  }
  ZBaseGeom* root;
  ZBaseGeom* middle;
  ZBaseGeom* leaf;
};

TEST_F(TransformTest, PointsDirectionsAndPosesGoToWorldThroughEveryAncestor) {
  // Two quarter turns are a half turn: (x, y, z) -> (-x, y, -z).
  EXPECT_TRUE(VecNear(leaf->LocalToWorldDir({1, 0, 0}), {-1, 0, 0}));
  EXPECT_TRUE(VecNear(leaf->LocalToWorldPoint({0, 0, 0}), {99, 12, -3}));
  EXPECT_TRUE(VecNear(leaf->LocalToWorldPoint({1, 0, 0}), {98, 12, -3}));
  ZMat3 mat = QuarterTurn();
  ZVec3 pos = {0, 0, 0};
  leaf->LocalToWorldMatPos(&mat, &pos);
  EXPECT_TRUE(VecNear(mat.r[2], {0, 0, 1}));
  EXPECT_TRUE(VecNear(pos, {99, 12, -3}));
  leaf->GetWorldMatPos(&mat, &pos);
  EXPECT_TRUE(VecNear(mat.r[2], {-1, 0, 0}));
  EXPECT_TRUE(VecNear(pos, {99, 12, -3}));
}

TEST_F(TransformTest, WorldToLocalUndoesEveryTransformUpToAndIncludingTheRoots) {
  EXPECT_TRUE(VecNear(root->WorldToLocalPoint({100, 0, 0}), {0, 0, 0}));
  EXPECT_TRUE(VecNear(middle->WorldToLocalPoint({100, 10, 0}), {0, 0, 0}));
  EXPECT_TRUE(VecNear(leaf->WorldToLocalPoint({99, 12, -3}), {0, 0, 0}));
  for (ZBaseGeom* node : {root, middle, leaf}) {
    const ZVec3 point = {1, 2, 3};
    EXPECT_TRUE(VecNear(node->WorldToLocalPoint(node->LocalToWorldPoint(point)), point)) << node->GetName();
    EXPECT_TRUE(VecNear(node->WorldToLocalDir(node->LocalToWorldDir(point)), point)) << node->GetName();
    ZMat3 mat = QuarterTurn();
    ZVec3 pos = point;
    node->LocalToWorldMatPos(&mat, &pos);
    node->WorldToLocalMatPos(&mat, &pos);
    EXPECT_TRUE(MatNear(mat, QuarterTurn())) << node->GetName();
    EXPECT_TRUE(VecNear(pos, point)) << node->GetName();
  }
  // Two quarter turns are a half turn.
  ZVec3 point = {99, 12, -3}, dir = {0, 0, 1};
  leaf->WorldToLocalPointDir(&point, &dir);
  EXPECT_TRUE(VecNear(point, {0, 0, 0}));
  EXPECT_TRUE(VecNear(dir, {0, 0, -1}));
  EXPECT_TRUE(VecNear(leaf->RotateByTranspose({0, 0, 1}), {0, 0, 1}));
}

// A frame taken once converts as the node does through its chain, and one frame relative to another
// carries points between the two nodes' frames.
TEST_F(TransformTest, AWorldFrameConvertsAsTheNodeAndRelativeFramesCarryPointsBetweenNodes) {
  const ZVec3 point = {1, 2, 3};
  for (ZBaseGeom* node : {root, middle, leaf}) {
    const ZWorldFrame frame = ZWorldFrame::Of(*node);
    EXPECT_TRUE(VecNear(frame.FromLocal(point), node->LocalToWorldPoint(point))) << node->GetName();
    EXPECT_TRUE(VecNear(frame.ToLocal(point), node->WorldToLocalPoint(point))) << node->GetName();
  }
  const ZWorldFrame middleInLeaf = ZWorldFrame::Of(*middle).RelativeTo(ZWorldFrame::Of(*leaf));
  EXPECT_TRUE(
      VecNear(middleInLeaf.FromLocal(point), leaf->WorldToLocalPoint(middle->LocalToWorldPoint(point))));
}

TEST_F(TransformTest, WorldPosesAreStoredRelativeToTheParent) {
  ZMat3 world = QuarterTurn();
  leaf->SetWorldMatPos(world, {50, 60, 70});
  ZMat3 mat;
  ZVec3 pos;
  leaf->GetWorldMatPos(&mat, &pos);
  EXPECT_TRUE(VecNear(pos, {50, 60, 70}));
  EXPECT_TRUE(MatNear(mat, world));
  leaf->SetWorldPos({1, 1, 1});
  EXPECT_TRUE(VecNear(leaf->LocalToWorldPoint({0, 0, 0}), {1, 1, 1}));
}

TEST_F(TransformTest, AGeomsWorldPositionIsThePositionOfItsWorldPoseToTheBit) {
  // Uneven turns and places, so that any change in the order of the sums would show in the last bits.
  ZMat3 tilt;
  tilt.r[0] = {0.36f, 0.48f, -0.8f};
  tilt.r[1] = {-0.8f, 0.6f, 0.0f};
  tilt.r[2] = {0.48f, 0.64f, 0.6f};
  root->SetMatPos(tilt, {100.3f, -7.1f, 0.7f});
  middle->SetMatPos(tilt, {0.1f, 10.9f, -3.3f});
  leaf->SetPos({1.7f, 2.3f, 3.9f});
  for (ZBaseGeom* node : {root, middle, leaf}) {
    ZMat3 mat;
    ZVec3 pos;
    node->GetWorldMatPos(&mat, &pos);
    const ZVec3 position = WorldPositionOf(node->GetOwner());
    EXPECT_EQ(position.x, pos.x) << node->GetName();
    EXPECT_EQ(position.y, pos.y) << node->GetName();
    EXPECT_EQ(position.z, pos.z) << node->GetName();
  }
  const ZVec3 none = WorldPositionOf(nullptr);
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, 0.0f);
  EXPECT_EQ(none.z, 0.0f);
}

TEST_F(TransformTest, SettersSkipMatricesThatKeepTheirFirstTwoRows) {
  leaf->ModifyFlags(0, ZBaseGeom::Moved);
  ZMat3 mat = leaf->GetMat();
  mat.r[2] = {9, 9, 9};
  leaf->SetMatPos(mat, leaf->GetPos());
  EXPECT_FALSE(leaf->Has(ZBaseGeom::Moved));
  EXPECT_NE(leaf->GetMat().r[2], mat.r[2]);
  leaf->SetMatMoved(QuarterTurn());
  EXPECT_TRUE(leaf->Has(ZBaseGeom::Moved));
}

TEST_F(TransformTest, BoxSizesNeverGoBelowTheThreshold) {
  leaf->SetBoundSize({0, -1, 5});
  EXPECT_EQ(leaf->GetBoundSize(), (ZVec3{0.0001220703125f, 0.0001220703125f, 5}));
  leaf->SetBox({1, 1, 1}, {3, 4, 0});
  EXPECT_FLOAT_EQ(leaf->GetExtent(), std::sqrt(25.0f) + 1.0f);
  // Without a primitive box the node has none.
  leaf->UpdateBounds();
  EXPECT_EQ(leaf->GetExtent(), 0.0f);
  EXPECT_EQ(leaf->GetBoundSize(), (ZVec3{0.0001220703125f, 0.0001220703125f, 0.0001220703125f}));
  EXPECT_FALSE(leaf->GetBoundsInParent(nullptr, nullptr));
}

TEST_F(TransformTest, StaticChildrenGrowTheirParentsBoxesDynamicOnesDoNot) {
  leaf->SetBox({0, 0, 0}, {1, 1, 1});
  ZBaseGeom::PropagateBounds(middle, leaf);
  EXPECT_TRUE(VecNear(middle->GetBoundCenter(), {1, 2, 3}));
  // The middle node's box grew, so the root's grows with it, in the root's frame.
  EXPECT_TRUE(VecNear(root->GetBoundCenter(), {3, 12, -1}));

  middle->SetBox({0, 0, 0}, {1, 1, 1});
  database->FreezeStaticBounds();
  ZBaseGeom::PropagateBounds(middle, leaf);
  EXPECT_EQ(middle->GetBoundCenter(), (ZVec3{0, 0, 0}));
  EXPECT_FALSE(leaf->GetBoundsInParent(nullptr, nullptr));
  database->ThawStaticBounds();

  leaf->SetDynamic(true);
  ZBaseGeom::PropagateBounds(middle, leaf);
  EXPECT_EQ(middle->GetBoundCenter(), (ZVec3{0, 0, 0}));
}

}  // namespace
