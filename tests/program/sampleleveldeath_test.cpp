// The sample level's dead menu as a player meets it: the guards' rounds kill the hero, the dead menu
// opens over the level, and its entries lead on with real keys: "Load the last save" (shown only
// once the level has a quick save, and then focused) asks and loads the quick save; "Back to the
// menu" (focused when it is the only entry) goes to the game menu's scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// Walked into the yard (as the level's play tests do), the hero stands in guard A's fire and dies
// of his wounds (about frame 1,560), and his dead menu opens three seconds later.
std::string WalkIntoTheFire() {
  return ProgramRun::Step(10, "down A") + ProgramRun::Step(80, "up A") + ProgramRun::Step(85, "down W") +
         ProgramRun::Step(540, "up W");
}
constexpr int DeadMenuShown = 1850;

// The entries' rows in the menus' layout, centred on a 640 x 480 screen: the first entry, "Load the
// last save", and below it "Back to the menu" (the column's first entry when the other is left out).
struct Rows {
  int top, bottom;
};
constexpr Rows LoadLastSaveRow = {240, 256}, BackToMenuRow = {270, 286};

// Pixels of the focus colour (a warm yellow, pulsing) in the rows.
int FocusPixels(const TgaPicture& picture, Rows rows) {
  int count = 0;
  for (int y = rows.top; y < rows.bottom; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      count += c.r > 150 && c.g > 90 && c.b < 100 && c.r > c.b + 80;
    }
  return count;
}

std::string ScenePushed(const std::string& scene) { return "Execute Push Scene " + scene; }

void RunToDeath(ProgramRun& run, const std::string& script, double seconds) {
  run.Scene(SampleLevel::Name)
      .Script(script)
      .Option("Resolution 640x480")
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(seconds))
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ASSERT_TRUE(run.OutputContains("Hero died")) << run.Output();
  // The rifle he lets fall lies in the hall as any object does.
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
}

TEST(SampleLevelDeathProgram, WithoutAQuickSaveTheDeadMenuLeadsBackToTheGameMenu) {
  ProgramRun run;
  RunToDeath(run,
             WalkIntoTheFire() + ProgramRun::Step(DeadMenuShown, "tap Ctrl+F12") +
                 ProgramRun::Step(DeadMenuShown + 10, "tap Return"),
             39.0);
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, 640) << run.Output();
  EXPECT_GT(FocusPixels(shot, BackToMenuRow), 40) << "the dead menu, its one entry focused";
  EXPECT_EQ(FocusPixels(shot, LoadLastSaveRow), 0) << "no quick save to load";
  const size_t died = run.Output().find("Hero died");
  EXPECT_NE(run.Output().find(ScenePushed(SampleFrontEnd::MenuScene), died), std::string::npos)
      << run.Output();
}

TEST(SampleLevelDeathProgram, AfterAQuickSaveTheDeadMenuLoadsIt) {
  constexpr int Loaded = 1990;
  ProgramRun run;
  RunToDeath(run,
             ProgramRun::Step(5, "tap Ctrl+S") + WalkIntoTheFire() +
                 ProgramRun::Step(DeadMenuShown, "tap Ctrl+F12") +
                 ProgramRun::Step(DeadMenuShown + 10, "tap Return") +
                 // The quick-load screen asks, "No" focused: Right and Return answer "Yes".
                 ProgramRun::Step(DeadMenuShown + 50, "tap Right") +
                 ProgramRun::Step(DeadMenuShown + 60, "tap Return") +
                 ProgramRun::Step(Loaded, "console Dir 2"),
             40.0);
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, 640) << run.Output();
  EXPECT_GT(FocusPixels(shot, LoadLastSaveRow), 40) << "the dead menu, its first entry focused";
  const size_t died = run.Output().find("Hero died");
  EXPECT_NE(run.Output().find(ScenePushed(SampleLevel::Name), died), std::string::npos) << run.Output();
  EXPECT_EQ(run.Output().find(ScenePushed(SampleFrontEnd::MenuScene), died), std::string::npos)
      << run.Output();
  // Back where he saved, in the hall and alive.
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  EXPECT_LT(hero[0].z, SampleRooms::HalfRoom) << "in the hall: " << hero[0].z;
  EXPECT_EQ(run.OutputCount("Hero died"), 1) << run.Output();
}

}  // namespace
