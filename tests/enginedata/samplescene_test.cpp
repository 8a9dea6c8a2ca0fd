// The sample scene the program starts on, loaded headless: its rooms joined by their gate, the
// lights, the camera drawn in the render window, collision, locale and animation parts, all without
// an error.
#include "tools/samplescene/samplescene.h"

#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zroom.h"
#include "tests/enginedata/scenefixture.h"

namespace {

class SampleSceneLoad : public SceneLoadTest {
 protected:
  SampleSceneLoad() {
    EXPECT_TRUE(SampleScene::Write(dir.path()));
    LoadInOneFrame(SampleScene::Name);
  }
};

TEST_F(SampleSceneLoad, LoadsWithoutErrorsIntoTwoRoomsJoinedByTheirGate) {
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  auto* hall = dynamic_cast<ZROOM*>(Find(SampleScene::HallPath));
  auto* yard = dynamic_cast<ZROOM*>(Find(SampleScene::YardPath));
  ASSERT_NE(hall, nullptr);
  ASSERT_NE(yard, nullptr);
  auto* door = dynamic_cast<ZGATE*>(hall->FindChild("Door"));
  ASSERT_NE(door, nullptr);
  auto* twin = dynamic_cast<ZGATE*>(yard->FindChild("Door"));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(door->GetTwin(), twin);
  EXPECT_EQ(hall->GetPortalCount(), 1u);
  EXPECT_EQ(yard->GetPortalCount(), 1u);
  // Each room looks through its portal only when its gate faces into it: the hall lies at -z of the
  // door, the yard at +z.
  EXPECT_LT(door->GetWorldNormal().z, -0.99f);
  EXPECT_GT(twin->GetWorldNormal().z, 0.99f);
  // The shells, the crate, the pyramid and the skinned figure.
  for (const char* path : {"Hall\\Shell", "Hall\\Crate", "Hall\\Pyramid", "Yard\\Shell", "Yard\\Figure"})
    EXPECT_NE(Find(path), nullptr) << path;
}

TEST_F(SampleSceneLoad, LightsCameraCollisionAndLocaleAreInPlace) {
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  EXPECT_NE(dynamic_cast<ZOMNILIGHT*>(Find("Hall\\Lamp")), nullptr);
  EXPECT_NE(dynamic_cast<ZSPOTLIGHT*>(Find("Yard\\Spot")), nullptr);
  EXPECT_NE(dynamic_cast<ZENVIRONMENT*>(Find("Environment")), nullptr);
  auto* camera = dynamic_cast<ZCAMERA*>(Find("Hall\\Camera"));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(window->GetRootGeoms(), std::vector<ZGEOM*>{camera});
  EXPECT_TRUE(database->GetRootGroup()->HasObjectCollision());
  EXPECT_GT(database->GetObjectCollisionSize(), 16);
  EXPECT_STREQ(database->GetLocaleText("Sample", "Title"), "LarkspurWarden sample scene");
}

}  // namespace
