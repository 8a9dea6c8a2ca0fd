// The file window in the toolkit's scene: a window with its overlay, file message, buttons and
// content, the level controller, and a save device whose answers the tests script. Frames run
// through the database's whole frame, so a deferred execute runs where the game runs it.
#include "LWGui/cfilewindow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zlwsavedevicepc.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/zwindows/winobjtestsupport.h"
#include "tests/zwindows/winsoundtestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// A device that answers as scripted and records each call: "query n" or "execute n", with the
// frame it came in and whether the sound was held.
class ScriptedDevice : public ZLWSaveDevice {
 public:
  // Answer fills this by position in braces, so the order of the three fields must match the push
  // there.
  struct Call {
    std::string what;
    int frame;
    bool soundHeld;
  };
  bool QueryCommand(s32 command, s32* status) override { return Answer("query", command, status); }
  bool ExecuteCommand(s32 command, s32* status) override { return Answer("execute", command, status); }
  s32 GetCheckStatus() override { return state; }

  // Status codes of failing calls by "query n" / "execute n"; calls not named succeed.
  std::map<std::string, s32> failures;
  std::vector<Call> calls;
  int frame = 0;
  bool soundHeld = false;
  s32 state = ZLWSaveDevice::StatusNoCheck;  // the device state the windows watch

 private:
  // The call is recorded before the script is looked up, so failing calls are in the list too. The
  // status is written only on failure: with failures["query 1"] set, QueryCommand(1) stores that
  // code and returns false, while an unnamed call returns true and leaves the caller's status as
  // it was.
  bool Answer(const char* kind, s32 command, s32* status) {
    const std::string what = std::string(kind) + " " + std::to_string(command);
    calls.push_back({what, frame, soundHeld});
    const auto failure = failures.find(what);
    if (failure == failures.end()) return true;
    *status = failure->second;
    return false;
  }
};

// The window's routine is created by class name through CreateEvent, which leaves no way to hand
// it a device. The fixture's constructor sets this pointer instead and its destructor clears it,
// so it is null between tests.
ScriptedDevice* g_device = nullptr;

// The module's pauses tell the device whether the sound is held.
class HoldingSound : public MenuSound {
 public:
  // The flag changes with each pause and resume, and Answer copies it into the call it records.
  // That copy is what shows later whether the sound was held at the moment of a call.
  void Pause(bool paused) override {
    if (g_device) g_device->soundHeld = paused;
    MenuSound::Pause(paused);
  }
};

}  // namespace

// A file window on the scripted device that records its file events with the message index.
class ZWINDOW_FileProbe : public CFileWindow {
 public:
  using CFileWindow::SetPendingOperation;
  ZLWSaveDevice* GetDevice() const override { return g_device; }
  // The message index is read before the base handler runs, because the base can take the message
  // down. Recording afterwards could store a different index from the one that was up when the
  // event came.
  void OnFileEvent(u32 code) override {
    events.push_back({code, GetMessageIndex()});
    CFileWindow::OnFileEvent(code);
  }
  std::vector<std::pair<u32, s32>> events;
};

// This stands outside the unnamed namespace with the class it registers. The fixture creates the
// routine by the name ZWINDOW_FileProbe, after ResolveClassInfos has run.
ZROUT_CLASSINFO(ZWINDOW_FileProbe, "FileProbe", "ZWINDOW", 1, 307);

namespace {

class FileWindowTest : public WinObjTest {
 protected:
  // The clock runs at 1024 ticks a second, so 16 ticks make a frame of 1/64 s.
  static constexpr s32 Step = 16;  // ticks of a frame

