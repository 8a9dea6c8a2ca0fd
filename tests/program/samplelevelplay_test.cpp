// The sample level played with a person's keys in the built program, as the README and its guide
// promise: the guard's rounds wound the hero, who walks on under fire and dies when they keep
// coming; a punched guard goes down where he stood; key 3 has the squad member hold the hero's
// place; Space jumps the hero off the floor and a tap of Control crouches him.
//
// Places are read from what the console's "Dir" prints for the groups the characters stand in (world
// places). The hero walks along the view of his aiming helper, which looks along +x: S takes him to
// the rooms' middle line, A along it towards the yard (+z).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

constexpr auto Step = &ProgramRun::Step;

// The script's lines in the order of their frames (the reader wants them so).
std::string Sorted(const std::string& script) {
  std::vector<std::pair<int, std::string>> lines;
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = script.find('\n', at);
    const std::string line = script.substr(at, end - at);
    lines.push_back({std::stoi(line), line});
    at = end + 1;
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string sorted;
  for (const auto& line : lines) sorted += line.second + "\n";
  return sorted;
}

// "Dir" on each of the frames.
std::string PrintsAt(const std::vector<int>& frames) {
  std::string script;
  for (int frame : frames) script += Step(frame, "console Dir 2");
  return script;
}

// Runs the sample level with the script (sorted), then the lines of its ending as they are, until
// the seconds have passed.
void RunLevel(ProgramRun& run, const std::string& script, double seconds, const std::string& ending = "") {
  run.Scene(SampleLevel::Name)
      .Script(Sorted(script) + ending)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(seconds))
      .HangGuard(900);
  ASSERT_EQ(run.Run(), 0) << run.Output();
}

std::string PlaceOf(const std::string& character) { return "ZGROUP::" + character + "Place"; }

float Flat(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Fifty frames of walking take the hero about a metre.
constexpr float Walked = 60.0f;
constexpr float OnTheFloor = 1.0f;

// A to the rooms' middle line, then W into the yard, where guard A sees him (he stands there at
// IntoTheYard).
constexpr int IntoTheYard = 540;
std::string WalkIntoTheYard() {
  return Step(10, "down A") + Step(80, "up A") + Step(85, "down W") + Step(IntoTheYard, "up W");
}

// Guard A fires at the hero standing in the yard: while he is under fire S and D walk him as far as
// anywhere, and the rounds that keep hitting him take his health until he dies (no god mode, no
// damage switch). The run ends soon after his health has run out (a wait that does not hold ends it
// with exit code 1).
TEST(SampleLevelPlayProgram, UnderTheGuardsFireTheHeroWalksOnAndDiesOfHisWounds) {
  constexpr int SideFrom = 640, SideTo = 690, AheadFrom = 700, AheadTo = 750;
  constexpr double Seconds = 45.0;
  const std::vector<int> printed = {SideFrom, SideTo, AheadFrom, AheadTo};
  const std::string keys =
      Step(SideFrom, "down S") + Step(SideTo, "up S") + Step(AheadFrom, "down D") + Step(AheadTo, "up D");
  const std::string dead =
      Step(AheadTo + 1,
           "wait health Hero < 1 within " + std::to_string(ProgramRun::FrameAt(Seconds) - AheadTo - 11)) +
      "+10 end\n";
  ProgramRun run;
  RunLevel(run, WalkIntoTheYard() + keys + PrintsAt(printed), Seconds, dead);
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), PlaceOf("Hero"));
  ASSERT_EQ(hero.size(), printed.size()) << run.Output();
  EXPECT_EQ(int(std::floor((hero[0].z + SampleRooms::HalfRoom) / SampleRooms::RoomPitch)), 1)
      << "in the yard: " << hero[0].z;
  EXPECT_GT(hero[0].z - hero[1].z, Walked) << "S walks him back under fire";
  EXPECT_GT(hero[3].x - hero[2].x, Walked) << "D walks him aside under fire";
  EXPECT_TRUE(run.OutputContains("Hero died")) << run.Output();
}

