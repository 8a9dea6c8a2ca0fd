// The depot's opening cut sequence in the built program, as a person meets it starting the depot with
// -o "DefaultScene SampleDepot": it opens on black, the horn sounds at its time, the hero says his line
// at its time with its subtitle on the screen, the squad walks in from the west to its places behind
// him, the player's keys do not move the hero meanwhile, and once the sequence has played out (or
// Escape skipped it) the black is gone, the squad stands at its places and W walks the hero.
// A quick save taken while the hero speaks loads into the sequence where it was: the same line goes on,
// the same pictures follow at the same game times, and the sequence ends and hands the control back at
// the same time as in the run that was never broken. The subtitle's letters grow with the window's
// height: they read in a large window too.
//
// Times are read from the log: a wait of the input script logs the frame before which it held. The
// sequence counts 25 frames a second from the level's start; a program frame is 1/50 s.
#include "tools/samplescene/depot/sampledepotcut.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotsquad.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotcutprogram {

constexpr auto Step = &ProgramRun::Step;
using Cut = SampleDepotCut;

// The program frame at which a frame of the sequence has passed.
constexpr int ProgramFrame(int cutFrame) { return cutFrame * 2; }
// The sequence ends a frame of its own after its last (it finishes, then ends on the next update).
constexpr int Ended = ProgramFrame(Cut::Frames) + 4;

// The frame before which the wait of the line (its text in the script) held; -1 when it did not.
int HeldBefore(const std::string& output, const std::string& wait) {
  const std::regex held("'" + std::regex_replace(wait, std::regex(R"([.*+?^${}()|\[\]\\/])"), R"(\$&)") +
                        "' held before frame ([0-9]+)");
  std::smatch match;
  return std::regex_search(output, match, held) ? std::stoi(match[1]) : -1;
}

std::string WaitSound(const char* sound) { return std::string("sound ") + sound; }

// Where "Dir" printed each squad member's group, print by print.
std::vector<ZVec3> SquadPlaces(const std::string& output, int member) {
  return PrintedPlaces(output, std::string("ZGROUP::") + SampleDepotSquad::MemberNames[member] + "Place");
}

// How far a printed place lies from the member's place in the formation.
float FromItsPlace(const ZVec3& at, int member) {
  return (at - SampleDepotSquad::MembersAt[member]).Length();
}

void ExpectCleanRun(const ProgramRun& run) {
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();
}

