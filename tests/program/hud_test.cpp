// The player's HUD in the built program on the sample scene, seen as a person sees it: the health
// bar and its frame where the layout puts them, the hint the hero's HUD controller shows once the
// hero stands in the hall's hint area, and the crosshair switch of the console reaching the running
// display. The window is 640 x 480 here, the size the HUD's layout is made for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace {

constexpr int Width = 640, Height = 480;

struct Colour {
  int r, g, b;
};

// The pixel at (x, y) counted from the top-left corner.
Colour PixelAt(const TgaPicture& picture, int x, int y) {
  const size_t at = (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 4;
  return {picture.bgra[at + 2], picture.bgra[at + 1], picture.bgra[at]};
}

bool IsGreen(Colour c) { return c.g > 200 && c.r < 60 && c.b < 60; }
bool IsBright(Colour c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// Bright pixels in the rectangle: the hint's letters.
int BrightPixelsIn(const TgaPicture& picture, int left, int top, int width, int height) {
  int count = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) count += IsBright(PixelAt(picture, x, y));
  return count;
}

// The health bar of full health: 120 by 8 pixels from (52, 38), green; its frame from (48, 34).
constexpr int BarLeft = 52, BarTop = 38, BarWidth = 120, BarHeight = 8;
// The hint box: from (48, 130), one row of the hint's letters.
constexpr int HintLeft = 48, HintTop = 130, HintWidth = 300, HintHeight = 40;

class HudProgram : public ::testing::Test {
 protected:
  // Runs the sample scene at 640 x 480 with screenshots after the frames (pic0001.tga, ...) and the
  // script's other lines.
  void RunWithShots(std::initializer_list<int> frames, const std::string& moreScript = "", int width = Width,
                    int height = Height) {
    std::string script;
    for (int frame : frames) script += std::to_string(frame) + " tap Ctrl+F12\n";
    run.Option("Resolution " + std::to_string(width) + "x" + std::to_string(height))
        .Option("EnableConsole")
        .Option("AutoExit 2")
        .Script(script + moreScript);
    ASSERT_EQ(run.Run(), 0) << run.Output();
    EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  }

  ProgramRun run;
};

// The health bar in the picture: full and green in its frame, at its place from the top-left corner.
void ExpectFullBarInItsFrame(const TgaPicture& shot) {
  for (int x : {BarLeft + 1, BarLeft + BarWidth / 2, BarLeft + BarWidth - 2})
    for (int y : {BarTop + 1, BarTop + BarHeight - 2})
      EXPECT_TRUE(IsGreen(PixelAt(shot, x, y))) << "bar pixel " << x << ", " << y;
  EXPECT_FALSE(IsGreen(PixelAt(shot, BarLeft + BarWidth + 2, BarTop + BarHeight / 2)))
      << "past the bar's end";
  EXPECT_FALSE(IsGreen(PixelAt(shot, BarLeft + BarWidth / 2, BarTop + BarHeight + 3))) << "below the bar";
  // The frame's edge line runs above the bar.
  const Colour edge = PixelAt(shot, BarLeft + BarWidth / 2, BarTop - 4);
  EXPECT_GT(edge.r + edge.g + edge.b, 3 * 150) << "the frame's top edge";
}

TEST_F(HudProgram, TheHealthBarIsDrawnFullAndGreenInItsFrame) {
  RunWithShots({10});
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, Width) << run.Output();
  ExpectFullBarInItsFrame(shot);
}

// A larger window shows the display at the same size in the same corner: nothing is scaled.
TEST_F(HudProgram, ALargerWindowKeepsTheHealthBarsSizeAndCorner) {
  constexpr int Wide = 1280, Tall = 720;
  RunWithShots({10}, "", Wide, Tall);
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, Wide) << run.Output();
  ExpectFullBarInItsFrame(shot);
}

TEST_F(HudProgram, TheHeroStandingInTheHintAreaGetsTheFirstHintFadedIn) {
  RunWithShots({2, 80});
  const TgaPicture before = run.Screenshot("pic0001.tga"), after = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(after.empty()) << run.Output();
  EXPECT_EQ(BrightPixelsIn(before, HintLeft, HintTop, HintWidth, HintHeight), 0) << "no hint at first";
  // "Welcome to the sample scene": 23 letters of the small font lighting 297 pixels, of which the
  // box's translucent edge dims some; a third of them are surely bright.
  EXPECT_GT(BrightPixelsIn(after, HintLeft, HintTop, HintWidth, HintHeight), 297 / 3) << run.Output();
}

// The values the console printed for the display's "DisableCrossHair", in order.
std::vector<float> CrossHairSwitchValues(const std::string& output) {
  std::vector<float> values;
  const std::string tag = "DisableCrossHair(";
  for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
    const size_t equals = output.find("= ", at);
    if (equals != std::string::npos) values.push_back(std::stof(output.substr(equals + 2, 16)));
  }
  return values;
}

TEST_F(HudProgram, TheConsoleSwitchesTheDisplaysCrossHairOff) {
  RunWithShots({10},
               "20 console DisableCrossHair\n30 console DisableCrossHair 1\n40 console DisableCrossHair\n");
  EXPECT_EQ(CrossHairSwitchValues(run.Output()), (std::vector<float>{0.0f, 1.0f})) << run.Output();
}

}  // namespace
