// The base window in the toolkit's scene: a window system with two windows, the scan-line bars and
// a back button, the level controller and the game data, the HUD display published for player 1
// and two heroes. Frames run through the database's frame list with the engine clock set per frame.
#include "LWGui/cbasewindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWGui/lwguiwindowclasses.h"
#include "LWGui/zwinpicfadetoblack.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zwinobj.h"
#include "tests/zwindows/winobjtestsupport.h"
#include "tests/zwindows/winsoundtestsupport.h"

// A window routine that counts its back and select hooks.
class ZWINDOW_BaseProbe : public CBaseWindow {
 public:
  // Neither counter calls its base version, yet a back key still starts the closing in the tests
  // below. The closing is therefore the work of the base window around the hook, not of the hook.
  void OnBack() override { ++backs; }
  void OnSelect() override { ++selects; }
  // Frame updates without opening, as a routine that watches the level does.
  void Watch() { EnableFrameUpdates(true); }
  void OnCloseFinished() override {
    // The status is read before the base version runs, because that call can pop the window and so
    // change the status. With two windows this records 5 (parted) where a look after the frame
    // finds 3.
    closeFinished.push_back(GetStatus());
    CBaseWindow::OnCloseFinished();
  }
  // The status at each end of a closing or leaving transition.
  std::vector<int> closeFinished;
  int backs = 0;
  int selects = 0;
};

// A hero that records the names of the messages it hears.
class MenuHero : public ZPlayer {
 public:
  using ZPlayer::ZPlayer;
  // Empty overrides keep the hero's control code out of the frames the tests run, so a hero takes
  // part through its messages and control flags.
  void UpdateControl() override {}
  void ControlHook(uword, uword, uword, uword) override {}
  void* OnMessage(u32 message, uword data) override {
    // Message ids are looked up by name, and every message still goes on to ZPlayer. Recording
    // therefore changes nothing in how the hero answers.
    if (message == EngineMessageId("Msg_EnableInGameMenu")) heard.push_back("enable");
    if (message == EngineMessageId("Msg_DisableInGameMenu")) heard.push_back("disable");
    return ZPlayer::OnMessage(message, data);
  }
  std::vector<std::string> heard;
};

// The toolkit's sound module, recording the pauses it is asked for.
class PauseSound : public MenuSound {
 public:
  void Pause(bool paused) override {
    // The request is noted before it is passed on, so the list holds the requests in the order
    // they came, repeated ones included.
    pauses.push_back(paused);
    MenuSound::Pause(paused);
  }
  std::vector<bool> pauses;
};

// A control of a fixed help kind.
class PromptControl : public ZCONTROL {
 public:
  using ZCONTROL::ZCONTROL;
  // The help line asks the focused control for this kind. Kind 1 is the one that comes out as
  // "ControlPromptSelect" in the help line test.
  s32 GetPromptType() override { return kind; }
  s32 kind = 1;
};

// These registrations let the fixture make its own types by name, through CreateEvent for the
// routine and Add for the hero and the control. The last two numbers here are the priority and the
// event mask, the same pair the window class table at the end checks.
ZROUT_CLASSINFO(ZWINDOW_BaseProbe, "BaseProbe", "ZWINDOW", 1, 307);
ZGEOM_CLASSINFO(MenuHero, "ZPlayer", 0x2F0F61, 0);
ZGEOM_CLASSINFO(PromptControl, "ZCONTROL", 0x107F71, 0);

namespace {

// Shared scene for the window tests. A test calls Build first, since the helpers use the windows,
// bars and heroes it makes. Then it moves time with FrameAt or RunTo and reads the result through
// the small getters.
class BaseWindowTest : public WinObjTest {
 protected:
  static constexpr int Width = 800;
  static constexpr int Height = 600;
  // The bars' rest line and the overlay's rest position on that screen.
  static constexpr int Rest = (Height - 448) / 2 + 125;
  // For the 800 by 600 screen the bars rest at (600 - 448) / 2 + 125 = 76 + 125 = 201 and the
  // overlay at x = (800 - 640) / 2 = 80. The expected positions in the tests are built from these
  // two.
  static constexpr float RestX = (Width - 640) / 2.0f;

  BaseWindowTest() {
    // Class infos are resolved before any object is made, because Build creates its objects and
    // routines by class name.
    ZEngineDataBase::ResolveClassInfos();
    system->SetConsole(&console);
    screen->SetSize(Width, Height);
    ZLWGameData::Create();
    data = ZLWGameData::Get();
  }
  ~BaseWindowTest() override {
    // The objects go first, while the game data and the console they may use still exist. The
    // console pointer is cleared last: the console is a member here and dies before the base
    // fixture's destructor runs, so the system must not keep its address.
    DeleteGeoms();
    ZLWGameData::Destroy();
    system->SetConsole(nullptr);
  }