TEST(SampleDepotCutProgram, TheHornAndTheLineWithItsSubtitleComeAtTheirTimesAndTheKeysWaitForTheEnd) {
  const std::string hornWait = WaitSound(Cut::HornSound), speechWait = WaitSound(Cut::SpeechSound);
  const std::string subtitleWait = std::string("shown ") + Cut::SubtitleName;
  const std::string faderWait = std::string("shown ") + Cut::FaderName;
  // W is held through the first shot, then again once the sequence has ended; "Dir" prints before
  // and after each, and once while the screen has faded out at the end.
  const std::string script =
      Step(1, "wait " + faderWait + " within 5") + Step(2, "wait " + hornWait + " within 200") +
      Step(3, "wait " + speechWait + " within 400") + Step(4, "wait " + subtitleWait + " within 400") +
      Step(100, "console Dir 2") + Step(101, "down W") + Step(180, "up W") + Step(181, "console Dir 2") +
      Step(Ended - 8, "console Dir 2") + Step(Ended + 10, "console Dir 2") + Step(Ended + 11, "down W") +
      Step(Ended + 60, "up W") + Step(Ended + 61, "console Dir 2");
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (Ended + 65)));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);
  EXPECT_TRUE(run.OutputContains(std::string("Autostarting cutscene ") + Cut::ListName)) << run.Output();

  EXPECT_LE(HeldBefore(run.Output(), faderWait), 2) << "the level opens on black";
  const int horn = HeldBefore(run.Output(), hornWait);
  EXPECT_GE(horn, ProgramFrame(Cut::HornFrame)) << run.Output();
  EXPECT_LE(horn, ProgramFrame(Cut::HornFrame) + 4) << run.Output();
  const int speech = HeldBefore(run.Output(), speechWait);
  EXPECT_GE(speech, ProgramFrame(Cut::SpeechFrame)) << run.Output();
  EXPECT_LE(speech, ProgramFrame(Cut::SpeechFrame) + 4) << run.Output();
  EXPECT_EQ(HeldBefore(run.Output(), subtitleWait), speech) << "the subtitle comes with the line";

  // The road's camera glides east along its spline, over the road north of the hero, while W is held.
  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), "ZCAMERA::Camera");
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(camera.size(), 5u) << run.Output();
  ASSERT_EQ(hero.size(), 5u) << run.Output();
  EXPECT_GT(camera[1].x - camera[0].x, 200.0f);
  EXPECT_GT(camera[0].z, hero[0].z);
  EXPECT_NEAR(hero[1].z, hero[0].z, 1.0f) << "W does not walk the hero while the sequence plays";
  EXPECT_LT(camera[3].z, hero[3].z) << "the game camera behind the hero is back";
  EXPECT_GT(hero[4].z - hero[3].z, 50.0f) << "W walks the hero once the sequence has ended";
  // The black covers the screen at the end of the sequence, and is gone once it has ended.
  const std::vector<std::string> fader =
      PrintedFlags(run.Output(), std::string("ZWINPIC::") + Cut::FaderName);
  ASSERT_EQ(fader.size(), 5u) << run.Output();
  EXPECT_EQ(fader[2].find("Hidden"), std::string::npos) << fader[2];
  EXPECT_NE(fader[3].find("Hidden"), std::string::npos) << fader[3];
  // The squad walks in east through the sequence, is at its places by its end and stays there.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(SampleDepotSquad::MemberNames[n]);
    const std::vector<ZVec3> member = SquadPlaces(run.Output(), n);
    ASSERT_EQ(member.size(), 5u) << run.Output();
    EXPECT_GT(FromItsPlace(member[0], n), 150.0f) << "still on its way in the first shot";
    EXPECT_GT(member[1].x - member[0].x, 50.0f) << "walks east meanwhile";
    EXPECT_LT(FromItsPlace(member[2], n), 30.0f) << "walked to its place before the end";
    EXPECT_LT(FromItsPlace(member[3], n), 5.0f) << "stands at its place once the sequence has ended";
  }
}

// Escape pressed and released while the road's camera glides skips the rest: the game camera behind
// the hero is back, the black is gone, the squad stands at its places, and W walks the hero at once.
TEST(SampleDepotCutProgram, EscapeSkipsTheSequenceAndTheHeroAnswersTheKeysAtOnce) {
  constexpr int SkipAt = 60;
  const std::string script = Step(SkipAt - 10, "console Dir 2") + Step(SkipAt, "tap Escape") +
                             Step(SkipAt + 5, "console Dir 2") + Step(SkipAt + 6, "down W") +
                             Step(SkipAt + 56, "up W") + Step(SkipAt + 57, "console Dir 2");
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (SkipAt + 60)));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);

  const std::vector<ZVec3> camera = PrintedPlaces(run.Output(), "ZCAMERA::Camera");
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  const std::vector<std::string> fader =
      PrintedFlags(run.Output(), std::string("ZWINPIC::") + Cut::FaderName);
  ASSERT_EQ(camera.size(), 3u) << run.Output();
  ASSERT_EQ(hero.size(), 3u) << run.Output();
  ASSERT_EQ(fader.size(), 3u) << run.Output();
  EXPECT_GT(camera[0].z, hero[0].z) << "the road's camera, north of the hero, shows";
  EXPECT_LT(camera[1].z, hero[1].z) << "the game camera behind the hero is back";
  EXPECT_NE(fader[1].find("Hidden"), std::string::npos) << fader[1];
  EXPECT_GT(hero[2].z - hero[1].z, 50.0f) << "W walks the hero";
  // The squad, cut short on its way in, stands at its places at once.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(SampleDepotSquad::MemberNames[n]);
    const std::vector<ZVec3> member = SquadPlaces(run.Output(), n);
    ASSERT_EQ(member.size(), 3u) << run.Output();
    EXPECT_GT(FromItsPlace(member[0], n), 250.0f) << "on its way in";
    EXPECT_LT(FromItsPlace(member[1], n), 5.0f) << "at its place";
  }
}

