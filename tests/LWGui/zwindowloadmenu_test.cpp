// The load menu's screens, the load-error window and the loading screen in the front end's scene,
// on profile files in a temporary documents folder.
#include "LWGui/zwindowloadmenu.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "tests/LWGui/frontendtestsupport.h"

// A window routine that records the names of the messages it hears.
class ZWINDOW_HeardProbe : public ZRoutineBase {
 public:
  // Only this one message is kept, by name, so the size of `heard` counts how often the last level
  // was enabled; other messages pass through and leave no trace.
  int OnMessage(u16 message, uword) override {
    if (message == EngineMessageId("Msg_EnableLastLevel")) heard.push_back("Msg_EnableLastLevel");
    return 0;
  }
  std::vector<std::string> heard;
};

ZROUT_CLASSINFO(ZWINDOW_HeardProbe, "HeardProbe", "ZWINDOW", 1, 32);

namespace {

// Tests write their profile files before OpenAndList, because the list is built from the folder
// when the menu opens. `window` is the object the menu routine is attached to, and the commands
// and keys are sent to it, not to the routine.
class LoadMenuTest : public FrontEndTest {
 protected:
  void Build(s32 type = ZWINDOW_LoadMenu::TypeLoad) {
    menu = MakeLoadMenu(type);
    window = static_cast<ZWINDOW*>(menu->GetAttachedGeom());
  }
  // Opens the menu and waits until its profiles are listed (or its message shows).
  void OpenAndList() {
    Open(window);
    // The listing is an operation that opening the menu starts, so it has to be driven to its end
    // here before the frames that follow can show its result.
    RunOperation(menu);
    Run(64);
  }
  ZGEOM* Content(const char* path) {
    return Find(window, (std::string("Overlay/WindowContent/") + path).c_str());
  }
  ZGEOM* Focus() { return windows->GetFocus(); }
  // The run of 16 is the step used elsewhere as one frame. It is short enough that a test can
  // still read the operation which the answer has started.
  void Button(u32 code) { Command(window, code, 16); }

  ZWINDOW_LoadMenu* menu = nullptr;
  ZWINDOW* window = nullptr;
};

TEST_F(LoadMenuTest, OneProfileHidesTheArrowsAndFocusesTheActivateButton) {
  WriteProfile("Kim.dat", "Kim", 1, "C03A", 4);
  Build();
  OpenAndList();
  ASSERT_EQ(menu->GetProfileCount(), 1);
  EXPECT_TRUE(Hidden(Content("Buttons/ArrowLeft")));
  EXPECT_TRUE(Hidden(Content("Buttons/ArrowRight")));
  // With a single profile there is nothing to step through, so the focus goes to the activate
  // button, and its missing upper neighbour keeps the arrow keys from leading back to the profile
  // button.
  EXPECT_EQ(Focus(), Content("Buttons/ActivateButton"));
  EXPECT_EQ(AsControl(Content("Buttons/ActivateButton"))->GetNeighbour(ZCONTROL::NEIGHBOUR_UP), nullptr);
  // The button moves to 0 when the arrows are hidden; with several profiles it stands at
  // ProfileButtonX, as the next test checks.
  EXPECT_EQ(Content("Buttons/Profile")->GetNode()->GetPos().x, 0.0f);
  EXPECT_EQ(TextOf(Content("SaveGameNumber")), "Profile 1 of 1");
  EXPECT_EQ(TextOf(Content("Buttons/Profile")), "Kim");
  EXPECT_EQ(TextOf(Content("Profile/InfoDifficulty")), "Easy");
  EXPECT_EQ(TextOf(Content("Profile/InfoZone")), "Hills, Autumn");
  EXPECT_EQ(TextOf(Content("Profile/InfoCharisma")), "4");
  EXPECT_TRUE(Hidden(Content("Profile/HelpGameComplete")));
}

TEST_F(LoadMenuTest, LeftAndRightWrapAroundThreeProfiles) {
  for (const char* name : {"Ann", "Bo", "Cy"}) WriteProfile(std::string(name) + ".dat", name);
  Build();
  OpenAndList();
  ASSERT_EQ(menu->GetProfileCount(), 3);
  EXPECT_FALSE(Hidden(Content("Buttons/ArrowRight")));
  // With more than one profile the focus starts on the profile button instead of the activate
  // button, so left and right change the profile at once.
  EXPECT_EQ(Focus(), Content("Buttons/Profile"));
  EXPECT_EQ(Content("Buttons/Profile")->GetNode()->GetPos().x, ZWINDOW_LoadMenu::ProfileButtonX);
  std::vector<int> seen;
  // The index starts at 0: right gives 1, then 2, then wraps past the last profile to 0, and left
  // from 0 wraps back to 2. The text counts from one, so index 2 of three reads "Profile 3 of 3".
  for (u32 key : {WINKEY_RIGHT, WINKEY_RIGHT, WINKEY_RIGHT, WINKEY_LEFT}) {
    KeyDown(window, key);
    seen.push_back(menu->GetProfileIndex());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 2}));
  EXPECT_EQ(TextOf(Content("SaveGameNumber")), "Profile 3 of 3");
}

