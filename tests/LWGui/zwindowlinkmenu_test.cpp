// The link menu in the front end's scene: its button column, its commands and its modes.
#include "LWGui/zwindowlinkmenu.h"

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/LWGui/frontendtestsupport.h"
#include "tests/LWGui/multiplayertestsupport.h"
#include "tests/LWGui/routinetestsupport.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tests/zwindows/drawnwintestsupport.h"

namespace {

// Tests the link menu from its property block up to drawn pixels. LinkMenuTest writes the
// properties a scene would hold, lets the menu read them and runs its init and start events; tests
// then open the window, send commands and look at the button column, the window stack, the
// recorded messages and the next level. The fixtures further down derive from it and replace
// direct commands with keyboard, game controller and pointer input, or draw the menu to a screen.
// Scene name and mode have to be settled before the window opens. This constant is the command of
// the first quick-load link, so adding 2 gives the one for link 2.
constexpr u32 QuickLoad0 = ZWINDOW_LinkMenu::QuickLoadLinkBase;

// Button, Column and SendSelected work on what Build stored, so Build has to come first. InZone
// goes before Build in the tests that depend on the zone.
class LinkMenuTest : public FrontEndTest {
 protected:
  // A link menu of the mode whose buttons carry the commands, with six target windows.
  ZWINDOW_LinkMenu* Build(s32 mode, const std::vector<u32>& commands, const char* name = "LinkMenu",
                          const char* published = "") {
    window = AddMenuWindow(name);
    auto* overlay = static_cast<ZGROUP*>(window->FindChild("Overlay"));
    // The block holds a reference for each of the LinkCount slots, so slots without a button stay
    // 0: three commands leave the last three button slots empty. More commands than LinkCount
    // would write past the vector.
    std::vector<u32> buttons(ZWINDOW_LinkMenu::LinkCount, 0), links(ZWINDOW_LinkMenu::LinkCount, 0);
    for (size_t i = 0; i < commands.size(); ++i) {
      ZBUTTON* button = AddButton(("Button" + std::to_string(i)).c_str(), overlay, s32(commands[i]));
      CBaseWindow::SetButtonText(button, "Choice");
      button->SetPos({0.0f, 40.0f * float(i), 0.0f});  // a column, top to bottom, as the scenes lay it out
      buttons[i] = Ref(button);
    }
    for (int i = 0; i < ZWINDOW_LinkMenu::LinkCount; ++i) {
      targets[i] = AddMenuWindow(("Target" + std::to_string(i)).c_str());
      links[size_t(i)] = Ref(targets[i]);
    }
    selected = Add("Selected", "RecordingGeom");
    menu = static_cast<ZWINDOW_LinkMenu*>(window->CreateEvent("ZWINDOW_LinkMenu", 0));
    EXPECT_NE(menu, nullptr);
    // The properties carry no names here, so these writes have to keep the order in which
    // ReadProperties takes them: buttons, links, the selection's receiver, two strings, three
    // numbers.
    DBLKWriter writer(nullptr, 0);
    for (u32 ref : buttons) writer.WriteGeomRef(ref);
    for (u32 ref : links) writer.WriteGeomRef(ref);
    writer.WriteGeomRef(Ref(selected));
    writer.WriteString("");
    writer.WriteString(published);
    writer.WriteLong(1);
    writer.WriteLong(0);
    writer.WriteLong(mode);
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    menu->ReadProperties(&reader);
    // The written block has to outlive the reader, so it is freed only after ReadProperties has
    // returned.
    EngineFree(writer.GetBlock());
    // Init comes before start, and neither opens the window: a test calls Open, or in
    // ModeFirstWindow runs a frame.
    menu->CallTimed(EVENT_INIT, 0, 0);
    menu->CallTimed(EVENT_START, 0, 0);
    return menu;
  }
  // The controller takes the zone from the scene name, so the name has to be set before it is
  // read.
  void InZone(const char* sceneName) {
    database->SetSceneName(sceneName);
    controller->ReadLevelName();
  }
  // The index is the slot in the property block, not the place in the column: when button 1 drops
  // out, Button(2) is still the third button although it stands second.
  ZCONTROL* Button(int i) { return AsControl(ZGEOM::GeomOf(menu->GetFocusTarget(i))); }
  // Translates the column back into slot numbers by comparing references, top to bottom, so slots
  // 0 and 2 with 1 removed give {0, 2}.
  std::vector<int> Column() {
    std::vector<int> out;
    for (int i = 0; i < menu->GetColumnCount(); ++i) {
      for (int b = 0; b < ZWINDOW_LinkMenu::LinkCount; ++b)
        if (menu->GetColumnButton(i) == menu->GetFocusTarget(b)) out.push_back(b);
    }
    return out;
  }
  // The value travels inside a message record, as the menu ignores a bare number sent in its
  // place.
  void SendSelected(s32 value) {
    ZMsgRecord<s32> record(&value);
    window->SendMessage(window, EngineMessageId("DataSelected"), record.Data());
  }
  std::string NextLevel() const { return controller->GetNextLevelName(); }

