// The depot's train and road debris in the built program. The train waits behind the yard's west
// wall as the level starts, then runs east along the north edge through the yard, its wagons bumper
// to bumper behind the locomotive; scraps of paper drift south across the road, while the vehicles
// drive it and after they have passed. Where the cars and the scraps are is read from what the
// console's "Dir" prints (places in the yard, whose origin is the world's; the scraps are made at
// run time below the scene's root, so their places are the world's too).
#include "tools/samplescene/depot/sampledepottrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/depotplay.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotdebris.h"

// A namespace of its own: the suite compiles its files in batches, whose names must not meet.
namespace depottrain {

constexpr auto Step = &ProgramRun::Step;
using Train = SampleDepotTrain;
using Debris = SampleDepotDebris;

const std::string Locomotive = std::string("ZSTDOBJ::") + Train::LocomotiveName;
const std::string Wagon = std::string("ZSTDOBJ::") + Train::WagonName;
const std::string Piece = std::string("ZSTDOBJ::") + Debris::PieceName;

// The output of each "Dir", in order: from the scene root's line to the next's.
std::vector<std::string> DirPrints(const std::string& output) {
  const std::string root = "ZROOM::ROOT [";
  std::vector<std::string> prints;
  for (size_t at = output.find(root); at != std::string::npos;) {
    const size_t next = output.find(root, at + 1);
    prints.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return prints;
}

// Frames at which "Dir" prints: while the train waits (it runs from WaitSeconds after the level's
// start), and twice while it runs through the yard, Apart frames apart.
constexpr int Waiting = 100, Running = 400, Apart = 50;

// The train's three prints, one after another.
void ExpectTheTrainBumperToBumper(const std::string& printed) {
  const std::vector<ZVec3> locomotive = PrintedPlaces(printed, Locomotive);
  const std::vector<ZVec3> wagons = PrintedPlaces(printed, Wagon);
  ASSERT_EQ(locomotive.size(), 3u) << printed;
  ASSERT_EQ(wagons.size(), 6u) << printed;
  // It waits at the start marker, the whole train behind the west wall.
  EXPECT_NEAR(locomotive[0].x, Train::StartX, 1.0f);
  EXPECT_LT(locomotive[0].x + Train::CarLength / 2, -SampleDepot::HalfYard);
  // Then it runs in the yard, in view, at its speed.
  for (int print : {1, 2}) {
    EXPECT_GT(locomotive[print].x - Train::CarLength / 2, -SampleDepot::HalfYard) << "print " << print;
    EXPECT_LT(locomotive[print].x + Train::CarLength / 2, SampleDepot::HalfYard) << "print " << print;
  }
  const float seconds = Apart * ProgramRun::FrameStep;
  EXPECT_NEAR(locomotive[2].x - locomotive[1].x, Train::UnitsPerSecond * seconds, 30.0f) << "its speed";
  // On the track, each wagon a car's length behind the car before it.
  for (int print = 0; print < 3; ++print) {
    SCOPED_TRACE(print);
    EXPECT_NEAR(locomotive[print].z, Train::TrackZ, 1.0f);
    EXPECT_NEAR(locomotive[print].y, 0.0f, 1.0f);
    for (int w = 0; w < Train::Wagons; ++w) {
      const ZVec3& wagon = wagons[size_t(print * Train::Wagons + w)];
      EXPECT_NEAR(wagon.x, locomotive[print].x - float(w + 1) * Train::CarLength, 1.0f) << "wagon " << w;
      EXPECT_NEAR(wagon.z, Train::TrackZ, 1.0f) << "wagon " << w;
    }
  }
}

// The scraps flying in a print (not switched off), by their place among the print's scraps: the
// first is the one they copy, under the floor, and the copies keep their order, new ones coming after.
std::vector<std::pair<size_t, ZVec3>> FlyingPieces(const std::string& print) {
  const std::vector<ZVec3> places = PrintedPlaces(print, Piece);
  const std::vector<std::string> flags = PrintedFlags(print, Piece);
  std::vector<std::pair<size_t, ZVec3>> flying;
  for (size_t i = 1; i < places.size() && i < flags.size(); ++i)
    if (flags[i].find("Inactive") == std::string::npos) flying.emplace_back(i, places[i]);
  return flying;
}

// From the frame the vehicles set off on, pairs of prints Apart frames apart, every Every frames.
constexpr int FirstPair = 100, Pairs = 8, Every = 100, PairApart = 5;

// The scraps' pairs of prints, in order.
void ExpectTheScrapsDriftSouth(const std::vector<std::string>& prints) {
  ASSERT_EQ(prints.size(), size_t(2 * Pairs));
  const float seconds = PairApart * ProgramRun::FrameStep;
  int seen = 0;
  for (int pair = 0; pair < Pairs; ++pair) {
    const auto before = FlyingPieces(prints[size_t(2 * pair)]),
               after = FlyingPieces(prints[size_t(2 * pair + 1)]);
    for (const auto& [index, from] : before) {
      SCOPED_TRACE("pair " + std::to_string(pair) + ", scrap " + std::to_string(index));
      // Over the road, at most a little beyond the box it appeared in.
      EXPECT_LT(std::abs(from.x - Debris::BoxAt.x), Debris::BoxHalf.x + 200);
      EXPECT_LT(std::abs(from.z - Debris::BoxAt.z), Debris::BoxHalf.z + 200);
      EXPECT_NEAR(from.y, Debris::BoxAt.y, Debris::BoxHalf.y + 0.01f);
      for (const auto& [same, to] : after) {
        if (same != index) continue;
        // It drifted at its own velocity: south, a little east or west, level.
        const ZVec3 v = (to - from) * (1.0f / seconds);
        EXPECT_NEAR(v.z, Debris::Velocity.z, Debris::Spread.z + 2.0f);
        EXPECT_NEAR(v.x, Debris::Velocity.x, Debris::Spread.x + 2.0f);
        EXPECT_NEAR(v.y, 0.0f, 0.5f);
        ++seen;
      }
    }
  }
  EXPECT_GT(seen, 0) << "no scrap flew through a pair of prints";
}

// The train's prints and the scraps' pairs come from one run of the depot: a run of it is long under
// the sanitizers, and "Dir" only prints.
TEST(SampleDepotTrainProgram, TheTrainRunsThroughTheYardBumperToBumperAndScrapsDriftSouthAcrossTheRoad) {
  std::set<int> frames = {Waiting, Running, Running + Apart};
  for (int pair = 0; pair < Pairs; ++pair) {
    const int at = FirstPair + pair * Every;
    frames.insert({at, at + PairApart});
  }
  std::string script = DepotPlay::SkipTheCut();
  for (int frame : frames) script += Step(frame, "console Dir 2");
  script += Step(FirstPair + Pairs * Every, "end");
  ProgramRun run;
  ASSERT_EQ(DepotPlay::Depot(run, script, 40).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  const std::vector<std::string> prints = DirPrints(run.Output());
  ASSERT_EQ(prints.size(), frames.size()) << run.Output();
  const auto printAt = [&](int frame) {
    return prints[size_t(std::distance(frames.begin(), frames.find(frame)))];
  };
  ExpectTheTrainBumperToBumper(printAt(Waiting) + printAt(Running) + printAt(Running + Apart));
  std::vector<std::string> pairs;
  for (int pair = 0; pair < Pairs; ++pair) {
    const int at = FirstPair + pair * Every;
    pairs.insert(pairs.end(), {printAt(at), printAt(at + PairApart)});
  }
  ExpectTheScrapsDriftSouth(pairs);
}

}  // namespace depottrain
