// The depot's end played through the built program with the player's keys, without cheats: the
// objectives' chain (flag, gate, manhole) played as in the world's test, then the hero climbs into
// the opened manhole, which opens the sewer menu; its "Leave the depot" ends the level. Started on
// its own the depot leads on to a screen that says the level is complete and back to the game menu;
// played as the hub's sub-zone "C02B", to the sub-zone completed screen and back to the hub, where
// the depot is done. Either way the screen darkens as the depot is left.
//
// The run started on its own also shows the chain itself, from what the console's "Dir" prints along
// it: the hero walks to the flagpole ahead of his start and raises his side's flag with the use key,
// which takes the current off the pen's fence gate; he steps east to the gate and opens it with the
// use key; the search light over the way to the gate, which sweeps while he is away, holds on him
// there; he steps into the pen and opens the manhole there with the use key. The run is long: one
// serves the chain's checks and the end's.
#include "tools/samplescene/depot/sampledepotend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/common/samplesubzoneend.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotfence.h"
#include "tools/samplescene/depot/sampledepotflag.h"
#include "tools/samplescene/depot/sampledepotlights.h"
#include "tools/samplescene/depot/sampledepotsewer.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/hub/samplehub.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotend {

using End = SampleDepotEnd;

using DepotPlay::SewerMenuWithin;
// A window leaving the depot darkens the screen with its fader first: shown as the window gives way,
// almost black a few frames before the darkening's end.
const std::string Darkening = std::string("shown ") + SampleScreenFader::Name;
const int AlmostBlack = ProgramRun::FrameAt(SampleScreenFader::ClosingMilliseconds / 1000.0) - 3;

bool Logs(const ProgramRun& run, const char* kind) { return run.OutputContains(std::string(kind) + ":"); }

// The chain as the prints along it show it: at the pole as the raise begins and a moment later, as
// the hero reaches the gate, twice while he opens it, and once he has opened the manhole.
void ExpectTheChainPrinted(const ProgramRun& run) {
  using Fence = SampleDepotFence;
  using Sewer = SampleDepotSewer;
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  const std::vector<ZVec3> leaf = PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + Fence::LeafName);
  const std::vector<ZVec3> light =
      PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + SampleDepotLights::HousingName);
  const std::vector<ZVec3> lid = PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + Sewer::LidName);
  ASSERT_EQ(hero.size(), 6u) << run.Output();
  ASSERT_EQ(leaf.size(), 6u) << run.Output();
  ASSERT_EQ(light.size(), 6u) << run.Output();
  ASSERT_EQ(lid.size(), 6u) << run.Output();
  EXPECT_NEAR(hero[0].x, SampleDepotFlag::PoleAt.x, 100.0f) << "at the pole";
  EXPECT_NEAR(hero[0].z, SampleDepotFlag::PoleAt.z, 100.0f) << "at the pole";
  EXPECT_NEAR(hero[2].x, Fence::HandleAt.x, 100.0f) << "at the gate";
  EXPECT_NEAR(hero[2].z, Fence::HandleAt.z, 100.0f) << "at the gate";
  EXPECT_EQ(leaf[2].z, leaf[0].z) << "the gate stays shut while the hero raises the flag";
  EXPECT_NEAR(leaf[3].z - leaf[2].z, Fence::Slide, 1.0f) << "the gate's leaf has slid aside";
  EXPECT_EQ(leaf[3].x, leaf[2].x);

  // The search light sweeps along the fence while the hero is away at the pole, and holds on him
  // while he stands at the gate in its beam.
  EXPECT_NE(light[0].z, light[1].z) << "sweeps" << run.Output();
  EXPECT_EQ(light[3].z, light[4].z) << "holds on the hero";
  EXPECT_NEAR(light[3].z, hero[3].z, SampleDepotLights::Sweep / 2) << "over the hero" << run.Output();

  // He opened the manhole in the pen: he stands at it and its lid has slid aside.
  EXPECT_NEAR(hero[5].x, Sewer::At.x, 200.0f) << "at the manhole";
  EXPECT_NEAR(hero[5].z, Sewer::At.z, 200.0f) << "at the manhole";
  const ZVec3 moved = lid[5] - lid[4];
  EXPECT_EQ(lid[4].x, lid[0].x) << "the lid stays shut until he opens it";
  EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), Sewer::Slide, 1.0f) << "the lid slid aside";
}

// The position in the output of the scene's load, from the position given; npos when it is not there.
size_t Pushed(const ProgramRun& run, const std::string& scene, size_t from = 0) {
  return run.Output().find("Push Scene " + scene, from);
}