  ZWINDOW* window = nullptr;
  ZWINDOW* targets[ZWINDOW_LinkMenu::LinkCount] = {};
  ZGEOM* selected = nullptr;
  ZWINDOW_LinkMenu* menu = nullptr;
};

// With nothing to move to, the button must not be linked to itself.
TEST_F(LinkMenuTest, ASingleButtonStaysUnlinked) {
  Build(ZWINDOW_LinkMenu::ModePlain, {0});
  Open(window);
  EXPECT_EQ(Button(0)->GetNeighbour(ZCONTROL::NEIGHBOUR_LEFT), nullptr);
  EXPECT_EQ(Button(0)->GetNeighbour(ZCONTROL::NEIGHBOUR_RIGHT), nullptr);
}

class LinkMenuQuickSaveTest : public LinkMenuTest, public testing::WithParamInterface<bool> {};

TEST_P(LinkMenuQuickSaveTest, WithoutAQuickSaveTheQuickLoadLinksDropOutAndTheColumnCloses) {
  const bool quickSave = GetParam();
  // Stands in for the presence of a quick save and has to be set before the window opens, when the
  // column is checked.
  database->GetGlobalCom()->SetLongTyped("SaveGameOnThisLevel", quickSave ? 1 : 0, COMTYPE_LONG);
  Build(ZWINDOW_LinkMenu::ModePlain, {0, QuickLoad0 + 1, 2});
  Open(window);
  const std::vector<int> expected = quickSave ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 2};
  // Stops here on a mismatch, since the neighbour checks below depend on this order.
  ASSERT_EQ(Column(), expected);
  EXPECT_EQ(Hidden(Button(1)), !quickSave);
  // Down leads to the next button left in the column and Up to the one before; the ends lead nowhere.
  const size_t n = expected.size();
  // Without a quick save the column is {0, 2}: Down from button 0 leads to button 2, Up from 2
  // leads back to 0, and the outer ends stay null.
  for (size_t i = 0; i < n; ++i) {
    ZCONTROL* button = Button(expected[i]);
    EXPECT_EQ(button->GetNeighbour(ZCONTROL::NEIGHBOUR_DOWN), i + 1 < n ? Button(expected[i + 1]) : nullptr)
        << i;
    EXPECT_EQ(button->GetNeighbour(ZCONTROL::NEIGHBOUR_UP), i > 0 ? Button(expected[i - 1]) : nullptr) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(QuickSave, LinkMenuQuickSaveTest, testing::Bool());

// A dead menu without a quick save: its focused first button, a quick-load link, drops out and the
// one button left takes the focus, so that the menu can still be answered.
TEST_F(LinkMenuTest, AFocusOnADroppedButtonGoesToTheOneLeft) {
  database->GetGlobalCom()->SetLongTyped("SaveGameOnThisLevel", 0, COMTYPE_LONG);
  Build(ZWINDOW_LinkMenu::ModePlain, {QuickLoad0, ZWINDOW_LinkMenu::CommandMainMenu});
  // Both the window's default focus and the current focus start on the button that will drop out,
  // because the menu has to move each of them.
  window->SetDefaultFocus(Button(0));
  windows->SetFocus(Button(0));  // as the window shows
  Open(window);
  ASSERT_EQ(Column(), std::vector<int>{1});
  EXPECT_EQ(window->GetDefaultFocus(), Button(1));
  EXPECT_EQ(windows->GetFocus(), Button(1));
}

struct HubButtonCase {
  const char* scene;
  bool kept;
};

class LinkMenuHubButtonTest : public LinkMenuTest, public testing::WithParamInterface<HubButtonCase> {};

TEST_P(LinkMenuHubButtonTest, TheHubButtonIsRemovedWhereThereIsNoHubToReturnTo) {
  InZone(GetParam().scene);
  Build(ZWINDOW_LinkMenu::ModePlain, {0, ZWINDOW_LinkMenu::CommandHub, 2});
  Open(window);
  // The middle button of three is the hub button, so a column of 2 means that it went and the
  // others stayed.
  EXPECT_EQ(Column().size(), GetParam().kept ? 3u : 2u);
  EXPECT_EQ(Hidden(Button(1)), !GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Zones, LinkMenuHubButtonTest,
                         testing::Values(HubButtonCase{"xxC01A", false}, HubButtonCase{"xxC06A", false},
                                         HubButtonCase{"xxC09A", false}, HubButtonCase{"xxC03A", true},
                                         HubButtonCase{"xxC08A", true},
                                         // A scene of no area (run as "NA") has no hub either.
                                         HubButtonCase{"xxSampleDepot", false}));

// The scene and the sub zone together decide the expected hub level.
struct HubCase {
  const char* scene;
  s32 subZone;
  const char* hub;
};

class LinkMenuHubTest : public LinkMenuTest, public testing::WithParamInterface<HubCase> {};

TEST_P(LinkMenuHubTest, TheHubCommandGoesToTheAreasHub) {
  InZone(GetParam().scene);
  controller->SetSubZoneValue(GetParam().subZone);
  Build(ZWINDOW_LinkMenu::ModePlain, {0, ZWINDOW_LinkMenu::CommandHub});
  Open(window);
  Command(window, ZWINDOW_LinkMenu::CommandHub);
  EXPECT_EQ(NextLevel(), GetParam().hub);
}

// The hub is not simply that of the scene's own area: C08A leads to C09R in sub zone 0 but to C08R
// in sub zone -3, while C08B leads to C09R even in sub zone -3.
INSTANTIATE_TEST_SUITE_P(Zones, LinkMenuHubTest,
                         testing::Values(HubCase{"xxC08A", 0, "C09R"}, HubCase{"xxC08A", -3, "C08R"},
                                         HubCase{"xxC08B", -3, "C09R"}, HubCase{"xxC03B", 0, "C03R"}));

TEST_F(LinkMenuTest, DataSelectedOutsideTheSixLinksSelectsNothing) {
  Build(ZWINDOW_LinkMenu::ModePlain, {0, 1});
  for (const s32 value : {7, -2, 6}) {
    // Starts each round from a valid selection, so that -1 afterwards shows the bad value cleared
    // it. 6 is the first value past the six links, 0 to 5.
    SendSelected(3);
    SendSelected(value);
    EXPECT_EQ(menu->GetSelectedLink(), -1) << value;
  }
  SendSelected(5);
  EXPECT_EQ(menu->GetSelectedLink(), 5);
  // A bare number is no record: ignored.
  window->SendMessage(window, EngineMessageId("DataSelected"), 2);
  EXPECT_EQ(menu->GetSelectedLink(), 5);
}

TEST_F(LinkMenuTest, LinkCommandsHandOverToTheirTargetAndTellTheChoice) {
  Build(ZWINDOW_LinkMenu::ModePlain, {0, 1, QuickLoad0 + 2});
  database->GetGlobalCom()->SetLongTyped("SaveGameOnThisLevel", 1, COMTYPE_LONG);
  Open(window);
  // Cleared after opening, so the single line counted below comes from the command itself.
  g_seen.clear();
  Command(window, 1);
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(targets[1]));
  EXPECT_EQ(g_seen.size(), 1u);
}

class LinkMenuNoTargetTest : public LinkMenuTest, public testing::WithParamInterface<u32> {};

TEST_P(LinkMenuNoTargetTest, CommandsThatNameNoLinkDoNothing) {
  InZone("xxC03R");
  Build(ZWINDOW_LinkMenu::ModePlain, {0, 1});
  Open(window);
  Command(window, GetParam());
  // The menu is still on top and still open, so an id without a link neither hands over nor starts
  // closing the window.
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(window));
  EXPECT_EQ(menu->GetStatus(), CBaseWindow::STATUS_OPEN);
}

// Six links use offsets 0 to 5, so QuickLoad0 + 6 is the first one past them, and the large offset
// checks that the index is bounded rather than wrapped onto a link.
INSTANTIATE_TEST_SUITE_P(Commands, LinkMenuNoTargetTest,
                         testing::Values(QuickLoad0 + 6, QuickLoad0 + 0xFFFF, 306u, 399u));

TEST_F(LinkMenuTest, PressStartHandsOverToTheFirstLinkWhenStartGameFires) {
  // A value other than 0 beforehand lets the check after opening prove that the menu resets it.
  ZEngineDataBase::SetStartupParam(3);
  Build(ZWINDOW_LinkMenu::ModePressStart, {0});
  Open(window);
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), 0);
  ZInputActions* actions = system->GetInputActions();
  ASSERT_NE(actions->FindActionMap("PressStart"), nullptr);
  // Time alone must not hand over; the menu waits for the start action.
  Run(256);
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(window));
  actions->TriggerActionByName(ZWINDOW_LinkMenu::StartGameKeyAction, 1);
  Run(1024);
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(targets[0]));
  // The action map lives as long as the menu waits: present after opening, gone once the first
  // link has taken over.
  EXPECT_EQ(actions->FindActionMap("PressStart"), nullptr);
}

