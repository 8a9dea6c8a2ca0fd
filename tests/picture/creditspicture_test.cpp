// The sample's credits as a person reaches them at 640 x 480: the menu scene started after the last
// area ("StartupParam" 6) opens the credits menu instead of the game menu; its button leads to the
// film chooser, whose "Credits" starts the credits film. The roll goes through its lines by itself and
// the film then returns to the front end, which now opens the game menu. The roll half-way and the
// menu after it are compared with references in tests/data ("credits-<n>-640x480.tga").
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/frontend/samplecredits.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

std::string CreditsScript() {
  const std::string menu = SampleCredits::MenuName, chooser = SampleCredits::ChooserName;
  return "1 wait window " + menu + " within 400\n" +
         "+10 tap Return\n"
         "+11 wait window " +
         chooser +
         " within 200\n"
         "+10 tap Return\n"
         // The roll starts with the film's scene.
         "+11 wait shown " +
         SampleCredits::RollName + " within 400\n" +
         "+500 tap Ctrl+F12\n"
         // 32 empty lines and the text's nine at two lines a second: about 20 s in all. Nothing
         // but the roll's end brings the menu back.
         "+501 wait window " +
         SampleFrontEnd::GameMenu +
         " within 1200\n"
         "+10 tap Ctrl+F12\n";
}

TEST(CreditsPicture, TheCreditsRollToTheirEndAndReturnToTheGameMenu) {
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(CreditsScript())
      .Option("StartupParam 6")
      .Option("Resolution 640x480")
      .Option("AutoExit 36")
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // The film, then the front end again after it.
  const size_t film = run.Output().find(std::string("Execute Push Scene ") + SampleCredits::FilmScene);
  ASSERT_NE(film, std::string::npos) << run.Output();
  EXPECT_NE(run.Output().find(std::string("Execute Push Scene ") + SampleFrontEnd::LoaderScene, film),
            std::string::npos)
      << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    ExpectMatchesReference(run, "pic000" + std::to_string(i) + ".tga",
                           "credits-" + std::to_string(i) + "-640x480.tga", 640, 480);
  }
}

}  // namespace
