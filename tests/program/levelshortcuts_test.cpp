// The level shortcut windows as a person reaches them from the game menu's "Campaign": "Play a
// sub-zone" opens the level menu, whose depot loads the depot straight away, without the hub; "New
// game in an area" opens the start-zone chooser, whose area leads to the new-profile menu, and the
// new profile starts at the area's hub in place of the tutorial.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/frontend/samplelevelshortcuts.h"
#include "tools/samplescene/hub/samplehub.h"

namespace {

constexpr const char* DepotLoader = "Singleplayer\\C02B\\Loader";

// From the start of the front end to the campaign menu (Right three times from "New profile").
CampaignKeys ToCampaignMenu() {
  CampaignKeys keys =
      CampaignKeys::After(std::string("1 wait window ") + SampleFrontEnd::GameMenu + " within 600\n");
  keys.On(SampleFrontEnd::GameMenu, {"Right", "Right", "Right", "Return"});
  return keys;
}

TEST(LevelShortcutsProgram, TheLevelMenuLoadsTheDepotWithoutTheHub) {
  CampaignKeys keys = ToCampaignMenu();
  keys.On("CampaignMenu", {"Down", "Return"})
      .On(SampleLevelShortcuts::LevelMenuName, {"Down", "Return"})
      .When("health Hero > 0", {}, CampaignKeys::Loading)
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 60").HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("Push Scene ") + DepotLoader)) << run.Output();
  EXPECT_FALSE(run.OutputContains(std::string("Push Scene ") + SampleHub::HubLoader)) << run.Output();
}

TEST(LevelShortcutsProgram, ANewGameInTheAreaStartsAtItsHub) {
  CampaignKeys keys = ToCampaignMenu();
  keys.On("CampaignMenu", {"Down", "Down", "Return"})
      .On(SampleLevelShortcuts::StartZoneName, {"Return"})
      .On(SampleFrontEnd::NewMenu, {"Return"})
      .On("CampMenu", {}, CampaignKeys::Loading)
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 60").HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains(std::string("Push Scene ") + SampleHub::HubLoader)) << run.Output();
  EXPECT_FALSE(run.OutputContains(std::string("Push Scene ") + SampleFrontEnd::FirstLevelLoader))
      << "not the tutorial\n"
      << run.Output();
}

}  // namespace
