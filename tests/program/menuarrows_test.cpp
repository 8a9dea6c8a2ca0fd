// The sample's menus walked with the arrow keys as a person walks them, in a window of 640 x 480 and
// of 1280 x 720: each arrow moves the focus to the entry that lies its way on the screen, and an
// arrow with nothing that way leaves it where it is. After each step a picture is taken, and the
// text in the focus colour must be the expected entry's, at its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LWGui/zwindownewmenu.h"
#include "tests/common/focusmark.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

struct WalkScreen {
  int width, height;
};

// An entry of a menu: its text's place in the menus' layout of 640 x 448, centred on the screen.
struct Entry {
  const char* name;
  ZVec3 at;
};
struct Step {
  const char* key;
  Entry then;  // the entry focused after the key
};
struct Walk {
  const char* name;
  const char* open;  // input script lines that end once the menu is open
  Entry first;
  std::vector<Step> steps;
};

const Entry NewProfile{"NewProfile", SampleFrontEnd::NewProfileAt};
const Entry LoadProfile{"LoadProfile", SampleFrontEnd::LoadProfileAt};
const Entry Quit{"Quit", SampleFrontEnd::QuitAt};
const Entry Campaign{"Campaign", SampleFrontEnd::CampaignAt};
const Entry Options{"Options", SampleFrontEnd::OptionsAt};
const Entry Multiplayer{"Multiplayer", SampleFrontEnd::MultiplayerAt};

// "Multiplayer" stands under "Load profile", the other five on one row.
Walk GameMenu() {
  return {"GameMenu",
          "1 wait window GameMenu within 600\n",
          NewProfile,
          {{"Left", NewProfile},
           {"Right", LoadProfile},
           {"Down", Multiplayer},
           {"Up", LoadProfile},
           {"Right", Quit},
           {"Right", Campaign},
           {"Right", Options},
           {"Right", Options},
           {"Left", Campaign},
           {"Left", Quit},
           {"Left", LoadProfile},
           {"Left", NewProfile}}};
}

// A key of the new-profile menu's keyboard: thirteen letters a row, A to M, then N to Z.
Entry Key(const char* name, int row, int column) {
  constexpr float Spacing = 20.0f;
  const ZVec3 first = SampleFrontEnd::FirstKeyAt;
  return {name, {first.x + Spacing * float(column), first.y + Spacing * float(row), 0}};
}
const Entry Ok{"Ok", SampleFrontEnd::OkAt};
// Space and Delete on their line below the letters, Delete a key's spacing after Space's five letters.
const Entry Space{"Space", {SampleFrontEnd::FirstKeyAt.x, ZWINDOW_NewMenu::SpaceDeleteY, 0}};
const Entry Delete{"Delete", {Space.at.x + 5 * 8 + ZWINDOW_NewMenu::KeySpacing, Space.at.y, 0}};

// The keyboard stands between the name (above) and Space, Delete and OK (below); OK has the focus
// first.
Walk NewMenu() {
  return {"NewMenu",
          "1 wait window GameMenu within 600\n+10 tap Return\n+11 wait window NewMenu within 400\n",
          Ok,
          {{"Up", Space},
           {"Right", Delete},
           {"Left", Space},
           {"Up", Key("N", 1, 0)},
           {"Up", Key("A", 0, 0)},
           {"Right", Key("B", 0, 1)},
           {"Down", Key("O", 1, 1)},
           {"Right", Key("P", 1, 2)},
           {"Left", Key("O", 1, 1)},
           {"Left", Key("N", 1, 0)},
           {"Left", Key("N", 1, 0)},
           {"Down", Space},
           {"Down", Ok},
           {"Down", Ok}}};
}

// The mark lies on the entry's text: its letters start at the place, and its capitals just below it.
void ExpectMarkOn(const FocusMark& mark, const Entry& entry, const WalkScreen& screen) {
  const int left = (screen.width - 640) / 2 + int(entry.at.x);
  const int top = (screen.height - 448) / 2 + int(entry.at.y);
  ASSERT_TRUE(mark.Found()) << "no focus shown";
  EXPECT_NEAR(mark.left, left, 1) << entry.name;
  EXPECT_GE(mark.top, top) << entry.name;
  EXPECT_LE(mark.top, top + 9) << entry.name;
}

struct WalkCase {
  Walk (*walk)();
  WalkScreen screen;
};

class MenuArrows : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MenuArrows, EachArrowLeadsToTheEntryThatLiesItsWay) {
  const Walk walk = GetParam().walk();
  const WalkScreen screen = GetParam().screen;
  // From the frame the menu opened: a picture once its opening slide is over, then a key and a
  // picture every twenty frames.
  constexpr int Settled = 40, Every = 20;
  std::string script = std::string(walk.open) + "+" + std::to_string(Settled) + " tap Ctrl+F12\n";
  for (size_t i = 0; i < walk.steps.size(); ++i) {
    const int at = Settled + Every * int(i + 1);
    script += "+" + std::to_string(at - 10) + " tap " + walk.steps[i].key + "\n";
    script += "+" + std::to_string(at) + " tap Ctrl+F12\n";
  }
  script += "+" + std::to_string(Settled + Every * int(walk.steps.size() + 1)) + " end\n";
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Option("Resolution " + std::to_string(screen.width) + "x" + std::to_string(screen.height))
      .Script(script)
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  for (size_t i = 0; i <= walk.steps.size(); ++i) {
    char shot[16];
    snprintf(shot, sizeof shot, "pic%04d.tga", int(i + 1));
    const TgaPicture picture = run.Screenshot(shot);
    ASSERT_EQ(picture.width, screen.width) << shot << run.Output();
    const Entry& expected = i == 0 ? walk.first : walk.steps[i - 1].then;
    SCOPED_TRACE(i == 0
                     ? std::string("at the start")
                     : std::string("after ") + walk.steps[i - 1].key + " (step " + std::to_string(i) + ")");
    ExpectMarkOn(FocusMark::In(picture), expected, screen);
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuArrows,
                         testing::Values(WalkCase{GameMenu, {640, 480}}, WalkCase{GameMenu, {1280, 720}},
                                         WalkCase{NewMenu, {640, 480}}, WalkCase{NewMenu, {1280, 720}}),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                           return std::string(info.param.walk().name) + "_" +
                                  std::to_string(info.param.screen.width);
                         });

}  // namespace