TEST_F(LinkMenuTest, PlayerButtonsFollowTheConnectedControllersAndTheMenuClosesWithNone) {
  PlainInput pads;
  // Bit i stands for controller i, so 0b0110 connects 1 and 2, and the focus goes to button 1, the
  // first that is enabled.
  pads.SetConnected(0b0110);
  Build(ZWINDOW_LinkMenu::ModePlayers, {0, 1, 2, 3});
  Open(window);
  const bool expected[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Button(i)->IsDisabled(), !expected[i]) << i;
  EXPECT_EQ(windows->GetFocus(), Button(1));
  // Changes the controllers while the menu is open: 0b1000 leaves button 3 alone enabled, so the
  // menu has to keep polling and not just look once on opening.
  pads.SetConnected(0b1000);
  Run(64);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Button(i)->IsDisabled(), i != 3) << i;
  pads.SetConnected(0);
  Run(1024);
  EXPECT_TRUE(windows->GetWindowStack().empty());
}

TEST_F(LinkMenuTest, BackingOutOfTheLastWindowOpensTheGameMenu) {
  ZWINDOW* gameMenu = AddMenuWindow("GameMenu");
  // The menu to fall back to is found through this scene variable, so it has to be set before the
  // back command.
  database->GetSceneCom()->SetLongTyped("rGameMenu", s32(Ref(gameMenu)), COMTYPE_GEOMREF);
  Build(ZWINDOW_LinkMenu::ModeBackToGameMenu, {0});
  Open(window);
  Command(window, CBaseWindow::CommandBack);
  // Back closes the one open window, which would leave the stack empty if the game menu did not
  // open.
  ASSERT_FALSE(windows->GetWindowStack().empty());
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(gameMenu));
}