// The hero walks up to guard A, who halts to fire at him, and punches him down; the guard's place
// before the first blow and once the body has come to rest. The last blow pushes the body over where
// he stood, not out through the yard's walls, and it lies on the yard's floor, within a body's size
// of its height (the ragdoll once took the floor's triangles as facing down and sank through them).
TEST(SampleLevelPlayProgram, APunchedGuardFallsWithinTheYardAndLiesOnItsFloor) {
  constexpr float BodySize = 100.0f;
  std::string script = Step(10, "down A") + Step(80, "up A") + Step(85, "down W") + Step(600, "up W");
  for (int frame = 610; frame < 900; frame += 15) script += Step(frame, "down Q") + Step(frame + 2, "up Q");
  ProgramRun run;
  RunLevel(run, script + PrintsAt({600, 1200}), 24.1);
  const std::vector<ZVec3> guard = PrintedPlaces(run.Output(), PlaceOf(SampleLevelScript::GuardA));
  ASSERT_EQ(guard.size(), 2u) << run.Output();
  EXPECT_LT(Flat(guard[1], guard[0]), 300.0f) << guard[1].x << ", " << guard[1].y << ", " << guard[1].z;
  EXPECT_LT(std::fabs(guard[1].x), SampleRooms::HalfRoom);
  EXPECT_NEAR(guard[1].z, SampleLevel::YardAt.z, SampleRooms::HalfRoom);
  EXPECT_NEAR(guard[1].y, 0.0f, BodySize) << guard[1].x << ", " << guard[1].y << ", " << guard[1].z;
}

// The README's key 3: the squad member walks to where the hero stands and holds there, on the hall's
// floor (the hero carries his rifle, but does not aim).
TEST(SampleLevelPlayProgram, KeyThreeHasTheSquadMemberHoldTheHerosPlace) {
  ProgramRun run;
  RunLevel(run, Step(30, "down 3") + Step(33, "up 3") + PrintsAt({30, 400}), 8.1);
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), PlaceOf("Hero"));
  const std::vector<ZVec3> member = PrintedPlaces(run.Output(), PlaceOf(SampleLevelScript::Squaddie));
  ASSERT_EQ(hero.size(), 2u) << run.Output();
  ASSERT_EQ(member.size(), 2u) << run.Output();
  EXPECT_NEAR(member[1].y, 0.0f, OnTheFloor) << "on the hall's floor";
  EXPECT_LT(Flat(member[1], hero[0]), 150.0f) << member[1].x << ", " << member[1].z;
  EXPECT_LT(std::fabs(member[1].x), SampleRooms::HalfRoom) << "inside the hall";
}

// A tap of Space takes the hero well off the floor (today's frames are 0.02 s: a place every
// second frame catches the top of the jump), and he lands on it again.
TEST(SampleLevelPlayProgram, SpaceJumpsTheHeroWellOffTheFloor) {
  std::vector<int> printed;
  for (int frame = 48; frame <= 90; frame += 2) printed.push_back(frame);
  printed.push_back(150);
  ProgramRun run;
  RunLevel(run, Step(50, "down Space") + Step(53, "up Space") + PrintsAt(printed), 3.1);
  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), PlaceOf("Hero"));
  ASSERT_EQ(hero.size(), printed.size()) << run.Output();
  float top = hero[0].y;
  for (const ZVec3& place : hero) top = std::max(top, place.y);
  EXPECT_GT(top - hero[0].y, 25.0f) << "the top of the jump";
  EXPECT_NEAR(hero.back().y, hero[0].y, OnTheFloor) << "landed";
}

// A tap of Control crouches the standing hero: once he has walked into the view, the picture differs
// from that of the same run without the tap, where two runs alike give the same picture.
TEST(SampleLevelPlayProgram, ATapOfControlCrouchesTheStandingHeroVisibly) {
  const std::string walk = Step(10, "down A") + Step(80, "up A") + Step(85, "down W") + Step(330, "up W");
  const std::string shot = Step(420, "tap Ctrl+F12");
  ProgramRun standing, again, crouched;
  RunLevel(standing, walk + shot, 8.5);
  RunLevel(again, walk + shot, 8.5);
  RunLevel(crouched, walk + Step(370, "tap Ctrl") + shot, 8.5);
  const TgaPicture a = standing.Screenshot("pic0001.tga"), b = again.Screenshot("pic0001.tga"),
                   c = crouched.Screenshot("pic0001.tga");
  ASSERT_FALSE(a.empty()) << standing.Output();
  ASSERT_FALSE(c.empty()) << crouched.Output();
  EXPECT_EQ(a.DifferingPixels(b), 0) << "two runs alike";
  EXPECT_GT(a.DifferingPixels(c, 8), 20) << "the crouching hero";
}

}  // namespace
