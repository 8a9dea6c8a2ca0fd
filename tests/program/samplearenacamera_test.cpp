// The arena's game cameras in the built program, as two players sharing the screen meet them: at the
// match's start and after a respawn each player's camera stands behind his hero with room to show
// him, not pulled in against his back by the wall behind him.
//
// Where the cameras and the heroes stand is read from what the console's "Dir 2" prints; what each
// player sees is read from the picture: his half of the window, player 1's on top.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/playscript.h"
#include "tools/samplescene/arena/samplearena.h"

namespace {

struct ArenaScreen {
  int width, height;
};

float AcrossTheFloor(const ZVec3& from, const ZVec3& to) { return std::hypot(to.x - from.x, to.z - from.z); }

// The share of near-black pixels in the band just below the middle of a player's view, the middle
// fifth of its width: a camera against the hero's back shows his body there from side to side, one
// with room shows his head, narrow, between the walls.
double DarkShareBelowTheMiddle(const TgaPicture& picture, int viewTop, int viewHeight) {
  const int left = picture.width * 2 / 5, right = picture.width * 3 / 5;
  return picture.DarkShareIn(left, viewTop + viewHeight / 2, right - left, viewHeight / 5);
}

// The player (0 for player 1), as the last "Dir" printed him and the picture shows him: his camera
// has room behind his hero, and his half of the window shows the hero, not a block of his back.
void ExpectThePlayerSeesHisHero(const ProgramRun& run, const TgaPicture& picture, int player) {
  SCOPED_TRACE("player " + std::to_string(player + 1));
  ASSERT_FALSE(picture.empty()) << run.Output();
  const std::vector<ZVec3> camera =
      PrintedPlaces(run.Output(), std::string("ZCAMERA::") + SampleArena::CameraNames[player]);
  const std::vector<ZVec3> hero =
      PrintedPlaces(run.Output(), std::string("ZGROUP::") + SampleArena::HeroNames[player] + "Place");
  ASSERT_FALSE(camera.empty()) << run.Output();
  ASSERT_FALSE(hero.empty()) << run.Output();
  EXPECT_GT(AcrossTheFloor(hero.back(), camera.back()), 200.0f) << "the camera has room behind him";
  const int viewHeight = picture.height / 2;
  EXPECT_LT(DarkShareBelowTheMiddle(picture, player * viewHeight, viewHeight), 0.5);
}

class SampleArenaCameraProgram : public ::testing::TestWithParam<ArenaScreen> {
 protected:
  void Start(ProgramRun& run, const std::string& script) {
    const ArenaScreen screen = GetParam();
    run.Scene(SampleArena::Name)
        .Script(script)
        .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
        .Option("EnableConsole")
        .HangGuard(1200);
  }
};

// Once the screen has faded in, before anyone moves.
TEST_P(SampleArenaCameraProgram, AtTheStartEachPlayerSeesHisHeroFromBehind) {
  ProgramRun run;
  Start(run, ProgramRun::Step(40, "console Dir 2") + ProgramRun::Step(41, "tap Ctrl+F12") +
                 ProgramRun::Step(45, "end"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const TgaPicture picture = run.Screenshot("pic0001.tga");
  EXPECT_EQ(picture.width, GetParam().width);
  for (int player = 0; player < 2; ++player) ExpectThePlayerSeesHisHero(run, picture, player);
}

// The played fight (tools/samplescene/play/arenafight.txt) until player 2, shot dead, is back at a
// corner of his team's side, where he looks the way it faces, whichever way he looked before he
// fell: the fight's two screenshots come first.
TEST_P(SampleArenaCameraProgram, AfterARespawnThePlayerSeesHisHeroFromBehind) {
  const std::string fight = PlayScriptUpTo("arenafight.txt", "wait health Fighter2 > 0");
  ASSERT_FALSE(fight.empty());
  ProgramRun run;
  Start(run, fight + "+1 console Dir 2\n+2 tap Ctrl+F12\n+4 end\n");
  run.Option("UseGameController");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  ExpectThePlayerSeesHisHero(run, run.Screenshot("pic0003.tga"), 1);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SampleArenaCameraProgram,
                         testing::Values(ArenaScreen{640, 480}, ArenaScreen{1280, 720}),
                         [](const testing::TestParamInfo<ArenaScreen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