TEST_F(LinkMenuTest, ResurrectBringsADeadHeroBackAndTellsTheMusic) {
  auto* hero = static_cast<ZLWHERO*>(Add("Hero", "ZLWHERO"));
  SetUpSinglePlayerHero(hero);
  database->GetSceneCom()->SetLongTyped("VanguardGround", s32(Ref(hero)), COMTYPE_GEOMREF);
  ZGEOM* music = Add("Music", "RecordingGeom");
  database->GetSceneCom()->SetLongTyped(ZLWLevelController::PublishedName, s32(Ref(music)), COMTYPE_GEOMREF);
  Build(ZWINDOW_LinkMenu::ModePlain, {ZWINDOW_LinkMenu::CommandResurrect});
  Open(window);
  // The hero is marked dead after the menu has opened, so the command has to act on his state at
  // that moment.
  hero->SetControlFlags(ZLWHERO::FlagDead);
  g_seen.clear();
  Command(window, ZWINDOW_LinkMenu::CommandResurrect, 16);
  EXPECT_FALSE(hero->IsDead());
  const std::string heard =
      "Music:OnMessage:" + std::to_string(EngineMessageId("Msg_Music_Resurrect")) + ":0";
  // Searches the recorded lines rather than comparing the whole list, so other messages may be
  // recorded along with this one.
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), heard), g_seen.end());
}