struct ContinueRow {
  // The zone code stored in the profile file, which need not be the level that Continue loads.
  const char* resumeZone;
  const char* nextLevel;
};

class ContinueTest : public LoadMenuTest, public ::testing::WithParamInterface<ContinueRow> {};

TEST_P(ContinueTest, ContinueStartsTheLevelOfTheResumeZone) {
  WriteProfile("Kim.dat", "Kim", 1, GetParam().resumeZone);
  // Only the expected level gets a scene. A Continue that chose another level would find no scene
  // for it, show the unknown-zone message and leave the next level's name empty.
  WriteZoneScene(GetParam().nextLevel);
  Build();
  OpenAndList();
  Command(window, ZWINDOW_LoadMenu::CommandContinue);
  EXPECT_STREQ(controller->GetNextLevelName(), GetParam().nextLevel);
  EXPECT_STREQ(controller->GetProfile()->GetFileName(), "Kim.dat");
  EXPECT_TRUE(menu->IsLevelChangePending());
}

// The stored code is not simply passed on: C08B leads on to C09R, C06B and C03A stay in their zone
// but change the last letter (C06A, C03R), and C08R and C01A are kept as they are.
INSTANTIATE_TEST_SUITE_P(Zones, ContinueTest,
                         ::testing::Values(ContinueRow{"C08B", "C09R"}, ContinueRow{"C08R", "C08R"},
                                           ContinueRow{"C06B", "C06A"}, ContinueRow{"C01A", "C01A"},
                                           ContinueRow{"C03A", "C03R"}));

// A zone the game does not have (a code of no zone, or a zone whose scene the project lacks) is said
// in the menu's message, and the menu stays with the profile: nothing is asked for.
class ContinueUnknownZoneTest : public LoadMenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContinueUnknownZoneTest, IsSaidAndNothingIsAskedFor) {
  WriteProfile("Kim.dat", "Kim", 1, GetParam());
  // One valid scene exists, so a refusal is about the profile's own zone and not about a project
  // without scenes.
  WriteZoneScene("C03R");
  Build();
  OpenAndList();
  Command(window, ZWINDOW_LoadMenu::CommandContinue);
  EXPECT_FALSE(menu->IsLevelChangePending());
  EXPECT_STREQ(controller->GetNextLevelName(), "");
  // The message ends with the code just as the file holds it, even when it is malformed, so the
  // player sees what was stored.
  EXPECT_EQ(Message(window), std::string("UnknownZone ") + GetParam());
  EXPECT_TRUE(menu->IsFileMessageShown());
  Button(CFileWindow::CommandButton1);
  EXPECT_FALSE(menu->IsFileMessageShown());
  EXPECT_EQ(TextOf(Content("Buttons/Profile")), "Kim");
}