  // The level of the scene name, the bars, the HUD, the heroes and the two windows with their
  // routines initialised.
  void Build(const char* sceneName = "xxC02A") {
    // The scene name is set before the level controller is made and set up, so that both steps
    // find it in place. Tests pass another name to get a start-up or a multiplayer scene.
    database->SetSceneName(sceneName);
    ZGEOM* level = Add("Level", "ZGEOM");
    controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
    // A failed ASSERT leaves just the function it stands in, and needs that function to return
    // void. If it fails here, the test body still goes on after Build.
    ASSERT_NE(controller, nullptr);
    controller->SetUpWithoutProperties();
    ZGEOM* scanLines = Add("ScanLines", "ZWINGROUP", windows);
    // Each bar has a child called "ScanLines", the same name as the group around both bars.
    // Lookups therefore go down one parent at a time, as Bar does. "Buttom" is the name the
    // lookups use and has to be spelled the same everywhere.
    for (const char* name : {"Top", "Buttom"}) {
      ZGEOM* bar = Add(name, "ZWINGROUP", scanLines);
      Add("ScanLines", "ZWINOBJ", bar);
      Add("BlackSquare", "ZWINOBJ", bar);
    }
    hud = static_cast<ZOnScreenDisplay*>(Add("OSD", "ZOnScreenDisplay"));
    hud->SetMode(0);
    // The display is published as an object reference under this name in the scene's values.
    // Without the entry a window would have no display to find there, and the mode checks would
    // have nothing to show.
    database->GetSceneCom()->SetLongTyped("ObjectDrawOSD", s32(Ref(hud)), COMTYPE_GEOMREF);
    for (int i = 0; i < 2; ++i) {
      heroes[i] = static_cast<MenuHero*>(Add(i ? "Hero2" : "Hero", "MenuHero"));
      data->SetHero(i, heroes[i]);
    }
    database->GetSceneCom()->SetLongTyped("VanguardGround", s32(Ref(heroes[0])), COMTYPE_GEOMREF);
    // The windows come last because MakeWindow calls LayoutBars, which sizes and places the bars'
    // children made above.
    first = MakeWindow("First", &firstWindow);
    second = MakeWindow("Second", &secondWindow);
  }
  ZWINDOW_BaseProbe* MakeWindow(const char* name, ZWINDOW** window) {
    *window = AddWindow(name, windows, nullptr, windows);
    // Each window gets an overlay with the same two children: "Picture", whose alpha OverlayAlpha
    // reads as the state of the fade, and the back button that Activate links and the help line
    // test focuses.
    ZGEOM* overlay = Add("Overlay", "ZWINGROUP", *window);
    Add("Picture", "ZWINOBJ", overlay);
    auto* back = Add("PCBackButton", "PromptControl", overlay);
    (void)back;
    auto* routine = static_cast<ZWINDOW_BaseProbe*>((*window)->CreateEvent("ZWINDOW_BaseProbe", 0));
    // EXPECT is used because this function returns a value, and ASSERT compiles only in functions
    // that return void.
    EXPECT_NE(routine, nullptr);
    // The init event is sent by hand, so the routine is ready before a frame has run or the window
    // is pushed.
    routine->CallTimed(EVENT_INIT, 0, 0);
    routine->LayoutBars();
    return routine;
  }
  // One frame at the engine time in ticks.
  void FrameAt(s32 ticks) {
    // The fixture's own clock and the engine's are set together before the frame list runs, so the
    // next relative step starts from the time the windows last saw.
    now = ticks;
    system->SetEngineTime(ticks);
    database->RunFrameList();
  }
  // Frames every step ticks up to the time, recording each status change of the windows.
  void RunTo(s32 ticks, s32 step = 16) {
    // Stops at the last whole step that does not pass the given time. From 10240 to 11264 in steps
    // of 16 that is 64 frames, one second at 1024 ticks. A remainder smaller than a step is not
    // run, and the clock then stays short of the target.
    while (now + step <= ticks) {
      FrameAt(now + step);
      Note(first, &firstStatuses);
      Note(second, &secondStatuses);
    }
  }
  static void Note(CBaseWindow* window, std::vector<int>* statuses) {
    // Equal statuses in a row are kept once, so the expected lists name the stages and not the
    // frames spent in them. The empty check comes first because back() on an empty vector is
    // undefined. A status that begins and ends within one frame is not seen here.
    if (statuses->empty() || statuses->back() != window->GetStatus())
      statuses->push_back(window->GetStatus());
  }
  // The status records start anew from the windows' present statuses.
  void Track() {
    // Starting each list with the present status makes the expected sequences begin at the state
    // before the action, even when that action changes the status at once.
    firstStatuses = {first->GetStatus()};
    secondStatuses = {second->GetStatus()};
  }
  // Opens the first window and runs until it is open.
  void OpenFirst() {
    // One second is ample for the opening, which takes 0.4 s for the bars and 0.2 s for the
    // overlay's fade. The assert guards the tests that need an open, idle window.
    windows->PushWindow(firstWindow);
    RunTo(now + 1024);
    ASSERT_EQ(first->GetStatus(), CBaseWindow::STATUS_OPEN);
  }
  void Key(ZWINDOW* window, u32 key) { windows->SendEvent(WINEVENT_KEYDOWN, key, 0, window); }
  u8 OverlayAlpha(ZWINDOW* window) {
    auto* overlay = static_cast<ZGROUP*>(window->FindChild("Overlay"));
    return static_cast<ZWINOBJ*>(overlay->FindChild("Picture"))->GetAlpha();
  }
  float BarY(const char* name) {
    auto* scanLines = static_cast<ZGROUP*>(windows->FindChild("ScanLines"));
    return scanLines->FindChild(name)->GetNode()->GetPos().y;
  }
  size_t Stacked() { return windows->GetWindowStack().size(); }
  // The program-wide value that tells the next scene whether the screen was left black; -1 unset.
  s32 LeftOnBlack() {
    s32 value = -1;
    database->GetGlobalCom()->GetLongValue(CBaseWindow::LeftOnBlackName, &value);
    return value;
  }
  ZGROUP* Overlay(ZWINDOW* window) { return static_cast<ZGROUP*>(window->FindChild("Overlay")); }
  ZGEOM* Bar(const char* bar, const char* child) {
    auto* scanLines = static_cast<ZGROUP*>(windows->FindChild("ScanLines"));
    return static_cast<ZGROUP*>(scanLines->FindChild(bar))->FindChild(child);
  }

