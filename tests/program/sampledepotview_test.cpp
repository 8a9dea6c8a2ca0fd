// What the game camera shows in the depot, in the built program at the window sizes a person picks:
// the hero stays in the picture at the nearest draw distance, and his squad keeps off the camera's
// line to him, as he walks north toward the road and once he stands.
//
// Where the camera, the hero and the squad stand is read from what the console's "Dir 2" prints
// (places in the yard, whose origin is the world's).
//
// Whether the hero is in the picture is read from the picture: he stands in its middle, in front of
// the camera, set off from the depot's dusk, which is also the colour of its fog and sky, so the
// middle of a picture that shows nothing near is all of that colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotsquad.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotviewprogram {

constexpr auto Step = &ProgramRun::Step;

// The window sizes a person picks: the smallest of the four by three and a wide one.
const char* const Sizes[] = {"640x480", "1280x720"};

// The share of the pixels where the hero stands (the middle of the picture, below its centre) that
// are not of the dusk's colour.
double ShareNotDusk(const TgaPicture& picture) {
  constexpr int Tolerance = 24;
  auto dusk = [](const TgaPicture::Rgb& c) {
    const int channels[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
      if (std::abs(channels[i] - SampleDepot::Sky[i]) > Tolerance) return false;
    return true;
  };
  const int left = picture.width * 45 / 100, right = picture.width * 55 / 100;
  const int top = picture.height * 55 / 100, bottom = picture.height * 85 / 100;
  int other = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) other += dusk(picture.At(x, y)) ? 0 : 1;
  return double(other) / double((right - left) * (bottom - top));
}

class DepotDrawDistance : public testing::TestWithParam<const char*> {};

// "Very near", the nearest draw distance the graphics options offer, stored as the options keep it:
// a second after the opening, the hero still stands in the middle of the picture.
TEST_P(DepotDrawDistance, TheNearestSettingStillShowsTheHero) {
  constexpr int Shot = 60;
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Option(std::string("Resolution ") + GetParam())
      .Option("DrawDistance 0.5")
      .Script(DepotPlay::SkipTheCut() + Step(Shot, "tap Ctrl+F12") + Step(Shot + 5, "end"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture picture = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(picture.empty()) << run.Output();
  EXPECT_GT(ShareNotDusk(picture), 0.3) << "the hero is drawn where he stands";
}

INSTANTIATE_TEST_SUITE_P(Sizes, DepotDrawDistance, testing::ValuesIn(Sizes));

// How far a squad member stands across the ground from the camera's line to the hero, where he stands
// between them; a member beside or beyond the hero is off the line.
float OffTheLine(const ZVec3& camera, const ZVec3& hero, const ZVec3& member) {
  const float lineX = hero.x - camera.x, lineZ = hero.z - camera.z;
  const float length = std::hypot(lineX, lineZ);
  const float along = ((member.x - camera.x) * lineX + (member.z - camera.z) * lineZ) / length;
  if (along <= 0.0f || along >= length) return INFINITY;
  return std::fabs((member.x - camera.x) * lineZ - (member.z - camera.z) * lineX) / length;
}

// W walks the hero north from the end of the opening toward the road, then he stands; the places are
// printed twice on the way and once he has stood a while, which leaves the formation time to gather
// about him. Each member stays a body's width and more off the line from the camera to the hero.
TEST(DepotSquadView, TheSquadKeepsOffTheCamerasLineToTheHero) {
  constexpr float Clearance = 60;
  const std::string script = DepotPlay::SkipTheCut() + Step(70, "down W") + Step(150, "console Dir 2") +
                             Step(200, "console Dir 2") + Step(200, "up W") + Step(500, "console Dir 2") +
                             Step(505, "end");
  ProgramRun run;
  run.Scene(SampleDepot::Name).Option("EnableConsole").Script(script);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), "ZCAMERA::Camera");
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(camera.size(), 3u) << run.Output();
  ASSERT_EQ(hero.size(), 3u) << run.Output();
  EXPECT_GT(hero[1].z - hero[0].z, 50.0f) << "W walks the hero north";
  for (const char* name : SampleDepotSquad::MemberNames) {
    const std::vector<ZVec3> member = PrintedPlaces(run.Output(), std::string("ZGROUP::") + name + "Place");
    ASSERT_EQ(member.size(), 3u) << run.Output();
    for (size_t at = 0; at < member.size(); ++at)
      EXPECT_GT(OffTheLine(camera[at], hero[at], member[at]), Clearance) << name << ", print " << at;
  }
}

}  // namespace depotviewprogram
