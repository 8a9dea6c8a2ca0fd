// The main loop: engine start and shutdown, the frame's order, restarts, the ways a run ends, the
// renderer choice and the screenshot key.
#include <SDL.h>

#include <csignal>

#include "LWInterfaces/zprojectif.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/enginedata/zenginemodule.h"
#include "platform/win/pwinkeys.h"
#include "tests/system/systemfixture.h"

namespace {

// Copies the events logged since an earlier point. Tests save g_events.size() before the step they
// examine and pass it here, which leaves start-up events out; if nothing was logged since, the
// result is empty.
std::vector<std::string> EventsFrom(size_t first) {
  return std::vector<std::string>(g_events.begin() + long(first), g_events.end());
}

}  // namespace

// The window object is created before the engine starts, because it has to be registered by then
// to hear of the start.
TEST_F(SystemTest, EngineStartBringsUpModulesAndKeepsInputDevices) {
  new RecordingWindowObject();
  StartEngine();
  EXPECT_TRUE(system->IsEngineInitialised());
  EXPECT_TRUE(log.Contains("Starting engine, Commandline=\"-o \"DrawDll RenderD3D.dll\"\""));
  ASSERT_NE(system->GetEngine(), nullptr);
  ASSERT_NE(system->GetRenderer(), nullptr);
  EXPECT_STREQ(system->GetRenderer()->GetModuleName(), "RenderD3D.dll");
  // The sound module comes from its factory and, on the dummy audio driver, installs DirectSound.
  auto* sound = dynamic_cast<ZDllSoundWintel*>(system->GetSoundModule());
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(sound->GetSynth(), nullptr);
  EXPECT_TRUE(log.Contains("Synth: Name Direct Sound (id=DirectSound)"));
  EXPECT_EQ(system->GetCyclesPerSecond(), 1e9f);
  // The devices are taken again, never released, and the first window object hears of the start.
  std::vector<std::string> start(g_events.begin(), g_events.begin() + 3);
  EXPECT_EQ(start, (std::vector<std::string>{"input unacquire", "input acquire", "window start"}));
  // Searches the whole log and not just its first three entries, so a release at any point of the
  // start fails the test.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "input release"), 0);
}

TEST_F(SystemTest, OneFrameRunsInOrder) {
  new RecordingWindowObject();
  StartEngine();
  // Swapping in the recording database makes its Frame call visible in the event log.
  system->SetEngine(new RecordingDataBase());
  size_t first = g_events.size();
  // The second argument reaches the database as its draw value, hence "database frame 0" below;
  // steps called with 1 log "database frame 1".
  ASSERT_TRUE(system->EngineStep(1, 0));
  EXPECT_EQ(EventsFrom(first), (std::vector<std::string>{"input update", "mouse", "database frame 0"}));
  EXPECT_GT(system->GetEngineTime(), 0);
}

TEST_F(SystemTest, ShutdownReleasesEverythingInOrder) {
  new RecordingWindowObject();
  StartEngine();
  system->CreateScriptEngine();
  // Without this check, the null test after the shutdown would also pass if the script layer had
  // never been created.
  ASSERT_NE(ProjectInterfacePtr, nullptr);
  size_t first = g_events.size();
  system->Shutdown();
  // The system owns its window objects: it tells them of the shutdown first and then deletes them,
  // so a test must not delete one itself.
  EXPECT_EQ(EventsFrom(first), (std::vector<std::string>{"window shutdown", "window deleted"}));
  EXPECT_TRUE(log.Contains("---------------------------------------------------------------"));
  EXPECT_TRUE(system->IsQuitRequested());
  EXPECT_EQ(system->GetEngine(), nullptr);
  EXPECT_EQ(system->GetRenderer(), nullptr);
  EXPECT_EQ(system->GetSoundModule(), nullptr);
  EXPECT_EQ(system->GetWindowObjects(), nullptr);
  // The game's script layer goes with the script engine.
  EXPECT_EQ(ScriptEngine, nullptr);
  EXPECT_EQ(ProjectInterfacePtr, nullptr);
}

