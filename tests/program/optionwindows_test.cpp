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
#include <vector>

#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/samplelevel.h"

namespace {

using Keys = OptionWindowKeys;
constexpr auto Step = &ProgramRun::Step;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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
  const size_t forward = controls.find("\"HoldMoveForward1\"");
  ASSERT_NE(forward, std::string::npos) << controls << run.Output();
  const std::string mapping = controls.substr(forward, controls.find("</Mapping>", forward) - forward);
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

}  // namespace