  ZConsole console;
  // None of these pointers owns its object. Apart from the game data, which the constructor
  // fetches, they stay null until Build fills them in.
  ZLWGameData* data = nullptr;
  ZLWLevelController* controller = nullptr;
  ZOnScreenDisplay* hud = nullptr;
  MenuHero* heroes[2] = {};
  ZWINDOW* firstWindow = nullptr;
  ZWINDOW* secondWindow = nullptr;
  ZWINDOW_BaseProbe* first = nullptr;
  ZWINDOW_BaseProbe* second = nullptr;
  // The clock starts at ten seconds: 10 * 1024 ticks.
  s32 now = 10240;
  std::vector<int> firstStatuses;
  std::vector<int> secondStatuses;
};

// Closing plays the opening backwards: the overlay fades for 0.2 s, then the bars part for 0.4 s.
// The whole is 0.6 s, or 614.4 ticks, which is why frames at 604 and 620 ticks lie on either side
// of the end.
TEST_F(BaseWindowTest, BackWithOneWindowFadesThenClosesTheBarsInSixTenthsOfASecond) {
  Build();
  OpenFirst();
  const s32 start = now;
  Key(firstWindow, CBaseWindow::KeyBack);
  EXPECT_EQ(first->backs, 1);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_CLOSING);
  EXPECT_TRUE(first->IsBusy());
  FrameAt(start + 102);  // 0.1 s: half faded, 7.5 px on to the left
  EXPECT_NEAR(OverlayAlpha(firstWindow), 127, 1);
  FrameAt(start + 307);  // 0.3 s: the bars 0.1 s into their 0.4 s
  // The bars' share of the way grows with the square of the time, and 6.25 is 1 / 0.4², so it
  // reaches 1 after 0.4 s. At 307 ticks it is 6.25 * 0.0998² = 0.0623.
  const float share = 6.25f * (307.0f / 1024.0f - 0.2f) * (307.0f / 1024.0f - 0.2f);
  // The lines are whole pixels, rounded down. The upper bar goes from 201 towards 0 and stands at
  // floor(188.49) = 188, the lower goes from 201 towards 600 and stands at floor(225.84) = 225.
  EXPECT_EQ(BarY("Top"), std::floor((1.0f - share) * Rest));
  EXPECT_EQ(BarY("Buttom"), std::floor((Height - Rest) * share + Rest));
  EXPECT_EQ(OverlayAlpha(firstWindow), 0);
  FrameAt(start + 604);  // 0.59 s: still closing
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_CLOSING);
  EXPECT_EQ(Stacked(), 1u);
  // 620 ticks is the first frame past the 614.4 of the transition. A second frame follows before
  // the window is expected to be off the stack and hidden.
  FrameAt(start + 620);
  FrameAt(start + 636);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_CLOSED);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_TRUE(firstWindow->GetNode()->Has(ZBaseGeom::Hidden));
}

// Follows a full hand-over and back. The numbers are statuses: 2 is open, 3 is a window off the
// stack, 4 is giving way, 5 is parted, and 6 is passed through on the way from parted back to
// open.
TEST_F(BaseWindowTest, WithTwoWindowsTheTopGivesWayAndTheLowerReturns) {
  Build();
  OpenFirst();
  Track();
  // The argument names the window to hand over to, and 0 means there is none. The next window is
  // parted at once, before a frame runs, because the bars stay closed between the two and it has
  // only its overlay to bring in.
  first->RequestClose(Ref(secondWindow));
  EXPECT_EQ(second->GetStatus(), CBaseWindow::STATUS_PARTED) << "told by the window that hands over";
  RunTo(now + 1024);
  EXPECT_EQ(firstStatuses, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(secondStatuses, (std::vector<int>{3, 5, 6, 2}));
  EXPECT_EQ(Stacked(), 2u);
  Track();
  Key(secondWindow, CBaseWindow::KeyBack);
  RunTo(now + 1024);
  // The top's parted status lasts until its hand-back in the same frame: the window system pops it.
  EXPECT_EQ(secondStatuses, (std::vector<int>{2, 4, 3}));
  // The routine's own record catches the 5 that the frame-by-frame list above cannot show.
  EXPECT_EQ(second->closeFinished, (std::vector<int>{5}));
  EXPECT_EQ(firstStatuses, (std::vector<int>{5, 6, 2}));
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_FALSE(first->IsBusy());
}

TEST_F(BaseWindowTest, BackDoesNothingWhileBusyOrWhenTheWindowMayNotPop) {
  Build();
  windows->PushWindow(firstWindow);
  // One frame in, the opening has begun and is far from its 0.6 s, so the key meets a busy window.
  FrameAt(now + 16);
  Key(firstWindow, CBaseWindow::KeyBack);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_OPENING) << "busy while it opens";
  RunTo(now + 1024);
  first->SetCanPop(false);
  Key(firstWindow, CBaseWindow::KeyBack);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_OPEN);
  // The hook is not called for a refused key either, neither in the busy case nor in the one where
  // popping is forbidden.
  EXPECT_EQ(first->backs, 0);
  windows->SendEvent(WINEVENT_COMMAND, CBaseWindow::CommandSelect, 0, firstWindow);
  EXPECT_EQ(first->selects, 1) << "command 5000 is select";
}

// A status given by message to an idle window on the stack, and whether RequestClose then pops it.
struct RequestCloseRow {
  s32 status;
  bool popped;
};

class RequestCloseTest : public BaseWindowTest, public ::testing::WithParamInterface<RequestCloseRow> {};

// Statuses 0 and 1 are a transition already under way, and RequestClose leaves both the stack and
// the status alone. From 3 up the window is not open, so there is nothing to animate, and it is
// popped within the call without a frame being run.
TEST_P(RequestCloseTest, IsIgnoredWhileOpeningOrClosingAndFinishesAtOnceWhenNotOpen) {
  Build();
  OpenFirst();
  s32 status = GetParam().status;
  // A message takes its argument as a record, so the number is wrapped first. The record is built
  // on the local variable, which therefore has to live until the message has been sent.
  ZMsgRecord<s32> record(&status);
  firstWindow->SendMessage(firstWindow, EngineMessageId("SetWindowStatus"), record.Data());
  ASSERT_EQ(first->GetStatus(), status);
  first->RequestClose(0);
  EXPECT_EQ(Stacked(), GetParam().popped ? 0u : 1u);
  if (!GetParam().popped) {
    EXPECT_EQ(first->GetStatus(), status);
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, RequestCloseTest,
                         ::testing::Values(RequestCloseRow{0, false}, RequestCloseRow{1, false},
                                           RequestCloseRow{3, true}, RequestCloseRow{4, true},
                                           RequestCloseRow{5, true}, RequestCloseRow{6, true},
                                           RequestCloseRow{7, true}));

// Msg_CloseAllWindows in a level, with the single player's hero dead or alive.
struct CloseAllRow {
  const char* scene;
  bool dead;
  bool closes;
};

class CloseAllTest : public BaseWindowTest, public ::testing::WithParamInterface<CloseAllRow> {};

// The refusal needs both conditions: a dead hero and a game level. The rows change one at a time:
// a living hero in "xxC02A" closes, and so does a dead one in "xxLW-Startup", which is not a game
// level.
TEST_P(CloseAllTest, IsIgnoredWhileTheSinglePlayerHeroLiesDeadInAGameLevel) {
  Build(GetParam().scene);
  OpenFirst();
  // The flag is set after the window has opened, so what is tested is the closing and not whether
  // a dead hero may open a window.
  if (GetParam().dead) heroes[0]->SetControlFlags(ZPlayer::ControlDead);
  s32 player = 1;
  ZMsgRecord<s32> record(&player);
  firstWindow->SendMessage(firstWindow, EngineMessageId("Msg_CloseAllWindows"), record.Data());
  EXPECT_EQ(first->GetStatus(),
            GetParam().closes ? CBaseWindow::STATUS_CLOSINGALL : CBaseWindow::STATUS_OPEN);
  // The refused row ends here. Running on would only show an open window staying open.
  if (!GetParam().closes) return;
  RunTo(now + 1024);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_CLOSED);
}