// RestartEngine only leaves a request. One EngineStep carries out the shutdown and returns false,
// with the restart still pending and no quit requested; the following step starts the engine. The
// platform window survives both.
TEST_F(SystemTest, RestartShutsDownAndStartsAgainOnTheNextStep) {
  StartEngine();
  PWindow* window = MainWindow();
  system->RestartEngine();
  EXPECT_FALSE(system->EngineStep(1, 1));  // the restart ends this run of the engine
  EXPECT_FALSE(system->IsEngineInitialised());
  EXPECT_TRUE(system->IsRestartPending());
  EXPECT_EQ(system->GetEngine(), nullptr);
  EXPECT_TRUE(system->EngineStep(1, 1));  // and the next step starts the next one
  EXPECT_TRUE(system->IsEngineInitialised());
  EXPECT_FALSE(system->IsQuitRequested());
  EXPECT_NE(system->GetEngine(), nullptr);
  EXPECT_EQ(MainWindow(), window);
  EXPECT_EQ(Count(log.text(), "Starting engine"), 2);
}

TEST_F(SystemTest, RunMainRestartsAndEndsByAutoExit) {
  // Asks for a restart from inside the start notification. The static flag limits this to one
  // request; otherwise each start the object hears of would ask for another and the run might not
  // reach its auto exit.
  struct RestartOnce : RecordingWindowObject {
    void OnEngineStart() override {
      static bool restarted = false;
      RecordingWindowObject::OnEngineStart();
      if (!restarted) SysInterface->RestartEngine();
      restarted = true;
    }
  };
  new RestartOnce();
  system->Initialise();
  system->RunMain("-o \"DrawDll RenderD3D.dll\" -o \"AutoExit 0.5\"");
  EXPECT_EQ(Count(log.text(), "Starting engine"), 2);
  EXPECT_TRUE(log.Contains("AutoExit OK!"));
  EXPECT_FALSE(system->IsEngineInitialised());
  // Game time runs at 1024 ticks a second, so AutoExit 0.5 may not end the run before tick 512.
  EXPECT_GE(system->GetGameTicks(), 512);
}

TEST_F(SystemTest, RunMainEndsWhenTheWindowIsClosed) {
  // The test input closes the window during its third update. The count checked below must then be
  // exactly three: the loop runs no further frame after the close.
  input->closeAtUpdate = 3;
  system->Initialise();
  system->RunMain("-o \"DrawDll RenderD3D.dll\"");
  EXPECT_EQ(input->updates, 3);
  // The render window takes the close as the end of the run; the window goes with the system.
  EXPECT_TRUE(PlatformIsWindow(MainWindow()));
  EXPECT_FALSE(system->IsEngineInitialised());
}

TEST_F(SystemTest, QuitSignalEndsTheRunInOrder) {
  StartEngine();
  // raise returns once the handler has run, so the signal itself does not end the process. The
  // shutdown happens in the next EngineStep, which returns false.
  raise(SIGTERM);
  EXPECT_FALSE(system->EngineStep(1, 1));
  EXPECT_FALSE(system->IsEngineInitialised());
  EXPECT_EQ(system->GetEngine(), nullptr);
}

// Follows one pause through three steps: the one that sees the focus go, one while inactive, and
// the one that sees it return. Each returns true, since losing focus does not end the run.
TEST_F(SystemTest, LosingFocusStopsFramesAndRegainingItResumesWithoutALongFrame) {
  struct CommandSound : ZDllSoundWintel {
    void SendCommand(u32 type) override { commands.push_back(type); }
    std::vector<u32> commands;
  };
  StartEngine();
  auto* sound = new CommandSound();
  // The system owns its sound module, so the old one is deleted before its pointer is overwritten.
  delete system->m_sound;
  system->m_sound = sound;
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_TRUE(system->EngineStep(1, 1));
  EXPECT_FALSE(system->IsActive());
  EXPECT_EQ(sound->commands, std::vector<u32>{SYNTHCMD_PAUSEALLBUFFERS});
  // Taken after the step that lost the focus, so the comparison covers the inactive step alone.
  int updates = input->updates;
  ZTime time = system->GetEngineTime();
  // Thirty seconds pass on the fake clock while the program is inactive. Engine time must neither
  // move now nor catch up later.
  FakeClock::Advance(30.0);
  ASSERT_TRUE(system->EngineStep(1, 1));
  EXPECT_EQ(input->updates, updates);
  EXPECT_EQ(system->GetEngineTime(), time);

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_TRUE(system->EngineStep(1, 1));
  EXPECT_TRUE(system->IsActive());
  EXPECT_EQ(input->updates, updates + 1);
  // 1024 / 10 is 102 ticks, about a tenth of a second. Had the pause been counted, the difference
  // would be some 30 * 1024 = 30720 ticks.
  EXPECT_LT(system->GetEngineTime() - time, 1024 / 10);
}

