// The zone menu in the front end's scene: locked zones, the levels it loads, the hidden last-zone
// entry and auto-save around the jump.
#include "LWGui/zwindowzonemenu.h"

#include "LWBackground/cprofilestore.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/cconfiguration.h"
#include "tests/LWGui/frontendtestsupport.h"

namespace {

class ZoneMenuTest : public FrontEndTest {
 protected:
  ZoneMenuTest() { system->InstallConfiguration(&configuration); }
  ~ZoneMenuTest() override {
    // The configuration is a member here and is destroyed before the base class's destructor runs.
    // The windows are therefore deleted first, while it still exists, and then it is taken out of
    // the system so that no pointer to it remains.
    DeleteGeoms();
    system->InstallConfiguration(nullptr);
  }
  // A second call under another name adds a further menu, and `window` and `menu` then refer to
  // the new one.
  ZWINDOW_ZoneMenu* Build(const char* name = "ZoneMenu") {
    window = AddCommandWindow(name, {2, 3, 4, 5, 6, 7, 8, 9, 10});
    return menu = static_cast<ZWINDOW_ZoneMenu*>(AttachRoutine(window, "ZWINDOW_ZoneMenu", {}));
  }
  ZCONTROL* Button(int id) {
    return AsControl(Find(window, ("Overlay/Buttons/Button" + std::to_string(id)).c_str()));
  }
  // Whether the command chose a zone: the answer, and the level to load.
  bool Choose(u32 id) {
    // The name is cleared first, so a name found afterwards comes from this command, and an empty
    // one means that it was refused.
    controller->SetNextLevel("");
    return menu->OnCommand(id);
  }

  CConfiguration configuration;
  ZWINDOW* window = nullptr;
  ZWINDOW_ZoneMenu* menu = nullptr;
};

class ZoneMenuStartZoneTest : public ZoneMenuTest, public testing::WithParamInterface<const char*> {};

TEST_P(ZoneMenuStartZoneTest, ZonesBeforeTheStartZoneAreDisabledAndRefused) {
  const bool locked = *GetParam() != '\0';
  SetOptions(GetParam());
  Build();
  for (u32 id = 2; id <= 10; ++id) {
    SCOPED_TRACE(id);
    // Commands and zone numbers agree here: "StartZone 5" locks 2, 3 and 4 and leaves 5 to 10
    // open. Without the option nothing is locked.
    const bool refused = locked && id < 5;
    EXPECT_EQ(Button(int(id))->IsDisabled(), refused);
    EXPECT_EQ(Choose(id), !refused);
    EXPECT_EQ(std::string(controller->GetNextLevelName()),
              refused ? "" : ZWINDOW_ZoneMenu::LevelOfCommand(id));
  }
}

INSTANTIATE_TEST_SUITE_P(Options, ZoneMenuStartZoneTest, testing::Values("StartZone 5", ""));

TEST_F(ZoneMenuTest, EachCommandLoadsItsZoneAndTheLastLoadsItsLevel) {
  Build();
  // The list starts at command 2, hence `id - 2` below. Command 6 loads C06A where its neighbours
  // load an R level, and 10 loads C09A, a second level of zone 9.
  const char* expected[] = {"C02R", "C03R", "C04R", "C05R", "C06A", "C07R", "C08R", "C09R", "C09A"};
  for (u32 id = 2; id <= 10; ++id) {
    ASSERT_TRUE(Choose(id)) << id;
    EXPECT_STREQ(controller->GetNextLevelName(), expected[id - 2]);
  }
  LogCapture log;
  EXPECT_FALSE(Choose(11));
  EXPECT_STREQ(controller->GetNextLevelName(), "");
  EXPECT_TRUE(log.Contains("CZoneMenu::OnCommand, no zone found2"));
}

TEST_F(ZoneMenuTest, ChoosingAZoneStartsTheProfileAfresh) {
  Build();
  controller->GetProfile()->SetMissionVar("C02A_Flag", 1);
  ASSERT_TRUE(Choose(3));
  EXPECT_EQ(controller->GetProfile()->GetMissionVar("C02A_Flag"), 0);
  s32 experience = 0, level = 0;
  // The zone is passed as its digit, '3' for command 3; the fresh profile must have the charisma
  // level that belongs to starting there.
  ZLWLevelController::CharismaStartValues('3', &experience, &level);
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetCharismaLevel(), level);
}