// "C0qA" has a letter where the zone's digit belongs and "C0" is too short, while "C05A" is well
// formed but has no scene here, since only C03R was written.
INSTANTIATE_TEST_SUITE_P(Zones, ContinueUnknownZoneTest, ::testing::Values("C0qA", "C05A", "C0"));

// Auto-save off: Continue leads to the scene's warning window; a front end without one starts the
// level as with auto-save on rather than closing the menu on nothing.
class ContinueAutoSaveOffTest : public LoadMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ContinueAutoSaveOffTest, ContinueWarnsThroughTheScenesWarningElseStartsTheLevel) {
  const bool hasWarning = GetParam();
  WriteProfile("Kim.dat", "Kim", 1, "C03A");
  WriteZoneScene("C03R");
  ZWINDOW* warning = hasWarning ? AddMenuWindow("AutoSaveDisabledWarning") : nullptr;
  Build();
  OpenAndList();
  // The switch is static on CBaseWindow, so it applies to whichever window is asked. It is turned
  // off after the listing and before Continue, the step that depends on it.
  CBaseWindow::SetAutoSaveEnabled(false);
  Command(window, ZWINDOW_LoadMenu::CommandContinue, 2048);
  // The two outcomes exclude each other: with a warning window the level is not yet asked for, and
  // without one the level change is already pending.
  EXPECT_EQ(menu->IsLevelChangePending(), !hasWarning);
  if (hasWarning) {
    ASSERT_FALSE(windows->GetWindowStack().empty());
    EXPECT_EQ(windows->GetWindowStack().back(), ZGEOM::RefOf(warning));
  }
}

INSTANTIATE_TEST_SUITE_P(WarningWindow, ContinueAutoSaveOffTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // These names replace the plain indexes in the test's name; the test
                           // framework needs them to be unique and made of letters, digits or
                           // underscores.
                           return std::string(info.param ? "InTheScene" : "Missing");
                         });

class CompletedGameTest : public LoadMenuTest, public ::testing::WithParamInterface<s32> {};

// The last argument of WriteProfile marks the game as completed. That outweighs the stored zone
// C08E: Continue opens the completed-zone window and no level change is started.
TEST_P(CompletedGameTest, ACompletedGameContinuesToTheCompletedZoneMenu) {
  const s32 difficulty = GetParam();
  WriteProfile("Kim.dat", "Kim", difficulty, "C08E", 4, true);
  ZWINDOW* completed = AddMenuWindow("ZoneMenuCompleted");
  // The probe is attached to the completed window itself and before Continue, so it hears what the
  // load menu sends there.
  auto* probe = static_cast<ZWINDOW_HeardProbe*>(completed->CreateEvent("ZWINDOW_HeardProbe", 0));
  Build();
  OpenAndList();
  EXPECT_FALSE(Hidden(Content("Profile/HelpGameComplete")));
  EXPECT_TRUE(Hidden(Content("Profile/InfoZone")));
  Command(window, ZWINDOW_LoadMenu::CommandContinue);
  // Difficulties 2 and 3 send the message that enables the last level exactly once, and 0 and 1
  // send nothing; the window opens in all four cases.
  const bool hard = difficulty >= 2;
  EXPECT_EQ(probe->heard.size(), hard ? 1u : 0u);
  EXPECT_FALSE(menu->IsLevelChangePending());
  ASSERT_FALSE(windows->GetWindowStack().empty());
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(completed));
}

INSTANTIATE_TEST_SUITE_P(Difficulties, CompletedGameTest, ::testing::Values(0, 1, 2, 3));