  // The scene is built from the outside in: engine services and the device first, then the level
  // with its controller, then the window with its children. The file routine comes last, so the
  // overlay, buttons, message and content exist by the time it gets EVENT_INIT.
  FileWindowTest() {
    ZEngineDataBase::ResolveClassInfos();
    system->SetConsole(&console);
    screen->SetSize(800, 600);
    ZLWGameData::Create();
    g_device = &device;
    system->InstallSound(&sound);
    WriteTexts();
    database->SetSceneName("xxC02A");
    ZGEOM* level = Add("Level", "ZGEOM");
    auto* controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
    controller->SetUpWithoutProperties();
    window = AddWindow("Files", windows, nullptr, windows);
    ZGEOM* overlay = Add("Overlay", "ZWINGROUP", window);
    Add("PCBackButton", "ZCONTROL", overlay);
    ZGEOM* buttons = Add("FileButtons", "ZWINGROUP", overlay);
    for (const char* name : {"Button1", "Button2", "Button3"}) {
      ZGEOM* button = Add(name, "ZBUTTON", buttons);
      AddText("Normal", "%", "ZCHAROBJ", button);
    }
    ZGEOM* message = Add("FileMessage", "ZWINGROUP", overlay);
    text = AddText("Message", "%", "ZCHAROBJ", message);
    Add("TopLine", "ZWINOBJ", message);
    Add("ButtonLine", "ZWINOBJ", message);
    ZGEOM* content = Add("WindowContent", "ZWINGROUP", overlay);
    Add("SaveDeviceInfo", "ZWINOBJ", content);
    Add("LoadBar", "ZWINOBJ", content);
    // The routine goes on the finished window and gets EVENT_INIT by hand, since no frame has run
    // yet. Children added after this point would not be there for its set-up.
    files = static_cast<ZWINDOW_FileProbe*>(window->CreateEvent("ZWINDOW_FileProbe", 0));
    files->CallTimed(EVENT_INIT, 0, 0);
  }
  // The geoms go first, while the sound, the device and the game data their routines may use are
  // still in place. The pointers to the sound, the device and the console are cleared before the
  // members behind them are destroyed, which happens after this body.
  ~FileWindowTest() override {
    system->ClearBusyFlag();
    DeleteGeoms();
    system->InstallSound(nullptr);
    g_device = nullptr;
    ZLWGameData::Destroy();
    system->SetConsole(nullptr);
  }

  // Each message text is the word "text" and its own key, so what the window shows tells which key
  // it looked up: key Saving gives "text Saving".
  void WriteTexts() {
    LocaleNode tree;
    LocaleNode& menu = tree.Node("Menu");
    LocaleNode& pc = menu.Node("FileMessages").Node("PC");
    for (const char* key : {"Saving", "SaveComplete", "SearchingForProfiles", "Loading", "LoadComplete",
                            "NoProfiles", "UnknownError", "Answer"})
      pc.Leaf(key, std::string("text ") + key);
    menu.Node("Buttons").Leaf("Ok", "OK").Leaf("Retry", "Retry");
    const std::vector<u8> bytes = tree.Bytes();
    database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  }
  // One whole frame of the database at the engine time in ticks.
  void FrameAt(s32 ticks) {
    now = ticks;
    // The count goes up before the frame runs, so a call made during the frame carries that
    // frame's number. The first frame after a start is start + 1.
    ++device.frame;
    system->SetEngineTime(ticks);
    database->Frame(0);
  }
  // Time goes on from the last frame, so tests can mix step lengths without the clock running
  // backwards.
  void Frames(int count, s32 step = Step) {
    for (int i = 0; i < count; ++i) FrameAt(now + step);
  }
  // Frames until the operation ends (at most the count).
  int RunOperation(int count = 2000, s32 step = Step) {
    int frames = 0;
    // An operation that is already idle gives 0 frames. A result equal to the count can mean that
    // the operation was still running when the limit stopped the loop.
    while (files->GetCurrentOperation() != CFileWindow::Idle && frames < count) {
      FrameAt(now + step);
      ++frames;
    }
    return frames;
  }
  // A hundred frames of 16 ticks are 1600 ticks, a little over one and a half seconds, for the
  // window to finish opening. The assertion leaves only this helper when it fails; the calling
  // test goes on, with the failure recorded.
  void Open() {
    windows->PushWindow(window);
    Frames(100);
    ASSERT_EQ(files->GetStatus(), CBaseWindow::STATUS_OPEN);
  }
  // Starts the operation as a window does inside a frame (the frame's end marks the engine busy).
  bool Start(s32 operation) {
    system->ClearBusyFlag();
    return files->StartOperation(operation);
  }
  std::string Shown() const { return text->GetText() ? text->GetText() : ""; }
  // The number runs from 1 to 3, the buttons the constructor adds. The lookups have no null check,
  // so the names here and in the constructor must stay the same.
  bool ButtonHidden(int number) {
    auto* overlay = static_cast<ZGROUP*>(window->FindChild("Overlay"));
    auto* buttons = static_cast<ZGROUP*>(overlay->FindChild("FileButtons"));
    return buttons->FindChild(("Button" + std::to_string(number)).c_str())->GetNode()->Has(ZBaseGeom::Hidden);
  }

