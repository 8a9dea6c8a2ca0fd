// The sample scene's moving parts, run headless frame by frame over game time: the fan turns, the
// beacon goes out, the ticker scrolls its stripes, and the revolving door turns only once the camera
// stands in the volume in front of it.
#include "tools/samplescene/scene/samplesceneroutines.h"

#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zstdobjscrolltexture.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zmat3.h"
#include "platform/win/pwinkeys.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/samplescene/scene/samplescene.h"

namespace {

constexpr float FrameSeconds = 1.0f / 30.0f;

class SampleSceneRoutinesTest : public SceneLoadTest {
 protected:
  SampleSceneRoutinesTest() {
    system->SetEngineTime(0);
    EXPECT_TRUE(SampleScene::Write(dir.path()));
    LoadInOneFrame(SampleScene::Name);
    system->ClearBusyFlag();
  }

  // Runs frames of 1/30 s until the game time has gone on by the seconds.
  void RunFor(float seconds) {
    for (float passed = 0; passed < seconds; passed += FrameSeconds) {
      m_time += ZTime(FrameSeconds * 1024.0f);
      system->SetEngineTime(m_time);
      system->SetTimeDelta(FrameSeconds);
      system->SetFrameDuration(FrameSeconds);
      database->Frame(1);
      system->ClearBusyFlag();
    }
  }

  ZMat3 MatrixOf(const char* path) {
    ZGEOM* geom = Find(path);
    EXPECT_NE(geom, nullptr) << path;
    ZMat3 matrix;
    matrix.SetIdentity();
    return geom ? geom->GetNode()->GetMat() : matrix;
  }

  static bool Differ(const ZMat3& a, const ZMat3& b) {
    for (int row = 0; row < 3; ++row) {
      if ((a.r[row] - b.r[row]).Length() > 0.01f) return true;
    }
    return false;
  }

  // Holds the keys frame by frame while the camera's position answers true, at most for ten seconds.
  template <class While>
  void FlyWhile(std::initializer_list<int> keys, While condition) {
    ZGEOM* camera = Find("Hall\\Camera");
    ASSERT_NE(camera, nullptr);
    for (int frame = 0; frame < 300 && condition(camera->GetNode()->GetPos()); ++frame) {
      for (int key : keys) system->HoldKey(key);
      RunFor(FrameSeconds);
    }
    for (int key : keys) system->GetKeyRecord(key)->flags = 0;
    EXPECT_FALSE(condition(camera->GetNode()->GetPos()));
  }

  void PlaceCamera(ZVec3 at) {
    ZGEOM* camera = Find("Hall\\Camera");
    ASSERT_NE(camera, nullptr);
    camera->SetMatPos(camera->GetNode()->GetMat(), at);
  }

  ZTime m_time = 0;
};

TEST_F(SampleSceneRoutinesTest, FanTurnsAndBeaconGoesOutWithinThreeSeconds) {
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  ZGEOM* light = Find(SampleSceneRoutines::BeaconLightPath);
  ZGEOM* bulb = Find(SampleSceneRoutines::BeaconBulbPath);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(bulb, nullptr);
  ZMat3 fanAtStart = MatrixOf(SampleSceneRoutines::FanPath);
  RunFor(0.5f);
  EXPECT_FALSE(light->GetNode()->Has(ZBaseGeom::Inactive)) << "the beacon is lit at first";
  EXPECT_FALSE(bulb->GetNode()->Has(ZBaseGeom::Inactive));
  RunFor(2.5f);
  EXPECT_TRUE(Differ(MatrixOf(SampleSceneRoutines::FanPath), fanAtStart));
  EXPECT_TRUE(light->GetNode()->Has(ZBaseGeom::Inactive)) << "the beacon went out";
  EXPECT_TRUE(bulb->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_FALSE(log.Contains("KEYS")) << log.text();
}

// The scroll itself is the renderer's, which needs the loaded textures: here the routine is seen
// to name the texture that the strip's own mesh carries.
TEST_F(SampleSceneRoutinesTest, TickerScrollsTheStripesOfItsOwnMesh) {
  ZGEOM* ticker = Find(SampleSceneRoutines::TickerPath);
  ASSERT_NE(ticker, nullptr);
  auto* scroll = dynamic_cast<ZSTDOBJ_ScrollTexture*>(ticker->FindEvent("ScrollTexture"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_STREQ(scroll->GetTextureName(), "stripes");
  ZPrimControlBase* prims = GetRendererPrimControl();
  ASSERT_NE(prims, nullptr);
  u32 material = prims->FindMaterialId(ticker->GetNode()->GetPrimitive(), "*");
  EXPECT_EQ(material & ZPrimRecord::MaterialTextureMask, SampleTextureStripes);
}

TEST_F(SampleSceneRoutinesTest, DoorTurnsOnlyOnceTheCameraIsInsideItsVolume) {
  ASSERT_NE(Find(SampleSceneRoutines::DoorZonePath), nullptr);
  ZMat3 doorAtStart = MatrixOf(SampleSceneRoutines::DoorPath);
  RunFor(1.0f);
  EXPECT_FALSE(Differ(MatrixOf(SampleSceneRoutines::DoorPath), doorAtStart))
      << "still while the camera is away";
  PlaceCamera({250, 170, 120});
  RunFor(1.0f);
  EXPECT_TRUE(Differ(MatrixOf(SampleSceneRoutines::DoorPath), doorAtStart));
}

// The free camera flies from the first view into the door's volume, sliding right, then forwards.
TEST_F(SampleSceneRoutinesTest, TheFreeCameraReachesTheDoorAndStartsIt) {
  ZGEOM* camera = Find("Hall\\Camera");
  ASSERT_NE(camera, nullptr);
  auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(camera->FindEvent("MainCameraControl"));
  ASSERT_NE(control, nullptr);
  control->RequestFreeCamToggle();
  RunFor(FrameSeconds);
  ASSERT_TRUE(control->IsFreeCameraOn());
  ZMat3 doorAtStart = MatrixOf(SampleSceneRoutines::DoorPath);
  FlyWhile({VK_CONTROL, VK_RIGHT}, [](ZVec3 at) { return at.x < 250; });
  FlyWhile({VK_UP}, [](ZVec3 at) { return at.z < 150; });
  RunFor(1.0f);
  EXPECT_TRUE(Differ(MatrixOf(SampleSceneRoutines::DoorPath), doorAtStart));
}

// The main camera control sets the camera from the scene's values: they keep what the camera's own
// properties gave it.
TEST_F(SampleSceneRoutinesTest, CameraCarriesTheMainControlAndKeepsItsProjectionAndFog) {
  auto* camera = dynamic_cast<ZCAMERA*>(Find("Hall\\Camera"));
  ASSERT_NE(camera, nullptr);
  RunFor(0.1f);
  EXPECT_NE(camera->FindEvent("MainCameraControl"), nullptr);
  EXPECT_EQ(camera->GetNear(), SampleScene::CameraNear);
  EXPECT_EQ(camera->GetFar(), 6000.0f);
  EXPECT_EQ(camera->GetFogNear(), SampleRooms::CameraSky{}.fogBegin);
  EXPECT_EQ(camera->GetFogFar(), SampleRooms::CameraSky{}.fogFull);
  EXPECT_EQ(camera->GetBackColor(), 0x181C28u);
}

}  // namespace
