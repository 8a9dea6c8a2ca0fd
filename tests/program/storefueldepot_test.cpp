// The store's fuel depot played from the hub as a person plays it: the store's objectives page lists
// the depot; in the store, once its guards are down (the scripted player's win of the level up to
// the first-aid kit), the hero holds his squad member back, picks up the brick of C4 lying by the
// store room's left wall, lays it with the use key in the bomb box before the fuel tanks and stands
// back while the HUD counts the charge down. The blast blows the depot up: its notice comes up, the
// tanks go and their burnt shells stand in their place. The level is still won at its exit, and back
// at the hub the store's objectives page lists the depot again. The hub's display draws the maps'
// icons: the store's two missions green on its map and its objectives page while they are to be
// done, red once both are done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/common/samplesubzoneend.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/hub/samplehubicons.h"
#include "tools/samplescene/level/samplestorefueldepot.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace storefueldepotprogram {

using Depot = SampleStoreFuelDepot;

// The objectives page's second line (the first is the store room's flag).
const std::string DepotListed = "says Line1 Blow up the fuel depot";

// The scripted player's win of the store up to the first-aid kit, with which the hero heals after
// the fight: guard B lies in the store room.
std::string StoreLinesToTheHeal() {
  const std::string win = StoreWinLines(CampaignKeys::Loading);
  const size_t heal = win.find("+81 wait health Hero");
  return heal == std::string::npos ? "" : win.substr(0, win.find('\n', heal) + 1);
}

// From the heal (each line counted from the wait above it): 3 holds the squad member where he stands,
// well away from the tanks; A walks the hero to the brick, which E picks up; W takes him on into the
// bomb box, where E lays the charge. S and D take him back across the room while it counts down;
// once it has blown, W walks him into the exit.
std::string BlowTheDepotAndLeave() {
  return "+2 tap 3\n+60 down A\n+135 up A\n+140 tap E\n"
         "+141 wait notice C4 within 30\n"
         "+5 down W\n+87 up W\n+90 console Dir 2\n+95 tap E\n"
         "+96 wait bombtimer = 9 within 400\n"
         "+5 down S\n+155 up S\n+160 down D\n+420 up D\n"
         "+421 wait bombtimer = 1 within 500\n"
         "+1 wait notice " +
         std::string(Depot::NoticeText) +
         " within 150\n"
         "+1 wait shown " +
         Depot::WreckName +
         " within 50\n"
         "+20 console Dir 2\n+30 down W\n+160 up W\n"
         "+161 wait notice Objective met within 200\n";
}

// The depot's line on the objectives page follows its icon, to be done, then done. The page's texts
// fill the run's small screen down past its icons: the display's state tells them.
const std::string DepotIconOpen = "mapicon imgBlowupGreen";
const std::string DepotIconDone = "mapicon imgBlowupRed";

// The store's map (a picture of the run) shows its missions' icons in the one colour and none in the
// other.
void ExpectMissionIcons(const ProgramRun& run, const char* name, u32 shown, u32 notShown) {
  // Two icons of 40 pixels square; the colours are the icons' own, far from the map's.
  constexpr int Tolerance = 40, IconPixels = 60;
  const TgaPicture picture = run.Screenshot(name);
  ASSERT_FALSE(picture.empty()) << name;
  EXPECT_GT(picture.PixelsNear(shown, Tolerance), IconPixels) << name;
  EXPECT_EQ(picture.PixelsNear(notShown, Tolerance), 0) << name;
}

TEST(StoreFuelDepotProgram, TheChargeFromTheStoreLaidByTheTanksBlowsTheDepotUp) {
  const std::string toTheHeal = StoreLinesToTheHeal();
  ASSERT_FALSE(toTheHeal.empty());
  CampaignKeys keys;
  keys.On("ZoneMap", {"Return"})
      .On("SubZoneMap", {"Ctrl+F12", "Left", "Return"})
      .When(DepotListed, {}, 60)
      .When(DepotIconOpen, {"Escape"}, 10)
      .On("SubZoneMap", {"Left", "Left", "Return"})
      .Lines(toTheHeal + BlowTheDepotAndLeave())
      .On(SampleSubZoneEnd::WindowName, {"Return"})
      .On("CampMenu", {"Return"}, CampaignKeys::Loading)
      .On("ZoneMap", {"Return"})
      // The store is done: its map offers the objectives alone.
      .On("SubZoneMap", {"Ctrl+F12", "Left", "Return"})
      .When(DepotListed, {}, 60)
      .When(DepotIconDone, {}, 10)
      .End();
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Option("EnableConsole").Script(keys.script).HangGuard(1500);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // He laid the charge standing in the bomb box.
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 2u) << run.Output();
  EXPECT_NEAR(hero[0].x, Depot::BombBoxAt.x, Depot::BombBoxHalf.x) << "in the bomb box";
  EXPECT_NEAR(hero[0].z, Depot::BombBoxAt.z, Depot::BombBoxHalf.z) << "in the bomb box";
  // Before the blast the tanks stand; after it they are switched off and their shells shown.
  const std::vector<std::string> tanks =
      PrintedFlags(run.Output(), std::string("ZSTDOBJ::") + Depot::TanksName);
  ASSERT_EQ(tanks.size(), 2u) << run.Output();
  EXPECT_EQ(tanks[0].find("Inactive"), std::string::npos) << tanks[0];
  EXPECT_NE(tanks[1].find("Inactive"), std::string::npos) << tanks[1];
  EXPECT_EQ(run.OutputCount(std::string("'notice ") + Depot::NoticeText + "' held"), 1) << run.Output();
  EXPECT_EQ(run.OutputCount("'" + DepotListed + "' held"), 2) << run.Output();
  // The store's map before and after (the three between are the store's own), its objectives page's icons
  // the same way.
  ExpectMissionIcons(run, "pic0001.tga", SampleHubIcons::OpenColour, SampleHubIcons::DoneColour);
  ExpectMissionIcons(run, "pic0005.tga", SampleHubIcons::DoneColour, SampleHubIcons::OpenColour);
  for (const std::string& icon : {DepotIconOpen, DepotIconDone})
    EXPECT_EQ(run.OutputCount("'" + icon + "' held"), 1) << icon << "\n" << run.Output();
}

}  // namespace storefueldepotprogram
