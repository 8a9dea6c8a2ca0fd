/*
 * Checks an object that draws only for the one camera it is bound to and can turn to face that
 * camera. SetCamera makes the binding that CustomDraw tests, and the billboard mode decides what
 * OrientForCamera does to the node's matrix. The turn about a kept axis is checked on BillboardMat
 * directly, which takes the object's matrix and the camera's and returns the new one without a
 * scene. At the end, binding and mode go through a saved record into a second object, and the mode
 * through a copy.
 */
#include "LWBackground/zlwprivatestdobj.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/common/savedrecord.h"

namespace {

class LWPrivateStdObjTest : public CameraTest {
 protected:
  // The cast is unchecked and relies on the class name passed to Add.
  ZLWPRIVATESTDOBJ* AddPrivate(const char* name) {
    return static_cast<ZLWPRIVATESTDOBJ*>(Add(name, "ZLWPRIVATESTDOBJ"));
  }
  // A camera looking along the direction, its up axis the other given one.
  ZCAMERA* CameraLooking(const char* name, const ZVec3& view, const ZVec3& up) {
    ZCAMERA* camera = AddCamera(name);
    ZMat3 mat;
    // The view is the Z axis and up the Y axis, and X follows as up x view: the view (1, 0, 0)
    // with up (0, 1, 0) gives (0, 0, -1). Nothing is normalised here, so the two vectors must be
    // of unit length and at right angles.
    mat.ZAxis() = view;
    mat.YAxis() = up;
    mat.XAxis() = Vec3Cross(up, view);
    camera->SetMat(mat);
    return camera;
  }
};

TEST_F(LWPrivateStdObjTest, OnlyItsOwnCameraDrawsIt) {
  ZLWPRIVATESTDOBJ* marker = AddPrivate("marker");
  ZCAMERA* a = AddCamera("a");
  ZCAMERA* b = AddCamera("b");
  EXPECT_TRUE(marker->HasCustomDraw());
  EXPECT_FALSE(marker->CustomDraw(nullptr, a)) << "bound to no camera, no camera sees it";
  marker->SetCamera(a);
  EXPECT_TRUE(marker->CustomDraw(nullptr, a));
  EXPECT_FALSE(marker->CustomDraw(nullptr, b));
  // A null camera is refused even though the object is bound by now.
  EXPECT_FALSE(marker->CustomDraw(nullptr, nullptr));
}

TEST_F(LWPrivateStdObjTest, BillboardModesTurnTowardsTheOwnCamera) {
  ZLWPRIVATESTDOBJ* marker = AddPrivate("marker");
  ZCAMERA* camera = CameraLooking("camera", ZVec3{1.0f, 0.0f, 0.0f}, ZVec3{0.0f, 1.0f, 0.0f});
  marker->SetCamera(camera);
  // A copy taken before any turning, to compare with afterwards.
  const ZMat3 start = marker->GetNode()->GetMat();

  marker->SetBillboardMode(ZLWPRIVATESTDOBJ::BillboardNone);
  // True means that the object may be drawn, not that it turned: without a billboard mode the
  // matrix stays exactly as it was.
  ASSERT_TRUE(marker->OrientForCamera(camera));
  EXPECT_EQ(marker->GetNode()->GetMat(), start);

  marker->SetBillboardMode(ZLWPRIVATESTDOBJ::BillboardFull);
  ASSERT_TRUE(marker->OrientForCamera(camera));
  EXPECT_EQ(marker->GetNode()->GetMat(), camera->GetNode()->GetMat());
}

TEST_F(LWPrivateStdObjTest, AxisBillboardKeepsItsAxisAndFacesTheView) {
  ZMat3 own;
  own.SetIdentity();
  ZMat3 camera;
  camera.ZAxis().Set(0.6f, 0.0f, 0.8f);
  camera.YAxis().Set(0.0f, 1.0f, 0.0f);
  camera.XAxis() = Vec3Cross(camera.YAxis(), camera.ZAxis());
  ZMat3 out = ZLWPRIVATESTDOBJ::BillboardMat(ZLWPRIVATESTDOBJ::BillboardAxis, own, camera);
  EXPECT_VEC3_NEAR(out.YAxis(), 0, 1, 0, 1e-6f);
  EXPECT_VEC3_NEAR(out.ZAxis(), 0.6f, 0, 0.8f, 1e-6f);
  // Y stays the object's own axis, and the camera's Z is already at right angles to it, so it
  // passes unchanged. X is Y x Z: (0, 1, 0) x (0.6, 0, 0.8) = (0.8, 0, -0.6).
  EXPECT_VEC3_NEAR(out.XAxis(), 0.8f, 0, -0.6f, 1e-6f);

  // Looking along the kept axis the turn is undefined: the camera's orientation is taken.
  ZMat3 down;
  down.ZAxis().Set(0.0f, -1.0f, 0.0f);
  down.YAxis().Set(0.0f, 0.0f, 1.0f);
  down.XAxis() = Vec3Cross(down.YAxis(), down.ZAxis());
  EXPECT_EQ(ZLWPRIVATESTDOBJ::BillboardMat(ZLWPRIVATESTDOBJ::BillboardAxis, own, down), down);
}

TEST_F(LWPrivateStdObjTest, SaveLoadAndCopyKeepModeAndCamera) {
  ZCAMERA* camera = AddCamera("camera");
  ZLWPRIVATESTDOBJ* saved = AddPrivate("saved");
  saved->SetCamera(camera);
  saved->SetBillboardMode(ZLWPRIVATESTDOBJ::BillboardAxis);
  EXPECT_TRUE(saved->HasBillboardMode());
  const std::vector<u8> bytes = SavedRecord(saved, SAVEBUFFER_EVENTSDATA);
  ZLWPRIVATESTDOBJ* loaded = AddPrivate("loaded");
  ASSERT_TRUE(LoadRecord(loaded, bytes, SAVEBUFFER_EVENTSDATA));
  // The very same camera object is expected, so the saved reference has to lead back to the camera
  // in the scene.
  EXPECT_EQ(loaded->GetCamera(), camera);
  EXPECT_EQ(loaded->GetBillboardMode(), ZLWPRIVATESTDOBJ::BillboardAxis);

  ZLWPRIVATESTDOBJ* copy = AddPrivate("copy");
  copy->CopyFrom(saved);
  EXPECT_EQ(copy->GetBillboardMode(), ZLWPRIVATESTDOBJ::BillboardAxis);
}

}  // namespace