TEST_F(SystemTest, WrappedEngineTimeReloadsTheSceneAndSkipsTheFrame) {
  // The scene requests are recorded, not carried out (the test has no scene to load); the time
  // starts again as a scene's load starts it.
  class RecordingSceneRequests : public RecordingDataBase {
   public:
    SceneRecord* PushSceneRequest(const char* name) override {
      g_events.push_back(std::string("push scene ") + name);
      return nullptr;
    }
    void PopSceneRequest() override { g_events.push_back("pop scene"); }
    // Resetting the time here is what brings m_timeOffset back to 0 and lets the second step run
    // as an ordinary frame.
    void ProcessSceneRequests(int) override { SysInterface->ResetTime(); }
  };
  StartEngine();
  auto* database = new RecordingSceneRequests();
  system->SetEngine(database);
  // Copied before the step, so the pushed name can be compared with the scene that was current
  // when the time wrapped.
  const std::string scene = database->GetSceneName();
  // Leaves five ticks before the largest signed 32-bit value, so the time the step adds carries it
  // past the end.
  system->m_timeOffset = 0x7FFFFFFF - 5;
  size_t first = g_events.size();
  ASSERT_TRUE(system->EngineStep(1, 1));
  // The pop comes before the push of the same name, so the scene is replaced and not stacked on
  // itself. No input update or database frame is logged, which shows that the frame was skipped.
  EXPECT_EQ(EventsFrom(first), (std::vector<std::string>{"pop scene", "push scene " + scene}));
  EXPECT_GE(system->GetEngineTime(), 0);
  EXPECT_EQ(system->m_timeOffset, 0);
  first = g_events.size();
  ASSERT_TRUE(system->EngineStep(1, 1));
  EXPECT_EQ(EventsFrom(first), (std::vector<std::string>{"input update", "database frame 1"}));
}

TEST_F(SystemTest, RendererNameIsMatchedIgnoringCase) {
  StartEngine("-o \"DrawDll rEnDeRd3d.dll\"");
  ASSERT_NE(system->GetRenderer(), nullptr);
  // The module reports its own spelling, not the one given in the option.
  EXPECT_STREQ(system->GetRenderer()->GetModuleName(), "RenderD3D.dll");
}

TEST_F(SystemTest, UnsupportedOrMissingRendererIsFatal) {
  // The threadsafe style starts the test program anew for each death test, so the child does not
  // inherit the threads' state from this process. Each StartEngine runs in its own child, which is
  // why three can follow one another here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartEngine("-o \"DrawDll RenderOpenGL.DLL\""), ::testing::ExitedWithCode(255),
              "Render 'RenderOpenGL.DLL' is not supported.");
  EXPECT_EXIT(StartEngine("-o \"DrawDll Software.dll\""), ::testing::ExitedWithCode(255),
              "Render 'Software.dll' is not supported.");
  // An option without a value counts as no renderer chosen and gets its own message, unlike a name
  // that is not known.
  EXPECT_EXIT(StartEngine("-o DrawDll"), ::testing::ExitedWithCode(255),
              "No Render is selected. Please select one.");
}

TEST_F(SystemTest, TryCatchModeEndsTheProcessOnAnException) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartEngine("-o \"DrawDll RenderD3D.dll\" -o UseTryCatchMainLoop");
        auto* database = new RecordingDataBase();
        database->throwInFrame = true;
        system->SetEngine(database);
        system->EngineStep(1, 1);
      },
      ::testing::ExitedWithCode(1), "");
}

// Uses the module directly, without starting the engine. Init creates the database and Shutdown
// removes it, but the module itself stays the caller's to delete.
TEST_F(SystemTest, EngineModuleInstallsAndRemovesTheDatabase) {
  system->SetOption("DefaultScene", "\"Levels\\Start.gms\"");
  // SetOption alone is not enough: the options have to be read before Init, which takes the scene
  // name from them. The quotes around the value are gone in the name the database reports.
  system->ReadOptions();
  ZDllBase* module = CreateEngineModule();
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->GetDllFlag());
  module->Init();
  ASSERT_NE(system->GetEngine(), nullptr);
  EXPECT_STREQ(system->GetEngine()->GetSceneName(), "Levels\\Start.gms");
  module->Shutdown();
  EXPECT_EQ(system->GetEngine(), nullptr);
  delete module;
}

