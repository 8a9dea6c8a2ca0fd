// The hero of the sample scene driven by a person's keys in the built program, through the default
// action map: it stands on the hall's floor, walks where the movement keys send it, walks slower
// while a tap of Control has it crouching (but not when Control is held for a shortcut), and walks
// on after the map and menu keys, which have no window to show in the sample.
//
// Where the hero is, is read from what the console's "Dir" prints for the group it stands in. It
// walks along the view of its aiming helper: with no game camera in the sample scene to turn that
// view, it looks along +x, so forward is +x and a step to the left is +z.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace {

// The frames a key is held from and to, and the frames the places are printed on.
constexpr int Before = 10, HoldFrom = 20, HoldTo = 70, After = 80;
// A hero that falls through the floor drops far below it within the run; one standing on it stays
// within a unit of it.
constexpr float FloorY = 0.0f, OnTheFloor = 1.0f;
// Fifty frames of walking take the hero about a metre; a sidestep or a drift stays well short of a
// fifth of that.
constexpr float Walked = 60.0f, Drift = 10.0f;

constexpr auto Step = &ProgramRun::Step;

// Runs the sample scene with the script, the places of the hero's group printed before and after;
// answers the places printed.
std::vector<ZVec3> HeroPlaces(ProgramRun& run, const std::string& script) {
  run.Script(Step(Before, "console Dir 2") + script + Step(After, "console Dir 2"))
      .Option("EnableConsole")
      .Option("AutoExit 1.8");
  EXPECT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
  return PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
}

// How far the hero went between the two prints, after checking it stood on the floor at both.
ZVec3 Moved(ProgramRun& run, const std::string& script) {
  const std::vector<ZVec3> places = HeroPlaces(run, script);
  if (places.size() != 2u) {
    ADD_FAILURE() << "two places printed\n" << run.Output();
    return {};
  }
  for (const ZVec3& place : places)
    EXPECT_NEAR(place.y, FloorY, OnTheFloor) << "the hero stands on the floor";
  return places[1] - places[0];
}

std::string Hold(const std::string& key) { return Step(HoldFrom, "down " + key) + Step(HoldTo, "up " + key); }

TEST(HeroInputProgram, WithoutKeysTheHeroStandsStillOnTheFloor) {
  ProgramRun run;
  const ZVec3 moved = Moved(run, "");
  EXPECT_EQ(moved.x, 0.0f);
  EXPECT_EQ(moved.z, 0.0f);
}

struct WalkCase {
  const char* key;
  ZVec3 direction;  // the unit direction the key walks the hero in
};

class HeroWalkProgram : public ::testing::TestWithParam<WalkCase> {};

TEST_P(HeroWalkProgram, AHeldMovementKeyWalksTheHeroItsWayOnTheFloor) {
  ProgramRun run;
  const ZVec3 moved = Moved(run, Hold(GetParam().key));
  const ZVec3 direction = GetParam().direction;
  const float along = moved.x * direction.x + moved.z * direction.z;
  const float across = std::fabs(moved.x * direction.z - moved.z * direction.x);
  EXPECT_GT(along, Walked) << moved.x << ", " << moved.z;
  EXPECT_LT(across, Drift) << moved.x << ", " << moved.z;
}

INSTANTIATE_TEST_SUITE_P(Keys, HeroWalkProgram,
                         testing::Values(WalkCase{"W", {1, 0, 0}}, WalkCase{"S", {-1, 0, 0}},
                                         WalkCase{"A", {0, 0, 1}}, WalkCase{"D", {0, 0, -1}}),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                           return std::string(info.param.key);
                         });

// A short press of Control toggles crouching: the crouching hero covers less ground in the same
// time, and a second short press stands it up again.
TEST(HeroInputProgram, ATapOfControlTogglesCrouchingWhichWalksSlower) {
  ProgramRun upright, crouched, again;
  const float full = Moved(upright, Hold("W")).x;
  const float crouching = Moved(crouched, Step(HoldFrom - 5, "tap Ctrl") + Hold("W")).x;
  const float stoodUp =
      Moved(again, Step(HoldFrom - 8, "tap Ctrl") + Step(HoldFrom - 4, "tap Ctrl") + Hold("W")).x;
  EXPECT_GT(full, Walked);
  EXPECT_GT(crouching, Walked / 2);
  EXPECT_LT(crouching, full * 0.9f);
  EXPECT_FLOAT_EQ(stoodUp, full);
}

// Control held for a shortcut is the shortcut's: after a quick save, a quick load or a screenshot
// the hero still stands, and walks as far as one who never pressed Control.
TEST(HeroInputProgram, TheControlShortcutsLeaveTheHeroStanding) {
  ProgramRun upright;
  const float full = Moved(upright, Hold("W")).x;
  EXPECT_GT(full, Walked);
  const struct {
    const char* name;
    std::string keys;
  } shortcuts[] = {{"quick save", Step(HoldFrom - 5, "tap Ctrl+S")},
                   {"screenshot", Step(HoldFrom - 5, "tap Ctrl+F12")},
                   {"quick load", Step(HoldFrom - 8, "tap Ctrl+S") + Step(HoldFrom - 5, "tap Ctrl+L")}};
  for (const auto& shortcut : shortcuts) {
    SCOPED_TRACE(shortcut.name);
    ProgramRun run;
    EXPECT_GT(Moved(run, shortcut.keys + Hold("W")).x, full * 0.9f);
  }
}

// A shortcut is the key pressed with Control: a step back on S, then a tap of Control to crouch, save
// nothing, and a later Ctrl+S saves once. One part of the slot is written a save.
TEST(HeroInputProgram, ControlAfterAStepBackCrouchesWithoutASave) {
  ProgramRun run;
  HeroPlaces(run, Step(3, "tap S") + Step(HoldFrom - 5, "tap Ctrl") + Step(HoldTo, "tap Ctrl+S"));
  const std::string out = run.Output();
  size_t saves = 0;
  for (size_t at = out.find("Savegame 1"); at != std::string::npos; at = out.find("Savegame 1", at + 1))
    ++saves;
  EXPECT_EQ(saves, 1u) << out;
}

// Keys typed while the console is open (its key opens and closes it) are the console's: after a
// crouch toggle or the map key typed there, the hero walks as far as one whose console stayed shut.
class HeroConsoleKeyProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(HeroConsoleKeyProgram, AKeyTypedIntoTheConsoleDoesNotReachTheHero) {
  ProgramRun upright, run;
  const float full = Moved(upright, Hold("W")).x;
  const std::string typed = Step(HoldFrom - 8, "tap `") +
                            Step(HoldFrom - 5, std::string("tap ") + GetParam()) +
                            Step(HoldFrom - 2, "tap `");
  EXPECT_GT(full, Walked);
  EXPECT_FLOAT_EQ(Moved(run, typed + Hold("W")).x, full);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeroConsoleKeyProgram, testing::Values("Ctrl", "M"));

// The sample level has neither a map nor an in-game menu: the map key and Escape bring up nothing,
// and the hero walks on as if they had not been pressed (once they held him with no window to leave).
class HeroModeKeyProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(HeroModeKeyProgram, WithNoWindowToShowTheKeyLeavesTheHeroWalking) {
  ProgramRun upright, run;
  const float full = Moved(upright, Hold("W")).x;
  const ZVec3 moved = Moved(run, Step(HoldFrom - 5, std::string("tap ") + GetParam()) + Hold("W"));
  EXPECT_GT(full, Walked);
  EXPECT_FLOAT_EQ(moved.x, full);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeroModeKeyProgram, testing::Values("M", "Escape"));

}  // namespace