TEST_F(LoadMenuTest, ADamagedFileOffersRetryAndRemovalWhichDeletesJustIt) {
  WriteProfile("Ann.dat", "Ann");
  WriteProfile("Bo.dat", "Bo");
  // The name and folder match those of a real profile, so the menu tries to read the file and
  // fails on its contents.
  home.Write("Documents/Warden/Profiles/Bad.dat", "not a profile");
  Build();
  OpenAndList();
  EXPECT_EQ(menu->GetMessageIndex(), 17);
  EXPECT_EQ(Message(window), "LoadError \n\n CorruptedData2 Bad.dat");
  EXPECT_EQ(TextOf(Find(window, "Overlay/FileButtons/Button1")), "RetryLoading");
  Button(CFileWindow::CommandButton1);  // retry: the same file is damaged again
  // A retry starts the loading again as a new operation. It must be run to its end before the
  // index is read, or the 17 of the first attempt could be mistaken for the result of the second.
  RunOperation(menu);
  EXPECT_EQ(menu->GetMessageIndex(), 17);
  Button(CFileWindow::CommandButton2);
  // The removal leads to further work, a new listing among it. Each round completes the operation
  // in progress and then runs frames so that the menu can go on to the next one.
  for (int i = 0; i < 3; ++i) RunOperation(menu), Run(64);
  EXPECT_FALSE(ProfileExists("Bad.dat"));
  EXPECT_TRUE(ProfileExists("Ann.dat"));
  EXPECT_TRUE(ProfileExists("Bo.dat"));
  EXPECT_EQ(menu->GetProfileCount(), 2);
  EXPECT_FALSE(menu->IsFileMessageShown());
}

TEST_F(LoadMenuTest, DeleteAsksFirstAndListsTheRest) {
  WriteProfile("Ann.dat", "Ann");
  WriteProfile("Bo.dat", "Bo");
  Build();
  OpenAndList();
  // The name is read from the menu instead of being assumed, so the test does not depend on the
  // order in which the two files are listed. The files are named after their players, so it also
  // gives the file name.
  const std::string chosen = TextOf(Content("Buttons/Profile"));
  Command(window, ZWINDOW_LoadMenu::CommandDelete);
  EXPECT_EQ(Message(window), "DeleteConfirmation " + chosen);
  // The menu's own buttons are hidden while the question is up, which leaves the message's buttons
  // as the ones to press.
  EXPECT_TRUE(Hidden(Content("Buttons")));
  Button(CFileWindow::CommandButton1);  // no
  EXPECT_FALSE(menu->IsFileMessageShown());
  EXPECT_TRUE(ProfileExists(chosen + ".dat"));
  Command(window, ZWINDOW_LoadMenu::CommandDelete);
  Button(CFileWindow::CommandButton2);  // yes
  for (int i = 0; i < 2; ++i) RunOperation(menu), Run(64);
  EXPECT_FALSE(ProfileExists(chosen + ".dat"));
  EXPECT_EQ(menu->GetProfileCount(), 1);
  // One profile is left, so the menu falls back to the layout for a single profile, with the focus
  // on the activate button.
  EXPECT_EQ(Focus(), Content("Buttons/ActivateButton"));
}

// Back (Escape) answers a question that offers "No" with it; with no question up it is the menu's.
TEST_F(LoadMenuTest, BackAnswersTheDeleteQuestionWithNo) {
  WriteProfile("Ann.dat", "Ann");
  Build();
  OpenAndList();
  Command(window, ZWINDOW_LoadMenu::CommandDelete);
  ASSERT_TRUE(menu->IsFileMessageShown());
  KeyDown(window, CBaseWindow::KeyBack);
  EXPECT_FALSE(menu->IsFileMessageShown());
  EXPECT_TRUE(ProfileExists("Ann.dat"));
  // Idle shows that the answer started no deletion; the file check alone could pass while a
  // deletion was still waiting to run.
  EXPECT_EQ(menu->GetCurrentOperation(), CFileWindow::Idle);
}

struct QuickSaveRow {
  bool levelHasQuickSave;
  // The questions expected on the screen, in the order in which they are asked.
  std::vector<std::string> messages;
};

class QuickSaveTest : public LoadMenuTest, public ::testing::WithParamInterface<QuickSaveRow> {};

