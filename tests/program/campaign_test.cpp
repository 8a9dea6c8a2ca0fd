// The campaign played from the game menu as a person plays it, with the keys: "Campaign", "Choose a
// zone", the area, then in the hub the camp menu's "Map", the zone map's first sub-zone (the store),
// the sub-zone map's "Objectives" page and back, and "Start", which loads the store: the sample
// level, through the sub-zone's loading screen. Won as the scripted player wins it, the store ends
// on its completed screen, whose "Continue" leads back to the hub, where the store is done. And a new
// profile's way: the tutorial played through, act by act, then the store from the hub. And the area's
// end: a new game in the area wins both its sub-zones, and the last completed screen leads through
// the news that closes the area and the credits back to the game menu.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/common/samplesubzoneend.h"
#include "tools/samplescene/depot/sampledepotend.h"
#include "tools/samplescene/films/sampletvstudio.h"
#include "tools/samplescene/frontend/samplecredits.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/frontend/samplelevelshortcuts.h"
#include "tools/samplescene/hub/samplehub.h"
#include "tools/samplescene/level/sampletutorial.h"
#include "tools/samplescene/level/sampletutorialscript.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace campaignprogram {

// A new profile plays at "Easy", the new-profile menu's first difficulty: outside the tutorial the
// hero has 500 health.
constexpr int NewProfileHeroHealth = 500;

constexpr const char* StoreLoader = "Singleplayer\\C02A\\Loader";
constexpr const char* DepotLoader = "Singleplayer\\C02B\\Loader";

// The scenes were loaded in this order (others between them).
void ExpectPushedInOrder(const ProgramRun& run, std::initializer_list<const char*> scenes) {
  size_t at = 0;
  for (const char* scene : scenes) {
    at = run.Output().find(std::string("Push Scene ") + scene, at);
    ASSERT_NE(at, std::string::npos) << scene << "\n" << run.Output();
    ++at;
  }
}

std::string Pushed(const std::string& scene) { return "Execute Push Scene " + scene; }

// Where the part first stands in the output from the place on; npos when it does not.
size_t FindFrom(const std::string& output, const std::string& part, size_t from) {
  return from == std::string::npos ? from : output.find(part, from);
}

// The tutorial played by playthetutorial.txt, as the run's log (with the scripts' prints) tells it:
// "New profile" and its OK load the tutorial (the first zone), whose hint areas show each act's hint
// as the hero reaches them and whose caretaker starts each act as the level's script sees the last one
// done: the walk, the stay order, guard A shot down, the store's door opened, the dummy punched down,
// the C4 laid in the bomb box and the box broken by its blast once the HUD has counted the charge
// down. Its end leaves for the news film that closes the area, which leads to the hub of area 2.
void ExpectTheTutorialsActsWithTheirHints(const ProgramRun& run) {
  const std::string& out = run.Output();
  EXPECT_FALSE(run.OutputContains("failing to get locale resource")) << out;
  // The first zone's loader loads the tutorial, whose acts are seen done one after the other; then
  // the film and the hub.
  size_t at = FindFrom(out, Pushed(SampleFrontEnd::FirstLevelLoader), 0);
  at = FindFrom(out, Pushed(SampleTutorial::Scene), at);
  ASSERT_NE(at, std::string::npos) << out;
  for (int act = 0; act < SampleTutorialScript::Acts - 1; ++act) {
    at = FindFrom(out, "Completed tutorial Act " + std::to_string(act), at);
    ASSERT_NE(at, std::string::npos) << act << "\n" << out;
  }
  // The C4's act: laid, the charge's countdown came up on the HUD and ran down; only then did the
  // blast break the box and the script hear it.
  for (const char* shown : {"'bombtimer = 9' held", "'bombtimer = 1' held"}) {
    at = FindFrom(out, shown, at);
    ASSERT_NE(at, std::string::npos) << shown << "\n" << out;
  }
  at = FindFrom(out, "Completed tutorial Act " + std::to_string(SampleTutorialScript::Acts - 1), at);
  ASSERT_NE(at, std::string::npos) << out;
  // Each hint came up in the hint box as the player reached it (the script waits for each).
  EXPECT_TRUE(run.OutputContains(std::string("'hint ") + SampleTutorial::StartHintText + "' held")) << out;
  for (const SampleTutorial::HintArea& area : SampleTutorial::HintAreas)
    EXPECT_TRUE(run.OutputContains(std::string("'hint ") + area.text + "' held")) << area.text << "\n" << out;
  // The dummy went down to the player's fist alone: the script only punches him.
  EXPECT_TRUE(run.OutputContains("'health Dummy < 1' held")) << out;
  EXPECT_EQ(run.OutputCount("Completed tutorial Act"), SampleTutorialScript::Acts) << out;
  at = FindFrom(out, Pushed(SampleTvStudio::Scene), at);
  at = FindFrom(out, Pushed(SampleHub::HubScene), at);
  EXPECT_NE(at, std::string::npos) << out;
}

TEST(CampaignProgram, TheStoreWonEndsOnItsCompletedScreenAndTheHubOffersItNoMore) {
  const std::string win = StoreWinLines(CampaignKeys::Loading);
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
      .When("shown ViewButtons", {"Ctrl+F12"}, 5)
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 70").HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The hub, the store through its loading screen, and the hub again.
  ExpectPushedInOrder(run, {SampleHub::HubScene, StoreLoader, SampleSubZoneEnd::Scene, SampleHub::HubScene});
  EXPECT_EQ(run.Screenshot("pic0004.tga").width, ProgramRun::Width) << "the completed screen";
  EXPECT_EQ(run.Screenshot("pic0005.tga").width, ProgramRun::Width) << "the store's map after it";
}

