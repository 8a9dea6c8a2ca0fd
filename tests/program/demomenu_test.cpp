// The demo menu as a person meets it: the keys J, A, B, U on the game menu switch demo mode on and
// the demo menu opens in its place. Escape leaves it open (nothing lies below it); its "Quit" asks
// first, "No" comes back to it and "Yes" ends the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/campaignkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/sampledemo.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

TEST(DemoMenuProgram, BackKeepsTheDemoMenuAndItsQuitAsksBeforeEndingTheProgram) {
  const std::string demo = SampleDemo::WindowName, quit = SampleDemo::QuitWindowName;
  CampaignKeys keys =
      CampaignKeys::After(std::string("1 wait window ") + SampleFrontEnd::GameMenu + " within 600\n");
  // "Quit" is below the demo; on the question "No" has the focus and "Yes" is above it.
  keys.On(SampleFrontEnd::GameMenu, {"J", "A", "B", "U"})
      .On(demo, {"Escape", "Down", "Return"})
      .On(quit, {"Return"})
      .On(demo, {"Down", "Return"})
      .On(quit, {"Up", "Return"});
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene).Script(keys.script).Option("AutoExit 60").HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("AutoExit OK")) << "ended by the question\n" << run.Output();
  const size_t menu = run.Output().find(std::string("Execute Push Scene ") + SampleFrontEnd::MenuScene);
  ASSERT_NE(menu, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find("Execute Pop Scene", menu), std::string::npos) << run.Output();
}

}  // namespace