TEST_P(QuickSaveTest, AQuickSaveOverAnotherAsksTwice) {
  Build(ZWINDOW_LoadMenu::TypeQuickSave);
  // The variable is global and is written for both rows, with 0 as well as 1, so a value left by
  // an earlier test cannot decide the outcome. It is set before the window opens, ahead of
  // everything that may read it.
  GlobalCom.SetLongTyped("SaveGameOnThisLevel", GetParam().levelHasQuickSave ? 1 : 0, COMTYPE_LONG);
  Open(window);
  // The quick-save question is up as soon as the window opens; no profiles are listed first, so
  // plain Open is enough here.
  std::vector<std::string> shown{Message(window)};
  Button(CFileWindow::CommandButton2);
  if (GetParam().levelHasQuickSave) {
    shown.push_back(Message(window));
    EXPECT_EQ(menu->GetCurrentOperation(), CFileWindow::Idle) << "nothing saved before the second answer";
    Button(CFileWindow::CommandButton2);
  }
  // Comparing the whole list checks the number and the order of the questions: one without an
  // earlier quick save on this level, two with one.
  EXPECT_EQ(shown, GetParam().messages);
  EXPECT_EQ(menu->GetCurrentOperation(), ZLWSaveDevicePC::CommandQuickSave);
}

INSTANTIATE_TEST_SUITE_P(Levels, QuickSaveTest,
                         ::testing::Values(QuickSaveRow{false, {"SaveConfirmationQuick"}},
                                           QuickSaveRow{
                                               true, {"SaveConfirmationQuick", "SaveConfirmationQuick2"}}));

TEST_F(LoadMenuTest, TheAutoSaveScreensPublishThemselvesAndHideTheirContent) {
  Build(ZWINDOW_LoadMenu::TypeAutoSave);
  // Starting from 0 makes a variable that was never published fail the comparison. The scene
  // variable is a signed long, hence the cast before it is compared with the window's reference.
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("AutoSaveWindow", &published);
  EXPECT_EQ(u32(published), Ref(window));
  EXPECT_TRUE(Hidden(Find(window, "Overlay/WindowContent")));
}

// The load-error window ---------------------------------------------------------------------------------

struct LoadErrorRow {
  s32 status;
  std::string message;
};

class LoadErrorTest : public FrontEndTest, public ::testing::WithParamInterface<LoadErrorRow> {};

TEST_P(LoadErrorTest, TheStatusShowsOnceOpenAndOkGoesBackToTheGameMenu) {
  ZWINDOW* gameMenu = AddMenuWindow("rGameMenu");
  ZWINDOW* window = AddMenuWindow("LoadError");
  AddFileObjects(window);
  auto* error = static_cast<ZWINDOW_LoadError*>(AttachRoutine(window, "ZWINDOW_LoadError", {}));
  s32 status = GetParam().status;
  // The record carries the address of `status`, so the variable has to stay alive until the
  // message has been sent.
  ZMsgRecord<s32> record(&status);
  window->SendMessage(window, EngineMessageId("Msg_SetFileStatus"), record.Data());
  window->SendMessage(window, EngineMessageId("Msg_SetFileStatus"), 0);  // no record: ignored
  // Read after both messages, this proves that the one without a record left the first status in
  // place.
  EXPECT_EQ(error->GetFileStatus(), GetParam().status);
  Open(window);
  EXPECT_EQ(Message(window), GetParam().message);
  Command(window, CFileWindow::CommandButton3);
  // The stack is checked first because back() on an empty one is undefined, and an ASSERT ends the
  // test before that line is reached.
  ASSERT_FALSE(windows->GetWindowStack().empty());
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(gameMenu));
  EXPECT_EQ(windows->GetWindowStack().size(), 1u) << "the error window is popped first";
}

// Statuses 10 and 17 share one text, and values without a text of their own, 99 and the negative
// -1, fall back to "UnknownError".
INSTANTIATE_TEST_SUITE_P(Statuses, LoadErrorTest,
                         ::testing::Values(LoadErrorRow{10, "LoadError"}, LoadErrorRow{17, "LoadError"},
                                           LoadErrorRow{99, "UnknownError"},
                                           LoadErrorRow{-1, "UnknownError"}));

// The loading screen ----------------------------------------------------------------------------------