TEST(SampleDepotEndProgram, StartedOnItsOwnTheChainOpensTheSewerWhichLeadsToTheLevelsEndAndTheGameMenu) {
  // The chain with its prints; settle frames after a window opens, Return on its focused button.
  const std::string script =
      DepotPlay::SkipTheCut() + ProgramRun::Step(5, "wait health Hero = 300 within 10") +
      DepotPlay::TheChain("console Dir 2") + "+1 wait window " + End::SewerMenuName + " within " +
      std::to_string(SewerMenuWithin) + "\n+40 tap Ctrl+F12\n+50 tap Return\n+51 wait window " +
      End::EndMenuName + " within 400\n+40 tap Ctrl+F12\n+50 tap Return\n+51 wait " + Darkening +
      " within 100\n+" + std::to_string(AlmostBlack) + " tap Ctrl+F12\n+" + std::to_string(AlmostBlack + 1) +
      " wait window GameMenu within 1500\n+52 end\n";
  ProgramRun run;
  run.Scene(SampleDepot::Name).Script(script).Option("EnableConsole").Option("AutoExit 120").HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(Logs(run, "IMPORTANT")) << run.Output();
  ExpectTheChainPrinted(run);
  EXPECT_EQ(run.Screenshot("pic0001.tga").width, ProgramRun::Width) << "the sewer menu";
  EXPECT_EQ(run.Screenshot("pic0002.tga").width, ProgramRun::Width) << "the level's end";
  // Leaving, the screen darkened before the menu's loader was asked for.
  const double end = run.Screenshot("pic0002.tga").MeanBrightness(),
               leaving = run.Screenshot("pic0003.tga").MeanBrightness();
  EXPECT_GT(end, 20.0) << "the depot behind the level's end";
  EXPECT_LT(leaving, end * 0.25) << "the screen almost black as the depot is left";
  EXPECT_LT(run.Output().find(std::string("'") + Darkening + "' held"),
            Pushed(run, SampleFrontEnd::LoaderScene))
      << run.Output();
  EXPECT_NE(Pushed(run, SampleFrontEnd::MenuScene), std::string::npos) << run.Output();
  // A scene of no zone is no sub-zone: nothing is won there.
  EXPECT_FALSE(run.OutputContains(End::TakenText)) << run.Output();
}

TEST(SampleDepotEndProgram, PlayedFromTheHubTheSewerEndsOnTheCompletedScreenAndTheHubHasTheDepotDone) {
  const std::string depot = DepotPlay::TheChainAsSubZone(CampaignKeys::Loading);
  CampaignKeys keys;
  // On the zone map Right leads from the store to the depot; on its sub-zone map Left twice from
  // "Back" reaches "Start".
  keys.On("ZoneMap", {"Right", "Return"})
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines(depot)
      .On(End::SewerMenuName, {"Ctrl+F12"}, SewerMenuWithin)
      // Climbing in won the zone, with its notice.
      .When(std::string("notice ") + End::TakenText, {"Return"}, 10)
      .On(SampleSubZoneEnd::WindowName, {"Ctrl+F12", "Return"})
      // Leaving for the hub darkens the screen.
      .When(Darkening, {}, 200)
      .On("CampMenu", {"Return"}, CampaignKeys::Loading)
      .On("ZoneMap", {"Right", "Return"})
      // The depot is done: its map offers the objectives alone, no more "Start".
      .On("SubZoneMap", {})
      .When("shown ViewButtons", {"Ctrl+F12"}, 5);
  // The run ends after that picture, taken as the view settled.
  keys.script += "+" + std::to_string(CampaignKeys::Settle + 1) + " end\n";
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 150").HangGuard(2400);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(Logs(run, "ERROR")) << run.Output();
  EXPECT_FALSE(Logs(run, "IMPORTANT")) << run.Output();
  // The hub, the depot through its loading screen, and the hub again.
  size_t at = 0;
  for (const std::string& scene :
       {std::string(SampleHub::HubScene), std::string("Singleplayer\\C02B\\Loader"), std::string(End::Scene),
        std::string(SampleHub::HubScene)}) {
    at = Pushed(run, scene, at);
    ASSERT_NE(at, std::string::npos) << scene << "\n" << run.Output();
    ++at;
  }
  EXPECT_TRUE(run.OutputContains(std::string("'notice ") + End::TakenText + "' held")) << run.Output();
  EXPECT_EQ(run.Screenshot("pic0001.tga").width, ProgramRun::Width) << "the sewer menu";
  EXPECT_EQ(run.Screenshot("pic0002.tga").width, ProgramRun::Width) << "the completed screen";
  EXPECT_EQ(run.Screenshot("pic0003.tga").width, ProgramRun::Width) << "the depot's map after it";
}

}  // namespace depotend