INSTANTIATE_TEST_SUITE_P(Levels, CloseAllTest,
                         ::testing::Values(CloseAllRow{"xxC02A", true, false},
                                           CloseAllRow{"xxC02A", false, true},
                                           CloseAllRow{"xxLW-Startup", true, true}));

TEST_F(BaseWindowTest, GoToZoneLeavesForTheZoneOfTheNumber) {
  Build();
  OpenFirst();
  // 21 splits into area 2 and sub-zone 1, the letter A, which gives "C02A". The level's name is
  // known at once, while the window is still giving way and the change is pending.
  first->GoToZone(21);
  EXPECT_STREQ(controller->GetNextLevelName(), "C02A");
  EXPECT_TRUE(first->IsLevelChangePending());
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_GIVINGWAY);
  // Four characters and the terminator. A refused number leaves the buffer as it was, and the old
  // text "none" shows it: 100 would need area 10, and the code has room for a single area digit.
  char code[5] = "none";
  EXPECT_FALSE(CBaseWindow::ZoneCode(100, code)) << "no third digit";
  EXPECT_FALSE(CBaseWindow::ZoneCode(-1, code));
  EXPECT_STREQ(code, "none");
}

// With the scene's screen fader the window darkens the screen as it gives way (0.4 s) and asks for
// the level only once the screen is black (0.5 s); without it the level is asked for as the window
// has given way.
TEST_F(BaseWindowTest, ALevelIsAskedForOnceTheScreenFaderHasDarkenedTheScreen) {
  Build();
  auto* cover = static_cast<ZWINOBJ*>(Add(CBaseWindow::ScreenFaderName, "ZWINPIC", windows));
  auto* fader = static_cast<ZWINPIC_FadeToBlack*>(cover->CreateEvent("ZWINPIC_FadeToBlack", 0));
  ASSERT_NE(fader, nullptr);
  // The fader is initialised by hand and then published under its name in the scene's values,
  // where the window looks for it. Both happen before the level is asked for.
  fader->CallTimed(EVENT_INIT, 0, 0);
  database->GetSceneCom()->SetLongTyped(CBaseWindow::ScreenFaderName, s32(Ref(cover)), COMTYPE_GEOMREF);
  OpenFirst();
  const s32 start = now;
  first->GoToLevel("C02A");
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_FADINGOUT);
  // 480 ticks is 0.469 s, between the 0.4 s of giving way and the 0.5 s of the darkening, so the
  // window is parted and still waiting. 576 ticks is 0.563 s, past both.
  RunTo(start + 480);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_PARTED);
  EXPECT_TRUE(first->IsWaitingForBlack());
  EXPECT_TRUE(database->SceneList().empty()) << "not before the screen is black";
  RunTo(start + 576);
  EXPECT_EQ(cover->GetAlpha(), CBaseWindow::FullAlpha);
  EXPECT_FALSE(first->IsWaitingForBlack());
  EXPECT_EQ(database->SceneList(), (std::vector<std::string>{"push Singleplayer\\C02A\\Loader"}));
  EXPECT_EQ(LeftOnBlack(), 1) << "the next scene learns the screen is black";
  // The value belongs to the whole program and not to the scene, so it is taken out again to keep
  // it from reaching a later test.
  database->GetGlobalCom()->Remove(CBaseWindow::LeftOnBlackName, 0);
}

TEST_F(BaseWindowTest, WithoutAScreenFaderTheLevelIsAskedForAsTheWindowHasGivenWay) {
  Build();
  // A 1 from an earlier scene is put there first. Finding 0 afterwards proves that the window
  // wrote the value and did not merely leave it unset.
  database->GetGlobalCom()->SetLongTyped(CBaseWindow::LeftOnBlackName, 1, COMTYPE_LONG);
  OpenFirst();
  const s32 start = now;
  first->GoToLevel("C02A");
  RunTo(start + 480);
  EXPECT_FALSE(first->IsWaitingForBlack());
  EXPECT_EQ(database->SceneList(), (std::vector<std::string>{"push Singleplayer\\C02A\\Loader"}));
  EXPECT_EQ(LeftOnBlack(), 0) << "the screen was not darkened";
  database->GetGlobalCom()->Remove(CBaseWindow::LeftOnBlackName, 0);
}

struct ZoneRow {
  const char* code;
  int number;
};

class ZoneNumberTest : public ::testing::TestWithParam<ZoneRow> {};

// The letter R of a hub counts as 0, A as 1 and B as 2, so "C03R" is 30 and "C08B" is 8 * 10 + 2 =
// 82. An empty, null or malformed code gives 0 as well, so 0 alone does not tell a caller what was
// wrong.
TEST_P(ZoneNumberTest, IsTheAreaTimesTenPlusTheSubZoneLetter) {
  EXPECT_EQ(CBaseWindow::ZoneNumber(GetParam().code), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Codes, ZoneNumberTest,
                         ::testing::Values(ZoneRow{"C03R", 30}, ZoneRow{"C08B", 82}, ZoneRow{"C02A", 21},
                                           ZoneRow{"", 0}, ZoneRow{nullptr, 0}, ZoneRow{"C0xA", 0}));

class ZoneCodeTest : public ::testing::TestWithParam<const char*> {};

// Runs the number through both directions. "C00A" is the narrow case: its number is just 1, and
// the code must still come back with both zeros.
TEST_P(ZoneCodeTest, OfTheZonesNumberGivesTheCodeBack) {
  char code[5] = "none";
  ASSERT_TRUE(CBaseWindow::ZoneCode(CBaseWindow::ZoneNumber(GetParam()), code));
  EXPECT_STREQ(code, GetParam());
}

// Hubs, sub-zones and the test playground.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneCodeTest,
                         ::testing::Values("C02R", "C03R", "C09R", "C02A", "C08B", "C05E", "C00A"));