TEST_F(LinkMenuTest, TheSelectorShowsTheFocusedLinksPictureAndClosesWithTheChoice) {
  Build(ZWINDOW_LinkMenu::ModeSelector, {0, 1, 2});
  Open(window);
  windows->SetFocus(Button(2));
  // In this mode the targets serve as pictures: with the focus on button 2, target 2 is visible
  // and the other five are hidden.
  for (int i = 0; i < ZWINDOW_LinkMenu::LinkCount; ++i) EXPECT_EQ(Hidden(targets[i]), i != 2) << i;
  g_seen.clear();
  Command(window, 2);
  const std::string told = "Selected:OnMessage:" + std::to_string(EngineMessageId("DataSelected")) + ":";
  ASSERT_EQ(g_seen.size(), 1u);
  // Matches the receiver and the message by prefix and leaves the data after them unchecked.
  EXPECT_EQ(g_seen[0].rfind(told, 0), 0u);
  // Unlike a plain menu, the selector closes without opening the chosen target.
  EXPECT_TRUE(windows->GetWindowStack().empty());
}

TEST_F(LinkMenuTest, TheInGameMenuRegistersWithTheCoordinator) {
  Build(ZWINDOW_LinkMenu::ModeInGameMenu, {0});
  // The window is registered by the end of Build, before it has ever been opened.
  EXPECT_EQ(controller->GetWindowCoordinator()->menuWindow, Ref(window));
}

TEST_F(LinkMenuTest, TheFirstWindowOfASceneOpensOnItsFirstFrame) {
  Build(ZWINDOW_LinkMenu::ModeFirstWindow, {0, 1});
  EXPECT_TRUE(windows->GetWindowStack().empty());
  Run(16);
  ASSERT_EQ(windows->GetWindowStack().size(), 1u);
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(window));
  // Once it has opened itself, the menu goes on as a plain one, so opening by itself happens once.
  EXPECT_EQ(menu->GetMode(), ZWINDOW_LinkMenu::ModePlain);
}

}  // namespace

