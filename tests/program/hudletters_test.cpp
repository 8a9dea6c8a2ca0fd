// The HUD's numbers as a player reads them over the level in a 640 x 480 window: the letters of the
// rifle's round count stand on the picture behind them with their shadow, not each on a black cell
// of its glyph (the font texture's clear texels drawn opaque).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/scenewriter/fontwriter.h"

namespace {

// Where the weapon box shows the round count ("30 / 60" at the level's start), with room around it.
constexpr int CountLeft = 490, CountTop = 78, CountRight = 565, CountBottom = 106;

// The letter pixels of the text in the small font: as many as its shadow may darken.
int LetterPixels(const std::string& text) {
  const std::vector<u32> texture = SmallBitmapFont::Pixels();
  int pixels = 0;
  for (char c : text) {
    const int cell = c - 32;
    const int left = (cell % SmallBitmapFont::Columns) * SmallBitmapFont::CellSize;
    const int top = (cell / SmallBitmapFont::Columns) * SmallBitmapFont::CellSize;
    for (int y = top; y < top + SmallBitmapFont::GlyphHeight; ++y)
      for (int x = left; x < left + SmallBitmapFont::GlyphWidth; ++x)
        pixels += (texture[size_t(y) * SmallBitmapFont::TextureSide + size_t(x)] >> 24) != 0;
  }
  return pixels;
}

int BlackPixels(const TgaPicture& shot) {
  int black = 0;
  for (int y = CountTop; y < CountBottom; ++y)
    for (int x = CountLeft; x < CountRight; ++x) {
      const TgaPicture::Rgb c = shot.At(x, y);
      black += std::max({c.r, c.g, c.b}) < 24;
    }
  return black;
}

TEST(HudLettersProgram, TheRoundCountsLettersStandOnTheLevelNotOnBlackCells) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Option("AutoExit 2.2")
      .Script(std::to_string(ProgramRun::FrameAt(2.0)) + " tap Ctrl+F12\n");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, 640) << run.Output();
  const int black = BlackPixels(shot);
  EXPECT_GT(black, 0) << "the count's shadow";
  EXPECT_LE(black, LetterPixels("30/60")) << "black beyond the letters' shadow";
}

}  // namespace
