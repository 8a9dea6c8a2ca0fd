// The windows a player opens over a running level read over whatever the level shows, in a window of
// either size: every line of a window's text stands out of the pixels around it by a contrast of at
// least 4.5 to 1 (white, or the focus colour on the focused entry, against the brightest pixel a few
// pixels around the line).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "LWGui/cbasewindow.h"
#include "tests/common/focusmark.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/arena/samplearena.h"
#include "tools/samplescene/arena/samplearenastats.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/common/sampleoptionwindows.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotend.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// A window over a level: the scene, the script that opens it and takes a screenshot (pic0001.tga)
// once it has opened, the options the run needs and how many lines of text it shows at the least.
struct LevelWindow {
  const char* name;
  const char* scene;
  std::string script;
  std::vector<std::string> options;
  size_t lines;
};

constexpr const char* Shot = "+40 tap Ctrl+F12\n+50 end\n";

// The start of a run in the store, and in the depot (once its opening cut is skipped): the hero
// stands at his start.
std::string InStore() { return "1 wait health Hero > 0 within 400\n"; }
std::string InDepot() {
  return DepotPlay::SkipTheCut() + ProgramRun::Step(5, "wait health Hero = 300 within 10");
}

std::string InGameMenu(const std::string& start) {
  return start + "+20 down Escape\n+22 up Escape\n+23 wait window " + SampleLevelMenus::InGameMenuName +
         " within 300\n";
}

std::string Options(const std::string& start) {
  return InGameMenu(start) + "+40 tap Down\n+45 tap Return\n+46 wait window " +
         SampleOptionWindows::MenuName + " within 200\n";
}

// Walked into the yard, the hero stands in guard A's fire until he dies.
std::string DeadMenu() {
  return ProgramRun::Step(10, "down A") + ProgramRun::Step(80, "up A") + ProgramRun::Step(85, "down W") +
         ProgramRun::Step(540, "up W") + "541 wait window " + SampleLevelMenus::DeadMenuName +
         " within 2500\n";
}

std::vector<LevelWindow> Windows() {
  return {
      {"InGameMenu", SampleLevel::Name, InGameMenu(InStore()) + Shot, {}, 3},
      {"Options", SampleLevel::Name, Options(InStore()) + Shot, {}, 3},
      {"DeadMenu", SampleLevel::Name, DeadMenu() + Shot, {}, 2},
      {"SewerMenu",
       SampleDepot::Name,
       InDepot() + DepotPlay::TheChain() + "+1 wait window " + SampleDepotEnd::SewerMenuName + " within " +
           std::to_string(DepotPlay::SewerMenuWithin) + "\n" + Shot,
       {},
       2},
      {"DepotInGameMenu", SampleDepot::Name, InGameMenu(InDepot()) + Shot, {}, 3},
      {"DepotOptions", SampleDepot::Name, Options(InDepot()) + Shot, {}, 3},
      {"ArenaMenu",
       SampleArena::Name,
       std::string("20 tap Escape\n21 wait window ") + SampleLevelMenus::InGameMenuName + " within 200\n" +
           Shot,
       {},
       3},
      // Player 1 alone holds the west bunker until his team reaches the limit.
      {"ArenaStatistics",
       SampleArena::Name,
       ProgramRun::Step(5, "plug 1") + ProgramRun::Step(10, "down W") + ProgramRun::Step(68, "up W") +
           "69 wait window " + SampleArenaStats::Name + " within 1500\n" + Shot,
       {"UseGameController"},
       6},
      {"ArenaControllerDialog",
       SampleArena::Name,
       ProgramRun::Step(5, "plug 1") + ProgramRun::Step(30, "pull 1") + "31 wait window " +
           SampleLevelEndWindow::ControllerDialogName + " within 100\n" + Shot,
       {"UseGameController"},
       2},
  };
}

void PrintTo(const LevelWindow& window, std::ostream* out) { *out << window.name; }

