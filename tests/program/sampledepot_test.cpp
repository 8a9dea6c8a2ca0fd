// The sample depot in the built program, started on its own as a person starts it with
// -o "DefaultScene SampleDepot": it loads cleanly, the player's keys walk the hero, and the car and the
// armoured car drive their lanes from the road's west end to the gate, where they stop.
//
// Where things are, is read from what the console's "Dir" prints (places in the yard, whose origin is
// the world's); each vehicle's script logs its line once it stands at the gate.
#include "tools/samplescene/sampledepot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tools/samplescene/sampledepotvehicles.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depotprogram {

constexpr auto Step = &ProgramRun::Step;
using Vehicles = SampleDepotVehicles;

// Frames at which "Dir" prints: just after the start, while W is held, and twice long after the
// vehicles have stopped (they take about eight seconds to the gate).
constexpr int Start = 20, Walked = 120, Stopped = 600, StillStopped = 650;

struct Lane {
  const char* vehicle;  // as Dir names it
  const char* arrived;
  float z;
};
const Lane Lanes[] = {{"ZCar::Car", Vehicles::CarAtGateText, Vehicles::NearLaneZ},
                      {"ZPmv::ArmouredCar", Vehicles::ArmouredCarAtGateText, Vehicles::FarLaneZ}};

TEST(SampleDepotProgram, TheHeroWalksAndBothVehiclesDriveToTheGateAndStopBeforeIt) {
  std::string script = Step(Start, "console Dir 2") + Step(Start + 10, "down W") + Step(Walked, "up W") +
                       Step(Walked + 1, "console Dir 2") + Step(Stopped, "console Dir 2") +
                       Step(StillStopped, "console Dir 2");
  ProgramRun run;
  run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("ScriptDebugPrint")
      .Option("AutoExit " + std::to_string(ProgramRun::FrameStep * (StillStopped + 5)));
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_FALSE(run.OutputContains("IMPORTANT:")) << run.Output();

  const std::vector<ZVec3> hero = PrintedPlaces(run.Output(), "ZGROUP::HeroPlace");
  ASSERT_EQ(hero.size(), 4u) << run.Output();
  EXPECT_GT(hero[1].z - hero[0].z, 100.0f) << "W walks the hero toward the road";

  // A vehicle's place is its body's middle; it stands with its front short of the gate's near face.
  for (const Lane& lane : Lanes) {
    SCOPED_TRACE(lane.vehicle);
    EXPECT_EQ(run.OutputCount(lane.arrived), 1) << run.Output();
    const std::vector<ZVec3> places = PrintedPlaces(run.Output(), lane.vehicle);
    ASSERT_EQ(places.size(), 4u) << run.Output();
    EXPECT_LT(places[0].x, Vehicles::West + 100.0f) << "starts at the road's west end";
    for (const ZVec3& place : places) EXPECT_NEAR(place.z, lane.z, 20.0f) << "keeps to its lane";
    EXPECT_GT(places[2].x, Vehicles::GateX - Vehicles::StopShort - 300.0f) << "drove to the gate";
    EXPECT_LT(places[2].x, Vehicles::GateX - Vehicles::GateHalf.x - 190.0f) << "stopped before the gate";
    EXPECT_NEAR(places[3].x, places[2].x, 1.0f) << "stands still";
  }
}

}  // namespace depotprogram
