// The level controller's demo mode: the front end's first window, the key sequence that switches
// the demo mode, the demo levels' start, and the cheats the menu switches off.
#include <gtest/gtest.h>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwcheats.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

namespace {

// Both messages of one opening, in the order they are sent. The tests compare the whole vector, so
// a missing message, an extra one or a swapped pair fails.
const std::vector<std::string> OpenedWindow{"SETWINDOWSTATUS 5", "MSG_OPENWINDOW 5"};

// Front end of recorders: opening a window shows up as messages in that window's recorder. The
// recorders and the window geom are made before the controller starts, and ClearScene takes them
// away, so a test that starts again has to make the ones it needs anew.
class DemoMenuTest : public LevelControllerTest {
 protected:
  DemoMenuTest() {
    system->CreateInputActions();
    demoStart = Recorder("DemoStart");
    gameMenu = Recorder("rGameMenu");
    credits = Recorder("CreditsMenu");
    MakeAt("StartupZWindows", "ZWINDOWS", {}, root);
  }
  ~DemoMenuTest() override {
    // This body runs before the base fixture's destructor, so the scene is taken down while the
    // input actions still exist, and these go only afterwards.
    DeleteGeoms();
    system->DeleteInputActions();
  }
  // The menu scene up to its first frame.
  ZLWLevelController* StartMenu() {
    ZLWLevelController* controller = Start("xxLW-Startup");
    controller->OnFrameUpdate();
    return controller;
  }
  LevelMessageRecorder* demoStart;
  LevelMessageRecorder* gameMenu;
  LevelMessageRecorder* credits;
};

// Three starts, each with one more condition: nothing set opens the game menu, startup parameter 6
// the credits, and a stored DemoMode of 1 the demo start. The parameter is not set again before
// the third start, and the demo start is still the window that opens.
TEST_F(DemoMenuTest, TheMenuOpensTheGameMenuTheCreditsOrTheDemoStart) {
  StartMenu();
  EXPECT_EQ(gameMenu->received, OpenedWindow);
  EXPECT_TRUE(demoStart->received.empty());
  ClearScene();

  ZEngineDataBase::SetStartupParam(6);
  credits = Recorder("CreditsMenu");
  MakeAt("StartupZWindows", "ZWINDOWS", {}, root);
  StartMenu();
  EXPECT_EQ(credits->received, OpenedWindow);
  ClearScene();

  // The flag has to be stored before the controller starts. Nobody toggles here, so a true
  // IsDemoMode can only come from the store.
  CProfileStore::PutLong("DemoMode", 1);
  demoStart = Recorder("DemoStart");
  ZLWLevelController* controller = StartMenu();
  EXPECT_EQ(demoStart->received, OpenedWindow);
  EXPECT_TRUE(controller->IsDemoMode());
}

TEST_F(DemoMenuTest, TheMenuListensForTheKeySequence) {
  StartMenu();
  ZInputActions* actions = system->GetInputActions();
  ZActionMap* map = actions->FindActionMap("DemoToggle");
  ASSERT_NE(map, nullptr);
  // The cast gives null for a missing action and for an action of another kind, so the assert
  // below covers both.
  auto* sequence = dynamic_cast<ZInputActionSequence*>(map->FindAction("ToggleDemo"));
  ASSERT_NE(sequence, nullptr);
  std::vector<std::string> steps;
  for (const ZInputActionSequence::Step& step : sequence->GetSteps())
    steps.push_back(actions->NodeNameFromIndex(step.node));
  EXPECT_EQ(steps, (std::vector<std::string>{"K_J", "K_A", "K_B", "K_U"}));
}

TEST_F(DemoMenuTest, TogglingTwiceRestoresTheModeAndEndsTheDemoLevels) {
  ZLWLevelController* controller = StartMenu();
  // Stored as 1 so that the reset by the second toggle shows.
  for (const char* name : {"DEMO2A", "DEMO7A", "DEMO9A"}) CProfileStore::PutLong(name, 1);
  // The menu's start has already opened this window. Without the clear, the recorder would hold
  // four messages at the end instead of the two of the second toggle.
  gameMenu->received.clear();
  controller->ToggleDemo();
  EXPECT_TRUE(controller->IsDemoMode());
  EXPECT_EQ(CProfileStore::GetLong("DemoMode"), 1);
  EXPECT_EQ(demoStart->received, OpenedWindow);
  controller->ToggleDemo();
  EXPECT_FALSE(controller->IsDemoMode());
  EXPECT_EQ(CProfileStore::GetLong("DemoMode"), 0);
  EXPECT_EQ(gameMenu->received, OpenedWindow);
  // The default of -1 tells a key that was reset to 0 from a key that is gone.
  for (const char* name : {"DEMO2A", "DEMO7A", "DEMO9A"})
    EXPECT_EQ(CProfileStore::GetLong(name, -1), 0) << name;
}

// With demo option 3 the toggle is refused completely: the mode stays as it was and no DemoMode
// key is written, not even with 0.
TEST_F(DemoMenuTest, DemoThreeNeverTogglesAndHidesTheDemo7AButton) {
  system->SetOption("Demo", "3");
  ZGEOM* button = MakeAt("Demo7AButton", "ZGEOM", {}, root);
  ZLWLevelController* controller = StartMenu();
  EXPECT_TRUE(button->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_EQ(data->DemoNumber, 3);
  // Compared with itself after the toggle, so the test does not depend on the mode a demo 3 starts
  // in.
  const bool before = controller->IsDemoMode();
  controller->ToggleDemo();
  EXPECT_EQ(controller->IsDemoMode(), before);
  EXPECT_FALSE(CProfileStore::Exists("DemoMode", 0));
}

TEST_F(DemoMenuTest, WithoutTheWindowSystemTheToggleDoesNothing) {
  // Takes away the StartupZWindows geom the fixture made, so this controller starts without it.
  ClearScene();
  ZLWLevelController* controller = Start("xxLW-Startup");
  controller->ToggleDemo();
  EXPECT_FALSE(controller->IsDemoMode());
  EXPECT_FALSE(CProfileStore::Exists("DemoMode", 0));
}

// Each value is first moved off its neutral setting, so the start has something to undo. Neutral
// is 1 for the time multiplier and the flymo value, which goes from 0.2 back to 1, and 0 for the
// others.
TEST_F(LevelControllerTest, TheMenuSwitchesEveryCheatOff) {
  auto* renderer = new ZRenderD3DDll();
  renderer->PushScene();
  system->InstallRenderer(renderer);
  ZRagdollPool* ragdolls = renderer->GetRagdollPool();
  ASSERT_NE(ragdolls, nullptr);
  ragdolls->SetNailgun(1.0f);
  ragdolls->SetFlymo(0.2f);
  system->SetTimeMultiplier(0.25f);
  database->SetCheatFlag(1);
  ZLWCheats::Invisible() = 1.0f;
  ZLWCheats::GodMode() = 1.0f;
  Start("xxLW-Startup");
  EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);
  EXPECT_EQ(database->GetCheatFlag(), 0);
  EXPECT_EQ(ZLWCheats::Invisible(), 0.0f);
  EXPECT_EQ(ZLWCheats::GodMode(), 0.0f);
  EXPECT_EQ(ragdolls->GetNailgun(), 0.0f);
  EXPECT_EQ(ragdolls->GetFlymo(), 1.0f);
  // The test owns the renderer. It is taken out of the system before the delete, so the system
  // keeps no pointer to a deleted object.
  system->InstallRenderer(nullptr);
  delete renderer;
}

// Demo levels --------------------------------------------------------------------------------------

TEST_F(LevelControllerTest, TheDemo7ALevelStartsWithItsHelipadDoneAndNoSewers) {
  system->SetOption("Demo", "1");
  // The recorder enters itself as an open sewer. The count of 1 is asserted first, since a count
  // of 0 after the start would otherwise prove nothing.
  Recorder("Manhole07", true);
  ASSERT_EQ(data->openSewers.count, 1);
  ZLWLevelController* controller = Start("xxLW-DEMO\\C07A");
  EXPECT_EQ(CProfileStore::GetLong("DEMO2A"), 1);
  EXPECT_EQ(CProfileStore::GetLong("DEMO7A"), 1);
  EXPECT_EQ(controller->GetMissionVar("C07B_Helipad"), 1);
  EXPECT_EQ(data->openSewers.count, 0);
  EXPECT_EQ(hud.experience, 50);
  EXPECT_EQ(hud.level, 6);
}

TEST_F(LevelControllerTest, OtherLevelsHideTheDemoButton) {
  ZGEOM* demo = MakeAt("Demo", "ZGEOM", {}, root);
  Start("xxC02A");
  EXPECT_TRUE(demo->GetNode()->Has(ZBaseGeom::Inactive));
}

// Two runs with the same gate. In the first, C08D is completed only after EVENT_START, and neither
// OnZoneCompleted nor a frame update opens the gate. In the second, the four variables stand
// before EVENT_START and the gate gets one message.
TEST_F(LevelControllerTest, TheC08EGateOpensAtTheSecondInitialisationOnly) {
  LevelMessageRecorder* gate = Recorder("8E_GATE");
  ZLWLevelController* controller = Controller("xxC08E");
  // The two events are sent by hand instead of through Start, because the mission variables have
  // to be set between them.
  controller->CallTimed(EVENT_INIT, 0, 0);
  for (const char* zone : {"C08A_Completed", "C08B_Completed", "C08C_Completed"})
    controller->SetMissionVar(zone, 1);
  controller->CallTimed(EVENT_START, 0, 0);
  EXPECT_TRUE(gate->received.empty()) << "C08D is not completed";
  controller->SetMissionVar("C08D_Completed", 1);
  controller->OnZoneCompleted();
  controller->OnFrameUpdate();
  EXPECT_TRUE(gate->received.empty());
  ClearScene();

  gate = Recorder("8E_GATE");
  controller = Controller("xxC08E");
  controller->CallTimed(EVENT_INIT, 0, 0);
  for (const char* zone : {"C08A_Completed", "C08B_Completed", "C08C_Completed", "C08D_Completed"})
    controller->SetMissionVar(zone, 1);
  controller->CallTimed(EVENT_START, 0, 0);
  EXPECT_EQ(gate->received, std::vector<std::string>{"ACTIVATE 0"});
}

}  // namespace