struct Size {
  int width, height;
};

using Row = std::tuple<LevelWindow, Size>;

class WindowOverLevel : public ::testing::TestWithParam<Row> {};

// A pixel of a window's text: white, or the focus colour (which the focus pulse dims).
bool TextPixel(TgaPicture::Rgb c) { return std::min({c.r, c.g, c.b}) >= 200 || FocusMark::Coloured(c); }

// A line of text: the bounds of its pixels, and whether it is in the focus colour.
struct TextLine {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool focused = false;
};

// The lines of text in the windows' layout (640 x 448, centred on the screen): runs of rows holding
// text pixels, split where three rows hold none.
std::vector<TextLine> TextLines(const TgaPicture& shot) {
  std::vector<TextLine> lines;
  const int left = (shot.width - int(CBaseWindow::LayoutWidth)) / 2;
  const int top = (shot.height - int(CBaseWindow::LayoutHeight)) / 2;
  int lastRow = -10;
  for (int y = top; y < top + int(CBaseWindow::LayoutHeight); ++y) {
    for (int x = left; x < left + int(CBaseWindow::LayoutWidth); ++x) {
      const TgaPicture::Rgb c = shot.At(x, y);
      if (!TextPixel(c)) continue;
      if (y - lastRow > 3) lines.emplace_back();
      lastRow = y;
      TextLine& line = lines.back();
      line.left = std::min(line.left, x), line.right = std::max(line.right, x);
      line.top = std::min(line.top, y), line.bottom = std::max(line.bottom, y);
      line.focused = line.focused || FocusMark::Coloured(c);
    }
  }
  return lines;
}

// The brightest pixel that is not text in the ring from 3 to 5 pixels around the line.
double BrightestAround(const TgaPicture& shot, const TextLine& line) {
  double brightest = 0.0;
  for (int y = line.top - 5; y <= line.bottom + 5; ++y)
    for (int x = line.left - 5; x <= line.right + 5; ++x) {
      const bool inside =
          x >= line.left - 2 && x <= line.right + 2 && y >= line.top - 2 && y <= line.bottom + 2;
      const TgaPicture::Rgb c = shot.At(x, y);
      if (!inside && !TextPixel(c)) brightest = std::max(brightest, RelativeLuminance(c));
    }
  return brightest;
}

TEST_P(WindowOverLevel, EveryLineOfTextStandsOutOfTheLevel) {
  const auto& [window, size] = GetParam();
  ProgramRun run;
  run.Scene(window.scene)
      .Script(window.script)
      .Option("Resolution " + std::to_string(size.width) + "x" + std::to_string(size.height))
      .Option("EnableConsole")
      .HangGuard(600);
  for (const std::string& option : window.options) run.Option(option);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  const TgaPicture shot = run.Screenshot("pic0001.tga");
  ASSERT_EQ(shot.width, size.width) << run.Output();
  const std::vector<TextLine> lines = TextLines(shot);
  ASSERT_GE(lines.size(), window.lines) << "the window's texts are not shown";
  const double white = RelativeLuminance({255, 255, 255});
  const double focus = RelativeLuminance(
      {SampleFrontEnd::FocusColour.r, SampleFrontEnd::FocusColour.g, SampleFrontEnd::FocusColour.b});
  for (const TextLine& line : lines) {
    const double contrast = ContrastRatio(line.focused ? focus : white, BrightestAround(shot, line));
    EXPECT_GE(contrast, 4.5) << "the line from (" << line.left << ", " << line.top << ") to (" << line.right
                             << ", " << line.bottom << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowOverLevel,
                         testing::Combine(testing::ValuesIn(Windows()),
                                          testing::Values(Size{640, 480}, Size{1280, 720})),
                         [](const testing::TestParamInfo<Row>& info) {
                           const Size size = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(size.width) + "x" + std::to_string(size.height);
                         });

}  // namespace
