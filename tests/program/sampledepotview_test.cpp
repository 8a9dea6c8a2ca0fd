// What the game camera shows in the depot, in the built program at the window sizes a person picks:
// the hero stays in the picture at the nearest draw distance.
//
// Whether the hero is in the picture is read from the picture: he stands in its middle, in front of
// the camera, dark against the depot's dusk, which is also the colour of its fog and sky, so the
// middle of a picture that shows nothing near is all of that colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/sampledepot.h"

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

}  // namespace depotviewprogram