// The first run saves while the hero speaks and plays on; the second loads that save and plays on
// from it. The frame after the load is the saved frame again, so frame LoadAt + 1 + k of the second
// run is frame SaveAt + k of the first: what each prints and shows then must be the same.
TEST(SampleDepotCutProgram, AQuickSaveWhileTheHeroSpeaksLoadsIntoTheSequenceWhereItWas) {
  constexpr int SaveAt = ProgramFrame(Cut::SpeechFrame) + 20, LoadAt = 20;
  // The pictures are taken once the squad, walking on after the save, has left the shot.
  constexpr int Shot = 90, Over = Ended + 10 - SaveAt, Walked = Over + 50;
  const std::string speechWait = WaitSound(Cut::SpeechSound);
  // The steps after the save (or the load), from the frame given.
  const auto after = [&](int from) {
    return Step(from + 2, "wait " + speechWait + " within 3") + Step(from + Shot, "console Dir 2") +
           Step(from + Over, "console Dir 2") + Step(from + Over + 1, "down W") +
           Step(from + Walked, "up W") + Step(from + Walked + 1, "console Dir 2");
  };
  // The game's clock goes on from the save's time after the load: both runs end at the same time.
  const auto options = [](ProgramRun& run, int from, const std::string& shot) {
    run.Option("EnableConsole")
        .Option("Resolution 640x480")
        .Option("ScreenshotAtFrame " + std::to_string(from + Shot) + " " + run.File(shot))
        .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (SaveAt + Walked + 4)));
  };
  ProgramRun run;
  run.Scene(SampleDepot::Name).Script(Step(SaveAt, "tap Ctrl+S") + after(SaveAt));
  options(run, SaveAt, "unbroken.tga");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);
  const std::string unbroken = run.Output();

  run.Script(Step(LoadAt, "tap Ctrl+L") + after(LoadAt + 1));
  options(run, LoadAt + 1, "loaded.tga");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);
  const std::string loaded = run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  EXPECT_NE(HeldBefore(loaded, speechWait), -1) << "the line goes on after the load";

  // Print by print: the hero's places, the window objects' flags, and the camera's place while the
  // sequence shows its own, then its distance from the hero once the game camera is back.
  const auto near = [](const ZVec3& a, const ZVec3& b) { return (a - b).Length() < 2.0f; };
  const std::vector<ZVec3> heroA = PrintedPlaces(unbroken, "ZGROUP::HeroPlace");
  const std::vector<ZVec3> heroB = PrintedPlaces(loaded, "ZGROUP::HeroPlace");
  const std::vector<ZVec3> cameraA = PrintedPlaces(unbroken, "ZCAMERA::Camera");
  const std::vector<ZVec3> cameraB = PrintedPlaces(loaded, "ZCAMERA::Camera");
  ASSERT_EQ(heroA.size(), 3u) << unbroken;
  ASSERT_EQ(heroB.size(), 3u) << loaded;
  ASSERT_EQ(cameraA.size(), 3u) << unbroken;
  ASSERT_EQ(cameraB.size(), 3u) << loaded;
  EXPECT_TRUE(near(cameraA[0], cameraB[0])) << "the hero's shot's camera";
  EXPECT_TRUE(near(heroA[0], heroB[0]));
  EXPECT_TRUE(near(heroA[1], heroB[1])) << "the hero waited for the sequence's end";
  EXPECT_NEAR((cameraA[1] - heroA[1]).Length(), (cameraB[1] - heroB[1]).Length(), 2.0f) << "the game camera";
  EXPECT_GT((heroB[2] - heroB[1]).Length(), 50.0f) << "W walks the hero once the loaded sequence has ended";
  // The squad, on its way in when saved, walks on in step with the run never broken and stands at
  // its places once the sequence has ended.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(SampleDepotSquad::MemberNames[n]);
    const std::vector<ZVec3> memberA = SquadPlaces(unbroken, n), memberB = SquadPlaces(loaded, n);
    ASSERT_EQ(memberA.size(), 3u) << unbroken;
    ASSERT_EQ(memberB.size(), 3u) << loaded;
    EXPECT_LT((memberA[0] - memberB[0]).Length(), 0.01f) << "walked on from where it was";
    EXPECT_LT(FromItsPlace(memberB[1], n), 5.0f) << "at its place once the loaded sequence has ended";
  }
  for (const std::string& object :
       {std::string("ZWINPIC::") + Cut::FaderName, std::string("ZCHAROBJ::") + Cut::SubtitleName})
    EXPECT_EQ(PrintedFlags(unbroken, object), PrintedFlags(loaded, object)) << object;

  // The same picture at the same game time: the hero's shot, the hero, the barrel, the pad, the
  // display and the subtitle. The band the vehicles drive through is left out: they stand a few
  // units behind after any load of the depot, a matter of their own saved record. So is the
  // banner: a cloth keeps no shape in a save and hangs from its arm again after a load before the
  // wind takes it.
  const TgaPicture a = run.Screenshot("unbroken.tga"), b = run.Screenshot("loaded.tga");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);
  constexpr int RoadTop = 160, RoadBottom = 315, RoadLeft = 250, RoadRight = 640;
  constexpr int BannerLeft = 225, BannerTop = 100, BannerRight = 365, BannerBottom = 240;
  const int differing =
      a.DifferingPixelsIn(b, 0, 0, 640, RoadTop, 8) +
      a.DifferingPixelsIn(b, 0, RoadBottom, 640, 480 - RoadBottom, 8) +
      a.DifferingPixelsIn(b, 0, RoadTop, RoadLeft, RoadBottom - RoadTop, 8) +
      a.DifferingPixelsIn(b, RoadRight, RoadTop, 640 - RoadRight, RoadBottom - RoadTop, 8) -
      a.DifferingPixelsIn(b, BannerLeft, BannerTop, BannerRight - BannerLeft, RoadTop - BannerTop, 8) -
      a.DifferingPixelsIn(b, BannerLeft, RoadTop, RoadLeft - BannerLeft, BannerBottom - RoadTop, 8);
  EXPECT_LT(differing, 50) << "the hero's shot shows the same picture";
}