  // The engine holds plain pointers to these three objects, so they must outlive the geoms; the
  // destructor's order depends on that.
  ZConsole console;
  ScriptedDevice device;
  HoldingSound sound;
  ZWINDOW* window = nullptr;
  ZCHAROBJ* text = nullptr;
  ZWINDOW_FileProbe* files = nullptr;
  // The clock starts at ten seconds (10 * 1024 ticks) rather than at zero, and FrameAt moves it.
  s32 now = 10240;
};

TEST_F(FileWindowTest, EveryStepLastsThreeFramesAndItsMessageTime) {
  Open();
  // Frames of two seconds: each step's three frames are longer than its message.
  ASSERT_TRUE(Start(ZLWSaveDevicePC::CommandSaveProfile));
  EXPECT_EQ(Shown(), "text Saving");
  const int start = device.frame;
  // The save takes one device call. It comes on the third frame, and the operation is idle again
  // two frames later, so the loop counts five.
  EXPECT_EQ(RunOperation(100, 2048), 5);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].what, "execute 0");
  EXPECT_EQ(device.calls[0].frame, start + 3) << "the call comes on the step's third frame";
  // There is a single event for the whole operation: code 0 for success, with the index of the
  // message that was up when it came.
  EXPECT_EQ(files->events, (std::vector<std::pair<u32, s32>>{{0u, 27}}));

  // Frames of 1/64 s: the one-second messages hold each step.
  files->events.clear();
  device.calls.clear();
  ASSERT_TRUE(Start(ZLWSaveDevicePC::CommandLoadAllProfiles));
  const s32 began = now;
  std::vector<std::string> shown{Shown()};
  std::vector<s32> changes;
  // The limit of ten seconds of engine time turns an operation that hangs into failed expectations
  // instead of an endless loop.
  while (files->GetCurrentOperation() != CFileWindow::Idle && now - began < 10 * 1024) {
    FrameAt(now + Step);
    // Only changes are stored, so the list holds the order of the messages and not one entry a
    // frame. The time beside each change is counted from the start.
    if (Shown() != shown.back()) {
      shown.push_back(Shown());
      changes.push_back(now - began);
    }
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"text SearchingForProfiles", "text Loading", "text LoadComplete"}));
  // This has to be an assertion, because the next lines index both entries and would read past the
  // end if a message were missing.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_GT(changes[0], 1024);
  EXPECT_GT(changes[1] - changes[0], 1024);
  // The last message has no change after it, so its time runs from its appearance to the frame in
  // which the operation went idle.
  EXPECT_GT(now - began - changes[1], 1024);
  EXPECT_EQ(files->events, (std::vector<std::pair<u32, s32>>{{0u, 26}}));
  // Loading takes two calls, a query and then an execute, where saving takes one.
  EXPECT_EQ(device.calls.size(), 2u);
}