namespace {

// DirectInput key codes. The down arrow is an extended key, 0x50 with 0x80 added, which gives
// 0xD0.
constexpr unsigned DikDown = 0xD0;
constexpr unsigned DikReturn = 0x1C;
// Controller buttons: the node's number less eight.
constexpr int PadDown = 14;
// Node 10 less eight; in the same way PadDown is node 22.
constexpr int PadCross = 2;

// The front end as a player meets it: the scene's first link menu opens itself, and the keyboard
// and the game controller walk its buttons through the window system's input.
class LinkMenuInputTest : public LinkMenuTest {
 protected:
  // One frame in a fixed order: the devices are read, the actions are worked out from them, the
  // windows run, and the frame's input ends last, so that it is still current while the windows
  // run.
  void Step() {
    SysInput->Update();
    system->GetInputActions()->Update();
    Run(16);
    system->EndFrameInput();
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) Step();
  }
  // Press and release each get a frame of their own; changed within a single frame, the key would
  // already be up when the devices are read.
  void TapKey(unsigned key) {
    Key(key, true);
    Step();
    Key(key, false);
    Step();
  }
  void TapPad(int button) {
    PadButton(button, true);
    Step();
    PadButton(button, false);
    Step();
  }
  // The menu with three buttons linked top to bottom as the scene lays them out, open and settled.
  void BuildOpen() {
    Build(ZWINDOW_LinkMenu::ModeFirstWindow, {0, 1, 2});
    // Links each neighbouring pair both ways: 0 and 1, then 1 and 2. The two ends stay open.
    for (int i = 0; i < 2; ++i) {
      Button(i)->SetNeighbour(Button(i + 1), ZCONTROL::NEIGHBOUR_DOWN);
      Button(i + 1)->SetNeighbour(Button(i), ZCONTROL::NEIGHBOUR_UP);
    }
    Step();
    ASSERT_EQ(windows->GetWindowStack().size(), 1u);
    // 64 frames of 16 make 1024, enough for the opening to finish before the status is checked.
    Steps(64);
    ASSERT_EQ(menu->GetStatus(), CBaseWindow::STATUS_OPEN);
    // Gives each input test the same starting point, the top button.
    windows->SetFocus(Button(0));
  }
};

TEST_F(LinkMenuInputTest, TheArrowKeyAndThePadMoveTheFocusAlongTheColumn) {
  BuildOpen();
  TapKey(DikDown);
  EXPECT_EQ(windows->GetFocus(), Button(1));
  EXPECT_EQ(Button(1)->GetState(), ZCONTROL::STATE_HIGHLIGHTED);
  // The second move comes from the other device and carries on from button 1, so keyboard and
  // controller share one focus. Button 1 then has to lose its highlight.
  TapPad(PadDown);
  EXPECT_EQ(windows->GetFocus(), Button(2));
  EXPECT_EQ(Button(1)->GetState(), ZCONTROL::STATE_NORMAL);
}

// True selects with the controller, false with the keyboard.
class LinkMenuSelectTest : public LinkMenuInputTest, public testing::WithParamInterface<bool> {};

TEST_P(LinkMenuSelectTest, SelectingTheFocusedButtonHandsOverToItsLink) {
  BuildOpen();
  windows->SetFocus(Button(1));
  if (GetParam())
    TapPad(PadCross);
  else
    TapKey(DikReturn);
  // The handover takes time, so the stack is looked at after 64 more frames.
  Steps(64);
  ASSERT_FALSE(windows->GetWindowStack().empty());
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(targets[1]));
}

INSTANTIATE_TEST_SUITE_P(KeyboardAndPad, LinkMenuSelectTest, testing::Bool());

}  // namespace

