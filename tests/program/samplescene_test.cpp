// The sample scene in the built program, played as a person plays it: keys tapped and held, the
// console, quick save and quick load, the moving parts seen in screenshots, and a quiet start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/films/sampletvstudio.h"
#include "tools/samplescene/level/sampletutorial.h"

namespace {

// The free camera from the first view: K switches it on, Control with Right slides it 23 frames to
// the right from five frames later, then Up flies it forwards for the frames given. Held keys speed
// it up; it stops where the keys are let go.
std::string FlightScript(int from, int forwardFrames) {
  auto step = [](int frame, const char* action) { return std::to_string(frame) + " " + action + "\n"; };
  const int slideFrom = from + 5, forwardFrom = slideFrom + 24;
  return step(from, "tap K") + step(slideFrom, "down Ctrl+Right") + step(forwardFrom - 1, "up Ctrl+Right") +
         step(forwardFrom, "down Up") + step(forwardFrom + forwardFrames, "up Up");
}
// Frames forward from the first view that leave the camera short of the revolving door's box, and
// that take it in.
constexpr int ShortOfTheBox = 18;
constexpr int IntoTheBox = 24;

// The camera's places as "Dir 2" printed them, x and z, in order.
std::vector<std::pair<float, float>> CameraPlaces(const std::string& output) {
  std::vector<std::pair<float, float>> places;
  for (const ZVec3& place : PrintedPlaces(output, "ZCAMERA::Camera")) places.push_back({place.x, place.z});
  return places;
}

// The box around the revolving door the camera's entering starts it (the sample scene's writer:
// centre (250, 150, 270), half sizes 200 by 150 by 200).
bool InDoorBox(std::pair<float, float> place) {
  return place.first > 50 && place.first < 450 && place.second > 70 && place.second < 470;
}

// The ceiling fan in the first view: the upper right of the picture.
constexpr int FanLeft = 100, FanTop = 10, FanWidth = 60, FanHeight = 30;

TEST(SampleSceneProgram, StartsQuietlyAndEndsByItselfWithExitCodeZero) {
  ProgramRun run;
  run.Option("AutoExit 0.2");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!"));
  // Without an options file of its own the program reads the user's settings, which no save has
  // made yet.
  const std::string kept = run.File("config/LarkspurWarden/options.ini");
  EXPECT_TRUE(run.OutputContains("No options file " + kept + ": the defaults apply")) << run.Output();
  EXPECT_FALSE(run.OutputContains("Unable to find")) << "a missing default options file is no failure";
  EXPECT_FALSE(run.OutputContains("Unable to read key config file")) << "no controls file is named";
  EXPECT_FALSE(run.OutputContains("twice in same frame")) << "the figure's first frame is its first update";
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
}

// A fatal error ends the run with its message in the output and in the error log, where a player
// looks once the window is gone.
TEST(SampleSceneProgram, AFatalErrorEndsTheRunAndIsWrittenToTheErrorLog) {
  ProgramRun run;
  run.Option("DrawDll Software.dll").Option("ErrorLog " + run.File("error.log")).Option("AutoExit 0.2");
  EXPECT_EQ(run.Run(), 255) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: Render 'Software.dll' is not supported.")) << run.Output();
  std::ifstream log(run.File("error.log"));
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Fatal error on "), std::string::npos) << text;
  EXPECT_NE(text.find(": Render 'Software.dll' is not supported.\n"), std::string::npos) << text;
}

// The hero's character tracker, made on the tracked list after the list's own initialisation, is
// initialised then: none of its frame updates is refused, and the log stays short.
TEST(SampleSceneProgram, EveryRoutineIsInitialisedBeforeItsFrameUpdates) {
  for (const char* scene : {"Sample", "SampleLevel"}) {
    SCOPED_TRACE(scene);
    ProgramRun run;
    run.Scene(scene).Option("AutoExit 1.0");
    ASSERT_EQ(run.Run(), 0) << run.Output();
    EXPECT_EQ(run.OutputCount("callevent was ejected"), 0) << run.Output();
  }
}

// Taps quicker than a frame: the keys go down and up again before the frame sees them.
TEST(SampleSceneProgram, QuickTapsOfCtrlF12AndCtrlSTakeEffect) {
  ProgramRun run;
  run.Script("20 tap Ctrl+F12\n30 tap Ctrl+S\n").Option("AutoExit 0.8");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.Screenshot("pic0001.tga").empty()) << run.Output();
  EXPECT_TRUE(run.Exists("sample/Save/1.1")) << run.Output();
}