TEST_F(FileWindowTest, AFailingQueryShowsItsStatusMessageInsteadOfTheNextStep) {
  Open();
  files->StatusMessage(15).messageKey = "NoProfiles";
  files->StatusMessage(15).detailKey = "";
  // An empty key leaves a button without a caption, and the window hides it. Only the third button
  // has a key here, which the checks on buttons 1 and 3 below rely on.
  files->StatusMessage(15).buttonKeys[0] = files->StatusMessage(15).buttonKeys[1] = "";
  files->StatusMessage(15).buttonKeys[2] = "Ok";
  device.failures["query 1"] = ZLWSaveDevicePC::StatusNoProfiles;
  ASSERT_TRUE(Start(ZLWSaveDevicePC::CommandLoadAllProfiles));
  std::vector<std::string> shown{Shown()};
  // 400 frames are 6400 ticks, over six seconds. A message that went away after its usual second
  // would be noticed in that time.
  for (int i = 0; i < 400; ++i) {
    FrameAt(now + Step);
    if (Shown() != shown.back()) shown.push_back(Shown());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"text SearchingForProfiles", "text NoProfiles"}));
  EXPECT_EQ(files->GetMessageIndex(), 15);
  // The two states differ on purpose: the operation is over, yet the window counts as busy for as
  // long as the message is up.
  EXPECT_EQ(files->GetCurrentOperation(), CFileWindow::Idle);
  EXPECT_TRUE(files->IsBusy()) << "the message stays up";
  EXPECT_FALSE(ButtonHidden(3));
  EXPECT_TRUE(ButtonHidden(1));
  EXPECT_EQ(device.calls.size(), 1u) << "nothing is loaded";
}

TEST_F(FileWindowTest, AStatusWithoutARecordShowsTheUnknownErrorAsAFailedWrite) {
  Open();
  device.failures["execute 3"] = ZLWSaveDevice::StatusNoCheck;  // a failed delete sets no status
  ASSERT_TRUE(Start(ZLWSaveDevicePC::CommandDeleteProfile));
  RunOperation();
  // RunOperation stops as soon as the window is idle. These 200 frames, over three seconds, show
  // that the error stays on the screen afterwards.
  Frames(200);
  EXPECT_EQ(Shown(), "text UnknownError");
  // The index is that of the record used in place of the missing one, not the status the device
  // gave.
  EXPECT_EQ(files->GetMessageIndex(), CFileWindow::UnknownStatusAs);
  EXPECT_FALSE(ButtonHidden(3));
}

TEST_F(FileWindowTest, AMessageThatNeedsAnAnswerWaitsInItsOwnOperation) {
  Open();
  // This is a reference into the window's own table, so the assignments below change what the
  // window will show.
  CFileMessage& record = files->StatusMessage(17);
  // Resetting the record first keeps settings from the window's set-up from mixing with the fields
  // the test gives.
  record = CFileMessage();
  record.messageKey = "Answer";
  record.detailKey = "";
  record.buttonKeys[0] = "Retry";
  record.buttonKeys[1] = "";
  record.buttonKeys[2] = "Ok";
  record.duration = 1.0f;
  record.needsAnswer = true;
  device.failures["execute 1"] = ZLWSaveDevicePC::StatusDamaged;
  Start(ZLWSaveDevicePC::CommandLoadAllProfiles);
  // The loop ends when the load gives way to another operation, not when everything is idle,
  // because the waiting state in between is what the next lines look at.
  for (int i = 0; i < 400 && files->GetCurrentOperation() == ZLWSaveDevicePC::CommandLoadAllProfiles; ++i)
    FrameAt(now + Step);
  EXPECT_EQ(files->GetCurrentOperation(), CFileWindow::AnswerWait);
  // The status that caused the question is kept apart from the message index, which reads
  // AwaitingAnswer in the event below.
  EXPECT_EQ(files->GetAnswerCode(), 17);
  EXPECT_EQ(Shown(), "text Answer");
  EXPECT_FALSE(ButtonHidden(1));
  // No button is pressed in this test; running the frames is enough for the base window to take
  // the message down.
  RunOperation();
  EXPECT_EQ(files->events.back(), (std::pair<u32, s32>{0u, CFileWindow::AwaitingAnswer}));
  EXPECT_FALSE(files->IsFileMessageShown()) << "the base hides an answered message";
}