TEST_F(BaseWindowTest, TheFirstWindowTellsTheHeroesTheMenuIsUpAndTheLastOneUndoesItAll) {
  Build();
  PauseSound sound;
  // The system holds a pointer to this local object, so it is uninstalled at the end of the test,
  // before the object goes out of scope.
  system->InstallSound(&sound);
  database->SetPaused(true);  // as the coordinator asks when it opens a menu
  OpenFirst();
  EXPECT_EQ(heroes[0]->heard, (std::vector<std::string>{"enable"}));
  EXPECT_EQ(heroes[1]->heard, (std::vector<std::string>{"enable"}));
  EXPECT_EQ(hud->GetMode(), ZOnScreenDisplay::ModeText);
  EXPECT_EQ(controller->GetWindowCoordinator()->currentWindow, Ref(firstWindow));
  // The second window goes on top while the first is still on the stack, and the heroes hear
  // nothing new. The enable and disable messages belong to the stack filling and emptying, not to
  // each window.
  windows->PushWindow(secondWindow);
  EXPECT_EQ(heroes[0]->heard.size(), 1u) << "only the first window of the stack";
  // Popping directly skips the transitions, so what is undone below hangs on the window leaving
  // the stack and not on a closing that has played to its end.
  windows->PopWindow();
  windows->PopWindow();
  EXPECT_EQ(heroes[0]->heard, (std::vector<std::string>{"enable", "disable"}));
  EXPECT_EQ(heroes[1]->heard, (std::vector<std::string>{"enable", "disable"}));
  EXPECT_EQ(hud->GetMode(), 0u);
  EXPECT_FALSE(database->IsPauseRequested());
  // One resume and no pause: the pause requested at the start of this test did not reach the sound
  // module.
  EXPECT_EQ(sound.pauses, (std::vector<bool>{false}));
  EXPECT_EQ(controller->GetWindowCoordinator()->currentWindow, 0u);
  system->InstallSound(nullptr);
}

// A routine that watches the level each frame opens no window: the mouse turns the view, so no
// pointer comes with its frame updates; a window opened shows it.
TEST_F(BaseWindowTest, FrameUpdatesWithNoWindowOpenLeaveThePointerHiddenAndAnOpenedWindowShowsIt) {
  Build();
  // The pointer must come from opening a window. Tying it to frame updates would show it during
  // play for a routine that merely watches.
  first->Watch();
  EXPECT_FALSE(windows->IsPointerShown());
  OpenFirst();
  EXPECT_TRUE(windows->IsPointerShown());
}

// The in-game menu as the player opens it: the coordinator pauses the game and opens the menu, and
// frames run as the program runs them, the engine time standing still while the pause is in force.
TEST_F(BaseWindowTest, AMenuOpenedOverThePausedGameOpensTakesCommandsAndClosingEndsThePause) {
  Build();
  PauseSound sound;
  system->InstallSound(&sound);
  // 0.015625 s is 1/64 s, so 64 frames make one second, or 1024 ticks. A fixed step keeps the
  // frame counts below independent of how fast the test runs.
  system->SetOption("FixedFrameStep", "0.015625");  // 16 ticks a frame
  system->ReadOptions();
  const auto frames = [this](int count) {
    // This runs whole frames, with the system working out the time, unlike FrameAt, which sets the
    // clock itself. The test needs that, because it is about which clock stands still.
    for (int i = 0; i < count; ++i) {
      system->UpdateTime();
      database->Frame(0);
    }
  };
  frames(4);
  CWindowCoordinator* coordinator = controller->GetWindowCoordinator();
  coordinator->menuWindow = Ref(firstWindow);
  system->ClearBusyFlag();  // the menu key is read inside a frame
  coordinator->OpenMenu(1);
  ASSERT_EQ(Stacked(), 1u);
  // Two frames let the requested pause come into force before the time is noted. Everything after
  // that is compared with the held time.
  frames(2);
  ASSERT_TRUE(database->IsPaused());
  const ZTime held = system->GetEngineTime();
  frames(64);  // a second
  EXPECT_EQ(system->GetEngineTime(), held) << "the game stays paused while the menu is up";
  // The menu has finished opening although the engine time has not moved since the pause.
  // Transitions that counted on that time alone would leave it busy forever and deaf to commands.
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_FALSE(first->IsBusy());
  EXPECT_EQ(OverlayAlpha(firstWindow), CBaseWindow::FullAlpha);
  system->ClearBusyFlag();
  windows->SendEvent(WINEVENT_COMMAND, CBaseWindow::CommandSelect, 0, firstWindow);
  EXPECT_EQ(first->selects, 1) << "an open menu takes commands";

  coordinator->OpenMenu(1);  // the menu key again closes the menu
  frames(64);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_CLOSED);
  EXPECT_EQ(coordinator->currentWindow, 0u);
  EXPECT_FALSE(database->IsPaused());
  EXPECT_GT(system->GetEngineTime(), held) << "the game runs on from where it stood";
  // The 64 frames would add 1024 ticks if all of them ran unpaused. The closing plays while the
  // pause is still in force, so the game gains less than that and does not jump ahead by the time
  // spent in the menu.
  EXPECT_LT(system->GetEngineTime(), held + 1024);
  EXPECT_EQ(sound.pauses, (std::vector<bool>{true, true, false}));
  system->InstallSound(nullptr);
  system->ClearBusyFlag();  // the scene is taken down outside a frame
}

TEST_F(BaseWindowTest, ANinthAlignmentIsLoggedAndDropped) {
  Build();
  // Pairs may already be registered when the window is set up, so the loop fills up from the
  // present count. The last free place must still be taken without a log line.
  const int registered = first->GetAlignCount();
  for (int i = registered; i < CBaseWindow::MaxAlignPairs; ++i) first->Align(1, 2);
  EXPECT_FALSE(log.Contains("increase it"));
  first->Align(1, 2);
  // The count stays at the limit, so the extra pair is dropped and not written past the end or
  // over an earlier one.
  EXPECT_EQ(first->GetAlignCount(), CBaseWindow::MaxAlignPairs);
  EXPECT_TRUE(log.Contains("CBaseWindow::Align, to few elements in depent array, increase it. error."));
}

