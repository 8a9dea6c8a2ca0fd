// The sample's game menu as a person sees it in a window of 640 x 480 and of 1280 x 720: the menus
// keep their layout of 640 x 448 pixels centred on the screen, their texts are drawn at the font's
// size, the focused button's text is marked in the focus colour and moves along the row with the
// arrow keys, and the menu scene clears the screen each frame, so nothing of the loader before it
// (its text, its progress bar) stays behind the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/scenewriter/fontwriter.h"

namespace {

// The menus' layout, centred on the screen.
constexpr int LayoutWidth = 640, LayoutHeight = 448;
// The small font: capitals seven rows high, a row more below the line; eight pixels a letter, four
// a space, the last letter five pixels wide.
constexpr int CapitalRows = 7, GlyphRows = 8, Advance = 8, SpaceAdvance = 4, LetterWidth = 5;
// Frames by which the game menu has long opened and finished its opening transition, and a press of
// Right with the frame its picture is taken.
constexpr int MenuShown = 100, RightAt = 110, AfterRight = 150;

struct Screen {
  int width, height;
};

// A text of the game menu and where its layout places it.
struct MenuText {
  const char* text;
  ZVec3 at;
  // The columns its letters light: the advances up to the last letter, and that letter.
  int Columns() const {
    int columns = LetterWidth;
    for (const char* c = text; c[1]; ++c) columns += *c == ' ' ? SpaceAdvance : Advance;
    return columns;
  }
};
const MenuText Title{"LarkspurWarden", SampleFrontEnd::TitleAt};
const MenuText NewProfile{"New profile", SampleFrontEnd::NewProfileAt};
const MenuText LoadProfile{"Load profile", SampleFrontEnd::LoadProfileAt};
const MenuText Quit{"Quit", SampleFrontEnd::QuitAt};
const MenuText Campaign{"Campaign", SampleFrontEnd::CampaignAt};
const MenuText Options{"Options", SampleFrontEnd::OptionsAt};
const MenuText Multiplayer{"Multiplayer", SampleFrontEnd::MultiplayerAt};

bool Lit(TgaPicture::Rgb c) { return std::max({c.r, c.g, c.b}) > 40; }
bool White(TgaPicture::Rgb c) { return c.r > 120 && c.g > 120 && c.b > 120 && std::abs(c.r - c.b) < 30; }
// The focus colour, faded by the focus pulse to no less than about half.
bool FocusColoured(TgaPicture::Rgb c) {
  return c.r > 120 && c.g > c.r * 6 / 10 && c.g < c.r * 9 / 10 && c.b < c.r * 4 / 10;
}

// The rectangle a text may light, with room around it, in the picture of the screen.
struct Box {
  int left, top, width, height;
  bool Holds(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};
Box SearchBox(const Screen& screen, const MenuText& text) {
  const int x = (screen.width - LayoutWidth) / 2 + int(text.at.x);
  const int y = (screen.height - LayoutHeight) / 2 + int(text.at.y);
  return {x - 8, y - 8, text.Columns() + 16, 2 * GlyphRows + 16};
}

// The lit pixels' bounds in the box, and how many of them have the colour.
struct Lighting {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int white = 0, focus = 0;
  int Rows() const { return bottom - top + 1; }
  int Columns() const { return right - left + 1; }
};
Lighting LightingIn(const TgaPicture& picture, const Box& box) {
  Lighting l;
  for (int y = box.top; y < box.top + box.height; ++y)
    for (int x = box.left; x < box.left + box.width; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      if (!Lit(c)) continue;
      l.left = std::min(l.left, x), l.right = std::max(l.right, x);
      l.top = std::min(l.top, y), l.bottom = std::max(l.bottom, y);
      l.white += White(c);
      l.focus += FocusColoured(c);
    }
  return l;
}

class FrontEndScreen : public ::testing::TestWithParam<Screen> {
 protected:
  // Runs the front end at the screen's size, a screenshot after the menu opened (pic0001.tga) and one
  // after a press of Right (pic0002.tga).
  void SetUp() override {
    const Screen screen = GetParam();
    run.Scene(SampleFrontEnd::LoaderScene)
        .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
        .Script(std::to_string(MenuShown) + " tap Ctrl+F12\n" + std::to_string(RightAt) + " tap Right\n" +
                std::to_string(AfterRight) + " tap Ctrl+F12\n")
        .Option("AutoExit 3.1")
        .HangGuard(600);
    ASSERT_EQ(run.Run(), 0) << run.Output();
    EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
    shown = run.Screenshot("pic0001.tga");
    afterRight = run.Screenshot("pic0002.tga");
    ASSERT_EQ(shown.width, screen.width) << run.Output();
    ASSERT_EQ(afterRight.width, screen.width) << run.Output();
  }