TEST_F(ZoneMenuTest, TheLevelAfterTheJumpMakesItsProfileAfresh) {
  Build();
  controller->GetProfile()->Store(false);  // a profile was loaded before
  ASSERT_TRUE(Choose(3));
  // Choosing a zone clears the mark that the stored profile had set, and Fetch then reports a new
  // profile instead of bringing back the old one.
  EXPECT_FALSE(CProfileStore::GetFlag(CPlayerProfile::InitializedKey));
  EXPECT_TRUE(controller->GetProfile()->Fetch(false)) << "the level's start takes it as a new profile";
}

TEST_F(ZoneMenuTest, TheHiddenEntryJoinsTheKeyChainOnlyForTheOpeningItWasEnabledFor) {
  Build();
  ZCONTROL* upper = AsControl(AddButton("Upper", window));
  ZCONTROL* hidden = AsControl(AddButton("HiddenLevel", window));
  ZCONTROL* lower = AsControl(AddButton("Lower", window));
  upper->SetNeighbour(lower, ZCONTROL::NEIGHBOUR_DOWN);
  lower->SetNeighbour(upper, ZCONTROL::NEIGHBOUR_UP);
  // The hidden entry knows only the control above it. Its place in the chain follows from that: it
  // goes between "Upper" and whatever was below it.
  hidden->SetNeighbour(upper, ZCONTROL::NEIGHBOUR_UP);
  auto openWith = [&](bool enabled) {
    if (enabled) window->SendMessage(window, EngineMessageId("Msg_EnableLastLevel"), 0);
    Open(window);
  };
  auto close = [&] {
    windows->PopWindow();
    Run(1024);
    // Closing takes the permission back, so each opening needs its own message, sent before the
    // window opens.
    EXPECT_FALSE(menu->IsLastLevelEnabled());
  };
  // The second round shows that closing restored the chain: if the entry had stayed linked,
  // "Lower" would no longer be found below "Upper".
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    openWith(true);
    EXPECT_FALSE(Hidden(hidden));
    EXPECT_EQ(upper->GetNeighbour(ZCONTROL::NEIGHBOUR_DOWN), hidden);
    EXPECT_EQ(hidden->GetNeighbour(ZCONTROL::NEIGHBOUR_DOWN), lower);
    EXPECT_EQ(lower->GetNeighbour(ZCONTROL::NEIGHBOUR_UP), hidden);
    close();
  }
  openWith(false);
  EXPECT_TRUE(Hidden(hidden));
  EXPECT_EQ(upper->GetNeighbour(ZCONTROL::NEIGHBOUR_DOWN), lower);
  EXPECT_EQ(lower->GetNeighbour(ZCONTROL::NEIGHBOUR_UP), upper);
}

TEST_F(ZoneMenuTest, AutoSaveStaysOffAfterTheJumpUntilTheNextInit) {
  Build();
  ASSERT_TRUE(CBaseWindow::IsAutoSaveEnabled());
  ASSERT_TRUE(Choose(4));
  EXPECT_FALSE(CBaseWindow::IsAutoSaveEnabled());
  // The default is the opposite of the expected value, here and after the next init, so both
  // checks need an entry that is really stored.
  EXPECT_TRUE(configuration.GetBool(ZWINDOW_ZoneMenu::AutoSaveOffOption, false));
  // With auto-save already off a further choice leaves the mark as it is.
  ASSERT_TRUE(Choose(5));
  EXPECT_FALSE(CBaseWindow::IsAutoSaveEnabled());
  // A new menu finds the mark left by the first one, turns auto-save on again and resets the mark,
  // so the jump's effect ends there.
  Build("ZoneMenuAgain");
  EXPECT_TRUE(CBaseWindow::IsAutoSaveEnabled());
  EXPECT_FALSE(configuration.GetBool(ZWINDOW_ZoneMenu::AutoSaveOffOption, true));
}

}  // namespace
