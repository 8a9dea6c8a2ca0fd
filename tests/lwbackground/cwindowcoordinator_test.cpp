// The window coordinator and the mode controls in a level: stand-in windows answer the window
// messages as the game's windows do (an opened window makes itself the coordinator's current one)
// and record what they are told.
#include "LWBackground/cwindowcoordinator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/cmodecontrolingameoptions.h"
#include "LWBackground/cmodecontrolmap.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/levelobjectscene.h"

// Answers the window messages: open makes it current (unless it stays shut), busy and may-pop
// from its flags; records "open", "closeall <player>" and "selected <index>".
class StandInGameWindow : public ZRoutineBase {
 public:
  // The two questions, busy and may-pop, arrive with a pointer to a bool that the window
  // overwrites. The pointer is declared in the condition of one branch and is still in scope in
  // the branch after it.
  int OnMessage(u16 message, uword data) override {
    const auto is = [message](const char* name) { return message == EngineMessageId(name); };
    // Looked up for each message, because the level controller exists only once a test has started
    // its level.
    CWindowCoordinator* coordinator = ZLWGameData::Get()->levelController->GetWindowCoordinator();
    if (is("Msg_OpenWindow")) {
      heard.push_back("open");
      // Opening is reported through this assignment alone. With opens false the message is
      // recorded but the coordinator keeps its old current window.
      if (opens) coordinator->currentWindow = ZGEOM::RefOf(GetAttachedGeom());
    } else if (is("Msg_CloseAllWindows")) {
      const s32* player = ZMsgRecord<s32>::From(data);
      // A message without a player record is noted as -1, which keeps it apart from a real player
      // 0.
      heard.push_back("closeall " + std::to_string(player ? *player : -1));
    } else if (is("DataSelected")) {
      const s32* index = ZMsgRecord<s32>::From(data);
      heard.push_back("selected " + std::to_string(index ? *index : -1));
    } else if (bool* answer = ZMsgRecord<bool>::From(data); answer && is("Msg_WindowBusy")) {
      *answer = busy;
    } else if (answer && is("Msg_CanWindowPop")) {
      *answer = canPop;
    }
    // The result is 0 for every message; answers travel back through the record.
    return 0;
  }
  // Messages in order of arrival. The flags below default to a window that opens, is idle and may
  // be popped, so a test sets just what it wants to differ.
  std::vector<std::string> heard;
  bool opens = true;
  bool busy = false;
  bool canPop = true;
};