  ProgramRun run;
  TgaPicture shown, afterRight;
};

TEST_P(FrontEndScreen, TextsStandWhereTheCentredLayoutPutsThemAtTheFontsSize) {
  for (const MenuText* text : {&Title, &NewProfile, &LoadProfile, &Quit}) {
    SCOPED_TRACE(text->text);
    const Box box = SearchBox(GetParam(), *text);
    const Lighting l = LightingIn(shown, box);
    ASSERT_GE(l.right, 0) << "nothing drawn";
    // Capitals and descenders: seven or eight rows, no fewer (squashed) and no more (stretched).
    EXPECT_GE(l.Rows(), CapitalRows);
    EXPECT_LE(l.Rows(), GlyphRows);
    EXPECT_NEAR(l.Columns(), text->Columns(), 1);
    // The text's line starts at its place: its pen stands on a baseline a glyph's height below it,
    // and its capitals rise from that baseline, so they start just below the place.
    EXPECT_NEAR(l.left, box.left + 8, 1);
    EXPECT_NEAR(l.top, box.top + 8 + GlyphRows - SmallBitmapFont::AboveBaseline, 1);
  }
}

TEST_P(FrontEndScreen, TheFocusedButtonIsMarkedAndRightMovesTheMarkAlongTheRow) {
  const Screen screen = GetParam();
  const Lighting before[] = {LightingIn(shown, SearchBox(screen, NewProfile)),
                             LightingIn(shown, SearchBox(screen, LoadProfile))};
  const Lighting after[] = {LightingIn(afterRight, SearchBox(screen, NewProfile)),
                            LightingIn(afterRight, SearchBox(screen, LoadProfile))};
  EXPECT_GT(before[0].focus, 20) << "\"New profile\" has the focus first";
  EXPECT_EQ(before[1].focus, 0);
  EXPECT_GT(before[1].white, 10);
  EXPECT_EQ(after[0].focus, 0);
  EXPECT_GT(after[0].white, 20);
  EXPECT_GT(after[1].focus, 10) << "Right moved the focus to \"Load profile\"";
}

// Pixels lit outside the game menu's texts.
int StrayPixels(const TgaPicture& picture) {
  const Screen screen{picture.width, picture.height};
  const Box boxes[] = {SearchBox(screen, Title),       SearchBox(screen, NewProfile),
                       SearchBox(screen, LoadProfile), SearchBox(screen, Quit),
                       SearchBox(screen, Campaign),    SearchBox(screen, Options),
                       SearchBox(screen, Multiplayer)};
  int strays = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      const bool inText =
          std::any_of(std::begin(boxes), std::end(boxes), [x, y](const Box& box) { return box.Holds(x, y); });
      strays += !inText && Lit(picture.At(x, y));
    }
  return strays;
}

TEST_P(FrontEndScreen, NothingButTheMenuIsDrawn) {
  EXPECT_EQ(StrayPixels(shown), 0) << "nothing of the loader stays behind the menu";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FrontEndScreen, testing::Values(Screen{640, 480}, Screen{1280, 720}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A quick load without a quick save leaves the level for the loader, whose load error window leads to
// the game menu: the level's last picture does not stay behind the menu.
TEST(FrontEndAfterALevel, TheMenuDoesNotKeepTheLevelsPicture) {
  ProgramRun run;
  run.Scene(SampleLevel::Name)
      .Option("Resolution 640x480")
      .Script(
          "20 tap Ctrl+L\n21 wait window LoadError within 1000\n+5 tap Return\n"
          "+6 wait window GameMenu within 400\n+" +
          std::to_string(MenuShown) + " tap Ctrl+F12\n")
      .Option("AutoExit 9")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture menu = run.Screenshot("pic0001.tga");
  ASSERT_EQ(menu.width, 640) << run.Output();
  ASSERT_TRUE(run.OutputContains("Execute Push Scene " + std::string(SampleFrontEnd::MenuScene)))
      << run.Output();
  EXPECT_GT(LightingIn(menu, SearchBox({640, 480}, Title)).white, 50) << "the menu is up";
  EXPECT_EQ(StrayPixels(menu), 0) << "the level's picture stays behind the menu";
}

}  // namespace
