// The sample level's game camera in the built program, as a player meets it: it starts behind the
// hero, follows him as he walks, turns with the mouse, and the rifle's crosshair is drawn at the aim
// point, the middle of the picture.
//
// Where the camera and the hero stand is read from what the console's "Dir 2" prints (both below
// the hall, whose place is the world's origin). Whether the hero is in the picture is read from the
// picture: runs that are alike but for a punch (Q) differ where the hero is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr const char* Camera = "ZCAMERA::Camera";
constexpr const char* Hero = "ZGROUP::HeroPlace";

// The hero faces +z, the way to the yard: W walks him there, and to his right lies +x.
constexpr int StartShot = 40, WalkFrom = 50, WalkTo = 300, WalkShot = 310;
// A punch tapped this many frames before a screenshot shows in it.
constexpr int PunchLead = 6;

// A run of the level at 640 x 480 (smaller, the display's panels cover the hero): places printed and
// screenshots taken at the start and, unless the run ends before, after walking forward, with a punch
// before the screenshot at the frame named (0: none).
struct Walk {
  int punchBefore = 0;
  int endFrame = WalkShot + 10;
};

std::string WalkScript(const Walk& walk) {
  std::string script =
      ProgramRun::Step(StartShot - 2, "console Dir 2") + ProgramRun::Step(StartShot, "tap Ctrl+F12");
  if (walk.endFrame > WalkShot)
    script += ProgramRun::Step(WalkFrom, "down W") + ProgramRun::Step(WalkTo, "up W") +
              ProgramRun::Step(WalkShot - 2, "console Dir 2") + ProgramRun::Step(WalkShot, "tap Ctrl+F12");
  if (walk.punchBefore) script += ProgramRun::Step(walk.punchBefore - PunchLead, "tap Q");
  return script;
}

void Play(ProgramRun& run, const Walk& walk) {
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(WalkScript(walk))
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(walk.endFrame * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
}

// Pixels that differ between the pictures, inside the middle of the picture (where a camera behind
// the hero shows him) and outside it.
struct Difference {
  int middle, outside;
};

Difference Compare(const TgaPicture& a, const TgaPicture& b) {
  const int left = a.width / 4, top = a.height / 4, width = a.width / 2, height = a.height * 3 / 4;
  const int middle = a.DifferingPixelsIn(b, left, top, width, height, 8);
  return {middle, a.DifferingPixels(b, 8) - middle};
}

float Across(const ZVec3& from, const ZVec3& to) { return std::hypot(to.x - from.x, to.z - from.z); }

// One walk without a punch and, alike until its first screenshot, a run with a punch at the start,
// which shows in the middle of the picture: the hero is there. The camera stands straight behind him
// looking his way, at the start and after the walk, which carried it along.
TEST(SampleLevelCameraProgram, StartsBehindTheHeroAndFollowsHimWithHimInThePicture) {
  ProgramRun still, punchAtStart;
  Play(still, {});
  Play(punchAtStart, {StartShot, StartShot + 10});
  if (HasFatalFailure()) return;

  const std::vector<ZVec3> camera = PrintedPlaces(still.Output(), Camera);
  const std::vector<ZVec3> hero = PrintedPlaces(still.Output(), Hero);
  ASSERT_EQ(camera.size(), 2u) << still.Output();
  ASSERT_EQ(hero.size(), 2u) << still.Output();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "at the start" : "after the walk");
    EXPECT_NEAR(camera[size_t(i)].x, hero[size_t(i)].x, 10.0f) << "straight behind him";
    EXPECT_LT(camera[size_t(i)].z, hero[size_t(i)].z - 100.0f) << "behind him, as he faces +z";
    EXPECT_LE(Across(hero[size_t(i)], camera[size_t(i)]), 510.0f);
    EXPECT_GT(camera[size_t(i)].y, 100.0f) << "above his shoulders";
    EXPECT_GT(camera[size_t(i)].z, SampleLevel::HallAt.z - SampleRooms::HalfRoom) << "inside the hall";
  }
  EXPECT_GT(hero[1].z - hero[0].z, 300.0f) << "W walks him towards the yard";
  EXPECT_GT(camera[1].z - camera[0].z, 100.0f) << "the camera went along";

  const TgaPicture start = still.Screenshot("pic0001.tga"), walked = still.Screenshot("pic0002.tga");
  ASSERT_EQ(start.width, 640) << still.Output();
  EXPECT_GT(start.DifferingPixels(walked, 8), start.width * start.height / 10) << "the view moved";

  const Difference atStart = Compare(start, punchAtStart.Screenshot("pic0001.tga"));
  EXPECT_GT(atStart.middle, 20) << "the hero's punch shows at the start";
  EXPECT_LT(atStart.outside, atStart.middle) << "and around him";
}