// The destructors write the log, so it shows both that the modules were deleted and in which
// order. The unflagged module was added first but goes last: flagged ones are released before it.
TEST_F(SystemTest, ModuleListIsReleasedAtShutdown) {
  struct Module : ZDllBase {
    explicit Module(bool flag) : flag(flag) {}
    ~Module() override { g_events.push_back(flag ? "module flagged" : "module kept"); }
    bool GetDllFlag() override { return flag; }
    bool flag;
  };
  StartEngine();
  system->AddModule(new Module(false));
  system->AddModule(new Module(true));
  system->AddModule(new Module(true));
  size_t first = g_events.size();
  system->Shutdown();
  EXPECT_EQ(EventsFrom(first), (std::vector<std::string>{"module flagged", "module flagged", "module kept"}));
  EXPECT_TRUE(system->GetModules().empty());
}

// Screenshots -----------------------------------------------------------------------------------

TEST_F(SystemTest, ScreenshotTakesTheFirstFreeNumber) {
  TempDir dir;
  system->m_screenshotName = dir.File("pic0001.tga").c_str();
  zstring name;
  ASSERT_TRUE(system->NextScreenshotName(&name));
  EXPECT_EQ(std::string(name.c_str()), dir.File("pic0001.tga"));
  // Empty files will do, as a number counts as taken when its file exists. With 0001 to 0003
  // present the search moves on to 0004.
  for (const char* taken : {"pic0001.tga", "pic0002.tga", "pic0003.tga"}) dir.Write(taken, "");
  ASSERT_TRUE(system->NextScreenshotName(&name));
  EXPECT_EQ(std::string(name.c_str()), dir.File("pic0004.tga"));
}

TEST_F(SystemTest, ScreenshotNameWithoutFourDigitsOrFreeNumberIsRefused) {
  TempDir dir;
  zstring name;
  // Each name fails in its own way: no digits, fewer than four characters, one digit, no
  // extension, and four characters that are letters.
  for (const char* pattern : {"pic.tga", "a.tga", "ab1.tga", "noextension", "shot.tga"}) {
    SCOPED_TRACE(pattern);
    system->m_screenshotName = pattern;
    EXPECT_FALSE(system->NextScreenshotName(&name));
  }
  EXPECT_TRUE(log.Contains("WARNING: Screenshot name 'pic.tga' needs four digits before its extension"));
  // 9999 is the last number four digits can hold. Once it is taken the search fails, and does not
  // start again from 0000.
  dir.Write("s9999.tga", "");
  system->m_screenshotName = dir.File("s9999.tga").c_str();
  EXPECT_FALSE(system->NextScreenshotName(&name));
  EXPECT_TRUE(log.Contains("WARNING: No free screenshot name"));
}

