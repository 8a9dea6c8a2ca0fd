// The campaign played from the game menu as a person plays it, with the keys: "Campaign", "Choose a
// zone", the area, then in the hub the camp menu's "Map", the zone map's first sub-zone (the store),
// the sub-zone map's "Objectives" page and back, and "Start", which loads the store: the sample
// level, through the sub-zone's loading screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/samplehub.h"
#include "tools/samplescene/samplelevel.h"

namespace {

TEST(CampaignProgram, TheHubsMapsLeadFromTheGameMenuIntoTheStore) {
  CampaignKeys keys;
  // From "Back", Left reaches "Objectives"; back on the sub-zone map, Left twice reaches "Start".
  keys.On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Left", "Return"})
      .On("ObjectivesPage", {"Escape"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .When("health Hero > 0", {"Ctrl+F12"}, CampaignKeys::Loading);
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 30").HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::string order[] = {std::string("Push Scene ") + SampleHub::HubScene,
                               "Push Scene Singleplayer\\C02A\\Loader",
                               std::string("Push Scene ") + SampleLevel::Name};
  size_t at = 0;
  for (const std::string& scene : order) {
    at = run.Output().find(scene, at);
    EXPECT_NE(at, std::string::npos) << scene << "\n" << run.Output();
    if (at == std::string::npos) break;
  }
  EXPECT_EQ(run.Screenshot("pic0001.tga").width, ProgramRun::Width) << "the level was played";
}

}  // namespace
