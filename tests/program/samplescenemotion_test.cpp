// The sample scene's restless pieces in the built program, seen through the console's "Dir": the
// lantern sways about its place facing the camera and the sign jitters about its own; the drone flies
// forward on the Up key once the debug keys are switched on, and stays put while they are off.
#include "tools/samplescene/scene/samplescenemotion.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace samplescenemotionprogram {

// Dir prints each piece's place at these frames.
constexpr int Looks[] = {20, 40, 60};

std::string LookedAt(const std::vector<ZVec3>& places) {
  std::string text;
  for (const ZVec3& p : places)
    text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") ";
  return text;
}

bool Within(const ZVec3& place, const ZVec3& low, const ZVec3& high) {
  for (int axis = 0; axis < 3; ++axis)
    if (place[axis] < low[axis] - 0.01f || place[axis] > high[axis] + 0.01f) return false;
  return true;
}

// Every place within the range, and no two looks alike.
void ExpectRestless(const std::vector<ZVec3>& places, const ZVec3& low, const ZVec3& high) {
  ASSERT_EQ(places.size(), std::size(Looks)) << LookedAt(places);
  for (const ZVec3& place : places) EXPECT_TRUE(Within(place, low, high)) << LookedAt(places);
  for (size_t i = 1; i < places.size(); ++i)
    EXPECT_GT((places[i] - places[i - 1]).Length(), 0.01f) << LookedAt(places);
}

TEST(SampleSceneMotionProgram, TheLanternSwaysAndTheSignJittersAboutTheirPlaces) {
  ProgramRun run;
  std::string script;
  for (int look : Looks) script += ProgramRun::Step(look, "console Dir 2");
  run.Script(script + ProgramRun::Step(Looks[std::size(Looks) - 1] + 1, "end")).Option("EnableConsole");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  using M = SampleSceneMotion;
  ExpectRestless(PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + M::LanternName),
                 M::LanternAt - M::LanternSway, M::LanternAt + M::LanternSway);
  ExpectRestless(PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + M::SignName), M::SignAt,
                 M::SignAt + M::SignJitter);
}

struct DroneCase {
  const char* name;
  bool switchDebugKeysOn;  // a tap of the debug switch, the key beside Return ("\\" in SDL's names)
  float least, most;       // how far forward (+z) the drone flies
};

class DroneProgram : public testing::TestWithParam<DroneCase> {};

TEST_P(DroneProgram, TheUpKeyFliesTheDroneOnlyWithTheDebugKeysOn) {
  const DroneCase& c = GetParam();
  ProgramRun run;
  std::string script = c.switchDebugKeysOn ? ProgramRun::Step(10, "tap \\") : "";
  script += ProgramRun::Step(15, "console Dir 2") + ProgramRun::Step(20, "down Up") +
            ProgramRun::Step(40, "up Up") + ProgramRun::Step(45, "console Dir 2") +
            ProgramRun::Step(46, "end");
  run.Script(script).Option("EnableConsole").Option("EnableDebugOptions");
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
  const std::vector<ZVec3> places =
      PrintedPlaces(run.Output(), std::string("ZSTDOBJ::") + SampleSceneMotion::DroneName);
  ASSERT_EQ(places.size(), 2u) << run.Output();
  const ZVec3 flight = places[1] - places[0];
  EXPECT_TRUE(Within(places[0], SampleSceneMotion::DroneAt, SampleSceneMotion::DroneAt)) << LookedAt(places);
  EXPECT_GE(flight.z, c.least - 0.01f) << LookedAt(places);
  EXPECT_LE(flight.z, c.most + 0.01f) << LookedAt(places);
  EXPECT_NEAR(flight.x, 0, 0.01f) << LookedAt(places);
  EXPECT_NEAR(flight.y, 0, 0.01f) << LookedAt(places);
}

INSTANTIATE_TEST_SUITE_P(Keys, DroneProgram,
                         testing::Values(DroneCase{"DebugKeysOn", true, 100, 1000},
                                         DroneCase{"DebugKeysOff", false, 0, 0}),
                         [](const testing::TestParamInfo<DroneCase>& info) { return info.param.name; });

}  // namespace samplescenemotionprogram