TEST_F(BaseWindowTest, TheHelpLineNamesTheFocusedControlsPromptTheBackPromptAndAGap) {
  Build();
  OpenFirst();
  auto* control = static_cast<ZGROUP*>(firstWindow->FindChild("Overlay"))->FindChild("PCBackButton");
  windows->SetFocus(control);
  FrameAt(now + 16);
  zstring text;
  first->BuildHelpText(&text);
  // Each prompt is preceded by a blank, and the gap of five blanks follows the back prompt. Both
  // the back prompt and the gap go once the window may not pop, as the second text shows.
  EXPECT_STREQ(text.c_str(), " ControlPromptSelect ControlPromptBack     ");
  zstring withCancel;
  first->SetCanPop(false);
  first->BuildHelpTextWithCancel(&withCancel);
  EXPECT_STREQ(withCancel.c_str(), " ControlPromptSelect ControlPromptCancel") << "no back, no gap";
}

TEST_F(BaseWindowTest, HalfWayThroughItsFadeAnOpeningOverlayIsHalfFadedAndSevenPixelsRight) {
  Build();
  EXPECT_EQ(screen->GetMenuFlag(), 0);
  const s32 start = now;
  windows->PushWindow(firstWindow);
  EXPECT_EQ(screen->GetMenuFlag(), 1);
  EXPECT_EQ(first->GetStatus(), CBaseWindow::STATUS_OPENING);
  // 200 ticks is 0.195 s, inside the 0.4 s the bars need, so the overlay must still be invisible.
  FrameAt(start + 200);  // the bars still close in
  EXPECT_EQ(OverlayAlpha(firstWindow), 0);
  FrameAt(start + 512);  // 0.5 s: 0.1 s into the fade
  EXPECT_NEAR(OverlayAlpha(firstWindow), 127, 1);
  const ZVec3 at = firstWindow->FindChild("Overlay")->GetNode()->GetPos();
  // Half of the 0.2 s fade has passed, and the overlay stands at the whole pixel 80 + 7 = 87 on
  // its way left to 80. Only x moves; y is at its rest value throughout the check.
  EXPECT_EQ(at.x, RestX + 7.0f);
  EXPECT_EQ(at.y, first->GetOverlayRest().y);
  EXPECT_EQ(BarY("Top"), float(Rest));
  EXPECT_EQ(BarY("Buttom"), float(Rest));
}

TEST_F(BaseWindowTest, TheBarsChildrenAreSizedToTheScreenAndStayPutHoweverOftenTheyAreLaidOut) {
  Build();
  first->LayoutBars();  // both windows laid them out already
  // Whole-number division cuts the fraction before the 1 is added, so the strip covers the width
  // even when it does not divide evenly: 800 / 128 gives 6 and 7 lines, 800 / 16 gives 50 and 51
  // columns. The squares are cut too: 201 / 8 = 25 and 399 / 8 = 49.
  constexpr float Columns = Width / 16 + 1;
  constexpr float Lines = Width / 128 + 1;
  constexpr float TopSquares = Rest / 8;
  constexpr float BottomSquares = (Height - Rest) / 8;
  const struct {
    const char* bar;
    const char* child;
    ZVec3 size;
    ZVec3 at;
  } expected[] = {{"Top", "ScanLines", {Lines, 1.0f, 1.0f}, {-1.0f, -1.0f, 0.0f}},
                  {"Top", "BlackSquare", {Columns, TopSquares, 1.0f}, {-1.0f, 0.0f, 0.0f}},
                  {"Buttom", "ScanLines", {Lines, 1.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
                  {"Buttom", "BlackSquare", {Columns, BottomSquares, 1.0f}, {-1.0f, -2.0f, 0.0f}}};
  // The layout has run three times by now, once for each window and once above. Positions that
  // were added to instead of set would have drifted from these values.
  for (const auto& row : expected) {
    auto* object = static_cast<ZWINOBJ*>(Bar(row.bar, row.child));
    EXPECT_EQ(object->GetSize(), row.size) << row.bar << " " << row.child;
    EXPECT_EQ(object->GetNode()->GetPos(), row.at) << row.bar << " " << row.child;
  }
  EXPECT_EQ(BarY("Top"), float(Rest));
}

TEST_F(BaseWindowTest, AlignNowPlacesTheDependentTenPixelsRightOfTheWidestLineAndOnlyLockedChildrenFollow) {
  Build();
  ZGROUP* overlay = Overlay(firstWindow);
  // Two lines of different width, the second with the wide character. The longest line has to set
  // the distance, not the first or the last one read.
  ZCHAROBJ* master = AddText("Master", "%A\n~", "ZCHAROBJ", overlay);
  master->SetPos({100.0f, 50.0f, 0.0f});
  ZGEOM* dependent = Add("Dependent", "ZWINGROUP", overlay);
  ZGEOM* label = Add("Label", "ZWINOBJ", dependent);
  ZGEOM* icon = Add("IconLocked", "ZWINOBJ", dependent);
  first->AlignNow(Ref(master), Ref(dependent));
  const float x = 100.0f + WideAdvance + CBaseWindow::AlignGap;
  EXPECT_EQ(dependent->GetNode()->GetPos().x, x);
  // Moving the group from 0 to x carries its children along. An ordinary child gets -x to cancel
  // that, while "IconLocked" keeps its 0 and so travels with the group.
  EXPECT_EQ(label->GetNode()->GetPos().x, -x) << "moved back: it stays where it was";
  EXPECT_EQ(icon->GetNode()->GetPos().x, 0.0f);
  // A group master is measured by its "Text" child, whose own x counts too.
  ZGEOM* group = Add("Group", "ZWINGROUP", overlay);
  group->SetPos({20.0f, 0.0f, 0.0f});
  AddText("Text", "%~", "ZCHAROBJ", group)->SetPos({5.0f, 0.0f, 0.0f});
  ZGEOM* plain = Add("Plain", "ZWINOBJ", overlay);
  first->AlignNow(Ref(group), Ref(plain));
  // The master's own x, the text's width, the text's x inside the group and the gap add up: 20 +
  // width + 5 + 10.
  EXPECT_EQ(plain->GetNode()->GetPos().x, 20.0f + WideAdvance + 5.0f + CBaseWindow::AlignGap);
  // A group without a "Text" child cannot be measured, and the log line names the master so the
  // scene's author can find it.
  first->AlignNow(Ref(Add("Empty", "ZWINGROUP", overlay)), Ref(plain));
  EXPECT_TRUE(log.Contains("CBaseWindow::AlignNow, Text pointer is 0, for master Empty, please report to."));
}

TEST_F(BaseWindowTest, TheBackButtonIsLinkedToItsNeighboursAndItsChainAligned) {
  Build();
  ZGROUP* overlay = Overlay(firstWindow);
  auto* back = AsControl(overlay->FindChild("PCBackButton"));
  auto* above = AsControl(Add("Above", "PromptControl", overlay));
  auto* below = AsControl(Add("Below", "PromptControl", overlay));
  auto* next = AsControl(Add("Next", "PromptControl", overlay));
  // Directions 3 and 4 are opposites. The scene gives the links from the back button outwards, and
  // Activate adds the way back: the neighbour in 3 gets the button as its 4, and the one in 4 as
  // its 3.
  back->SetNeighbour(above, 3);
  back->SetNeighbour(below, 4);
  back->SetNeighbour(next, 2);
  const int before = first->GetAlignCount();
  first->Activate();
  EXPECT_EQ(above->GetNeighbour(4), back);
  EXPECT_EQ(below->GetNeighbour(3), back);
  EXPECT_EQ(first->GetAlignCount(), before + 1) << "the back button and its neighbour in direction 2";
}

TEST_F(BaseWindowTest, SavesItsTransitionAsEighteenBytesAndLoadsThemBack) {
  Build();
  OpenFirst();
  FrameAt(now + 16);
  // The hand-over is saved in its first moment, so there is a next window, a running transition
  // and a busy state to carry across.
  first->RequestClose(Ref(secondWindow));
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(first->SaveState(&writer));
  const std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // The size is fixed because saved games depend on it: the next window's reference comes first,
  // low byte first, and the status comes last, both four bytes long. The ten bytes between are
  // checked through the getters after loading.
  ASSERT_EQ(bytes.size(), 18u);
  const u32 next = Ref(secondWindow);
  EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 4),
            (std::vector<u8>{u8(next), u8(next >> 8), u8(next >> 16), u8(next >> 24)}));
  EXPECT_EQ(std::vector<u8>(bytes.end() - 4, bytes.end()), (std::vector<u8>{4, 0, 0, 0})) << "giving way";
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // Loading into the other window shows that the values come from the bytes. That window was
  // parted until now, and it turns to giving way.
  ASSERT_TRUE(second->LoadState(&reader));
  EXPECT_EQ(second->GetStatus(), CBaseWindow::STATUS_GIVINGWAY);
  EXPECT_EQ(second->GetNextWindow(), next);
  EXPECT_TRUE(second->IsBusy());
  EXPECT_EQ(second->GetTransitionStart(), first->GetTransitionStart());
  EXPECT_EQ(second->GetSavedHudMode(), first->GetSavedHudMode());
}

