// Portal clipping of a camera's view volume and level-of-detail distances.
#include "engine/drawing/zportalclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The camera looks along +z; its frustum is the pyramid through |x| <= z, |y| <= z, out to z = 1000.
const ZPlane Frustum[6] = {
    {{0.7071068f, 0, -0.7071068f}, 0},
    {{-0.7071068f, 0, -0.7071068f}, 0},
    {{0, 0.7071068f, -0.7071068f}, 0},
    {{0, -0.7071068f, -0.7071068f}, 0},
    {{0, 0, -1}, 0.1f},
    {{0, 0, 1}, -1000},
};
const ZVec3 FarCorners[4] = {
    {-1000, -1000, 1000}, {-1000, 1000, 1000}, {1000, 1000, 1000}, {1000, -1000, 1000}};

// The rectangle |x - cx| <= w, |y| <= h at depth z, wound as the screen's corners.
struct Rect {
  ZVec3 corners[4];
  Rect(float cx, float w, float h, float z)
      : corners{{cx - w, -h, z}, {cx - w, h, z}, {cx + w, h, z}, {cx + w, -h, z}} {}
};

ZRoomInCamera Untransformed() {
  ZRoomInCamera room;
  room.mat.SetIdentity();
  room.pos = {};
  return room;
}

struct ViewVolume {
  ZVec3 normals[4];
};

ViewVolume CameraVolume() {
  ViewVolume v;
  ZPortalClip::ScreenNormals(Rect(0, 0.1f, 0.1f, 0.1f).corners, v.normals);
  return v;
}

bool Inside(const ViewVolume& v, const ZVec3& p) {
  for (const ZVec3& n : v.normals) {
    if (Vec3Dot(n, p) > 1e-4f) return false;
  }
  return true;
}

// The volume seen through the portal from the camera, or nothing when the portal is not passed.
bool ThroughPortal(const Rect& portal, const ViewVolume& from, ViewVolume& out) {
  ZVec3 corners[4];
  return ZPortalClip::SetupPortal(portal.corners, Untransformed(), FarCorners, corners) &&
         ZPortalClip::ClipPortalPlanes(corners, from.normals, out.normals);
}

}  // namespace

TEST(PortalClip, ScreenNormalsFaceOutward) {
  const ViewVolume v = CameraVolume();
  EXPECT_TRUE(Inside(v, {0, 0, 50}));
  EXPECT_TRUE(Inside(v, {49, -49, 50}));
  EXPECT_FALSE(Inside(v, {51, 0, 50}));
  EXPECT_FALSE(Inside(v, {0, 0, -1}));
  ZVec3 degenerate[4] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}};
  ZVec3 normals[4];
  ZPortalClip::ScreenNormals(degenerate, normals);
  EXPECT_TRUE(normals[0].IsZero());
}

TEST(PortalClip, PortalIsPassedOnlyFacingTheCameraAndWithinReach) {
  ZVec3 corners[4];
  EXPECT_TRUE(ZPortalClip::SetupPortal(Rect(0, 5, 5, 10).corners, Untransformed(), FarCorners, corners));
  EXPECT_FLOAT_EQ(corners[2].x, 5.0f);
  // Behind the camera, the portal's plane has the camera on its non-positive side.
  EXPECT_FALSE(ZPortalClip::SetupPortal(Rect(0, 5, 5, -10).corners, Untransformed(), FarCorners, corners));
  // Beyond the far corners the frustum does not reach through it.
  EXPECT_FALSE(ZPortalClip::SetupPortal(Rect(0, 5, 5, 2000).corners, Untransformed(), FarCorners, corners));
  // The room's frame carries the portal: a room shifted 20 units back puts it behind the camera.
  ZRoomInCamera shifted = Untransformed();
  shifted.pos = {0, 0, -20};
  EXPECT_FALSE(ZPortalClip::SetupPortal(Rect(0, 5, 5, 10).corners, shifted, FarCorners, corners));
}

TEST(PortalClip, ClippingNarrowsTheVolumeToThePortal) {
  const ViewVolume camera = CameraVolume();
  ViewVolume through;
  ASSERT_TRUE(ThroughPortal(Rect(0, 5, 5, 10), camera, through));
  EXPECT_TRUE(Inside(through, {0, 0, 100}));
  EXPECT_TRUE(Inside(through, {45, 45, 100}));
  EXPECT_FALSE(Inside(through, {60, 0, 100}));

  // A portal half outside the view keeps the camera's plane on the side it crosses.
  ASSERT_TRUE(ThroughPortal(Rect(10, 5, 5, 10), camera, through));
  EXPECT_EQ(through.normals[2].x, camera.normals[2].x);
  EXPECT_TRUE(Inside(through, {95, 0, 100}));
  EXPECT_FALSE(Inside(through, {40, 0, 100}));

  // A portal wholly beside the view is not passed.
  EXPECT_FALSE(ThroughPortal(Rect(30, 5, 5, 10), camera, through));
}

TEST(PortalClip, NodeInsideTheFrustumButOutsideThePortalIsDropped) {
  const ViewVolume camera = CameraVolume();
  ViewVolume through;
  ASSERT_TRUE(ThroughPortal(Rect(0, 2, 2, 10), camera, through));
  ZPortalVolume clipSet = {};
  for (int i = 0; i < 4; ++i) clipSet.normals[i] = through.normals[i];

  ZRoomTableRecord boxes[2] = {};
  boxes[0].centre = {0, 0, 100};   // behind the portal
  boxes[1].centre = {60, 0, 100};  // in the frustum, beside the portal
  for (ZRoomTableRecord& box : boxes) {
    box.halfSize = {1, 1, 1};
    box.radius = box.halfSize.Length();
    box.axes.SetIdentity();
  }
  u64 codes[1] = {};
  ClassifyRecords(boxes, 2, Frustum, nullptr, 0, codes, Untransformed());
  EXPECT_EQ(ClassifiedCode(codes, 0), CLASSIFY_VISIBLE);
  EXPECT_EQ(ClassifiedCode(codes, 1), CLASSIFY_VISIBLE);
  ClassifyRecords(boxes, 2, Frustum, &clipSet, 1, codes, Untransformed());
  EXPECT_EQ(ClassifiedCode(codes, 0), CLASSIFY_VISIBLE);
  EXPECT_NE(ClassifiedCode(codes, 1), CLASSIFY_VISIBLE);
}

TEST(PortalClip, DistanceBytesFollowTheFieldOfView) {
  const float s = ZPortalClip::LodScale(1.0472f);
  EXPECT_NEAR(s, 0.00866f, 1e-5f);
  EXPECT_EQ(ZPortalClip::DistanceByte(200.0f, s), 1);
  EXPECT_EQ(ZPortalClip::DistanceByte(40000.0f, s), 255);
  EXPECT_EQ(ZPortalClip::DistanceByte(-5.0f, s), 0);
  EXPECT_EQ(ZPortalClip::DistanceByte(std::numeric_limits<float>::infinity(), s), 255);
  EXPECT_EQ(ZPortalClip::DistanceByte(std::numeric_limits<float>::quiet_NaN(), s), 0);
  // Fields of view beyond 81 are capped.
  EXPECT_FLOAT_EQ(ZPortalClip::LodScale(500.0f), ZPortalClip::LodScale(81.0f));
}
