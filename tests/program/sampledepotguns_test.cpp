// The depot's machine-gun posts in the built program, played as a person plays them: the hero walks
// right to his post, where the gunner across the yard opens fire on him; he takes the gun with the
// use key, turns it onto the gunner with the mouse and holds the fire button until the gunner is down.
//
// Where the hero stands is read from what the console's "Dir" prints. Taking the gun seats him
// behind its centre along his own facing (a rifleman who has walked east stands turned to his left,
// towards the north-west), and the view swings there; while he is at the gun the view turns only
// within the gun's arc about that facing, a few degrees a frame, so the mouse turns it right onto
// the gunner, a little east of north.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/zlwheromovementmachinegun.h"
#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotmgposts.h"
#include "tools/scenewriter/weaponwriter.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotguns {

constexpr auto Step = &ProgramRun::Step;
using Posts = SampleDepotMgPosts;

// S steps the hero from his start south, D then east along the back of his post until the frame
// given: to behind its east half, inside the gunner's arc, or to behind its west half, outside it.
constexpr int SouthFrom = 20, SouthTo = 30, EastFrom = 40, ToTheEastHalf = 140, ToTheWestHalf = 80;
// At the west half he takes the gun with E, the mouse turns the view right onto the gunner in steps
// (about 57 degrees from his facing) and he holds the fire button.
constexpr int Use = ToTheWestHalf + 10, TurnFrom = Use + 40, Turns = 20, FireFrom = Use + 80;

std::string WalkBehindThePost(int eastTo) {
  return DepotPlay::SkipTheCut() + Step(5, "wait health Hero = 300 within 10") + Step(SouthFrom, "down S") +
         Step(SouthTo, "up S") + Step(EastFrom, "down D") + Step(eastTo, "up D");
}

TEST(SampleDepotGunsProgram, TheGunnerOpensFireOnTheHeroWhoComesToHisPost) {
  const std::string script = WalkBehindThePost(ToTheEastHalf) + Step(ToTheEastHalf + 1, "console Dir 2") +
                             Step(ToTheEastHalf + 2, "wait health Hero < 300 within 150") + "+1 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, ProgramRun::FrameStep * (ToTheEastHalf + 160)).Run(), 0)
      << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  EXPECT_NEAR(hero[0].x, Posts::HeroGunAt.x, ZLWHeroMovementMachinegun::Reach) << "behind his post";
  EXPECT_LT(hero[0].z, Posts::HeroGunAt.z) << "behind his post";
}

TEST(SampleDepotGunsProgram, TheHeroTakesHisGunWithTheUseKeyAndShootsTheGunnerDown) {
  std::string turn;
  for (int i = 0; i < Turns; ++i) turn += Step(TurnFrom + i, "move 40 0");
  const std::string script =
      WalkBehindThePost(ToTheWestHalf) + Step(Use, "tap E") + Step(Use + 30, "console Dir 2") + turn +
      Step(FireFrom, "down MouseLeft") +
      Step(FireFrom + 1, std::string("wait health ") + Posts::GunnerName + " < 1 within 200") +
      "+1 up MouseLeft\n+2 wait health Hero > 0 within 1\n+3 end\n";
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, ProgramRun::FrameStep * (FireFrom + 220)).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  // Seated: at the seat's distance behind the gun's centre.
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 1u) << run.Output();
  const float dx = hero[0].x - Posts::HeroGunAt.x, dz = hero[0].z - Posts::HeroGunAt.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), ZLWHeroMovementMachinegun::SeatDistance, 1.0f) << run.Output();
  EXPECT_LT(hero[0].z, Posts::HeroGunAt.z) << "behind it";
}

// The window sizes a person picks: the smallest of the four by three and a wide one.
const char* const Sizes[] = {"640x480", "1280x720"};

// The crosshair's colour, as the scene's lighting and the lamps' flares leave it: green well above
// red and blue.
bool LooksLikeCrossHair(TgaPicture::Rgb c) { return c.g > 120 && c.g > c.r + 60 && c.g > c.b + 60; }

// The mounted gun's crosshair in the middle of the picture, where the gun aims: a dot at the middle
// and four bars from 6 to 16 pixels out; these pixels lie on them, half way out.
int CrossHairPixels(const TgaPicture& picture) {
  const int x = picture.width / 2, y = picture.height / 2;
  const int pixels[][2] = {{x, y}, {x + 11, y}, {x - 11, y}, {x, y + 11}, {x, y - 11}};
  int shown = 0;
  for (const auto& [px, py] : pixels) shown += LooksLikeCrossHair(picture.At(px, py)) ? 1 : 0;
  return shown;
}

class SampleDepotGunView : public testing::TestWithParam<const char*> {};

// Taken with the use key, the gun shows its crosshair where it aims; the view turns onto the gunner,
// clicks of the fire button fire it until he is down, and the use key leaves it: the rifle is in the
// hand again, its rounds on the hand's panel.
TEST_P(SampleDepotGunView, TheGunShowsWhereItAimsFiresOnClicksAndIsLeftWithTheUseKey) {
  constexpr int Shot = Use + 60, Clicks = 12, ClickEvery = 10;
  std::string script = WalkBehindThePost(ToTheWestHalf) + Step(Use, "tap E") + Step(Shot, "tap Ctrl+F12");
  for (int i = 0; i < Turns; ++i) script += Step(TurnFrom + i, "move 40 0");
  for (int i = 0; i < Clicks; ++i)
    script += Step(FireFrom + i * ClickEvery, "down MouseLeft") +
              Step(FireFrom + i * ClickEvery + 1, "up MouseLeft");
  script += Step(FireFrom + Clicks * ClickEvery,
                 std::string("wait health ") + Posts::GunnerName + " < 1 within 100") +
            "+5 tap E\n+6 wait rounds = " + std::to_string(WeaponWriter::Magazine) + " within 100\n+7 end\n";
  ProgramRun run;
  DepotPlay::Depot(run, script, ProgramRun::FrameStep * (FireFrom + Clicks * ClickEvery + 250))
      .Option(std::string("Resolution ") + GetParam());
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const TgaPicture atTheGun = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(atTheGun.empty()) << run.Output();
  EXPECT_EQ(CrossHairPixels(atTheGun), 5) << "the gun's crosshair in the middle";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleDepotGunView, testing::ValuesIn(Sizes));

}  // namespace depotguns