TEST_F(BaseWindowTest, TheMultiplayerHeaderNamesTheLocalPlayerWhileTheStatisticsAreShown) {
  Build("xxLW_MP_KOTH_03");
  ZCHAROBJ* header = AddText("HeaderText", "%Scores", "ZCHAROBJ", Overlay(firstWindow));
  first->SetupMultiplayerHeader();
  // The percent sign in front is not part of the shown text. While the statistics are hidden the
  // header keeps its plain text.
  EXPECT_STREQ(header->GetText(), "Scores");
  controller->SetMultiplayerStatisticsShown(true);
  controller->SetLocalPlayer(2);
  first->SetupMultiplayerHeader();
  // The second call must not append the name again, giving "Scores Player 2 Player 2".
  first->SetupMultiplayerHeader();
  EXPECT_STREQ(header->GetText(), "Scores Player 2") << "built from the text as laid out, once";
  second->SetupMultiplayerHeader();
  EXPECT_TRUE(
      log.Contains("CBaseWindow::SetupMultiplayerHeader, did not find charobj: HeaderText, plz tell"));
}

TEST_F(BaseWindowTest, ButtonAndGroupTextsGoToEveryTextChild) {
  Build();
  ZGEOM* button = Add("Button", "ZBUTTON", Overlay(firstWindow));
  ZCHAROBJ* normal = AddText("Normal", "%a", "ZCHAROBJ", button);
  ZCHAROBJ* lit = AddText("Lit", "%a", "ZCHAROBJ", button);
  CBaseWindow::SetButtonText(Ref(button), "Go");
  EXPECT_STREQ(normal->GetText(), "Go");
  EXPECT_STREQ(lit->GetText(), "Go");
  CBaseWindow::SetButtonAlign(Ref(button), 2);
  EXPECT_EQ(normal->GetAlign(), 2);
  ZGEOM* group = Add("Group", "ZWINGROUP", Overlay(firstWindow));
  ZCHAROBJ* line = AddText("Line", "%a", "ZCHAROBJ", group);
  // SetButtonText checks what it is given and leaves a group untouched, so a caller with a group
  // must use SetGroupText.
  CBaseWindow::SetButtonText(Ref(group), "No");
  EXPECT_STREQ(line->GetText(), "a") << "a group is no button";
  CBaseWindow::SetGroupText(Ref(group), "Yes");
  EXPECT_STREQ(line->GetText(), "Yes");
}