class LoadScreenTest : public FrontEndTest {
 protected:
  // The picture's group is created beside the loading screen, not under it, and before the routine
  // is attached; it is the routine that moves it below the screen. The scene to load is passed as
  // the routine's last argument. Without a bar object the routine uses a built-in position for the
  // bar.
  ZWINGROUP_LoadScreen* Build(bool withBar) {
    ZGEOM* group = Add("LoadScreen", "ZWINGROUP", windows);
    ZGEOM* objects = Add("LoadObjects", "ZWINGROUP", windows);
    if (withBar) Add("LoadBar", "ZWINOBJ", objects)->SetPos({100.0f, 200.0f, 0.0f});
    // The line breaks and the indent are there on purpose: the screen is expected to join them
    // into the single line "Fetching the maps".
    info = AddLabel("LoadInfo1", objects, "Fetching\n  the\nmaps");
    return static_cast<ZWINGROUP_LoadScreen*>(
        AttachRoutine(group, "ZWINGROUP_LoadScreen", {}, {}, "Singleplayer\\C02A\\Loader"));
  }
  ZCHAROBJ* info = nullptr;
};

TEST_F(LoadScreenTest, TheSceneIsRequestedOnceOnTheThirdFrame) {
  ZWINGROUP_LoadScreen* screenRoutine = Build(false);
  EXPECT_EQ(screenRoutine->GetAttachedGeom(), Find(windows, "LoadScreen"));
  EXPECT_NE(Find(windows, "LoadScreen/LoadObjects"), nullptr) << "the picture joins the screen";
  database->SetPausedNow(true);  // the screen held the engine; its frames go on
  std::vector<size_t> requests;
  for (int frame = 0; frame < 5; ++frame) {
    Run(16);
    // The list only grows, so its size after each frame shows both when the request is made and
    // that it is not repeated: 0, 0, then 1 from the third frame on.
    requests.push_back(database->SceneList().size());
  }
  EXPECT_EQ(requests, (std::vector<size_t>{0, 0, 1, 1, 1}));
  EXPECT_EQ(database->SceneList(), (std::vector<std::string>{"push Singleplayer\\C02A\\Loader"}));
  EXPECT_EQ(TextOf(info), "Fetching the maps");
  // The bar at (64, 139) of the 640 x 448 picture centred on 640 x 480.
  const float* rect = SysInterface->GetLoadBarRect();
  // The picture lies (480 - 448) / 2 = 16 below the top. Across, 0 + 64 + 4 = 68; down, 16 + 448 -
  // 139 - 11 = 314. Each is divided by the screen's size, so the rectangle holds fractions and not
  // pixels.
  EXPECT_FLOAT_EQ(rect[0], 68.0f / 640.0f);
  EXPECT_FLOAT_EQ(rect[1], 314.0f / 480.0f);
  EXPECT_FLOAT_EQ(rect[2], 214.0f / 640.0f);
  EXPECT_FLOAT_EQ(rect[3], 7.0f / 480.0f);
}

TEST_F(LoadScreenTest, ThePictureIsCentredAndItsBarGivesTheRectangle) {
  screen->SetSize(800, 600);
  ZWINGROUP_LoadScreen* screenRoutine = Build(true);
  // The margins are half of what the picture leaves free: (800 - 640) / 2 = 80 across and (600 -
  // 448) / 2 = 76 down.
  EXPECT_EQ(Find(windows, "LoadScreen/LoadObjects")->GetNode()->GetPos().x, 80.0f);
  EXPECT_EQ(Find(windows, "LoadScreen/LoadObjects")->GetNode()->GetPos().y, 76.0f);
  const float* rect = screenRoutine->GetLoadBarRect();
  EXPECT_FLOAT_EQ(rect[0], (80.0f + 100.0f + 4.0f) / 800.0f);
  // The bar's y counts upwards from the picture's lower edge while the rectangle counts down from
  // the top, so 200 is subtracted from the height: 76 + 448 - 200 - 11 = 313, over 600.
  EXPECT_FLOAT_EQ(rect[1], (76.0f + 448.0f - 200.0f - 11.0f) / 600.0f);
}

}  // namespace