TEST(SampleSceneProgram, TheFanTurnsBetweenFrames30And40) {
  ProgramRun run;
  run.Script("30 tap Ctrl+F12\n40 tap Ctrl+F12\n").Option("AutoExit 0.9");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  TgaPicture at30 = run.Screenshot("pic0001.tga"), at40 = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(at30.empty());
  ASSERT_FALSE(at40.empty());
  EXPECT_GT(at30.DifferingPixelsIn(at40, FanLeft, FanTop, FanWidth, FanHeight), 20);
}

// The console's "Reload" loads the scene again in place of itself, through a scene change the
// renderer serves from the resources it kept: a few frames around the 30th after the reload, one
// picture is the 30th frame's of the first load to the pixel, the fan where it was.
TEST(SampleSceneProgram, ASceneLoadedAgainDrawsTheSamePicture) {
  constexpr int ReloadAt = 50, Around = 3;
  std::string script = "30 tap Ctrl+F12\n" + std::to_string(ReloadAt) + " console Reload\n";
  for (int frame = ReloadAt + 30 - Around; frame <= ReloadAt + 30 + Around; ++frame)
    script += std::to_string(frame) + " tap Ctrl+F12\n";
  ProgramRun run;
  run.Script(script).Option("EnableConsole").Option("AutoExit 1.9");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Push Scene"), 2) << run.Output();
  const TgaPicture first = run.Screenshot("pic0001.tga");
  ASSERT_FALSE(first.empty()) << run.Output();
  int closest = first.width * first.height;
  for (int shot = 2; shot <= 2 + 2 * Around; ++shot) {
    char name[16];
    snprintf(name, sizeof name, "pic%04d.tga", shot);
    const TgaPicture again = run.Screenshot(name);
    ASSERT_FALSE(again.empty()) << name << "\n" << run.Output();
    closest = std::min(closest, first.DifferingPixels(again));
  }
  EXPECT_EQ(closest, 0);
}

// Seen from where the camera stops, only the door can move: the pictures 20 frames apart show
// whether it turns. The camera stops short of the door's box first, then goes on into it.
TEST(SampleSceneProgram, TheRevolvingDoorTurnsOnceTheCameraIsInItsBox) {
  ProgramRun run;
  run.Script(FlightScript(20, ShortOfTheBox) +
             "75 console Dir 2\n"
             "80 tap Ctrl+F12\n"
             "100 tap Ctrl+F12\n"
             "110 down Up\n"
             "126 up Up\n"
             "140 console Dir 2\n"
             "150 tap Ctrl+F12\n"
             "170 tap Ctrl+F12\n")
      .Option("EnableConsole")
      .Option("AutoExit 3.5");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  std::vector<std::pair<float, float>> places = CameraPlaces(run.Output());
  ASSERT_EQ(places.size(), 2u) << run.Output();
  EXPECT_FALSE(InDoorBox(places[0])) << "first stop at " << places[0].first << ", " << places[0].second;
  EXPECT_TRUE(InDoorBox(places[1])) << "second stop at " << places[1].first << ", " << places[1].second;
  TgaPicture outside[2] = {run.Screenshot("pic0001.tga"), run.Screenshot("pic0002.tga")};
  TgaPicture inside[2] = {run.Screenshot("pic0003.tga"), run.Screenshot("pic0004.tga")};
  ASSERT_FALSE(outside[1].empty());
  ASSERT_FALSE(inside[1].empty()) << run.Output();
  EXPECT_EQ(outside[0].DifferingPixels(outside[1]), 0) << "the door stands still while the camera is away";
  EXPECT_GT(inside[0].DifferingPixels(inside[1]), 100) << "the door turns";
}