namespace {

class LinkMenuPointerTest : public LinkMenuInputTest {
 protected:
  // Each button gets a box to point at, 100 pixels apart down the screen.
  void PlaceBoxes() {
    for (int i = 0; i < 3; ++i) {
      // The box is a child of its button, so its position is relative to the button and moves
      // along with it.
      auto* box = static_cast<WinBox*>(Add(("Box" + std::to_string(i)).c_str(), "WinBox", Button(i)));
      box->SetPos({300.0f, 100.0f * float(i), 1.0f});
    }
    // The column's alignment moves the buttons along the row.
    const ZVec3 overlay = menu->GetOverlayRest(), button = Button(1)->GetNode()->GetPos();
    at[0] = 300.0f + overlay.x + button.x;
    at[1] = 100.0f + overlay.y + button.y;
  }
  float at[2] = {};
};

TEST_F(LinkMenuPointerTest, ThePointerOverAButtonFocusesItAndAClickHandsOverToItsLink) {
  BuildOpen();
  PlaceBoxes();
  windows->WarpPointer(at);
  Step();
  // BuildOpen left the focus on button 0, so the move to button 1 comes from the pointer alone.
  EXPECT_EQ(windows->GetFocus(), Button(1));
  // The button goes down in one frame and up in a later one, so that both changes are seen as a
  // click.
  SetButton(true);
  Step();
  SetButton(false);
  Steps(64);
  ASSERT_FALSE(windows->GetWindowStack().empty());
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(targets[1]));
}

}  // namespace

namespace {

// The open menu drawn as the player sees it: each button has a normal and a highlight look, a
// glyph of a colour of its own, and its row of the screen.
class LinkMenuDrawnTest : public LinkMenuInputTest {
 protected:
  struct Looks {
    u32 normal;
    u32 highlight;
  };
  // Four different colours, so a lit pixel tells both which button it belongs to and which look
  // was drawn.
  static constexpr Looks ButtonLooks[] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFF00}};

  void AddLooks() {
    for (int i = 0; i < 2; ++i) {
      auto* button = static_cast<ZBUTTON*>(Button(i));
      // Button 0 gets row 100 and button 1 row 200, with the normal look at 100 across and the
      // highlight at 200, which keeps the four letters apart.
      const float y = 100.0f + 100.0f * float(i);
      ShowText(AddText("Normal", "%A", "ZCHAROBJ", button), ButtonLooks[i].normal, 100.0f, y)
          ->SetType(ZCONTROL::STATE_NORMAL);
      ShowText(AddText("Highlight", "%B", "ZCHAROBJ", button), ButtonLooks[i].highlight, 200.0f, y)
          ->SetType(ZCONTROL::STATE_HIGHLIGHTED);
      // The button takes in its looks as it does when the scene's loading finishes.
      button->PostInit();
    }
  }

  // Set up together with the fixture, but a screen exists only once the test calls Open with a
  // backend.
  DrawnScreen drawn{renderer, windows, system, FontTexture};
};

TEST_F(LinkMenuDrawnTest, TheFocusedButtonShowsItsHighlightLookInAnOpenGlFrame) {
  BuildOpen();
  AddLooks();
  ASSERT_EQ(windows->GetFocus(), Button(0));
  // A fatal failure inside Open would leave just that function, so this check ends the test before
  // it draws.
  ASSERT_NO_FATAL_FAILURE(drawn.Open(DrawnScreen::Backend::OpenGl));
  drawn.DrawFrame();
  const std::vector<u32> screen = drawn.Screen();
  // A look lights the pixels of its letter: "A" for the normal look, "B" for the highlight.
  const size_t letterA = SmallFontLetterPixels('A', 0, 0).size(),
               letterB = SmallFontLetterPixels('B', 0, 0).size();
  // The count has to equal the letter's own pixels, so a missing, doubled or partly covered letter
  // fails as well as a wrong look.
  EXPECT_EQ(DrawnScreen::LitPixels(screen, ButtonLooks[0].highlight).size(), letterB) << "focused: highlight";
  EXPECT_TRUE(DrawnScreen::LitPixels(screen, ButtonLooks[0].normal).empty()) << "focused: no normal look";
  EXPECT_EQ(DrawnScreen::LitPixels(screen, ButtonLooks[1].normal).size(), letterA) << "unfocused: normal";
  EXPECT_TRUE(DrawnScreen::LitPixels(screen, ButtonLooks[1].highlight).empty()) << "unfocused: no highlight";
}

}  // namespace