TEST_F(SystemTest, ScreenshotAtFrameHandsItsFileOverAfterThatFrameOnly) {
  TempDir dir;
  StartEngine();
  new RecordingWindowObject();
  system->m_screenshotName = dir.File("pic0001.tga").c_str();
  struct Case {
    const char* value;
    int frame;
    std::string file;  // empty: none is taken
  } cases[] = {
      {"3 shot.tga", 3, "shot.tga"},
      {"2  \"my shot.jpg\" ", 2, "my shot.jpg"},
      {"1", 1, dir.File("pic0001.tga")},
      {"0 shot.tga", 0, ""},
      {"soon", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The option is set and read again for each case, which replaces the frame and file of the
    // case before.
    system->SetOption("ScreenshotAtFrame", c.value);
    system->ReadOptions();
    // PostFrame counts on from this value, so each case begins again at frame 1.
    system->m_framesThisRun = 0;
    EXPECT_EQ(system->GetScreenshotFrame(), c.frame);
    size_t first = g_events.size();
    for (int frame = 1; frame <= 4; ++frame) {
      system->PostFrame();
      bool taken = g_events.size() > first;
      // The file must appear after its frame and not earlier. For "3 shot.tga" the answers are
      // false, false, true, true; the comparison after the loop then makes sure that it was handed
      // over just once.
      EXPECT_EQ(taken, !c.file.empty() && frame >= c.frame) << "after frame " << frame;
    }
    std::vector<std::string> expected;
    if (!c.file.empty()) expected.push_back("screenshot " + c.file);
    EXPECT_EQ(EventsFrom(first), expected);
  }
  EXPECT_TRUE(log.Contains("ERROR: ScreenshotAtFrame needs a frame number from 1: 'soon'"));
}

TEST_F(SystemTest, CtrlF12HandsTheNameToTheFirstWindowObject) {
  TempDir dir;
  StartEngine();
  new RecordingWindowObject();
  system->m_screenshotName = dir.File("pic0001.tga").c_str();
  // Sets the press directly in the key record, where PostFrame reads it, so no key event or window
  // message is needed.
  system->GetKeyRecord(VK_F12)->flags |= KEYREC_PRESSED;
  system->PostFrame();  // F12 alone does nothing, and its press is spent
  system->GetKeyRecord(VK_CONTROL)->flags |= KEYREC_DOWN;
  size_t first = g_events.size();
  system->PostFrame();
  EXPECT_EQ(g_events.size(), first) << "F12 went down a frame before Control";
  // Control is still held from before, so a fresh press of F12 completes the pair.
  system->GetKeyRecord(VK_F12)->flags |= KEYREC_PRESSED;
  system->PostFrame();
  EXPECT_EQ(EventsFrom(first), std::vector<std::string>{"screenshot " + dir.File("pic0001.tga")});
  system->PostFrame();  // the press was read
  EXPECT_EQ(g_events.size(), first + 1);
}

// With "ShowEveryNthFrame 4" every frame runs, but only every fourth one is shown, besides the frame
// a screenshot is taken after (by "ScreenshotAtFrame" or Ctrl+F12) and the last frame before the
// input script ends the run. Outside a frame the picture is shown.
TEST_F(SystemTest, ShowEveryNthFrameShowsThoseAndTheFramesAScreenshotOrTheRunsEndNeeds) {
  TempDir dir;
  // The script ends the run before frame 15, which makes 14 the last frame.
  dir.Write("play.txt", "15 end\n");
  new RecordingWindowObject();
  StartEngine("-o \"DrawDll RenderD3D.dll\" -o \"ShowEveryNthFrame 4\" -o \"ScreenshotAtFrame 6 " +
              dir.File("shot.tga") + "\" -o \"InputScript " + dir.File("play.txt") + "\"");
  system->m_screenshotName = dir.File("pic0001.tga").c_str();
  // Static because a member function of a local class cannot use the automatic variables around
  // it. It outlives the test body, so it is cleared before use.
  static std::vector<int> shown;  // the frames shown from frame 2 on
  shown.clear();
  struct ShownFrames : RecordingDataBase {
    void Frame(int draw) override {
      auto* wintel = static_cast<TestSystem*>(SysInterface);
      // m_framesThisRun still counts the finished frames while Frame runs, so the frame in
      // progress is one higher.
      if (wintel->IsFrameShown()) shown.push_back(wintel->m_framesThisRun + 1);
      RecordingDataBase::Frame(draw);
    }
  };
  system->SetEngine(new ShownFrames());
  int frame = 2;
  for (;; ++frame) {
    // Control is held for frame 9 alone, so the F12 press set for that frame is the single one
    // that takes a picture.
    system->GetKeyRecord(VK_CONTROL)->flags = frame == 9 ? KEYREC_DOWN : 0;
    if (frame == 9) system->GetKeyRecord(VK_F12)->flags |= KEYREC_PRESSED;
    if (!system->EngineStep(1, 1)) break;
    EXPECT_TRUE(system->IsFrameShown());
  }
  EXPECT_EQ(frame, 15) << "frames 2 to 14 ran";
  // 4, 8 and 12 are the fourth frames, 6 is the ScreenshotAtFrame one, 9 the Ctrl+F12 one, and 14
  // the last before the end step.
  EXPECT_EQ(shown, (std::vector<int>{4, 6, 8, 9, 12, 14}));
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "screenshot " + dir.File("shot.tga")), 1);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "screenshot " + dir.File("pic0001.tga")), 1);
}