// A quick save and a quick load of the same slot, twice: in the first view (the fan turning) and
// with the camera at the revolving door (the door turning). Nothing is reported damaged, the game
// time is the saved one, and the first picture after each load is one the game showed as it was
// saved: that of the save frame or of the frame after it (the save is made at the start of its
// frame; what turns by the frame's step turns the save frame's step once more after the load). A
// few pixels of its edges may differ, far fewer than one frame's turn moves.
TEST(SampleSceneProgram, QuickSaveThenQuickLoadRestoresTheScene) {
  ProgramRun run;
  run.Script(
         "40 tap Ctrl+S\n"
         "40 tap Ctrl+F12\n"
         "41 tap Ctrl+F12\n"
         "90 tap Ctrl+L\n"
         "91 tap Ctrl+F12\n" +
         FlightScript(100, IntoTheBox) +
         "160 console Dir 2\n"
         "170 tap Ctrl+S\n"
         "170 tap Ctrl+F12\n"
         "171 tap Ctrl+F12\n"
         "190 tap Ctrl+F12\n"
         "210 tap Ctrl+L\n"
         "211 tap Ctrl+F12\n")
      .Option("EnableConsole")
      .Option("ScriptDebugPrint")
      .Option("AutoExit 3.3");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("damaged")) << run.Output();
  EXPECT_FALSE(run.OutputContains("could not be restored")) << run.Output();
  for (const char* part : {"sample/Save/1.1", "sample/Save/1.2", "sample/Save/1.3"})
    EXPECT_TRUE(run.Exists(part));
  EXPECT_EQ(run.OutputCount("Execute Push Scene"), 3) << "the start and two loads";
  // The crate's script logs each second of game time; the first load took the clock back to 0.8 s.
  EXPECT_EQ(run.OutputCount("[ 1.04] : Crate is at"), 2) << run.Output();

  // How far the picture after a load is from the pictures at the save, against how far one frame's
  // turn moves it.
  auto asSaved = [](const TgaPicture& loaded, const TgaPicture& atSave, const TgaPicture& afterSave, int left,
                    int top, int width, int height) {
    return std::min(loaded.DifferingPixelsIn(atSave, left, top, width, height),
                    loaded.DifferingPixelsIn(afterSave, left, top, width, height));
  };
  TgaPicture fan[3] = {run.Screenshot("pic0001.tga"), run.Screenshot("pic0002.tga"),
                       run.Screenshot("pic0003.tga")};
  ASSERT_FALSE(fan[2].empty()) << run.Output();
  int fanStep = fan[0].DifferingPixelsIn(fan[1], FanLeft, FanTop, FanWidth, FanHeight);
  EXPECT_GT(fanStep, 20) << "the fan turns";
  EXPECT_LE(asSaved(fan[2], fan[0], fan[1], FanLeft, FanTop, FanWidth, FanHeight), fanStep / 10)
      << "the fan as saved";

  std::vector<std::pair<float, float>> places = CameraPlaces(run.Output());
  ASSERT_EQ(places.size(), 1u) << run.Output();
  EXPECT_TRUE(InDoorBox(places[0])) << "the camera stopped at " << places[0].first << ", "
                                    << places[0].second;
  TgaPicture door[4] = {run.Screenshot("pic0004.tga"), run.Screenshot("pic0005.tga"),
                        run.Screenshot("pic0006.tga"), run.Screenshot("pic0007.tga")};
  ASSERT_FALSE(door[3].empty()) << run.Output();
  // The HUD's bars and item icon cover part of the door in this small window.
  int doorStep = door[0].DifferingPixels(door[1]);
  EXPECT_GT(doorStep, 10) << "the door turns";
  EXPECT_GT(door[0].DifferingPixels(door[2]), 20) << "and goes on turning";
  EXPECT_LE(asSaved(door[3], door[0], door[1], 0, 0, ProgramRun::Width, ProgramRun::Height), doorStep / 10)
      << "the door as saved";
}

// The project copy reached through a folder far deeper than a scene name once held (125 characters
// with the project's path): the scene still loads and the run ends by itself.
class DeepProjectProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(DeepProjectProgram, TheSceneLoads) {
  ProgramRun run;
  std::string deep = run.File("");
  for (int level = 0; level < 6; ++level) deep += std::string(50, char('a' + level)) + "/";
  std::filesystem::create_directories(deep);
  deep += "sample";
  std::filesystem::create_directory_symlink(run.ProjectPath(), deep);
  run.Scene(GetParam())
      .Option("RawProjectPath " + deep)
      .Option("StreamIdxPath " + deep + "/")
      .Option("AutoExit 0.5");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  // The scene is pushed by its whole path.
  const std::string& out = run.Output();
  const size_t pushed = out.find("Execute Push Scene ");
  ASSERT_NE(pushed, std::string::npos) << out;
  const std::string line = out.substr(pushed, out.find('\n', pushed) - pushed);
  EXPECT_NE(line.find(std::string("ffff\\sample\\")), std::string::npos) << line;
  EXPECT_NE(line.find(GetParam()), std::string::npos) << line;
  EXPECT_FALSE(run.OutputContains("ERROR")) << out;
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << out;
}

const char* const DeepProjectSceneNames[] = {"Sample", "Tutorial", "NewsFilm"};

INSTANTIATE_TEST_SUITE_P(Scenes, DeepProjectProgram,
                         ::testing::Values("Sample", SampleTutorial::Scene, SampleTvStudio::Scene),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(DeepProjectSceneNames[info.index]);
                         });

}  // namespace
