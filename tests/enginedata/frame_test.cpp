// The database's frame: the order of its steps with recording stand-ins for the modules, the
// end-of-frame action, the pause and the quick-save and quick-load keys, and auto exit.
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/zwindows/zwindowobject.h"
#include "platform/win/pwinkeys.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

std::vector<std::string> g_calls;

struct RecordingSound : ZDllSoundWintel {
  void ProcessSynthReplies() override { g_calls.push_back("sound replies"); }
  bool Update() override {
    g_calls.push_back("sound update");
    return true;
  }
  void UpdateSoundEvents() override { g_calls.push_back("sound events"); }
  void Pause(bool hold) override { g_calls.push_back("sound hold " + std::to_string(int(hold))); }
};

struct RecordingScripts : ZScriptDll {
  void Update() override { g_calls.push_back("scripts"); }
};

struct RecordingAction : ZPendingAction {
  void Run() override { g_calls.push_back("action"); }
};

struct RecordingWindow : ZWindowObject {
  void RenderFrame() override {
    // The busy flag is set between frames, so the two texts tell a drawing inside the frame from
    // one outside it.
    g_calls.push_back(SysInterface->GetBusyFlag() ? "render between frames" : "render");
    // The action is set while drawing because the frame drops one that was set before it began.
    if (actionToSet) SysInterface->GetEngine()->SetPendingAction(actionToSet);
  }
  ZPendingAction* actionToSet = nullptr;
};

struct RecordingDataBase : ZEngineDataBase {
  RecordingDataBase() : ZEngineDataBase("test") {}
  // The two results have opposite senses: false from SaveGame and true from LoadGame both mean
  // success.
  bool SaveGame(int slot) override {
    g_calls.push_back("save " + std::to_string(slot));
    return false;
  }
  bool LoadGame(int slot) override {
    g_calls.push_back("load " + std::to_string(slot));
    return true;
  }
  void ProcessSceneRequests(int value) override {
    g_calls.push_back("scene requests " + std::to_string(value));
    // The base still handles the requests; the override only adds the record.
    ZEngineDataBase::ProcessSceneRequests(value);
  }
};

class FrameTest : public EngineTest {
 protected:
  FrameTest() {
    g_calls.clear();
    system->InstallSound(&sound);
    // ScriptEngine is a global that points at a member of this fixture, so the destructor must
    // reset it before the member goes.
    ScriptEngine = &scripts;
    window = new RecordingWindow();
    database = new RecordingDataBase();
    system->SetEngine(database);
  }
  ~FrameTest() override {
    ScriptEngine = nullptr;
    delete window;
  }
  // One frame; the calls it made.
  std::vector<std::string> Frame(int draw = 1) {
    g_calls.clear();
    database->Frame(draw);
    return g_calls;
  }
  // Compares whole entries, so "render" does not match "render between frames".
  bool Ran(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  RecordingSound sound;
  RecordingScripts scripts;
  RecordingWindow* window;
  RecordingDataBase* database;
};

TEST_F(FrameTest, StepsRunInOrderAndTheActionAfterDrawingWithTheSoundHeld) {
  RecordingAction action;
  window->actionToSet = &action;
  // The hold must enclose the action, and the scene requests come last, after the sound is
  // released.
  EXPECT_EQ(Frame(),
            (std::vector<std::string>{"sound replies", "scripts", "render", "sound events", "sound update",
                                      "sound hold 1", "action", "sound hold 0", "scene requests 1"}));
  // Between frames the system interface carries the frame-finished mark.
  EXPECT_TRUE(system->GetBusyFlag());
  // The action ran once; the next frame has none.
  window->actionToSet = nullptr;
  EXPECT_FALSE(Ran(Frame(), "action"));
}

TEST_F(FrameTest, WithoutTheDrawFlagNothingIsDrawn) { EXPECT_FALSE(Ran(Frame(0), "render")); }

TEST_F(FrameTest, AnActionSetBeforeTheFrameIsDropped) {
  RecordingAction action;
  database->SetPendingAction(&action);
  EXPECT_FALSE(Ran(Frame(), "action"));
}

TEST_F(FrameTest, PauseTakesEffectAtTheEndOfTheFrameAndTheTimeContinuesWhereItStopped) {
  system->SetGameTicks(100);
  system->PressKey(VK_PAUSE);
  EXPECT_TRUE(Ran(Frame(), "scripts"));  // the frame in which Pause went down still runs scripts
  EXPECT_TRUE(database->IsPaused());
  EXPECT_EQ(database->GetPauseStart(), 100);
  EXPECT_FALSE(Ran(Frame(), "scripts"));

  // The pause began at tick 100 and ends at 600, so the offset becomes 100 - 600 = -500.
  system->SetGameTicks(600);
  system->PressKey(VK_PAUSE);
  // The release, like the pause, is applied at the end of the frame, so scripts are still skipped
  // in this one.
  EXPECT_FALSE(Ran(Frame(), "scripts"));
  EXPECT_FALSE(database->IsPaused());
  // 500 ticks of pause come off the engine time.
  EXPECT_EQ(system->GetTimeOffset(), -500);
  EXPECT_TRUE(Ran(Frame(), "scripts"));
}

TEST_F(FrameTest, PauseAskedForAndCancelledInOneFrameChangesNothing) {
  // Both calls come before the frame ends, where the request is acted on, so no pause starts and
  // no time is taken off.
  database->SetPaused(true);
  database->SetPaused(false);
  Frame();
  EXPECT_FALSE(database->IsPaused());
  EXPECT_EQ(system->GetTimeOffset(), 0);
}

TEST_F(FrameTest, QuickSaveAndLoadNeedControl) {
  system->PressKey('S');
  EXPECT_FALSE(Ran(Frame(), "save 1"));
  system->PressKey('S');
  system->HoldKey(VK_CONTROL);
  EXPECT_TRUE(Ran(Frame(), "save 1"));
  // Control is not pressed again: the down mark from HoldKey outlasts the frame, while the press
  // of S does not, so only the load runs.
  system->PressKey('L');
  std::vector<std::string> calls = Frame();
  EXPECT_TRUE(Ran(calls, "load 1"));
  EXPECT_FALSE(Ran(calls, "save 1"));
}

TEST_F(FrameTest, AutoExitEndsTheRunOncePastItsTime) {
  system->SetAutoExitTime(1.5f);
  // Game ticks are 1/1024 s, so 1.5 s is 1536 ticks. Exactly 1536 does not end the run yet; 1537
  // is the first tick past the limit.
  system->SetGameTicks(1536);
  Frame();
  EXPECT_FALSE(system->IsQuitRequested());
  system->SetGameTicks(1537);
  // Capturing starts after the first frame, so the text compared is what the second frame alone
  // prints.
  testing::internal::CaptureStdout();
  Frame();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nAutoExit OK!\n");
  EXPECT_TRUE(system->IsQuitRequested());
  // The time is set back to 0 once it has fired, so the exit is not asked for again.
  EXPECT_EQ(system->GetAutoExitTime(), 0.0f);
  EXPECT_TRUE(log.Contains("AutoExit OK!"));
}

}  // namespace