TEST_F(FileWindowTest, ButtonsAnswerOnlyWhileTheWindowIsOpen) {
  // The window has not been pushed yet, so the command must leave no event behind.
  windows->SendEvent(WINEVENT_COMMAND, CFileWindow::CommandButton1, 0, window);
  EXPECT_TRUE(files->events.empty());
  Open();
  system->ClearBusyFlag();
  windows->SendEvent(WINEVENT_COMMAND, CFileWindow::CommandButton2, 0, window);
  // Button 2 reports the code 2222. No operation has run, so the message index beside it is
  // NoStatus.
  EXPECT_EQ(files->events, (std::vector<std::pair<u32, s32>>{{2222u, CFileWindow::NoStatus}}));
}

TEST_F(FileWindowTest, CloseAllWindowsLeavesAFileWindowOpen) {
  Open();
  system->ClearBusyFlag();
  window->SendMessage(window, EngineMessageId("Msg_CloseAllWindows"), 0);
  // A window that had begun to close would have had time to do so in these frames; one that stays
  // is still open and still on the stack.
  Frames(100);
  EXPECT_EQ(files->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_EQ(windows->GetWindowStack().size(), 1u);
}

TEST_F(FileWindowTest, AQuickSaveRunsAtTheEndOfTheFrameWithTheSoundHeld) {
  Open();
  ASSERT_TRUE(Start(ZLWSaveDevicePC::CommandQuickSave));
  // Directly after the start the step is already the deferred one, and the device call follows
  // when a frame runs.
  EXPECT_EQ(files->GetStep(), CFileWindow::StepDeferred);
  RunOperation();
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].what, "execute 4");
  // This is the flag as it was at the moment of the call, while the next line reads the device's
  // current one. Together they show the sound being held for the call and released after it.
  EXPECT_TRUE(device.calls[0].soundHeld);
  EXPECT_FALSE(device.soundHeld) << "and given back";
  EXPECT_EQ(files->events, (std::vector<std::pair<u32, s32>>{{0u, 30}}));
}

TEST_F(FileWindowTest, TheLevelStartsWithoutAQuickSaveAndOperationsDoNotOverlap) {
  // Starting from -1 makes the check meaningful: a 0 can only come from the global value, which
  // must therefore exist once the fixture has set the level up.
  s32 saved = -1;
  GlobalCom.GetLongValue("SaveGameOnThisLevel", &saved);
  EXPECT_EQ(saved, 0);
  Open();
  ASSERT_TRUE(Start(ZLWSaveDevicePC::CommandSaveProfile));
  EXPECT_FALSE(Start(ZLWSaveDevicePC::CommandLoadAllProfiles));
  EXPECT_FALSE(Start(-1));
  EXPECT_TRUE(files->IsBusy());
}

TEST_F(FileWindowTest, ADeviceComingBackFromTheLostStateStartsThePendingOperation) {
  Open();
  files->SetPendingOperation(ZLWSaveDevicePC::CommandLoadAllProfiles);
  device.state = ZLWSaveDevicePC::StateFolderLost;
  // The window has to see the lost state in a frame of its own, since the pending operation starts
  // on the change back from it. Without these frames the state would go straight from normal to
  // normal.
  Frames(3);
  EXPECT_EQ(files->GetCurrentOperation(), CFileWindow::Idle) << "nothing runs while the folder is lost";
  device.state = ZLWSaveDevice::StatusNoCheck;
  Frames(1);
  EXPECT_EQ(files->GetCurrentOperation(), ZLWSaveDevicePC::CommandLoadAllProfiles);
  RunOperation();
  // The load's query comes first, so the last call is its execute.
  EXPECT_EQ(device.calls.back().what, "execute 1");
}

}  // namespace
