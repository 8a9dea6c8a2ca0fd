// The depot's menus as a player meets them, with real keys, the depot started on its own and as the
// hub's sub-zone: once the opening cut sequence is skipped, Escape opens the in-game menu, whose
// "Resume" closes it so that play goes on, and whose "Back to the menu" leads to the game menu. A
// hero who takes his machine-gun post and stays there is shot dead by the gunner across the yard,
// and his dead menu opens: without a quick save its one entry leads back to the game menu (as the
// hub's sub-zone its first entry leads back to the hub); after a quick save "Load the last save"
// asks and loads it, and the hero stands alive where he saved. A game saved while he lies dead loads
// back to him dead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotend.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotmenus {

constexpr auto Step = &ProgramRun::Step;
using Menus = SampleLevelMenus;

const std::string InGameMenu = std::string("window ") + Menus::InGameMenuName;
const std::string DeadMenu = std::string("window ") + Menus::DeadMenuName;
const std::string QuickLoad = std::string("window ") + Menus::QuickLoadName;
constexpr const char* GameMenu = "window GameMenu";
constexpr const char* HeroPlace = "ZGROUP::HeroPlace";

// The cut skipped, the hero stands at his start with the control in his hands (a sub-zone's hero
// has climbed out of its sewer by then).
std::string AtTheStart() { return DepotPlay::SkipTheCut() + Step(100, "wait health Hero = 300 within 10"); }

// Escape, pressed and released, and the in-game menu open over the depot.
std::string OpenTheMenu() {
  return "+20 down Escape\n+22 up Escape\n+23 wait " + InGameMenu + " within 300\n";
}

float Flat(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The depot started on its own, and its scene as the hub's sub-zone loads it.
class SampleDepotInGameMenuProgram : public testing::TestWithParam<const char*> {
 protected:
  ProgramRun& Play(ProgramRun& run, const std::string& script) {
    return run.Scene(GetParam()).Script(script).Option("EnableConsole").Option("AutoExit 60").HangGuard(900);
  }
};

TEST_P(SampleDepotInGameMenuProgram, EscapeOpensTheMenuAndResumeLetsPlayGoOn) {
  // "Resume" is focused: Return closes the menu, and W then walks the hero north.
  const std::string script = AtTheStart() + OpenTheMenu() + "+40 tap Return\n+80 console Dir 2\n" +
                             "+85 down W\n+135 up W\n+145 console Dir 2\n+146 end\n";
  ProgramRun run;
  ASSERT_EQ(Play(run, script).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), HeroPlace);
  ASSERT_EQ(places.size(), 2u) << run.Output();
  EXPECT_GT(places[1].z - places[0].z, 60.0f) << "the menu is closed: W walks the hero";
}

TEST_P(SampleDepotInGameMenuProgram, BackToTheMenuLeadsToTheGameMenu) {
  // The third entry, two rows below "Resume".
  const std::string script = AtTheStart() + OpenTheMenu() + "+40 tap Down\n+50 tap Down\n+60 tap Return\n" +
                             "+61 wait " + GameMenu + " within 1500\n+1 end\n";
  ProgramRun run;
  ASSERT_EQ(Play(run, script).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(OnItsOwnAndAsTheSubZone, SampleDepotInGameMenuProgram,
                         testing::Values(SampleDepot::Name, SampleDepotEnd::Scene));

// S steps the hero from his start south, D east behind the west half of his machine-gun post, where
// he takes the gun with the use key. He stays there: the gunner across the yard shoots him dead, and
// his dead menu opens three seconds later.
std::string DieAtTheGun() {
  return "+10 down S\n+20 up S\n+30 down D\n+70 up D\n+80 tap E\n" +
         std::string("+81 wait health Hero < 1 within 1500\n+1 wait ") + DeadMenu + " within 300\n";
}

TEST(SampleDepotDeadMenuProgram, WithoutAQuickSaveItLeadsBackToTheGameMenu) {
  // "Back to the menu" is the menu's one entry, focused.
  const std::string script =
      AtTheStart() + DieAtTheGun() + "+40 tap Return\n+41 wait " + GameMenu + " within 1500\n+1 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 120).HangGuard(1200).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Hero died")) << run.Output();
}

TEST(SampleDepotDeadMenuProgram, AsTheHubsSubZoneItLeadsBackToTheHub) {
  // Without a quick save "Back to the hub" is the first entry, focused; the hub opens on its camp
  // menu.
  // The sub-zone's hero lives from its first frame, Escape skips the cut, and he climbs out of his
  // sewer before he walks.
  const std::string start = "1 wait health Hero > 0 within 600\n+2 tap Escape\n+" +
                            std::to_string(DepotPlay::ClimbedOut) + " wait health Hero > 0 within 10\n";
  const std::string script =
      start + DieAtTheGun() + "+40 tap Return\n+41 wait window CampMenu within 1500\n+1 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 120).Scene(SampleDepotEnd::Scene).HangGuard(1200).Run(), 0)
      << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_TRUE(run.OutputContains("Push Scene Singleplayer\\C02RB\\Loader")) << run.Output();
}

TEST(SampleDepotDeadMenuProgram, AfterAQuickSaveItLoadsTheSave) {
  // Saved at his start; "Load the last save" is focused and opens the quick-load screen, which asks
  // with "No" focused: Right and Return answer "Yes".
  const std::string script = AtTheStart() + "+5 console Dir 2\n+10 tap Ctrl+S\n" + DieAtTheGun() +
                             "+40 tap Return\n+41 wait " + QuickLoad + " within 100\n+40 tap Right\n" +
                             "+50 tap Return\n+51 wait health Hero = 300 within 1500\n+10 console Dir 2\n" +
                             "+11 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 120).HangGuard(1200).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const size_t died = run.Output().find("Hero died");
  ASSERT_NE(died, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(std::string("Push Scene ") + SampleDepot::Name, died), std::string::npos)
      << run.Output();
  EXPECT_EQ(run.Output().find("Push Scene StartLoader", died), std::string::npos) << run.Output();
  // Alive where he saved, at his start.
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), HeroPlace);
  ASSERT_EQ(places.size(), 2u) << run.Output();
  EXPECT_LT(Flat(places[1], places[0]), 20.0f) << run.Output();
}

// A game saved while the dead menu is open loads back to the dead hero in the depot, not to the
// error scene.
TEST(SampleDepotDeadMenuProgram, AGameSavedAfterDeathLoadsBackToTheDeadHero) {
  const std::string script = AtTheStart() + DieAtTheGun() +
                             "+20 tap Ctrl+S\n+60 tap Ctrl+L\n+300 wait health Hero < 1 within 5\n+1 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 120).HangGuard(1200).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The load pushes the depot by its name (the first start by its path).
  EXPECT_EQ(run.OutputCount("Push Scene " + std::string(SampleDepot::Name)), 1) << run.Output();
  EXPECT_FALSE(run.OutputContains("ScratchedDisc")) << run.Output();
}

}  // namespace depotmenus
