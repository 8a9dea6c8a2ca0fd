// The sample's options windows played as a person plays them, from the game menu and from play: what a window
// changes and keeps with "Accept" is written to the options file or the controls file of the run,
// and the next start of the program (a second run on the same folder) reads it back.
//
// Runs name their own options file (with "@"), which names the controls file below the run's
// documents folder, and the program writes both back there; or they name none, and the program keeps
// both in the user's folder of settings.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LWGui/zwindowbuttonmenu.h"
#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/common/sampleoptionwindows.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

using Keys = OptionWindowKeys;
constexpr auto Step = &ProgramRun::Step;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The action's entry in the controls file's text: from its name to the end of its mapping; empty
// when the file has none.
std::string MappingOf(const std::string& controls, const std::string& action) {
  const size_t at = controls.find("\"" + action + "\"");
  return at == std::string::npos ? "" : controls.substr(at, controls.find("</Mapping>", at) - at);
}

// A run of the front end, started on the game menu.
class FrontEndProgram : public ::testing::Test {
 protected:
  // Runs the front end with the script; the run ends by itself after the seconds.
  void RunFrontEnd(const std::string& script, double seconds) {
    run.Scene(SampleFrontEnd::LoaderScene)
        .Script(script)
        .Option("AutoExit " + std::to_string(seconds))
        .HangGuard(600);
    ASSERT_EQ(run.Run(), 0) << run.Output();
    EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
    EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  }
  // The window opened from the game menu and the keys pressed in it, each with the frames it waits
  // for after the one before it (the first after the window has opened); the run ends a while after
  // the last.
  void RunWindow(Keys::Window window, const std::vector<std::pair<int, const char*>>& keys) {
    int frame = Keys::MenuAt;
    std::string script = Keys::Open(window, &frame);
    for (const auto& [wait, key] : keys) script += Keys::Press(frame += wait, key);
    RunFrontEnd(script, (frame + Keys::Gap) * ProgramRun::FrameStep);
  }
  // The mouse window's inverted-mouse button (its first focus) pressed, then "Accept" (below it).
  void ToggleInvertedMouse() { RunWindow(Keys::Mouse, {{0, "Return"}, {10, "Down"}, {10, "Return"}}); }
  // The key binding window: Tab leads from "Accept" into the rows, Return on the first row
  // ("Forward") waits for a key, I is pressed, Tab leads back and "Accept" keeps it. The controls file
  // holds the new key; at the next start I walks the hero forward and W, which lost the action, does
  // not.
  void ExpectAKeyBoundInTheWindowWalksTheHeroAtTheNextStart(const std::string& controlsFile);

  ProgramRun run;
};

// A run of the front end on an options file of its own, which names a controls file.
class OptionWindowsProgram : public FrontEndProgram {
 protected:
  void SetUp() override {
    std::ofstream(OptionsFile()) << "ConfigFile %USERPROFILE%\\controls.xml\n";
    run.Argument("@" + OptionsFile());
  }
  std::string OptionsFile() const { return run.File("options.ini"); }
  std::string ControlsFile() const { return run.File("documents/Larkspur Wardens/controls.xml"); }
};

// The inverted mouse is switched on in the first run; the second run's window starts from the value
// read, so the same press switches it off again.
TEST_F(OptionWindowsProgram, TheInvertedMouseKeptInTheWindowIsReadAtTheNextStart) {
  ToggleInvertedMouse();
  EXPECT_NE(ReadWhole(OptionsFile()).find("InvertMouse 1"), std::string::npos) << ReadWhole(OptionsFile());
  ToggleInvertedMouse();
  EXPECT_NE(ReadWhole(OptionsFile()).find("InvertMouse 0"), std::string::npos) << ReadWhole(OptionsFile());
}