// The mouse turns the view about the hero: to the right (the view turns towards +x, so the camera
// behind him swings to -x), then back past the start to the left, then up (the camera sinks below
// the pivot to look up).
TEST(SampleLevelCameraProgram, TheMouseTurnsTheViewAboutTheHero) {
  constexpr int First = 60, Right = 80, Left = 100, Up = 120;
  const std::string script =
      ProgramRun::Step(First, "console Dir 2") + ProgramRun::Step(First + 2, "move 60 0") +
      ProgramRun::Step(Right, "console Dir 2") + ProgramRun::Step(Right + 2, "move -120 0") +
      ProgramRun::Step(Left, "console Dir 2") + ProgramRun::Step(Left + 2, "move 0 -30") +
      ProgramRun::Step(Up, "console Dir 2") + ProgramRun::Step(First + 1, "tap Ctrl+F12") +
      ProgramRun::Step(Right + 1, "tap Ctrl+F12");
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string((Up + 5) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), Camera);
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), Hero);
  ASSERT_EQ(camera.size(), 4u) << run.Output();
  ASSERT_EQ(hero.size(), 4u) << run.Output();
  const auto side = [&](size_t i) { return camera[i].x - hero[i].x; };
  EXPECT_NEAR(side(0), 0.0f, 10.0f) << "straight behind at first";
  EXPECT_LT(side(1), -50.0f) << "turned right";
  EXPECT_GT(side(2), 50.0f) << "turned left past the start";
  EXPECT_LT(camera[3].y, camera[2].y - 20.0f) << "looking up";
  EXPECT_NEAR(Across(hero[1], hero[0]), 0.0f, 1.0f) << "the hero stays where he is";

  const TgaPicture before = run.Screenshot("pic0001.tga"), turned = run.Screenshot("pic0002.tga");
  ASSERT_EQ(before.width, ProgramRun::Width) << run.Output();
  EXPECT_GT(before.DifferingPixels(turned, 8), before.width * before.height / 4) << "the picture turned";
}

// The crosshair at the aim point ----------------------------------------------------------------

struct Screen {
  int width, height;
};

// The crosshair's four bars reach from 3 to 11 pixels out from the middle of the picture; these
// pixels lie on them, half way out.
std::vector<std::pair<int, int>> BarPixels(const Screen& screen) {
  const int x = screen.width / 2, y = screen.height / 2;
  return {{x + 7, y}, {x - 8, y}, {x, y + 7}, {x - 1, y - 8}};
}

bool LooksLikeCrossHair(TgaPicture::Rgb c) {
  // The crosshair's colour, as the scene's lighting leaves it: green well above red and blue.
  return c.g > 120 && c.g > c.r + 60 && c.g > c.b + 60;
}

class SampleLevelCrossHair : public ::testing::TestWithParam<Screen> {};

// The hero holds the rifle from the start: its crosshair is drawn in the middle of the picture, where
// he aims, until the console switches it off.
TEST_P(SampleLevelCrossHair, IsDrawnAtTheAimPointInTheMiddleOfThePicture) {
  const Screen screen = GetParam();
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
      .Script(ProgramRun::Step(40, "tap Ctrl+F12") + ProgramRun::Step(42, "console DisableCrossHair 1") +
              ProgramRun::Step(46, "tap Ctrl+F12"))
      .Option("EnableConsole")
      .Option("AutoExit 1")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shown = run.Screenshot("pic0001.tga"), hidden = run.Screenshot("pic0002.tga");
  ASSERT_EQ(shown.width, screen.width) << run.Output();
  ASSERT_EQ(hidden.width, screen.width) << run.Output();
  for (const auto& [x, y] : BarPixels(screen)) {
    EXPECT_TRUE(LooksLikeCrossHair(shown.At(x, y))) << "a bar at " << x << ", " << y;
    EXPECT_FALSE(LooksLikeCrossHair(hidden.At(x, y))) << "switched off at " << x << ", " << y;
  }
  EXPECT_FALSE(LooksLikeCrossHair(shown.At(screen.width / 2 + 20, screen.height / 2))) << "past its end";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SampleLevelCrossHair,
                         testing::Values(Screen{640, 480}, Screen{1280, 720}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Backing up to a wall ---------------------------------------------------------------------------

// The share of the pixels in the middle of the picture, below its centre, that are near black: where
// the hero's back fills a camera pulled in against a wall behind him.
double DarkShareInTheMiddle(const TgaPicture& picture) {
  const int left = picture.width * 45 / 100, right = picture.width * 55 / 100;
  const int top = picture.height * 55 / 100, bottom = picture.height * 85 / 100;
  return picture.DarkShareIn(left, top, right - left, bottom - top);
}

class SampleLevelBackingUp : public ::testing::TestWithParam<Screen> {};

// S walks the hero backwards from his start until the hall's south wall stops him; the camera, pulled
// in against the wall into his back, shows the hall ahead instead of a block of his dark back.
TEST_P(SampleLevelBackingUp, AgainstTheWallBehindTheHeroTheViewIsNotHisBack) {
  const Screen screen = GetParam();
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
      .Script(ProgramRun::Step(40, "down S") + ProgramRun::Step(200, "tap Ctrl+F12") +
              ProgramRun::Step(202, "up S") + ProgramRun::Step(205, "end"))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture picture = run.Screenshot("pic0001.tga");
  ASSERT_EQ(picture.width, screen.width) << run.Output();
  EXPECT_LT(DarkShareInTheMiddle(picture), 0.2);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SampleLevelBackingUp,
                         testing::Values(Screen{640, 480}, Screen{1280, 720}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