// The display of play (health, weapon, crosshair) gives the screen to the sequence and comes back
// with the game camera: pictured in the hero's shot and once the sequence has ended, in a run never
// broken and in one loaded from a quick save taken early in the sequence.
TEST(SampleDepotCutProgram, TheDisplayOfPlayIsHiddenWhileTheSequenceShows) {
  constexpr int InShot = ProgramFrame(Cut::ShotFrames) + 30, After = Ended + 20;
  constexpr int SaveAt = 40, LoadAt = 20;
  // The health bar of a hero at full health is the display's one pure green.
  constexpr u32 FullHealth = 0x00FF00;
  ProgramRun run;
  // Every run of the test ends at the frame of the first's end, which is the longest.
  run.Scene(SampleDepot::Name)
      .Option("Resolution 640x480")
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (After + 4)));
  // Two pictures, in the hero's shot and after the end, with the sequence's frame 0 at the run's
  // frame -from; the pictures are numbered on from those the test's folder holds.
  const auto expectPictures = [&](const std::string& script, int from, const std::string& shotName,
                                  const std::string& endedName) {
    run.Script(script + Step(InShot - from, "tap Ctrl+F12") + Step(After - from, "tap Ctrl+F12"));
    ASSERT_EQ(run.Run(), 0) << run.Output();
    ExpectCleanRun(run);
    const TgaPicture shot = run.Screenshot(shotName), ended = run.Screenshot(endedName);
    ASSERT_EQ(shot.width, 640) << run.Output();
    ASSERT_EQ(ended.width, 640) << run.Output();
    EXPECT_EQ(shot.PixelsNear(FullHealth, 24), 0) << "the display over the hero's shot";
    EXPECT_GT(ended.PixelsNear(FullHealth, 24), 500) << "the health bar back with the game camera";
  };
  {
    SCOPED_TRACE("never broken");
    expectPictures("", 0, "pic0001.tga", "pic0002.tga");
  }
  run.Script(Step(SaveAt, "tap Ctrl+S"));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  SCOPED_TRACE("loaded");
  // The frame after the load is the saved frame again.
  expectPictures(Step(LoadAt, "tap Ctrl+L"), SaveAt - LoadAt - 1, "pic0003.tga", "pic0004.tga");
}