// The auto-save window's toggle (its first focus), then "Accept" below it: switched off in the first
// run, the second run's window starts from the value read, so the same press switches it on again.
TEST_F(OptionWindowsProgram, TheAutoSaveChoiceKeptInTheWindowIsReadAtTheNextStart) {
  for (const char* kept : {"AutoSaveDisabled 1", "AutoSaveDisabled 0"}) {
    RunWindow(Keys::AutoSave, {{0, "Return"}, {10, "Down"}, {10, "Return"}});
    EXPECT_NE(ReadWhole(OptionsFile()).find(kept), std::string::npos) << ReadWhole(OptionsFile());
  }
}

// Back (Escape) leaves the window without keeping the change: nothing is written.
TEST_F(OptionWindowsProgram, BackLeavesTheMouseWindowWithoutKeepingItsChange) {
  int frame = Keys::MenuAt;
  std::string script = Keys::Open(Keys::Mouse, &frame);
  script += Keys::Press(frame, "Return") + Keys::Press(frame + 10, "Escape");
  RunFrontEnd(script, (frame + Keys::Gap) * ProgramRun::FrameStep);
  EXPECT_EQ(ReadWhole(OptionsFile()).find("InvertMouse 1"), std::string::npos) << ReadWhole(OptionsFile());
}

