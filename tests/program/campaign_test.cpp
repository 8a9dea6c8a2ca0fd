// The campaign played from the game menu as a person plays it, with the keys: "Campaign", "Choose a
// zone", the area, then in the hub the camp menu's "Map", the zone map's first sub-zone (the store),
// the sub-zone map's "Objectives" page and back, and "Start", which loads the store: the sample
// level, through the sub-zone's loading screen. Won as the scripted player wins it, the store ends
// on its completed screen, whose "Continue" leads back to the hub, where the store is done.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/samplehub.h"
#include "tools/samplescene/samplesubzoneend.h"

namespace {

// The scripted player's win of the level (tools/samplescene/play/winthelevel.txt), from the hero
// there to the met objective. The script plays the level without a profile; with the profile the zone
// menu starts afresh the hero heals to another full health, so the heal's wait asks only that he lives.
std::string WinningLines() {
  std::ifstream in(std::string(LW_SAMPLE_PLAY) + "/winthelevel.txt");
  std::string line, lines;
  bool playing = false;
  while (std::getline(in, line)) {
    if (line.find("wait health Hero > 0") != std::string::npos) {
      playing = true;
      line = "+1 wait health Hero > 0 within " + std::to_string(CampaignKeys::Loading);
    }
    if (!playing) continue;
    if (line.find("wait health Hero >= 300") != std::string::npos)
      line = line.substr(0, line.find("wait")) + "wait health Hero > 0 within 60";
    lines += line + "\n";
    if (line.find("wait notice Objective met") != std::string::npos) break;
  }
  return lines;
}

TEST(CampaignProgram, TheStoreWonEndsOnItsCompletedScreenAndTheHubOffersItNoMore) {
  const std::string win = WinningLines();
  ASSERT_NE(win.find("Objective met"), std::string::npos) << win;
  CampaignKeys keys;
  // From "Back", Left reaches "Objectives"; back on the sub-zone map, Left twice reaches "Start".
  keys.On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Left", "Return"})
      .On("ObjectivesPage", {"Escape"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines(win)
      .On("SubzoneCompleted", {"Ctrl+F12", "Return"})
      .On("CampMenu", {"Return"}, CampaignKeys::Loading)
      .On("ZoneMap", {"Return"})
      // The store is done: its map offers the objectives alone, no more "Start".
      .On("SubZoneMap", {})
      .When("shown ViewButtons", {"Ctrl+F12"}, 5);
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 70").HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The hub, the store through its loading screen, and the hub again.
  const std::string order[] = {
      std::string("Push Scene ") + SampleHub::HubScene, "Push Scene Singleplayer\\C02A\\Loader",
      std::string("Push Scene ") + SampleSubZoneEnd::Scene, std::string("Push Scene ") + SampleHub::HubScene};
  size_t at = 0;
  for (const std::string& scene : order) {
    at = run.Output().find(scene, at);
    ASSERT_NE(at, std::string::npos) << scene << "\n" << run.Output();
    ++at;
  }
  EXPECT_EQ(run.Screenshot("pic0004.tga").width, ProgramRun::Width) << "the completed screen";
  EXPECT_EQ(run.Screenshot("pic0005.tga").width, ProgramRun::Width) << "the store's map after it";
}

}  // namespace
