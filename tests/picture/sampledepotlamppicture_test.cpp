// The depot at dusk as the hero turns a little left after the opening, drawn by the program headless
// and compared with the reference picture tests/data/depot-lamp-flare-640x480.tga: the lamp beside
// the road ahead flares, a warm glow over it and smaller flares lined up toward the middle of the
// view, and the banner with the game's sign blows from the arm of its pole left of the flagpole.
// A tenth of a second later the banner has moved in the wind while the lamp's flare stands. And the
// hero, seen from behind against the lamps, is lit as the floor about him.
//
// Frames are one fixed step long, so the pictures after the frames are the same on any machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/depot/sampledepot.h"

namespace depotlamppicture {

constexpr int Width = 640, Height = 480;

struct Rect {
  int left, top, width, height;
};
// Where the lamp's glow stands, right of the banner, and the banner's upper half, in the turned view.
constexpr Rect Glow = {320, 140, 100, 80};
constexpr Rect BannerTop = {225, 160, 80, 40};

int NearWhite(const TgaPicture& picture, const Rect& r) {
  int count = 0;
  for (int y = r.top; y < r.top + r.height; ++y)
    for (int x = r.left; x < r.left + r.width; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      if (std::min({c.r, c.g, c.b}) >= 235) ++count;
    }
  return count;
}

TEST(SampleDepotLampPicture, TheLampFlaresAndTheBannerBlowsInTheWind) {
  ProgramRun run;
  // Escape skips the opening; the mouse turns the hero, and the game camera behind him, a little
  // left; two pictures three twentieths of a second apart.
  run.Scene(SampleDepot::Name)
      .Script(ProgramRun::Step(3, "tap Escape") + ProgramRun::Step(100, "move -35 0") +
              ProgramRun::Step(250, "tap Ctrl+F12") + ProgramRun::Step(256, "tap Ctrl+F12"))
      .Option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height))
      .Option("AutoExit 5.3");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", "depot-lamp-flare-640x480.tga", Width, Height);

  const TgaPicture first = run.Screenshot("pic0001.tga"), later = run.Screenshot("pic0002.tga");
  ASSERT_EQ(first.width, Width);
  ASSERT_EQ(later.width, Width);
  // Nothing in the yard at dusk is near white but the flare's glow (the flagpole beside it is grey).
  EXPECT_GT(NearWhite(first, Glow), 100) << "the lamp's glow";
  EXPECT_EQ(later.DifferingPixelsIn(first, Glow.left, Glow.top, Glow.width, Glow.height, 8), 0)
      << "the flare stands while the view does";
  EXPECT_GT(
      later.DifferingPixelsIn(first, BannerTop.left, BannerTop.top, BannerTop.width, BannerTop.height, 8),
      200)
      << "the banner moves in the wind";
}

// The hero seen from behind against the lamps ahead, after the opening, in a window of either size:
// the dusk lights him as it lights the yard about him. His olive clothes are about half as light as
// the yard's floor, so, lit alike, his back and legs (the middle of the picture below the crosshair)
// are at least two fifths as bright as the floor either side of his feet; left to the lamps ahead of
// him alone they were under a fifth, near black.
class HeroAgainstTheLamp : public ::testing::TestWithParam<std::pair<int, int>> {};

// The median brightness (the mean of red, green and blue) of the pixels of the rectangles, each given
// in fractions of the picture's height: x from its middle column, y from its top.
struct Band {
  double fromX, toX, fromY, toY;
};
double MedianBrightness(const TgaPicture& picture, std::initializer_list<Band> bands) {
  std::vector<int> values;
  const int h = picture.height, middle = picture.width / 2;
  for (const Band& b : bands)
    for (int y = int(b.fromY * h); y < int(b.toY * h); ++y)
      for (int x = middle + int(b.fromX * h); x < middle + int(b.toX * h); ++x) {
        const TgaPicture::Rgb c = picture.At(x, y);
        values.push_back((c.r + c.g + c.b) / 3);
      }
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

TEST_P(HeroAgainstTheLamp, IsLitAsTheFloorAboutHim) {
  const auto [width, height] = GetParam();
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(ProgramRun::Step(3, "tap Escape") + ProgramRun::Step(60, "tap Ctrl+F12") +
              ProgramRun::Step(62, "end"))
      .Option("Resolution " + std::to_string(width) + "x" + std::to_string(height));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, width) << run.Output();
  const double hero = MedianBrightness(shot, {{-0.04, 0.04, 0.62, 0.80}});
  const double floor = MedianBrightness(shot, {{-0.2, -0.1, 0.87, 0.94}, {0.1, 0.2, 0.87, 0.94}});
  EXPECT_GE(hero, 0.4 * floor) << "the hero " << hero << ", the floor " << floor;
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeroAgainstTheLamp,
                         testing::Values(std::pair{640, 480}, std::pair{1280, 720}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace depotlamppicture