// The hero's line as a person reads it in a small and in a large window: the subtitle's letters grow
// with the window's height, from the font's own eight rows (seven above the baseline and a row for
// descenders) at 640 x 480 to half as many again at 1280 x 720, where eight rows are tiny.
// Letters scaled by a step that is no whole number have their edge rows blended with what lies behind
// them: the rows counted may be fewer by one or two.
struct SubtitleWindow {
  int width, height;
  int fewestRows, letterRows;
};

class SampleDepotCutSubtitleProgram : public ::testing::TestWithParam<SubtitleWindow> {};

// The rows the white letters span in the bottom quarter's left half, where the line stands; 0 when
// none is there.
int SubtitleLetterRows(const TgaPicture& picture) {
  int first = -1, last = -1;
  for (int y = picture.height * 3 / 4; y < picture.height; ++y)
    for (int x = 0; x < picture.width / 2; ++x) {
      const TgaPicture::Rgb c = picture.At(x, y);
      // White letters, brighter than anything of the dusk behind them (below 90).
      if (c.r <= 160 || c.g <= 160 || c.b <= 160) continue;
      first = first < 0 ? y : first;
      last = y;
    }
  return first < 0 ? 0 : last - first + 1;
}

void ExpectLetterRows(const TgaPicture& picture, const SubtitleWindow& window) {
  ASSERT_EQ(picture.width, window.width);
  const int rows = SubtitleLetterRows(picture);
  EXPECT_GE(rows, window.fewestRows) << "the subtitle's letters";
  EXPECT_LE(rows, window.letterRows);
}

TEST_P(SampleDepotCutSubtitleProgram, TheSubtitlesLettersGrowWithTheWindowsHeight) {
  const SubtitleWindow& window = GetParam();
  // A fifth of a second into the line.
  constexpr int ShotAt = ProgramFrame(Cut::SpeechFrame) + 10;
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Option("Resolution " + std::to_string(window.width) + "x" + std::to_string(window.height))
      .Option("ScreenshotAtFrame " + std::to_string(ShotAt) + " " + run.File("line.tga"))
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (ShotAt + 2)));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);
  ExpectLetterRows(run.Screenshot("line.tga"), window);
}

const SubtitleWindow Small{640, 480, 8, 8}, Large{1280, 720, 10, 12};

INSTANTIATE_TEST_SUITE_P(Windows, SampleDepotCutSubtitleProgram, ::testing::Values(Small, Large),
                         [](const ::testing::TestParamInfo<SubtitleWindow>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A quick save made while the hero speaks in a small window, loaded in a large one: the line goes on
// in the large window's letters, and both windows' pictures read (small.tga, large.tga).
TEST(SampleDepotCutProgram, ALineSavedInASmallWindowReadsInTheLargeWindowsLettersOnceLoaded) {
  constexpr int SaveAt = ProgramFrame(Cut::SpeechFrame) + 10, LoadAt = 20, ShotAfter = 5;
  // The script ends the run: the game's clock goes on from the save's time after the load.
  const auto in = [](ProgramRun& run, const SubtitleWindow& window, int shotAt, const std::string& shot) {
    run.Option("Resolution " + std::to_string(window.width) + "x" + std::to_string(window.height))
        .Option("ScreenshotAtFrame " + std::to_string(shotAt) + " " + run.File(shot));
  };
  ProgramRun run;
  run.Scene(SampleDepot::Name).Script(Step(SaveAt, "tap Ctrl+S") + Step(SaveAt + ShotAfter + 2, "end"));
  in(run, Small, SaveAt + ShotAfter, "small.tga");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);
  ExpectLetterRows(run.Screenshot("small.tga"), Small);

  run.Script(Step(LoadAt, "tap Ctrl+L") + Step(LoadAt + ShotAfter + 2, "end"));
  in(run, Large, LoadAt + ShotAfter, "large.tga");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  ExpectCleanRun(run);
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  ExpectLetterRows(run.Screenshot("large.tga"), Large);
}

}  // namespace depotcutprogram