// Registers the class under the name that the fixture's Window helper passes to CreateEvent.
ZROUT_CLASSINFO(StandInGameWindow, "StandInGameWindow", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

class WindowCoordinatorTest : public LevelControllerTest {
 protected:
  WindowCoordinatorTest() {
    // Done in the base fixture's constructor so that the input actions exist when the mode control
    // fixture adds its maps.
    system->CreateInputActions();
    system->InstallSound(&sound);
  }
  ~WindowCoordinatorTest() override {
    // The objects go first, while sound and input are still installed. The sound must then be
    // taken out of the system, because it is a member of this fixture and is destroyed right after
    // this body.
    DeleteGeoms();
    system->InstallSound(nullptr);
    system->DeleteInputActions();
  }

  // The level of the scene name with its menu, map and objectives windows registered.
  void Level(const char* sceneName = "xxC02A") {
    // A test calls this before anything else: the controller, the coordinator and the window
    // pointers are null until it has run.
    controller = Start(sceneName);
    ASSERT_NE(controller, nullptr);
    coordinator = controller->GetWindowCoordinator();
    // The helper writes the window's reference straight into the coordinator's slot, which is how
    // the coordinator finds whom to message.
    menu = Window("Menu", &coordinator->menuWindow);
    map = Window("Map", &coordinator->mapWindow);
    objectives = Window("Objectives", &coordinator->objectivesWindow);
  }
  StandInGameWindow* Window(const char* name, u32* slot) {
    ZGEOM* geom = MakeAt(name, "ZGEOM", {}, root);
    auto* window = dynamic_cast<StandInGameWindow*>(geom->CreateEvent("StandInGameWindow", 0));
    *slot = ZGEOM::RefOf(geom);
    return window;
  }
  // The pause request in the database; the sound keeps its own record of pauses, and tests compare
  // both.
  bool Paused() { return database->IsPauseRequested(); }

  ZLWLevelController* controller = nullptr;
  CWindowCoordinator* coordinator = nullptr;
  StandInGameWindow* menu = nullptr;
  StandInGameWindow* map = nullptr;
  StandInGameWindow* objectives = nullptr;
  LevelObjectSound sound;
};

TEST_F(WindowCoordinatorTest, TheMenuActionOpensTheMenuAndPausesTheGame) {
  Level();
  coordinator->OpenMenu(1);
  EXPECT_EQ(menu->heard, (std::vector<std::string>{"open"}));
  EXPECT_EQ(coordinator->currentWindow, coordinator->menuWindow);
  EXPECT_EQ(coordinator->menuPlayer, 1);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(sound.pauses, (std::vector<bool>{true}));
}

// The menu is open; the state of its window when the menu action comes again.
struct OpenMenuRow {
  // The first two are the window's answers, the last is the expected outcome.
  bool busy;
  bool canPop;
  bool closes;
};

class MenuOpenTest : public WindowCoordinatorTest, public ::testing::WithParamInterface<OpenMenuRow> {};

TEST_P(MenuOpenTest, TheMenuActionClosesAllWindowsOnlyWhenTheWindowIsIdleAndMayPop) {
  Level();
  coordinator->OpenMenu(1);
  menu->busy = GetParam().busy;
  menu->canPop = GetParam().canPop;
  // The same call as before, but now a window is current, so it asks that window instead of
  // opening one.
  coordinator->OpenMenu(1);
  // The close message carries the number of the player who asked, here 1.
  const std::vector<std::string> closed = {"open", "closeall 1"}, left = {"open"};
  EXPECT_EQ(menu->heard, GetParam().closes ? closed : left);
  EXPECT_TRUE(Paused()) << "the pause goes with the close of the last window";
}

INSTANTIATE_TEST_SUITE_P(States, MenuOpenTest,
                         ::testing::Values(OpenMenuRow{false, true, true}, OpenMenuRow{true, true, false},
                                           OpenMenuRow{false, false, false}));

TEST_F(WindowCoordinatorTest, InATwoPlayerLevelOnlyThePlayerWhoOpenedTheMenuClosesIt) {
  // The scene name selects a two-player level, where the coordinator also has controller windows
  // to inform.
  Level("xxLW_MP_KOTH_03");
  StandInGameWindow* controllerA = Window("ControllerA", &coordinator->controllerWindowA);
  StandInGameWindow* controllerWindow = Window("Controller", &coordinator->controllerWindow);
  coordinator->OpenMenu(1);
  // Opening for player 1 tells both controller windows index 0. They are told as the menu opens,
  // before any further request.
  EXPECT_EQ(controllerA->heard, (std::vector<std::string>{"selected 0"}));
  EXPECT_EQ(controllerWindow->heard, (std::vector<std::string>{"selected 0"}));
  coordinator->OpenMenu(2);
  EXPECT_EQ(menu->heard, (std::vector<std::string>{"open"})) << "player 2 leaves player 1's menu alone";
  coordinator->OpenMenu(1);
  EXPECT_EQ(menu->heard, (std::vector<std::string>{"open", "closeall 1"}));
}

TEST_F(WindowCoordinatorTest, TheMapActionClosesTheObjectivesButLeavesTheMenu) {
  Level();
  // The recorder carries the zone of the scene, xxC02A, in its name and hears that the map was
  // opened.
  LevelMessageRecorder* careTaker = Recorder("CareTaker_2A");
  coordinator->OpenMap(1);
  EXPECT_EQ(map->heard, (std::vector<std::string>{"open"}));
  EXPECT_EQ(careTaker->received, (std::vector<std::string>{"OPENEDMAP 0"}));
  EXPECT_FALSE(Paused()) << "the map does not pause";
  // Made current by hand, so the objectives window has no open message in its list.
  coordinator->currentWindow = coordinator->objectivesWindow;
  coordinator->OpenMap(1);
  // This close carries player 0 although player 1 asked, unlike the close that comes from the menu
  // action.
  EXPECT_EQ(objectives->heard, (std::vector<std::string>{"closeall 0"}));
  coordinator->currentWindow = coordinator->menuWindow;
  coordinator->OpenMap(1);
  // With the menu current the map action sends it nothing at all, neither a close nor an open.
  EXPECT_TRUE(menu->heard.empty());
}

TEST_F(WindowCoordinatorTest, AfterTheRoundIsOverNothingOpens) {
  Level();
  coordinator->roundOver = true;
  coordinator->OpenMenu(1);
  coordinator->OpenMap(1);
  EXPECT_TRUE(menu->heard.empty());
  EXPECT_TRUE(map->heard.empty());
  EXPECT_FALSE(Paused());
}

TEST_F(WindowCoordinatorTest, WhileACutSequenceHoldsTheHeroTheMenuActionOpensNothing) {
  Level();
  // The sequence counts itself in the scene value as it takes the hero's controls, out as it hands
  // them back.
  CSharedCom* values = database->GetSceneCom();
  // Any sequence still counted here holds the menu back, and OpenMenu answers false. Once the
  // count is back at 0 the same call goes through.
  values->SetLongTyped("VanguardDisabled", 1, COMTYPE_LONG);
  EXPECT_FALSE(coordinator->OpenMenu(1));
  EXPECT_TRUE(menu->heard.empty());
  EXPECT_FALSE(Paused());
  values->SetLongTyped("VanguardDisabled", 0, COMTYPE_LONG);
  EXPECT_TRUE(coordinator->OpenMenu(1));
  EXPECT_EQ(menu->heard, (std::vector<std::string>{"open"}));
}

// A menu request that leaves no window up: none registered, a window that does not open, or a
// player number outside 1-4.
struct NothingOpensRow {
  bool registered;
  bool opens;
  s32 player;
};

class NothingOpensTest : public WindowCoordinatorTest,
                         public ::testing::WithParamInterface<NothingOpensRow> {};

TEST_P(NothingOpensTest, AMenuRequestThatOpensNothingLeavesTheEngineRunning) {
  Level();
  if (!GetParam().registered) coordinator->menuWindow = 0;
  menu->opens = GetParam().opens;
  coordinator->OpenMenu(GetParam().player);
  EXPECT_FALSE(Paused());
  // For players 1 to 4 the pause is requested before the window is asked to open and taken back
  // when none came up, so the sound hears true and then false. Numbers 0 and 5 are turned away
  // before that, and the sound hears nothing.
  const bool asked = GetParam().player >= 1 && GetParam().player <= 4;
  const std::vector<bool> pausedAndReleased = {true, false};
  EXPECT_EQ(sound.pauses, asked ? pausedAndReleased : std::vector<bool>());
  EXPECT_EQ(coordinator->currentWindow, 0u);
}

// Two rows fail with a valid player, and two use the numbers just outside the range.
INSTANTIATE_TEST_SUITE_P(Requests, NothingOpensTest,
                         ::testing::Values(NothingOpensRow{false, true, 1}, NothingOpensRow{true, false, 1},
                                           NothingOpensRow{true, true, 0}, NothingOpensRow{true, true, 5}));

// The mode controls ---------------------------------------------------------------------------------

class ModeControlTest : public WindowCoordinatorTest {
 protected:
  // Both maps hold actions of the same names on different keys, so a control that looked up
  // actions by name alone could pick the wrong player's.
  ModeControlTest()
      : receiver({Tap(CModeControlMap::ActivateMapAction, "K_A"),
                  Tap(CModeControlMap::ActivateMenuAction, "K_B")}),
        otherReceiver({Tap(CModeControlMap::ActivateMapAction, "K_C"),
                       Tap(CModeControlMap::ActivateMenuAction, "K_D")}) {
    system->GetInputActions()->AddActionMap(&receiver, "Hero");
    system->GetInputActions()->AddActionMap(&otherReceiver, "OtherHero");
  }
  static ZInputActionDesc Tap(const char* name, const char* keys) {
    return {name, ACTIVATION_TAP, keys, nullptr, nullptr, nullptr, 0};
  }
  class Receiver : public ZActionMapReceiver {
   public:
    explicit Receiver(std::vector<ZInputActionDesc> table) : m_table(std::move(table)) {
      // The table is handed out as a bare pointer without a length, so an entry with a null name
      // marks its end.
      m_table.push_back({nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0});
    }
    const ZInputActionDesc* GetActionTable() override { return m_table.data(); }
    bool StartsEnabled() override { return true; }

   private:
    std::vector<ZInputActionDesc> m_table;
  };
  // The actions of the map fire in this frame's update of the control.
  void Fire(CModeControlIngameOptions* control, std::vector<const char*> names,
            const char* mapName = "Hero") {
    // The actions are triggered before the update, so the control sees them together in one frame,
    // and cleared after it so that the next call starts with none active. An empty list runs a
    // frame without input.
    ZInputActions* actions = system->GetInputActions();
    ZActionMap* map = actions->FindActionMap(mapName);
    for (const char* name : names) actions->TriggerAction(map->FindAction(name));
    control->Update();
    for (const char* name : names) actions->ClearActionState(map->FindAction(name));
  }

  Receiver receiver, otherReceiver;
};

TEST_F(ModeControlTest, TheMapControlOpensTheMapThenTheMenuForTheHerosPlayer) {
  Level();
  // The map control is a kind of options control, as Fire accepts both: it handles the menu action
  // and adds the map action.
  CModeControlMap control(system->GetInputActions());
  control.Init(SinglePlayerHero(), nullptr, "Hero");
  Fire(&control, {});
  EXPECT_TRUE(map->heard.empty());
  Fire(&control, {CModeControlMap::ActivateMapAction, CModeControlMap::ActivateMenuAction});
  // The map came up first in the frame: the menu action then closes it.
  EXPECT_EQ(map->heard, (std::vector<std::string>{"open", "closeall 1"}));
  EXPECT_TRUE(menu->heard.empty());
  // No player number is given in this test; it comes from the hero passed to Init.
  EXPECT_EQ(coordinator->menuPlayer, 1);
}

TEST_F(ModeControlTest, TheOptionsControlOpensTheMenuOnItsAction) {
  Level();
  CModeControlIngameOptions control(system->GetInputActions());
  control.Init(SinglePlayerHero(), nullptr, "Hero");
  // The options control ignores the map action, even though the action is in its player's map.
  Fire(&control, {CModeControlMap::ActivateMapAction});
  EXPECT_TRUE(menu->heard.empty());
  Fire(&control, {CModeControlMap::ActivateMenuAction});
  EXPECT_EQ(menu->heard, (std::vector<std::string>{"open"}));
  EXPECT_TRUE(Paused());
}

// Split-screen players' maps have actions of the same names: a control watches its own player's.
TEST_F(ModeControlTest, AControlWatchesTheActionsOfItsOwnPlayersMapOnly) {
  Level();
  CModeControlMap control(system->GetInputActions());
  control.Init(SinglePlayerHero(), nullptr, "Hero");
  Fire(&control, {CModeControlMap::ActivateMapAction, CModeControlMap::ActivateMenuAction}, "OtherHero");
  EXPECT_TRUE(map->heard.empty());
  EXPECT_TRUE(menu->heard.empty());
  Fire(&control, {CModeControlMap::ActivateMenuAction});
  EXPECT_EQ(menu->heard, (std::vector<std::string>{"open"}));
  // Without its map the control hears nothing.
  system->GetInputActions()->ReleaseActionMapByName("Hero");
  // Fired through the other map, because "Hero" can no longer be looked up. The control must not
  // fall back to the action of the same name there.
  Fire(&control, {CModeControlMap::ActivateMapAction}, "OtherHero");
  EXPECT_TRUE(map->heard.empty());
}

TEST_F(ModeControlTest, WithoutALevelControllerOrAHeroARequestDoesNothing) {
  Level();
  CModeControlMap control(system->GetInputActions());
  // An object that is no hero has no player to open a window for, so both requests end without a
  // message.
  control.Init(MakeAt("NoHero", "ZGEOM", {}, root), nullptr, "Hero");
  control.OpenMenu();
  control.OpenMap();
  EXPECT_TRUE(menu->heard.empty());
  EXPECT_TRUE(map->heard.empty());
  database->GetSceneCom()->Clear();  // the controller is no longer published
  // A real hero this time, so the missing controller is the one thing that stops the request. The
  // control looks the controller up when asked and finds none in the emptied scene values.
  control.Init(SinglePlayerHero(), nullptr, "Hero");
  control.OpenMenu();
  EXPECT_TRUE(menu->heard.empty());
}

}  // namespace