// A new profile's way from the game menu to the area's second sub-zone, in one run with a person's
// keys and mouse: "New profile" and the tutorial played to its end (playthetutorial.txt), its acts
// and hints as above, which leads through the news to the hub; the camp menu's "Map", the store on
// the zone map, its objectives page with the briefing and back, "Start"; the store won as the
// scripted player wins it (winthelevel.txt), its completed screen's "Continue" back to the hub,
// whose zone map shows the store done; Right there reaches the depot, whose map offers "Start": the
// next sub-zone is open. The tutorial is long: one run serves both the tutorial's checks and the
// campaign's.
TEST(CampaignProgram,
     ANewProfilePlaysTheTutorialsActsWithTheirHintsAndTheStoreFromTheHubAndFindsTheDepotOpen) {
  const std::string tutorial = PlayScript("playthetutorial.txt");
  ASSERT_FALSE(tutorial.empty());
  const std::string win = StoreWinLines(CampaignKeys::Loading, NewProfileHeroHealth);
  ASSERT_NE(win.find("Objective met"), std::string::npos) << win;
  CampaignKeys keys = CampaignKeys::After(tutorial);
  keys.On("CampMenu", {"Return"})
      .On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Left", "Return"})
      .On("ObjectivesPage", {"Ctrl+F12", "Escape"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines(win)
      .On("SubzoneCompleted", {"Ctrl+F12", "Return"})
      .On("CampMenu", {"Return"}, CampaignKeys::Loading)
      .On("ZoneMap", {"Right", "Ctrl+F12", "Return"})
      .On("SubZoneMap", {})
      .When("shown StartButtons", {"Ctrl+F12"}, 5)
      .End();
  ASSERT_EQ(keys.script.find(" console "), std::string::npos) << "a player's hands only";
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("ScriptDebugPrint").HangGuard(2400);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("Hero died")) << run.Output();
  ExpectTheTutorialsActsWithTheirHints(run);
  // The rifle the profile carried from the tutorial stays in the hero's hands in the store: the
  // rounds he picks up there join it, none is taken into his hands as an item of its own.
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
  ExpectPushedInOrder(run, {SampleFrontEnd::FirstLevelLoader, SampleTutorial::Scene, SampleTvStudio::Scene,
                            SampleHub::HubScene, StoreLoader, SampleSubZoneEnd::Scene, SampleHub::HubScene});
  // Five pictures of the tutorial, then the briefing, three of the store, its completed screen, the
  // zone map after it and the depot's map.
  for (const char* picture : {"pic0006.tga", "pic0010.tga", "pic0011.tga", "pic0012.tga"})
    EXPECT_EQ(run.Screenshot(picture).width, ProgramRun::Width) << picture;
}

// "New game in an area" from the campaign menu: the area's new profile starts at its hub. There the
// store is won as the scripted player wins it, and from the hub again the depot's chain; climbing into
// its manhole completes the area, so the completed screen's "Continue" leaves for the news that closes
// it, whose report comes up; the news plays to its end and leads to the credits, which roll to their
// end and back to the game menu. No scene along the way is missing.
TEST(CampaignProgram, BothSubZonesWonCloseTheAreaWithItsNewsThenTheCreditsAndTheGameMenu) {
  const std::string win = StoreWinLines(CampaignKeys::Loading, NewProfileHeroHealth);
  ASSERT_NE(win.find("Objective met"), std::string::npos) << win;
  // A film waits two seconds before its first cut; the news's cut is film frames of 25 a second, the
  // run's 50; the credits roll for about 20 seconds.
  constexpr int NewsFrames = 100 + int(SampleTvStudio::Frames) * 2, CreditsFrames = 100 + 1500;
  CampaignKeys keys =
      CampaignKeys::After(std::string("1 wait window ") + SampleFrontEnd::GameMenu + " within 600\n");
  keys.On(SampleFrontEnd::GameMenu, {"Right", "Right", "Right", "Return"})
      .On("CampaignMenu", {"Down", "Down", "Return"})
      .On(SampleLevelShortcuts::StartZoneName, {"Return"})
      .On(SampleFrontEnd::NewMenu, {"Return"})
      .On("CampMenu", {"Return"}, CampaignKeys::Loading)
      .On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines(win)
      .On(SampleSubZoneEnd::WindowName, {"Return"})
      .On("CampMenu", {"Return"}, CampaignKeys::Loading)
      .On("ZoneMap", {"Right", "Return"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines(DepotPlay::TheChainAsSubZone(CampaignKeys::Loading))
      .On(SampleDepotEnd::SewerMenuName, {}, DepotPlay::SewerMenuWithin)
      .When(std::string("notice ") + SampleDepotEnd::TakenText, {"Return"}, 10)
      .On(SampleSubZoneEnd::WindowName, {"Return"})
      .When(std::string("says ") + SampleTvStudio::FirstLineName + " " + SampleTvStudio::AreaTwoNews.lines[0],
            {}, CampaignKeys::Loading)
      .When(std::string("shown ") + SampleCredits::RollName, {}, NewsFrames)
      .On(SampleFrontEnd::GameMenu, {}, CreditsFrames)
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).HangGuard(3000);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("could not be loaded")) << run.Output();
  // The news shows its own texts.
  EXPECT_FALSE(run.OutputContains("failing to get locale resource MovieCuts")) << run.Output();
  ExpectPushedInOrder(run, {SampleHub::HubLoader, StoreLoader, SampleSubZoneEnd::Scene, SampleHub::HubScene,
                            DepotLoader, SampleDepotEnd::Scene, SampleTvStudio::AreaTwoScene,
                            SampleCredits::FilmScene, SampleFrontEnd::LoaderScene});
}

}  // namespace campaignprogram
