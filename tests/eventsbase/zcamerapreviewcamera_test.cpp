// The preview camera: holding 'Y' switches the camera flag once per press, the console variables
// set their own switches, the arrow keys fly the camera (only while the debug keys are on), and the
// line test prints its costs.
#include "engine/eventsbase/zcamerapreviewcamera.h"

#include <string>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/eventsbase/animscene.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Drives the preview-camera routine by hand in a scene with one camera, "Eye": HoldFrames sets a
// key and calls OnFrameUpdate directly, and the tests then read the camera's flags, its position
// or the routine's switches. SetUp installs the console and resets the routine's shared state
// before the scene loads, so switches and speeds set in one test do not carry into the next.
// TearDown unloads the scene first and then takes the console off the system, because the console
// is a member of this fixture and is destroyed before the base class.
class PreviewCameraTest : public RoutineSceneTest {
 protected:
  void SetUp() override {
    RoutineSceneTest::SetUp();
    system->SetConsole(&console);
    ZCAMERA_PreviewCamera::ResetSharedState();
    SceneWriter scene;
    int eye = scene.Add("Eye", TypeCamera);
    scene[eye].properties = SceneWriter::Block([](DBLKWriter& w) { WriteCameraSection(w); });
    scene[eye].routines = {{"PreviewCamera", 0.0f}};
    Load(scene);
    camera = dynamic_cast<ZCAMERA*>(Find("Eye"));
    ASSERT_NE(camera, nullptr);
    preview = RoutineOf<ZCAMERA_PreviewCamera>("Eye", "PreviewCamera");
    ASSERT_NE(preview, nullptr);
  }
  void TearDown() override {
    database->UnloadScene();
    system->SetConsole(nullptr);
    RoutineSceneTest::TearDown();
  }
  void DebugKeysOn() {
    system->EnableDebugOptions();
    system->ToggleDebugKeys();
  }
  // The key is set again before each update and the input is reset after the loop, so the updates
  // see one unbroken hold. No update follows the reset: the routine learns of the release at the
  // next OnFrameUpdate.
  void HoldFrames(int key, int frames) {
    for (int i = 0; i < frames; ++i) {
      system->HoldKey(key);
      preview->OnFrameUpdate();
    }
    system->ResetInputState();
  }
  ZVec3 Position() { return camera->GetNode()->GetPos(); }

  ZConsole console;
  ZCAMERA* camera = nullptr;
  ZCAMERA_PreviewCamera* preview = nullptr;
};

TEST_F(PreviewCameraTest, HoldingYTogglesTheCameraFlagOncePerPress) {
  DebugKeysOn();
  u32 before = camera->GetCameraFlags() & ZCAMERA_PreviewCamera::ToggledCameraFlag;
  HoldFrames(ZCAMERA_PreviewCamera::ToggleKey, 5);
  EXPECT_NE(camera->GetCameraFlags() & ZCAMERA_PreviewCamera::ToggledCameraFlag, before);
  // Without this update the routine would not see the key up, and the next three frames would
  // continue the first press instead of switching the flag back.
  preview->OnFrameUpdate();  // released
  HoldFrames(ZCAMERA_PreviewCamera::ToggleKey, 3);
  EXPECT_EQ(camera->GetCameraFlags() & ZCAMERA_PreviewCamera::ToggledCameraFlag, before);
}

TEST_F(PreviewCameraTest, ConsoleVariablesSetTheirOwnSwitches) {
  EXPECT_FALSE(preview->LineTestEnabled());
  EXPECT_EQ(preview->GetLineLength(), 1000.0f);
  system->ExecuteConsoleLine("cam_coli_check_static 0");
  EXPECT_FALSE(preview->ChecksStatic());
  EXPECT_TRUE(preview->ChecksDynamic());
  system->ExecuteConsoleLine("cam_coli_check_static 1");
  system->ExecuteConsoleLine("cam_coli_check_dynamic 0");
  EXPECT_TRUE(preview->ChecksStatic());
  EXPECT_FALSE(preview->ChecksDynamic());
  system->ExecuteConsoleLine("cam_coli_len 250");
  system->ExecuteConsoleLine("cam_coli_enable 1");
  EXPECT_EQ(preview->GetLineLength(), 250.0f);
  EXPECT_TRUE(preview->LineTestEnabled());
  system->EnableDebugOptions();
  preview->OnFrameUpdate();
  bool printed = false;
  // Rows have a fixed width, so row r starts at r times the column count; a null grid skips the
  // loop and fails the check.
  const char* grid = window->GetTextGrid();
  for (int row = 0; grid && row < window->GetTextRows(); ++row)
    printed = printed || std::string(grid + row * window->GetTextColumns()).rfind("Coli cycles ", 0) == 0;
  EXPECT_TRUE(printed);
}

TEST_F(PreviewCameraTest, ArrowsFlyTheCameraOnlyWithTheDebugKeys) {
  system->SetFrameDuration(1.0f / 30.0f);  // one step of the keyboard's frame
  ZVec3 start = Position();
  HoldFrames(0x26, 2);  // Up
  EXPECT_EQ(Position(), start);
  DebugKeysOn();
  HoldFrames(0x26, 1);
  // Move speed 1.5 x 5 per frame, applied four times over, along the camera's view.
  EXPECT_NEAR((Position() - start).Length(), 30.0f, 1e-3f);
  HoldFrames(0x28, 1);  // Down goes back
  EXPECT_NEAR((Position() - start).Length(), 0.0f, 0.01f);
  // Each frame with 'W' held multiplies the speed by 1.2: 1.5, 1.8, 2.16, 2.592.
  HoldFrames('W', 3);
  EXPECT_NEAR(ZCAMERA_PreviewCamera::GetMoveSpeed(), 1.5f * 1.2f * 1.2f * 1.2f, 1e-4f);
}

}  // namespace
