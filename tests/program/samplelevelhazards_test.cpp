// The sample level's hazards in the built program: the hero, walked from his start to one of them
// along the hall, groans with the cold in the draught and on the frost floor, and dies outright on
// the crusher's plate. Guard A may fire at him on the way: his rounds hurt with the plain pain sound.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/common/samplelevelsound.h"
#include "tools/samplescene/level/samplelevel.h"

namespace samplelevelhazardsprogram {

struct Hazard {
  const char* name;
  // The walk from the hero's start (the keys take from the level's first second on), each line
  // counted from the wait for the hero, and the frame it ends at; then what shows it.
  const char* walk;
  int walked;
  std::string shows;
  const char* logged;
};

const std::string ColdPain = std::string("wait sound ") + SampleLevelSound::ColdPainSound + " within 200\n";

// Right to the wall's strip, then forwards into the draught.
const char* const ToTheDraught = "+65 down D\n+135 up D\n+140 down W\n+220 up W\n";
// Forwards beside the strip, clear of the draught, then right onto the frost floor.
const char* const ToTheFrostFloor = "+65 down W\n+225 up W\n+230 down D\n+300 up D\n";
// Forwards beside the strip to the front wall, then right onto the crusher's plate.
const char* const ToTheCrusher = "+65 down W\n+320 up W\n+325 down D\n+395 up D\n";

class SampleLevelHazardProgram : public testing::TestWithParam<Hazard> {};

TEST_P(SampleLevelHazardProgram, HurtsTheHeroWhoWalksIntoIt) {
  const Hazard& hazard = GetParam();
  ProgramRun run;
  // The squad member holds his place (3), out of the hazards' way.
  run.Scene(SampleLevel::Name)
      .Script(std::string("1 wait health Hero > 0 within 100\n+4 tap 3\n") + hazard.walk + "+" +
              std::to_string(hazard.walked + 1) + " " + hazard.shows + "+5 end\n")
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  if (hazard.logged) EXPECT_TRUE(run.OutputContains(hazard.logged)) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR:")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Hall, SampleLevelHazardProgram,
    testing::Values(Hazard{"ColdDraught", ToTheDraught, 220, ColdPain, nullptr},
                    Hazard{"FrostFloor", ToTheFrostFloor, 300, ColdPain, nullptr},
                    Hazard{"Crusher", ToTheCrusher, 395,
                           "wait health Hero < 1 within 200\n+1 wait window rDEADMENU within 400\n",
                           "Instant death"}),
    [](const testing::TestParamInfo<Hazard>& info) { return std::string(info.param.name); });

}  // namespace samplelevelhazardsprogram