// In play, Escape opens the level's in-game menu; its "Options" lead to the same windows. The mouse
// window's change is kept with "Accept"; back (Escape) leads to the in-game menu, whose "Resume" lets
// the level run on: the hero walks again.
TEST_F(OptionWindowsProgram, TheOptionsAreReachedFromPlayAndTheLevelRunsOnAfterThem) {
  // Each key with the frames it waits for after the key before it.
  const std::pair<int, const char*> keys[] = {
      {30, "Escape"},        {Keys::Gap, "Down"},  {10, "Return"},  // the in-game menu's "Options"
      {Keys::Gap, "Down"},   {10, "Return"},                        // the mouse window
      {Keys::Gap, "Return"}, {20, "Down"},         {20, "Return"},  // inverted, "Accept"
      {Keys::Gap, "Escape"}, {Keys::Gap, "Return"}};                // the in-game menu's "Resume"
  int frame = 0;
  std::string script;
  for (const auto& [wait, key] : keys) script += Keys::Press(frame += wait, key);
  frame += Keys::Gap;
  script += Step(frame, "console Dir 2") + Step(frame + 5, "down W") + Step(frame + 55, "up W") +
            Step(frame + 65, "console Dir 2");
  run.Scene(SampleLevel::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string((frame + 80) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_NE(ReadWhole(OptionsFile()).find("InvertMouse 1"), std::string::npos) << ReadWhole(OptionsFile());
  const std::vector<ZVec3> places = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(places.size(), 2u) << run.Output();
  const ZVec3 moved = places[1] - places[0];
  EXPECT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 60.0f) << "the level runs on";
}

// The hero's place as the console's "Dir" prints it, before and after the key is held, in the sample
// scene, where forward is +x.
std::vector<ZVec3> HeroPlacesAroundAHeld(ProgramRun& run, const std::string& key) {
  run.Scene("Sample")
      .Script(Step(10, "console Dir 2") + Step(20, "down " + key) + Step(70, "up " + key) +
              Step(80, "console Dir 2"))
      .Option("EnableConsole")
      .Option("AutoExit 1.8");
  EXPECT_EQ(run.Run(), 0) << run.Output();
  return PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
}

void FrontEndProgram::ExpectAKeyBoundInTheWindowWalksTheHeroAtTheNextStart(const std::string& controlsFile) {
  RunWindow(Keys::Keys, {{0, "Tab"}, {10, "Return"}, {20, "I"}, {20, "Tab"}, {10, "Return"}});
  const std::string controls = ReadWhole(controlsFile);
  const std::string mapping = MappingOf(controls, "HoldMoveForward1");
  ASSERT_FALSE(mapping.empty()) << controls << run.Output();
  EXPECT_NE(mapping.find("\"K_I\""), std::string::npos) << mapping;
  EXPECT_EQ(mapping.find("\"K_W\""), std::string::npos) << mapping;

  constexpr float Walked = 60.0f, Stood = 1.0f;
  for (const auto& [key, walks] : {std::pair<std::string, bool>{"I", true}, {"W", false}}) {
    SCOPED_TRACE(key);
    const std::vector<ZVec3> places = HeroPlacesAroundAHeld(run, key);
    ASSERT_EQ(places.size(), 2u) << run.Output();
    const float moved = places[1].x - places[0].x;
    if (walks) {
      EXPECT_GT(moved, Walked);
    } else {
      EXPECT_LT(std::fabs(moved), Stood);
    }
  }
}

TEST_F(OptionWindowsProgram, AKeyBoundInTheWindowWalksTheHeroAtTheNextStart) {
  ExpectAKeyBoundInTheWindowWalksTheHeroAtTheNextStart(ControlsFile());
}

// Started without an options file, as scripts/run.sh starts it: what the windows keep goes to the
// user's folder of settings (the run's "config/LarkspurWarden"), which the first save makes, and the
// next start reads it back.
class KeptSettingsProgram : public FrontEndProgram {
 protected:
  std::string OptionsFile() const { return run.File("config/LarkspurWarden/options.ini"); }
  std::string ControlsFile() const { return run.File("config/LarkspurWarden/controls.xml"); }
};

// A window's change kept with "Accept", then the same change once more after a restart: the window
// starts from the value the first run kept, so the second change goes a step further.
struct KeptSetting {
  const char* name;
  Keys::Window window;
  std::vector<std::pair<int, const char*>> keys;
  const char* first;   // the options file's line after the first run
  const char* second;  // after the second
};

class KeptSettingProgram : public KeptSettingsProgram, public ::testing::WithParamInterface<KeptSetting> {};

TEST_P(KeptSettingProgram, IsReadAtTheNextStart) {
  const KeptSetting& c = GetParam();
  EXPECT_FALSE(std::filesystem::exists(OptionsFile()));
  for (const char* line : {c.first, c.second}) {
    SCOPED_TRACE(line);
    RunWindow(c.window, c.keys);
    EXPECT_NE(ReadWhole(OptionsFile()).find(line), std::string::npos)
        << ReadWhole(OptionsFile()) << run.Output();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, KeptSettingProgram,
    ::testing::Values(
        // The effects' slider (the first focus) a step down, then down its column to "Accept".
        KeptSetting{"EffectsVolume",
                    Keys::Sound,
                    {{0, "Left"}, {10, "Down"}, {10, "Down"}, {10, "Down"}, {10, "Return"}},
                    "SoundEffectsVolume 80",
                    "SoundEffectsVolume 70"},
        // The brightness slider (below the first focus) a step down from 0.8 (gamma 1.25), then
        // "Accept" below it: 0.7 is gamma 1/0.7, 0.6 is 1/0.6.
        KeptSetting{"Gamma",
                    Keys::Graphics,
                    {{0, "Down"}, {10, "Left"}, {10, "Down"}, {10, "Return"}},
                    "GammaValue 1.42857",
                    "GammaValue 1.66666"},
        KeptSetting{"InvertedMouse",
                    Keys::Mouse,
                    {{0, "Return"}, {10, "Down"}, {10, "Return"}},
                    "InvertMouse 1",
                    "InvertMouse 0"}),
    [](const ::testing::TestParamInfo<KeptSetting>& info) { return std::string(info.param.name); });

TEST_F(KeptSettingsProgram, AKeyBoundInTheWindowWalksTheHeroAtTheNextStart) {
  ExpectAKeyBoundInTheWindowWalksTheHeroAtTheNextStart(ControlsFile());
}

// A folder of settings that cannot be made (a file stands where it would go): the player is told, in
// a message box, and the game goes on.
TEST_F(KeptSettingsProgram, ASaveThatCannotBeWrittenIsToldToThePlayer) {
  std::ofstream(run.File("config")) << "a file, no folder\n";
  int frame = Keys::MenuAt;
  std::string script = Keys::Open(Keys::Mouse, &frame);
  script +=
      Keys::Press(frame, "Return") + Keys::Press(frame + 10, "Down") + Keys::Press(frame + 20, "Return");
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(script)
      .Option("AutoExit " + std::to_string((frame + Keys::Gap) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("Settings not saved: Your settings were not saved: the controls file " +
                                 ControlsFile() + " could not be written."))
      << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
}

// The key binding window's rows stand above "Accept", which has the focus first: Up leads into them at
// the last row and on up to the first ("Forward"), Return on it waits for a key, I is pressed, and
// Down leads back down every row to "Accept", whose Return keeps the change.
TEST_F(OptionWindowsProgram, TheArrowsLeadFromAcceptThroughEveryRowAndBack) {
  constexpr int Rows = 18, Every = 6;
  int frame = Keys::MenuAt;
  std::string script = Keys::Open(Keys::Keys, &frame);
  for (int i = 0; i < Rows; ++i, frame += Every) script += Keys::Press(frame, "Up");
  script += Keys::Press(frame, "Return") + Keys::Press(frame + 20, "I");
  frame += 40;
  for (int i = 0; i < Rows; ++i, frame += Every) script += Keys::Press(frame, "Down");
  script += Keys::Press(frame, "Return");
  RunFrontEnd(script, (frame + Keys::Gap) * ProgramRun::FrameStep);
  const std::string controls = ReadWhole(ControlsFile());
  EXPECT_NE(MappingOf(controls, "HoldMoveForward1").find("\"K_I\""), std::string::npos) << controls;
}

// The pointer works the key binding window in a window of either size: a click on "Punch" waits for a
// key, J is pressed, and a click on "Accept" keeps it.
class KeyWindowClicks : public OptionWindowsProgram,
                        public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(KeyWindowClicks, AClickOnARowTakesTheNextKeyForIt) {
  const auto [width, height] = GetParam();
  // The layout of 640 x 448 centred; a text's letters a few pixels right of and below its place. The
  // pointer starts in the screen's top-left corner.
  const int left = (width - 640) / 2 + 3, top = (height - 448) / 2 + 4;
  // "Punch" is the tenth row of the list.
  const int punchX = left + int(SampleOptionWindows::KeyRowsAt.x),
            punchY = top + int(SampleOptionWindows::KeyRowsAt.y + ZWINDOW_ButtonMenu::RowTop +
                               9 * ZWINDOW_ButtonMenu::RowHeight);
  const int acceptX = left + int(SampleOptionWindows::AcceptAt.x),
            acceptY = top + int(SampleOptionWindows::AcceptAt.y);
  const auto click = [](int frame, int dx, int dy) {
    return Step(frame, "move " + std::to_string(dx) + " " + std::to_string(dy)) +
           Step(frame + 4, "down MouseLeft") + Step(frame + 6, "up MouseLeft");
  };
  int frame = Keys::MenuAt;
  std::string script = Keys::Open(Keys::Keys, &frame);
  script += click(frame, punchX, punchY) + Keys::Press(frame + 20, "J") +
            click(frame + 40, acceptX - punchX, acceptY - punchY);
  run.Option("Resolution " + std::to_string(width) + "x" + std::to_string(height));
  RunFrontEnd(script, (frame + 40 + Keys::Gap) * ProgramRun::FrameStep);
  const std::string controls = ReadWhole(ControlsFile());
  EXPECT_NE(MappingOf(controls, "TapCloseCombat").find("\"K_J\""), std::string::npos) << controls;
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyWindowClicks, testing::Values(std::pair{640, 480}, std::pair{1280, 720}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