TEST_F(BaseWindowTest, TheAutoSaveSwitchAndTheQuickSaveAreGlobalValues) {
  Build();
  // The stored value has the opposite sense: it says that saving is disabled. With nothing stored,
  // auto-save is on.
  EXPECT_TRUE(CBaseWindow::IsAutoSaveEnabled());
  CBaseWindow::SetAutoSaveEnabled(false);
  bool disabled = false;
  database->GetGlobalCom()->GetBool("AutoSaveDisabled", &disabled);
  EXPECT_TRUE(disabled);
  EXPECT_FALSE(CBaseWindow::IsAutoSaveEnabled());
  CBaseWindow::SetAutoSaveEnabled(true);
  EXPECT_FALSE(CBaseWindow::HasLevelQuickSave());
  database->GetGlobalCom()->SetLongTyped("SaveGameOnThisLevel", 1, COMTYPE_LONG);
  EXPECT_TRUE(CBaseWindow::HasLevelQuickSave());
  // Both values are program-wide and are removed so that later tests start with neither set.
  database->GetGlobalCom()->Remove("SaveGameOnThisLevel", 0);
  database->GetGlobalCom()->Remove("AutoSaveDisabled", 0);
  SysInput->SetActiveController(3);
  CBaseWindow::AcceptActiveController();
  EXPECT_EQ(SysInput->GetChosenController(), 3);
}

struct StepRow {
  int min, index, count, down, up;
};

class StepTest : public ::testing::TestWithParam<StepRow> {};

// The count is the end of the range and not the number of entries, so valid indexes run from min
// to count - 1. With min 1 and count 4 they are 1, 2 and 3: down from 1 gives 3, and up from 3
// gives 1.
TEST_P(StepTest, StepsWrapBetweenMinAndCount) {
  const StepRow& row = GetParam();
  EXPECT_EQ(CBaseWindow::StepDown(row.min, row.index, row.count), row.down);
  EXPECT_EQ(CBaseWindow::StepUp(row.min, row.index, row.count), row.up);
}

INSTANTIATE_TEST_SUITE_P(Indexes, StepTest,
                         ::testing::Values(StepRow{0, 0, 3, 2, 1}, StepRow{0, 2, 3, 1, 0},
                                           StepRow{1, 1, 4, 3, 2}, StepRow{1, 3, 4, 2, 1}));

// The registrations of the game's window classes: name, family, priority and event mask.
struct WindowClassRow {
  const char* name;
  const char* base;
  u32 priority;
  u32 mask;
};

class WindowClassTest : public BaseWindowTest, public ::testing::WithParamInterface<WindowClassRow> {};

// Checks the registered data first and then creates the routine by name on a real window, so a
// class that is registered but cannot be made fails too.
TEST_P(WindowClassTest, RegistersAsARoutineOfTheWindowWithItsPriorityAndMask) {
  const WindowClassRow& row = GetParam();
  ZROUTCLASSINFO* found = nullptr;
  for (ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext()) {
    // The kind is compared before the cast, because the list holds infos of other kinds and only a
    // routine's info may be read as one.
    if (info->GetKind() == CLASSINFO_ROUTINE && !strcmp(info->GetName(), row.name))
      found = static_cast<ZROUTCLASSINFO*>(info);
  }
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetOwnerName(), "ZWINDOW");
  EXPECT_EQ(found->GetPriority(), row.priority);
  EXPECT_EQ(found->GetEventMask(), row.mask);
  ZWINDOW* window = AddWindow("Window", windows, nullptr, windows);
  ZEventBase* routine = window->CreateEvent(row.name, -1);
  ASSERT_NE(routine, nullptr);
  const std::string base = row.base;
  // The row's base picks the type to cast to. A name other than the two special ones is checked
  // against CBaseWindow, so a misspelt base in a row would pass as a plain window.
  EXPECT_TRUE(base == "CFileWindow" ? dynamic_cast<CFileWindow*>(routine) != nullptr
              : base == "CBaseMap"  ? dynamic_cast<CBaseMap*>(routine) != nullptr
                                    : dynamic_cast<CBaseWindow*>(routine) != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, WindowClassTest,
    ::testing::Values(WindowClassRow{"ZWINDOW_BootMenu", "CFileWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_LoadMenu", "CFileWindow", 1, 309},
                      WindowClassRow{"ZWINDOW_LoadError", "CFileWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_NewMenu", "CBaseWindow", 1, 59},
                      WindowClassRow{"ZWINDOW_LinkMenu", "CBaseWindow", 1, 2355},
                      WindowClassRow{"ZWINDOW_DifficultySelector", "CBaseWindow", 1, 59},
                      WindowClassRow{"ZWINDOW_GraphicsMenu", "CBaseWindow", 0, 293},
                      WindowClassRow{"ZWINDOW_MouseMenuPC", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_SoundMenu", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_SetStartZone", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_CutSequenceMenu", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_SewerMenu", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_Controller", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_ZLWMissingControllerDialog", "CBaseWindow", 1, 307},
                      WindowClassRow{"ZWINDOW_ButtonMenu", "CBaseWindow", 1, 295},
                      WindowClassRow{"ZWINDOW_AdjustScreenMenu", "CBaseWindow", 1, 311},
                      WindowClassRow{"ZWINDOW_AutoSave", "CBaseWindow", 1, 289},
                      WindowClassRow{"ZWINDOW_VideoSelector", "CBaseWindow", 1, 289},
                      WindowClassRow{"ZWINDOW_ControllerA", "CBaseWindow", 1, 315},
                      WindowClassRow{"ZWINDOW_LWDemoMenu", "CBaseWindow", 1, 35},
                      WindowClassRow{"ZWINDOW_LevelMenuSinglePlayer", "CBaseWindow", 1, 35},
                      WindowClassRow{"ZWINDOW_ZoneMenu", "CBaseWindow", 1, 33},
                      WindowClassRow{"ZWINDOW_InventorySelector", "CBaseWindow", 1, 59},
                      WindowClassRow{"ZWINDOW_Briefing", "CBaseWindow", 1, 59},
                      WindowClassRow{"ZWINDOW_MultiplayerStat", "CBaseWindow", 1, 275},
                      WindowClassRow{"ZWINDOW_MultiplayerKOTH", "CBaseWindow", 1, 273},
                      WindowClassRow{"ZWINDOW_Objectives", "CBaseMap", 1, 307},
                      WindowClassRow{"ZWINDOW_SubZoneMap", "CBaseMap", 1, 307},
                      WindowClassRow{"ZWINDOW_ZoneMap", "CBaseMap", 1, 307}));

}  // namespace
