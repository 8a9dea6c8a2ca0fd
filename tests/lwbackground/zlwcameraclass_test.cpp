/*
 * Tests the camera class through its two contracts: publishing its own reference in the scene's
 * variables, and a save record that carries its state to another camera. Both tests make their
 * cameras through the shared camera fixture. The save test loads the bytes of one camera into a
 * second one, so that no value can pass by being left over.
 */
#include "LWBackground/zlwcameraclass.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/ccom.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/common/savedrecord.h"

namespace {

using LWCameraClassTest = CameraTest;

TEST_F(LWCameraClassTest, PublishesItselfAsTheObjectCamera) {
  auto* camera = static_cast<ZLWCameraClass*>(AddCamera("objectCamera", "ZLWCameraClass"));
  EXPECT_TRUE(camera->IsKindOf(ZLWCameraClass::TypeId));
  EXPECT_EQ(camera->GetFlag(), 0);
  EXPECT_EQ(camera->GetObject(), nullptr);
  camera->Publish();
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue("ObjectCameraClass", &ref);
  EXPECT_EQ(u32(ref), Ref(camera));
}

TEST_F(LWCameraClassTest, SaveAndLoadKeepFlagObjectAndTransform) {
  ZGEOM* object = Add("object");
  auto* saved = static_cast<ZLWCameraClass*>(AddCamera("saved", "ZLWCameraClass"));
  ZMat3 mat;
  // A rotation that swaps x and y and negates z, so a matrix left at identity fails the
  // comparison.
  mat.r[0].Set(0.0f, 1.0f, 0.0f);
  mat.r[1].Set(1.0f, 0.0f, 0.0f);
  mat.r[2].Set(0.0f, 0.0f, -1.0f);
  saved->SetFlag(1);
  saved->SetObject(object);
  saved->SetTransform(mat, ZVec3{4.0f, -5.0f, 6.5f});
  saved->SetNear(12.0f);
  const std::vector<u8> bytes = SavedRecord(saved, SAVEBUFFER_EVENTSDATA);

  auto* loaded = static_cast<ZLWCameraClass*>(AddCamera("loaded", "ZLWCameraClass"));
  ASSERT_TRUE(LoadRecord(loaded, bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(loaded->GetFlag(), 1);
  EXPECT_EQ(loaded->GetObject(), object);
  EXPECT_EQ(loaded->GetTransformMat(), mat);
  EXPECT_VEC3_NEAR(loaded->GetTransformPos(), 4.0f, -5.0f, 6.5f, 0.0f);
  EXPECT_EQ(loaded->GetNear(), 12.0f) << "the camera's own record comes first";

  // The record is the camera's, then 1 + 4 + 36 + 12 bytes; one cut short is refused.
  std::vector<u8> cut = bytes;
  // Taking 6 bytes off leaves half of the last 12, so the loss lies in the class's own part and
  // the base camera's record is still whole.
  cut.resize(cut.size() - 6);
  EXPECT_FALSE(LoadRecord(AddCamera("cut", "ZLWCameraClass"), cut, SAVEBUFFER_EVENTSDATA));
}

}  // namespace
